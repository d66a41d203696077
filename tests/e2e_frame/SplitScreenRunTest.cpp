#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A split screen: a project whose four layers show one scene instance, each layer giving itself a
// quarter of the window and its own camera in OnRenderScene, in fog, one camera with Bloom and the
// frame antialiased. Each quarter of the grab must be that camera's view as a window of the
// quarter's size shows it alone, under both techniques.
namespace
{
constexpr uint32_t Width = 1280;
constexpr uint32_t Height = 720;
constexpr uint32_t QuarterWidth = Width / 2;
constexpr uint32_t QuarterHeight = Height / 2;

using FrameGrab::Pixel;

std::string Vector(float x, float y, float z)
{
    return "<X=" + std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) + "><W=1.0>";
}

// Camera i stands at x = 10 i and looks along z at its own square, 7 + 2 i ahead, in its own
// colour; the last one's square glows and that camera asks for Bloom.
const char* const Colours[4] = {"<X=0.9><Y=0.2><Z=0.2><W=1.0>", "<X=0.2><Y=0.9><Z=0.2><W=1.0>",
                                "<X=0.2><Y=0.3><Z=0.9><W=1.0>", "<X=0.0><Y=0.0><Z=0.0><W=1.0>"};

std::string Items()
{
    std::string items;
    for (int i = 0; i < 4; ++i)
    {
        const std::string at = "<X=" + std::to_string(10 * i) + ".0><Y=0.0><Z=0.0>";
        items +=
            "<MCamera=<MItem=<Id=\"Cam" + std::to_string(i) + "\"><UId=" + std::to_string(i) +
            "><Active>><Camera=<Item=<Position=" + at + ">" +
            (i == 3 ? "<Registry=<PostProcess=<Bloom=<Strength=1.0><Threshold=0.5><Radius=24.0>>>>" : "") +
            ">>>";
        items += "<MObject=<MItem=<Id=\"Square" + std::to_string(i) + "\"><UId=" + std::to_string(10 + i) +
                 "><Active>><Object=<Item=<Position=" + at + ">><Geometry=\"square" + std::to_string(i) +
                 ".nmg\">>>";
        items += "<MLight=<MItem=<Id=\"Lamp" + std::to_string(i) + "\"><UId=" + std::to_string(20 + i) +
                 "><Active>><Light=<Item=<Position=" + at + ">>>>";
    }
    return items;
}

// A square of half-size 1.5, 7 + 2 i ahead of camera i (in the camera's own frame: each object
// stands where its camera does). The first one reaches past the top of its view, the glowing one
// past the left and the bottom, so that they and the glow meet the edges of their quarters.
std::string Square(int i)
{
    const float z = 7.0f + 2.0f * float(i);
    const float centres[4][2] = {{-0.8f, 2.0f}, {0.8f, -0.5f}, {-0.8f, 0.5f}, {-6.0f, -3.0f}};
    const float x = centres[i][0];
    const float y = centres[i][1];
    const std::string material = i == 3
                                     ? "<Diffuse=" + std::string(Colours[3]) +
                                           "><Self=<X=1.0><Y=1.0><Z=1.0><W=1.0>><RenderMask=<DoubleSided>>"
                                     : "<Diffuse=" + std::string(Colours[i]) + "><RenderMask=<DoubleSided>>";
    return FrameGrab::QuadGeometry({material}, {{{{x - 1.5f, y - 1.5f, z},
                                                  {x - 1.5f, y + 1.5f, z},
                                                  {x + 1.5f, y + 1.5f, z},
                                                  {x + 1.5f, y - 1.5f, z}}}});
}

std::string Scene(const std::string& scriptUnit)
{
    return "<NML=1.0>\n<Scene=" + scriptUnit + "<Globals=<BackgroundColor=" + Vector(0.1f, 0.1f, 0.15f) +
           "><AmbientColor=" + Vector(1.0f, 1.0f, 1.0f) +
           "><AmbientIntensity=0.2><FogColor=" + Vector(0.6f, 0.6f, 0.6f) +
           "><FogNear=5.0><FogFar=20.0>><Items=" + Items() + "><CurrentCamera=\"Cam0\">>\n";
}

