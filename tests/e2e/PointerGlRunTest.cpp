#include "e2e/KestrunProcess.h"
#include "e2e/PointerScript.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using FrameGrab::Height;
using FrameGrab::Width;

// A 2D window over an empty scene with a check box that toggles on a left click and a "Start"
// text that answers one.
const char* const OptionsWindow = R"(
// Answers [window, check box, "Start" text].
function AddOptionsWindow(ui)
{
    UISetInternalResolution(ui, 320, 240);
    UseDemoSkin(ui);
    local window = UIAddWindow(ui, 1, 40, 40, 200, 120);
    WindowSetTitle(window, "Options");
    local sizer = UIAddVerticalSizerWidget(ui, 2);
    local check = UIAddCheckWidget(ui, 3, "Sound", "Default", false);
    WidgetSetEventHandler(check, EventLeftMouseClick, function(e, t) {
      CheckWidgetSetState(WidgetToCheck(t.widget), !CheckWidgetGetState(WidgetToCheck(t.widget)));
      print("toggled");
    });
    local start = UIAddStaticTextWidget(ui, 4, "Start", "Default");
    TextSetColor(start, 255, 255, 255, 255);
    SizerAddWidget(sizer, CastToWidget(check));
    SizerAddWidget(sizer, CastToWidget(start));
    WindowSetBaseWidget(window, sizer);
    return [window, check, start];
}
)";

// The script polls the mouse every frame and walks the real pointer through its steps. At the
// end it grabs the frame the 2D layer has drawn.
const char* const PointerScript = R"(
const FrameLimit = 3000;

class S {
  frames = 0;
  ui = null;
  check = null;
  start = null;
  walk = null;

  function OnSetup(s) {
    ui = SceneGetUI(s);
    local added = AddOptionsWindow(ui);
    check = added[1];
    start = added[2];
    WindowSetEventHandler(added[0], EventMouseEnter, function(e, t) { print("window enter"); });
    WindowSetEventHandler(added[0], EventMouseLeave, function(e, t) { print("window leave"); });
    WidgetSetEventHandler(start, EventLeftMouseClick, function(e, t) { print("start clicked"); });
  }

  function OnUpdate(s) {
    MouseUpdate();
  }

  function OnRenderUI(s) {
    if (++frames == FrameLimit) { print("out of time at step " + walk.step); SceneEnd(s); return; }
    if (frames < 3) return;
    if (walk == null) {
      local c = Centre(check);
      local b = Centre(start);
      print("start at " + b[0] + " " + b[1]);
      walk = PointerWalk([Move([300, 220]), Move(c), Press(true), Press(false),
                          Do(function() { print("check " + CheckWidgetGetState(check)); }.bindenv(this)),
                          Move(b), Press(true), Press(false), Move([300, 220])]);
    }
    local state = walk.Advance();
    if (state == "done") Grab(s);
    else if (state == "failed") { print("xdotool failed"); SceneEnd(s); }
  }

  function Grab(s) {
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, "grab.tga"));
    SceneEnd(s);
  }
}
)";

// Frames slowed to 50 ms by the script's update. Once the pointer rests on the check box, one
// xdotool call presses and releases the button, well inside one frame; later one call taps the
// space bar the same way.
const char* const QuickClickScript = R"nut(
const FrameLimit = 600;

class S {
  frames = 0;
  check = null;
  target = null;
  clickedAt = -1;
  tappedAt = -1;
  spaceFrames = 0;

  function OnSetup(s) {
    check = AddOptionsWindow(SceneGetUI(s))[1];
  }

  function OnUpdate(s) {
    MouseUpdate();
    KeyboardUpdate();
    if (KeyboardSeekFunction(DeviceKeyPress, KeySpace)) ++spaceFrames;
    local begun = clock();
    while (clock() - begun < 0.05) {}
  }

  function OnRenderUI(s) {
    if (++frames == FrameLimit) { print("out of time"); SceneEnd(s); return; }
    if (frames < 3) return;
    if (target == null) {
      target = Centre(check);
      Xdo("mousemove --window %1 " + target[0] + " " + target[1]);
      return;
    }
    if (clickedAt < 0) {
      if (!PointerAt(target)) return;
      clickedAt = frames;
      Run("mousedown 1 mouseup 1", s);
      return;
    }
    if (tappedAt < 0) {
      if (frames - clickedAt < 10) return;
      print("check " + CheckWidgetGetState(check));
      tappedAt = frames;
      Run("keydown space keyup space", s);
      return;
    }
    if (frames - tappedAt < 10) return;
    print("space seen on " + spaceFrames + " frame(s)");
    SceneEnd(s);
  }

  function Run(command, s) {
    if (Xdo(command) != 0) { print("xdotool failed"); SceneEnd(s); }
  }
}
)nut";

// White pixels on the row of the centre of the "Start" text within the text's reach.
int WhitePixelsAround(const std::string& grab, int x, int y)
{
    int count = 0;
    for (int dx = -20; dx <= 20; ++dx)
        for (int dy = -4; dy <= 4; ++dy)
        {
            const FrameGrab::Pixel pixel = FrameGrab::PixelAt(grab, uint32_t(x + dx), uint32_t(y + dy));
            count += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
        }
    return count;
}

} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST(PointerGlRun, TheRealPointerTogglesACheckBoxClicksAWidgetAndEntersAndLeavesTheWindow)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, std::string(OptionsWindow) + PointerScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    for (const char* line :
         {"[S] window enter\n", "[S] check true\n", "[S] start clicked\n", "[S] window leave\n"})
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << run.output;
    EXPECT_LT(run.output.find("[S] window enter\n"), run.output.find("[S] check true\n"));
    EXPECT_LT(run.output.find("[S] start clicked\n"), run.output.find("[S] window leave\n"));

    // The frame grabbed after the 2D layer drew: the window's opaque skin over the black scene,
    // and the white text of the "Start" widget at its place.
    std::ifstream in(directory.Path() / "grab.tga", std::ios::binary);
    const std::string grab{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(grab.size(), 18u + Width * Height * 4u) << run.output;
    FrameGrab::ExpectNear(FrameGrab::PixelAt(grab, 120, 150), {0x18, 0x24, 0x30}, 8, "window");
    FrameGrab::ExpectNear(FrameGrab::PixelAt(grab, 20, 20), {0, 0, 0}, 0, "outside");
    int x = 0;
    int y = 0;
    const size_t at = run.output.find("[S] start at ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "[S] start at %d %d", &x, &y), 2);
    EXPECT_GT(WhitePixelsAround(grab, x, y), 10);
}

// A press and release that both fall between two polls still reach the script: the click
// toggles the check box once, and the key is seen on one poll.
TEST(PointerGlRun, AClickOrAKeyTapShorterThanAFrameIsSeenOnce)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, std::string(OptionsWindow) + QuickClickScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[S] toggled\n"), 1u) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] check true")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] space seen on 1 frame(s)")) << run.output;
}
