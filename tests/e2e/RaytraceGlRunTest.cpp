/*
 * Runs kestrun with the egl2 renderer on a one-object scene whose script raytraces itself during
 * setup, and checks what happens when the renderer releases the polygons it has uploaded. SetUp
 * writes the shared geometry, scene and scene script into a temporary directory. Each test adds
 * its own inputs and calls Run, which appends the renderer and core-data options. Loaded directly,
 * the scene's trace must fail with the message naming both ways to keep the polygons. Loaded
 * through a project that turns the release off first, it must succeed and write a frame whose
 * centre has the square's colour.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A scene script's raytrace on the GPU renderer, which lets geometries go after uploading them
// unless told to keep them. Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt).
namespace
{

// A self-lit square that fills the view of a camera at z = -5 looking along +z.
const char* const Square =
    "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=0.5><Y=0.25><Z=0.75><W=1.0>>"
    "<Self=<X=1.0><Y=0.0><Z=0.0><W=1.0>>>>"
    "<AVertex=<Count=4><Data=<V=<X=-100><Y=-100><Z=10>><V=<X=-100><Y=100><Z=10>><V=<X=100><Y=100><Z=10>>"
    "<V=<X=100><Y=-100><Z=10>>>><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0>"
    "<Index=0><Index=1><Index=2><Index=3>>>>>\n";

// The camera is at z = -5 and the wall at z = 10, with a blue background of alpha 0, ambient light
// off and no lights. Only the square's self-illumination can colour a traced pixel.
const char* const SquareScene =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
    "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=1.0><W=0.0>><AmbientColor=<X=0.0><Y=0.0><Z=0.0><W=1.0>>"
    "<AmbientIntensity=0.0>>"
    "<Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=0.0><Z=-5.0>>>>>"
    "<MObject=<MItem=<Id=\"Wall\"><UId=1><Active>><Object=<Item><Geometry=\"square.nmg\">>>>"
    "<CurrentCamera=\"Cam\">>\n";

// The scene traces itself once it is loaded and set up.
const char* const TracingScript = "class S {\n"
                                  "  function OnSetup(s) {\n"
                                  "    local tracer = EngineNewRaytracer(g_engine);\n"
                                  "    RaytracerSetScene(tracer, s);\n"
                                  "    print(\"traced \" + RaytracerTrace(tracer, \"f.tga\", 64, 48));\n"
                                  "  }\n"
                                  "  function OnUpdate(s) { SceneEnd(s); }\n"
                                  "}\n";

const char* const Project =
    "<NML=1.0>\n<Environment=<Name=\"Trace\"><ScriptUnit=<Script=\"p.nut\"><Class=\"P\">>>";
// The flag is cleared before ProjectInstantiateScene loads s.nms, which is the order the failure
// message asks for; ProjectEnd on the first update stops the run.
const char* const KeepingProjectScript =
    "class P {\n"
    "  function OnSetup(p) {\n"
    "    RendererSetCleanResourceOnSetup(g_render, false);\n"
    "    ProjectAddLayer(p, ProjectInstantiateScene(p, \"s.nms\"), 0.0);\n"
    "  }\n"
    "  function OnUpdate(p) { ProjectEnd(p); }\n"
    "}\n";

// This is compared as a whole line, so a change to its wording or to the object count breaks the
// first test; Wall is the only object in the scene.
const char* const ReleasedLine =
    "[!] Cannot raytrace: 1 object(s) of the scene have no polygons left, released by the renderer after "
    "upload; run the scene with -R <folder>, or have the project call RendererSetCleanResourceOnSetup(g_render, "
    "false) before it loads the scene.";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Binary mode keeps the TGA bytes unchanged; a missing file gives an empty string, which the
    // size assertion then reports.
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class RaytraceGlRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // egl2 needs an X display, so without DISPLAY both tests skip rather than fail.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("square.nmg", Square);
        directory.WriteFile("s.nms", SquareScene);
        directory.WriteFile("s.nut", TracingScript);
    }

    KestrunRun Run(const std::vector<std::string>& input)
    {
        std::vector<std::string> arguments = input;
        arguments.insert(arguments.end(), {"-r", "egl2", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
        return RunKestrun(directory.Path(), arguments);
    }

    TemporaryDirectory directory;
};

TEST_F(RaytraceGlRun, ObjectsWhosePolygonsTheRendererReleasedFailTheTraceWithTheWayToKeepThem)
{
    const KestrunRun run = Run({"s.nms"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] traced false")) << run.output;
    EXPECT_TRUE(HasLine(run.output, ReleasedLine)) << run.output;
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "f.tga"));
}

TEST_F(RaytraceGlRun, AProjectThatKeepsThePolygonsTracesItsObjects)
{
    directory.WriteFile("game.ngp", Project);
    directory.WriteFile("p.nut", KeepingProjectScript);
    const KestrunRun run = Run({"game.ngp", "-P"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] traced true")) << run.output;
    // Any line marked [!] fails this test, not only the release message.
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    // The square's own red fills the frame, not the blue background.
    const std::string frame = ReadFile(directory.Path() / "f.tga");
    // The file is an 18-byte header plus 64 × 48 pixels of 4 bytes: 18 + 12288 = 12306.
    ASSERT_EQ(frame.size(), 18u + 64u * 48u * 4u);
    // Pixel (32, 24) is at 18 + (24 × 64 + 32) × 4 = 18 + 6272 = 6290.
    const size_t centre = 18 + (24u * 64u + 32u) * 4u;
    // The bytes are stored blue, green, red, so this expects zero blue and green with full red;
    // alpha is not checked.
    EXPECT_EQ(frame.substr(centre, 3), std::string("\x00\x00\xFF", 3));
}

} // namespace