// A project of the given number of layers on one scene instance: layer i (z order count - i) runs
// the viewport statement and takes camera i (or the one the expression gives) in OnRenderScene; the
// fourth frame is grabbed.
std::string LayerProject(int count, const std::string& viewport, const std::string& camera = "i")
{
    const std::string top = std::to_string(count) + ".0";
    return "class Main {\n"
           "  frames = 0;\n"
           "  function OnSetup(p) {\n"
           "    local arena = ProjectInstantiateScene(p, \"arena.nms\");\n"
           "    for (local i = 0; i < " +
           std::to_string(count) +
           "; i++)\n"
           "      ProjectAddLayer(p, arena, " +
           top +
           " - i);\n"
           "  }\n"
           "  function OnRenderScene(p, s, l) {\n"
           "    local i = (" +
           top +
           " - ProjectLayerGetZOrder(l)).tointeger();\n"
           "    " +
           viewport +
           "\n"
           "    SceneSetCurrentCamera(s, ItemCastToCamera(SceneFindItem(s, \"Cam\" + (" +
           camera +
           "))));\n"
           "  }\n"
           "  function OnUpdate(p) {\n"
           "    if (++frames < 4) return;\n"
           "    local g = PictureNew();\n"
           "    RendererGrabDisplayToPicture(g_render, g);\n"
           "    print(\"saved \" + PictureSaveTGA(g, \"split.tga\"));\n"
           "    ProjectEnd(p);\n"
           "  }\n"
           "}\n";
}

// Layer i takes the quarter (i % 2, i / 2) of the window, counted from the bottom left as
// viewports are.
const std::string SplitProject =
    LayerProject(4, "RendererSetViewport(g_render, (i % 2) * 0.5, (i / 2) * 0.5, 0.5, 0.5);");

const std::vector<std::string> Cameras = {"Cam0", "Cam1", "Cam2", "Cam3"};

// How a grab shows a view alone (width x height) from (left, top) on: the view's pixels unlike its
// corner (its background), and those the grab shows more than tolerance levels away, with the first
// in words; with backgroundToo false, only the view's pixels unlike its corner are compared.
struct Difference
{
    size_t unlikeBackground = 0;
    size_t pixels = 0;
    std::string first;
};

Difference Compare(const std::string& alone, uint32_t width, uint32_t height, const std::string& grab,
                   uint32_t left, uint32_t top, int tolerance, bool backgroundToo = true)
{
    Difference difference;
    const Pixel background = FrameGrab::PixelAt(alone, width, height, 0, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const Pixel expected = FrameGrab::PixelAt(alone, width, height, x, y);
            const bool unlike = expected != background;
            difference.unlikeBackground += unlike;
            if (!unlike && !backgroundToo)
                continue;
            const Pixel shown = FrameGrab::PixelAt(grab, Width, Height, left + x, top + y);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(shown[c] - expected[c]) <= tolerance;
            if (!near && difference.pixels++ == 0)
                difference.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                                   FrameGrab::PixelText(shown) + ", alone " + FrameGrab::PixelText(expected);
        }
    return difference;
}

