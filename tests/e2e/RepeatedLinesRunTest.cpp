#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Natives that a frame loop calls every frame say their warnings once a run (or once per object),
// not once a call: 200 frames of them give each line as often as the first frame does.
namespace
{
const std::string CoreData = KESTRUN_DATA_DIR "/core";

// Two objects without geometry, a scene script that calls the natives every frame for 200 frames.
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items="
                              "<MObject=<MItem=<Id=\"A\"><UId=0><Active>><Object=<Item>>>"
                              "<MObject=<MItem=<Id=\"B\"><UId=1><Active>><Object=<Item>>>>>";

const char* const EveryFrame = R"(
class S {
    frames = 0;
    first = null; second = null; canvas = null; picture = null;
    function OnSetup(s) {
        first = EngineCreateCanvasTexture(g_engine, 4, 4);
        second = EngineCreateCanvasTexture(g_engine, 4, 4);
        canvas = PictureNew(); PictureAlloc(canvas, 8, 8);
        picture = PictureNew(); PictureAlloc(picture, 4, 4);
    }
    function OnUpdate(s) {
        local v = Vector(0, 0, 0);
        RendererDrawTriangle(g_render, v, v, v, v, v, v, 0, 0);
        RendererDrawTriangleTextured(g_render, v, v, v, first, UV(), UV(), UV(), v, v, v, 0, 0);
        TextureUpdate(first);
        TextureUpdate(second);
        // Each surface takes a while to build: a few frames show the repeat.
        if (frames < 3) GeometryComputeIsoSurface(SceneFindItem(s, "A"), 1, [Vector(0, 0, 0)], [1.0]);
        if (frames < 2) GeometryComputeIsoSurface(SceneFindItem(s, "B"), 1, [Vector(5, 0, 0)], [1.0]);
        for (local mode = 0; mode <= 8; ++mode) PictureBlit(canvas, picture, mode);
        PictureBlitRect(canvas, picture, Rect(0, 0, 2, 2), Rect(1, 1, 2, 2), BlendMultiply);
        if (++frames == 200) SceneEnd(s);
    }
}
)";

KestrunRun RunEveryFrame(const char* renderer)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    directory.WriteFile("s.nut", EveryFrame);
    return RunKestrun(directory.Path(), {"s.nms", "-r", renderer, "-m", "none", "-CC", CoreData});
}

TEST(RepeatedLinesRun, TwoHundredFramesSayEachLineOnceARunOrOncePerObject)
{
    const KestrunRun run = RunEveryFrame("none");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const struct
    {
        const char* line;
        size_t count;
    } expected[] = {
        // The triangle natives' line once a run, and once for each of the two isosurface objects.
        {"[*] Incorrect binding argument count.\n", 3},
        {"[!] Cannot update STUB texture.\n", 2},
        {"Compute polygon normal for .\n", 2},
        {"Compute vertex normal for .\n", 2},
        {"[*] Blend mode 2 (BlendAdd) of PictureBlit draws nothing.\n", 1},
        {"[*] Blend mode 3 (BlendMultiply) of PictureBlit draws nothing.\n", 1},
        {"[*] Blend mode 4 (BlendMultiply2x) of PictureBlit draws nothing.\n", 1},
        {"[*] Blend mode 5 (BlendAlphaAdd) of PictureBlit draws nothing.\n", 1},
        {"[*] Blend mode 6 (BlendAlphaMultiply) of PictureBlit draws nothing.\n", 1},
        {"[*] Blend mode 7 (BlendAlphaMultiply2x) of PictureBlit draws nothing.\n", 1},
        {"of PictureBlit draws nothing.\n", 6},
    };
    for (const auto& [line, count] : expected)
        EXPECT_EQ(CountOccurrences(run.output, line), count) << line << run.output;
}

// On the GPU renderer each isosurface's set-up says the renderer's lines too, on its first build.
TEST(RepeatedLinesGlRun, AnIsosurfaceBuiltAgainSaysItsSetUpOnce)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    const KestrunRun run = RunEveryFrame("egl2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"[H] Setup geometry ''.\n", "Compute polygon normal for .\n",
                             "Compute vertex normal for .\n"})
        EXPECT_EQ(CountOccurrences(run.output, line), 2u) << line << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[*] Incorrect binding argument count.\n"), 3u) << run.output;
}
} // namespace
