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

namespace
{
// A green box of 60 x 40 in a 2D layer of 320 x 240, in a 320 x 240 window that xdotool then makes
// 640 x 480. The script grabs what the window shows, finds the box there and clicks its middle.
const char* const ResizedWindowScript = R"nut(
class S {
  frames = 0; phase = 0; since = 0; target = null;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    local box = UIAddWindow(ui, 1, 200, 150, 60, 40);
    WindowSetStyle(box, StyleNoDecoration);
    WindowSetBackgroundColor(box, 0xFF00FF00);
    WindowSetEventHandler(box, EventLeftMouseClick, function(e, t) { print("box clicked"); });
  }

  function OnUpdate(s) { MouseUpdate(); }

  function OnRenderUI(s) {
    if (++frames == 2000) { print("out of time in phase " + phase); SceneEnd(s); return; }
    if (frames < 3) return;
    if (phase == 0) {
      Run("windowsize %1 640 480", s);
      phase = 1; since = frames;
    } else if (phase == 1) {
      if (frames - since < 30) return;
      target = FindBox();
      print("window " + g_width + "x" + g_height + ", box drawn at " + target[0] + " " + target[1]);
      Run("mousemove --window %1 " + target[0] + " " + target[1], s);
      phase = 2; since = frames;
    } else if (phase == 2) {
      if (!PointerAt(target) && frames - since < 100) return;
      Run("mousedown 1 mouseup 1", s);
      phase = 3; since = frames;
    } else if (frames - since == 10) {
      SceneEnd(s);
    }
  }

  // The middle of the green pixels of the frame on the window, every second pixel looked at.
  function FindBox() {
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    local size = PictureGetRect(g);
    print("grab " + size.ex + "x" + size.ey);
    local sx = 0, sy = 0, n = 0;
    for (local y = 0; y < size.ey; y += 2)
      for (local x = 0; x < size.ex; x += 2) {
        local c = PictureGetPixel(g, x + 0.5, y + 0.5);
        if (c.y > 0.9 && c.x < 0.1 && c.z < 0.1) { sx += x; sy += y; n++; }
      }
    return n == 0 ? [-1, -1] : [sx / n, sy / n];
  }

  function Run(command, s) {
    if (Xdo(command) != 0) { print("xdotool failed"); SceneEnd(s); }
  }
}
)nut";
} // namespace

// The window resized after start-up: the frame fills it, and a click where the frame shows the
// box reaches the box.
TEST(PointerGlRun, AResizedWindowIsDrawnAtItsSizeAndClickedWhereItShowsThings)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, ResizedWindowScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] grab 640x480")) << run.output;
    // The box's middle, (230, 170) in the layer, twice as far in the window twice as large.
    int x = 0;
    int y = 0;
    const size_t at = run.output.find("box drawn at ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "box drawn at %d %d", &x, &y), 2);
    EXPECT_NEAR(x, 460, 2);
    EXPECT_NEAR(y, 340, 2);
    EXPECT_NE(run.output.find("[S] window 640x480, box drawn at"), std::string::npos) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[S] box clicked\n"), 1u) << run.output;
}