class SplitScreenRun : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        for (int i = 0; i < 4; ++i)
            directory.WriteFile("square" + std::to_string(i) + ".nmg", Square(i));
        directory.WriteFile("arena.nms", Scene(""));
        directory.WriteFile("solo.nms", Scene("<ScriptUnit=<Script=\"solo.nut\"><Class=\"S\">>"));
        directory.WriteFile("solo.nut", FrameGrab::CameraTourScript(Cameras));
        directory.WriteFile("main.nut", SplitProject);
        directory.WriteFile(
            "game.ngp",
            "<NML=1.0>\n<Environment=<Name=\"Split\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>");
    }

    KestrunRun Run(uint32_t width, uint32_t height, const std::vector<std::string>& input)
    {
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=" + std::to_string(width) +
                                              "><Height=" + std::to_string(height) + "><Technique=\"" +
                                              GetParam() + "\"><Antialiasing=<Enable=True><Sample=4.0>>\n");
        std::vector<std::string> arguments = input;
        arguments.insert(arguments.end(),
                         {"-r", "egl2", "-m", "none", "-CC", FrameGrab::CoreData, "-C", "engine.cfg"});
        const KestrunRun run = RunKestrun(directory.Path(), arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        return run;
    }

    TemporaryDirectory directory;
};

TEST_P(SplitScreenRun, EachQuarterShowsItsCamerasViewAsAWindowOfItsSizeAlone)
{
    Run(QuarterWidth, QuarterHeight, {"solo.nms"});
    Run(Width, Height, {"game.ngp", "-P"});
    ASSERT_FALSE(HasFailure());
    const std::string split = FrameGrab::ReadGrab(directory.Path() / "split.tga");
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE("camera " + std::to_string(i));
        const std::string solo = FrameGrab::ReadGrab(directory.Path() / (Cameras[i] + ".tga"));
        ASSERT_EQ(solo.size(), 18u + size_t(QuarterWidth) * QuarterHeight * 4u);
        // Viewports count from the bottom, the grab's rows from the top.
        const uint32_t left = (i % 2) * QuarterWidth;
        const uint32_t top = (i / 2 == 0) ? QuarterHeight : 0;
        const Difference difference = Compare(solo, QuarterWidth, QuarterHeight, split, left, top, 2);
        EXPECT_EQ(difference.pixels, 0u) << "pixels more than two levels from the view alone; the first "
                                         << difference.first;
        EXPECT_GT(difference.unlikeBackground, size_t(QuarterWidth) * QuarterHeight / 20)
            << "the camera sees too little";
    }
}

// Two layers on the scene: the upper one sets a quarter viewport and camera 0, the lower one
// camera 1 and no viewport, so that it draws over the whole window.
const std::string QuarterThenWholeProject =
    LayerProject(2, "if (i == 0) RendererSetViewport(g_render, 0.0, 0.0, 0.5, 0.5);");

TEST_P(SplitScreenRun, ALayerWithoutAViewportDrawsOverTheWholeWindow)
{
    directory.WriteFile("main.nut", QuarterThenWholeProject);
    Run(Width, Height, {"solo.nms"});
    Run(Width, Height, {"game.ngp", "-P"});
    ASSERT_FALSE(HasFailure());
    const std::string split = FrameGrab::ReadGrab(directory.Path() / "split.tga");
    const std::string solo = FrameGrab::ReadGrab(directory.Path() / "Cam1.tga");
    ASSERT_EQ(split.size(), solo.size());
    const Difference difference = Compare(solo, Width, Height, split, 0, 0, 2, false);
    const size_t square = difference.unlikeBackground;
    const size_t differing = difference.pixels;
    EXPECT_GT(square, size_t(Width) * Height / 20) << "camera 1 sees too little";
    // Only the square's edges may differ, where the antialiasing blends in what lies below.
    EXPECT_LT(differing, square / 50) << "of " << square << " pixels of camera 1's square";
}

