#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Where a camera projects a point, asked by a project script during its update and inside a
// layer's OnRenderScene: the update answers for the whole window whatever viewport the last layer
// drew in, as a run without that layer (or without a window) answers; inside OnRenderScene a layer
// that set a viewport answers for it.
namespace
{
const char* const Arena = "<NML=1.0>\n<Scene=<Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>>"
                          "<Camera=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>>>><CurrentCamera=\"Cam\">>\n";

// Layer 2 fills the window; layer 1, drawn after it, takes a wide strip in the top right corner (a
// minimap whose shape is not the window's, so that its projection differs).
std::string Project(bool withMinimap)
{
    return std::string("class Main {\n"
                       "  frames = 0;\n"
                       "  arena = null;\n"
                       "  function Project(s) {\n"
                       "    local v = CameraWorldToScreen(ItemCastToCamera(SceneFindItem(s, \"Cam\")),"
                       " Vector(-3.0, 1.0, 10.0));\n"
                       "    return format(\"%.4f %.4f\", v.x, v.y);\n"
                       "  }\n"
                       "  function OnSetup(p) {\n"
                       "    arena = ProjectInstantiateScene(p, \"arena.nms\");\n"
                       "    ProjectAddLayer(p, arena, 2.0);\n") +
           (withMinimap ? "    ProjectAddLayer(p, arena, 1.0);\n" : "") +
           "  }\n"
           "  function OnRenderScene(p, s, l) {\n"
           "    if (ProjectLayerGetZOrder(l) != 1.0) return;\n"
           "    RendererSetViewport(g_render, 0.5, 0.75, 0.5, 0.25);\n"
           "    print(\"minimap \" + Project(s));\n"
           "  }\n"
           "  function OnUpdate(p) {\n"
           "    if (++frames < 3) return;\n"
           "    print(\"update \" + Project(ProjectSceneGetInstance(arena)));\n"
           "    ProjectEnd(p);\n"
           "  }\n"
           "}\n";
}

std::string LineAfter(const std::string& output, const std::string& head)
{
    const size_t at = output.rfind("[S] " + head + " ");
    if (at == std::string::npos)
        return "";
    const size_t begin = at + head.size() + 5;
    return output.substr(begin, output.find('\n', begin) - begin);
}

class LayerProjectionRun : public testing::Test
{
protected:
    KestrunRun Run(bool withMinimap, const char* renderer)
    {
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=320><Height=240>\n");
        directory.WriteFile("arena.nms", Arena);
        directory.WriteFile("main.nut", Project(withMinimap));
        directory.WriteFile(
            "game.ngp", "<NML=1.0>\n<Environment=<Name=\"Map\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>");
        const KestrunRun run = RunKestrun(directory.Path(), {"game.ngp", "-P", "-r", renderer, "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        EXPECT_NE(LineAfter(run.output, "update"), "") << run.output;
        return run;
    }

    TemporaryDirectory directory;
};

TEST_F(LayerProjectionRun, AnUpdateAfterACornerViewportProjectsForTheWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    const KestrunRun alone = Run(false, "egl2");
    const KestrunRun minimap = Run(true, "egl2");
    const KestrunRun headless = Run(true, "none");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(LineAfter(minimap.output, "update"), LineAfter(alone.output, "update")) << minimap.output;
    EXPECT_EQ(LineAfter(headless.output, "update"), LineAfter(alone.output, "update")) << headless.output;
    // Inside its OnRenderScene the strip is the view the camera projects into.
    EXPECT_NE(LineAfter(minimap.output, "minimap"), "") << minimap.output;
    EXPECT_NE(LineAfter(minimap.output, "minimap"), LineAfter(alone.output, "update")) << minimap.output;
}
} // namespace
