/*
 * Runs Kestrun with the egl2 renderer against one hand-written configuration per case. For each
 * case it checks that each key the renderer cannot use gives exactly one warning line, that
 * exactly one "[H] Rendering: " summary is written, that no error line appears, and the frame size
 * reported by SetRenderTechnique(). Each case gets its own temporary directory holding a script
 * that ends the scene after two rendered frames, a scene naming it, and engine.cfg. The run mounts
 * the frame-grab core data and passes -C engine.cfg.
 */
#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Ends the scene once two frames are on the window.
const char* const TwoFramesScript = R"(
class S {
  frames = 0;
  function OnRenderDone(s) { if (++frames == 2) SceneEnd(s); }
}
)";

// A Real too large for a float: the reader makes it infinite.
const std::string Infinite = std::string(50, '9') + ".0";
} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
// A hand-edited configuration reaches the GPU renderer only as sizes and counts it can use: each
// key out of its range, or of a kind its reader cannot take (text, a Real for an Integer, a number
// the NML reader read only the start of), is clamped or replaced where it is read, with one line
// naming it. Start-up says in one line what the configuration gave.
TEST(ConfigurationGlRun, KeysTheRendererCannotUseAreReplacedWithOneLineEachAndStartUpSaysWhatItGot)
{
    // Without DISPLAY there is no X server to open the window on, so the test is skipped rather
    // than failed.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    struct Case
    {
        const char* description;
        std::string tags;
        std::vector<std::string> lines;
        // The size expected after "SetRenderTechnique(): " in the output, the configured size or
        // its replacement.
        const char* technique;
    };
    // Only the bad key is replaced: "<Width=640><Height=-5>" keeps width 640 and takes height 720,
    // giving 640x720; sample counts go to a count the frame takes, so 3 becomes 4 and -8 becomes
    // 0.
    const Case cases[] = {
        {"a negative height", "<Width=640><Height=-5>", {"[*] Height -5 taken as 720."}, "640x720"},
        {"negative sizes",
         "<Width=-1><Height=-1>",
         {"[*] Width -1 taken as 1280.", "[*] Height -1 taken as 720."},
         "1280x720"},
        {"a huge width and a negative height",
         "<Width=2000000000><Height=-5>",
         {"[*] Width 2000000000 taken as 1280.", "[*] Height -5 taken as 720."},
         "1280x720"},
        {"sizes beyond any window",
         "<Width=100000><Height=100000>",
         {"[*] Width 100000 taken as 1280.", "[*] Height 100000 taken as 720."},
         "1280x720"},
        {"renderer keys beyond their ranges",
         "<Width=320><Height=240><AspectRatio=0.0><ShadowMapping=<PCF=<Quality=7>><PSSM=<Split=9>>>"
         "<PostProcess=<FX=<Scale=0>>><Texture=<Filtering=<Sample=1000>>><Antialiasing=<Enable=True><"
         "Sample=" +
             Infinite + ">>",
         {"[*] AspectRatio 0.000 taken as 1.000.", "[*] ShadowMapping:PCF:Quality 7 taken as 3.",
          "[*] ShadowMapping:PSSM:Split 9 taken as 4.", "[*] PostProcess:FX:Scale 0 taken as 4.",
          "[*] Texture:Filtering:Sample 1000 taken as 2.", "[*] Antialiasing:Sample inf taken as 4."},
         "320x240"},
        {"renderer keys below their ranges",
         "<Width=320><Height=240><AspectRatio=-" + Infinite +
             "><ShadowMapping=<PCF=<Quality=-3>><PSSM=<Split=1>>>"
             "<PostProcess=<FX=<Scale=17>>><Texture=<Filtering=<Sample=0>>>",
         {"[*] AspectRatio -inf taken as 1.000.", "[*] ShadowMapping:PCF:Quality -3 taken as 0.",
          "[*] ShadowMapping:PSSM:Split 1 taken as 2.", "[*] PostProcess:FX:Scale 17 taken as 4.",
          "[*] Texture:Filtering:Sample 0 taken as 2."},
         "320x240"},
        {"renderer keys their readers cannot take",
         "<Width=320><Height=240><Technique=\"Deffered\"><ShadowMapping=<Size=1e3><PCF=<Quality=\"high\">>>"
         "<Antialiasing=<Enable=True><Sample=4x>><PostProcess=<FX=<Scale=2.0>>>"
         "<Texture=<Float=<Enable=\"on\">><Filtering=<Sample=8.5>>>",
         {"[*] Technique Deffered taken as Forward.", "[*] ShadowMapping:Size 1e3 taken as 1024.",
          "[*] ShadowMapping:PCF:Quality \"high\" taken as 1.", "[*] Antialiasing:Sample 4x taken as 4.",
          "[*] PostProcess:FX:Scale 2.000 taken as 4.", "[*] Texture:Float:Enable \"on\" taken as False.",
          "[*] Texture:Filtering:Sample 8.500 taken as 2."},
         "320x240"},
        {"the deferred technique",
         "<Width=320><Height=240><Technique=\"Deferred\"><Antialiasing=<Enable=1>><ShadowMapping=<Enable=False>>",
         {"[H] Rendering: Deferred technique, 320x240, antialiasing by a post pass, shadows off."},
         "320x240"},
        {"sample counts the frame cannot take",
         "<Width=320><Height=240><Antialiasing=<Enable=True><Sample=-8>>",
         {"[*] Antialiasing:Sample -8 taken as 0.",
          "[H] Rendering: Forward technique, 320x240, antialiasing off, shadows 1024x1024."},
         "320x240"},
        {"a sample count between two the frame takes",
         "<Width=320><Height=240><Antialiasing=<Enable=True><Sample=3>>",
         {"[*] Antialiasing:Sample 3 taken as 4.",
          "[H] Rendering: Forward technique, 320x240, antialiasing 4 samples, shadows 1024x1024."},
         "320x240"},
        {"keys given twice, or in another letter case",
         "<Width=320><Height=240><Width=640><technique=\"Deferred\"><Antialiasing=<Enable=True><Sample=2>>"
         "<Antialiasing=<Sample=8>>",
         {"[*] Width 640 taken as 320 (the key is given twice; the first is read).",
          "[*] technique \"Deferred\" taken as Forward (keys match letter case: this one is 'Technique').",
          "[*] Antialiasing:Sample 8 taken as 2 (the key is given twice; the first is read).",
          "[H] Rendering: Forward technique, 320x240, antialiasing 2 samples, shadows 1024x1024."},
         "320x240"},
        {"the defaults",
         "<Width=320><Height=240>",
         {"[H] Rendering: Forward technique, 320x240, antialiasing off, shadows 1024x1024."},
         "320x240"},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        // A fresh directory per case keeps one case's engine.cfg and files away from the next.
        TemporaryDirectory directory;
        directory.WriteFile("s.nut", TwoFramesScript);
        // The case's tags are written after an NML header line, the same form the other files in
        // the directory take.
        directory.WriteFile("engine.cfg", "<NML=1.0>\n" + testCase.tags + "\n");
        directory.WriteFile("s.nms",
                            "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>\n");
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Bad keys may only warn; any error line fails the case.
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        for (const std::string& line : testCase.lines)
            EXPECT_EQ(CountOccurrences(run.output, line + "\n"), 1u) << line << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("SetRenderTechnique(): ") + testCase.technique + "\n"),
                  std::string::npos)
            << run.output;
        // Start-up writes its summary once, however many keys were replaced.
        EXPECT_EQ(CountOccurrences(run.output, "[H] Rendering: "), 1u) << run.output;
    }
}