// A layer over camera 0's whole window whose viewport has no area, no width or a negative one,
// draws nothing: the grab is camera 0's view alone, and one line says why.
TEST_P(SplitScreenRun, ALayerWhoseViewportHasNoAreaDrawsNothing)
{
    Run(Width, Height, {"solo.nms"});
    const std::string solo = FrameGrab::ReadGrab(directory.Path() / "Cam0.tga");
    for (const char* viewport : {"0.5, 0.5, 0.0, 0.5", "0.5, 0.5, 0.5, -0.25"})
    {
        SCOPED_TRACE(viewport);
        directory.WriteFile(
            "main.nut",
            LayerProject(2, std::string("if (i == 1) RendererSetViewport(g_render, ") + viewport + ");"));
        const KestrunRun run = RunKestrun(directory.Path(), {"game.ngp", "-P", "-r", "egl2", "-m", "none",
                                                             "-CC", FrameGrab::CoreData, "-C", "engine.cfg"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string split = FrameGrab::ReadGrab(directory.Path() / "split.tga");
        ASSERT_EQ(split.size(), solo.size());
        const size_t differing = Compare(solo, Width, Height, split, 0, 0, 2).pixels;
        EXPECT_EQ(differing, 0u);
        size_t lines = 0;
        for (size_t at = run.output.find("[!] "); at != std::string::npos;
             at = run.output.find("[!] ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << run.output;
    }
}

// Camera 3's glowing square and its Bloom, alone in a quarter-sized viewport wherever it lies in the
// window (its corner not on a whole FX texel too): the viewport shows that camera's view as a window
// of its size alone, the glow where the square is.
TEST_P(SplitScreenRun, TheGlowStaysOnItsSourceWhereverTheViewportLies)
{
    Run(QuarterWidth, QuarterHeight, {"solo.nms"});
    const std::string solo = FrameGrab::ReadGrab(directory.Path() / "Cam3.tga");
    ASSERT_EQ(solo.size(), 18u + size_t(QuarterWidth) * QuarterHeight * 4u);
    for (const auto& [left, bottom] : {std::pair<uint32_t, uint32_t>{0, 0}, {640, 360}, {333, 201}})
    {
        SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(bottom));
        directory.WriteFile("main.nut",
                            LayerProject(1,
                                         "RendererSetViewport(g_render, " + std::to_string(left) + ".5 / " +
                                             std::to_string(Width) + ", " + std::to_string(bottom) + ".5 / " +
                                             std::to_string(Height) + ", 0.5, 0.5);",
                                         "3"));
        Run(Width, Height, {"game.ngp", "-P"});
        const std::string split = FrameGrab::ReadGrab(directory.Path() / "split.tga");
        const uint32_t top = Height - bottom - QuarterHeight;
        const Difference difference = Compare(solo, QuarterWidth, QuarterHeight, split, left, top, 3);
        EXPECT_EQ(difference.pixels, 0u) << "the first " << difference.first;
    }
}

// The GPU renderer draws its frames into the window whatever output texture is set: with one of
// another size, each camera's view is as the window shows it without one, in fog.
TEST_P(SplitScreenRun, AnOutputTextureOfAnotherSizeLeavesTheFrameAsItWas)
{
    Run(Width, Height, {"solo.nms"});
    std::vector<std::string> alone;
    for (const std::string& camera : Cameras)
        alone.push_back(FrameGrab::ReadGrab(directory.Path() / (camera + ".tga")));
    std::string script = FrameGrab::CameraTourScript(Cameras);
    script.insert(script.find('{') + 1, "\n  function OnSetup(s) {\n    RendererSetOutputTexture(g_render, "
                                        "EngineCreateCanvasTexture(g_engine, 320, 180));\n  }");
    directory.WriteFile("solo.nut", script);
    const KestrunRun run = RunKestrun(directory.Path(), {"solo.nms", "-r", "egl2", "-m", "none", "-CC",
                                                         FrameGrab::CoreData, "-C", "engine.cfg"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (size_t i = 0; i < Cameras.size(); ++i)
    {
        SCOPED_TRACE(Cameras[i]);
        const std::string shown = FrameGrab::ReadGrab(directory.Path() / (Cameras[i] + ".tga"));
        ASSERT_EQ(shown.size(), alone[i].size());
        const Difference difference = Compare(alone[i], Width, Height, shown, 0, 0, 2);
        EXPECT_EQ(difference.pixels, 0u) << "the first " << difference.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Techniques, SplitScreenRun, testing::Values("Forward", "Deferred"));
} // namespace
