#include "e2e/KestrunProcess.h"
#include "e2e/PointerScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A 640 x 480 layer with the demo's skin (title band 20 pixels high): two Movable windows whose
// check boxes toggle on a left click, the second's hearing the left button going down too and its
// sizer the click, and a window of 400 x 200 whose paragraph of 200 words sits above a one-line
// text. The pointer clicks each check box and the one-line text, then drags both Movable windows
// by their title bands.
const char* const MenuScript = R"(
::Moves <- {};

// Answers [window, check box].
function AddMovableOptions(ui, id, x, name, downToo, clickableSizer)
{
    local window = UIAddWindow(ui, id, x, 20, 240, 160);
    WindowSetTitle(window, name);
    WindowAddStyle(window, StyleMovable);
    ::Moves[name] <- 0;
    WindowSetEventHandler(window, EventMove, function(e, t) { ::Moves[name]++; });
    local sizer = UIAddVerticalSizerWidget(ui, id * 10);
    local check = UIAddCheckWidget(ui, id * 10 + 1, "Sound", "Default", false);
    WidgetSetEventHandler(check, EventLeftMouseClick, function(e, t) {
      CheckWidgetSetState(WidgetToCheck(t.widget), !CheckWidgetGetState(WidgetToCheck(t.widget)));
      print("toggled " + name);
    });
    if (downToo) WidgetSetEventHandler(check, EventLeftMouseDown, function(e, t) { print("down " + name); });
    if (clickableSizer) WidgetSetEventHandler(sizer, EventLeftMouseClick, function(e, t) { print("sizer " + name); });
    SizerAddWidget(sizer, CastToWidget(check));
    WindowSetBaseWidget(window, sizer);
    return [window, check];
}

// Answers [window, paragraph, one-line text].
function AddStory(ui)
{
    local window = UIAddWindow(ui, 3, 120, 260, 400, 200);
    WindowSetTitle(window, "Story");
    local sizer = UIAddVerticalSizerWidget(ui, 30);
    local words = "word0";
    for (local i = 1; i < 200; ++i) words += " word" + i;
    local paragraph = UIAddStaticTextWidget(ui, 31, words, "Default");
    TextSetFormat(paragraph, TextFormatParagraph);
    WidgetSetEventHandler(paragraph, EventLeftMouseClick, function(e, t) { print("paragraph clicked"); });
    local line = UIAddStaticTextWidget(ui, 32, "Continue", "Default");
    WidgetSetEventHandler(line, EventLeftMouseClick, function(e, t) { print("continue clicked"); });
    SizerAddWidget(sizer, CastToWidget(paragraph));
    SizerAddWidget(sizer, CastToWidget(line));
    WindowSetBaseWidget(window, sizer);
    return [window, paragraph, line];
}

class S extends PointerScene {
  frameLimit = 4000;
  options = null;
  dialog = null;
  story = null;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 640, 480);
    UseDemoSkin(ui);
    options = AddMovableOptions(ui, 1, 20, "options", false, false);
    dialog = AddMovableOptions(ui, 2, 340, "dialog", true, true);
    story = AddStory(ui);
  }

  // The widgets' places are known once the windows have drawn.
  function MakeWalk() {
    return PointerWalk([Move(Centre(options[1])), Press(true), Press(false),
                          Move(Centre(dialog[1])), Press(true), Press(false),
                          Move(Centre(story[2])), Press(true), Press(false),
                          Do(Report.bindenv(this)),
                          Move([140, 30]), Press(true), Move([200, 70]), Press(false),
                          Move([460, 30]), Press(true), Move([430, 50]), Press(false),
                          Do(function() { foreach (w in [options[0], dialog[0]]) {
                                            local at = WindowGetPosition(w);
                                            print(WindowGetTitle(w) + " at " + at.x.tointeger() + " " + at.y.tointeger()); }
                                        }.bindenv(this)),
                          Move([630, 470])]);
  }

  function Report() {
    print("moves " + ::Moves.options + " " + ::Moves.dialog);
    local r = WidgetGetRect(story[1]);
    print("paragraph " + r.sx + " " + r.sy + " " + r.ex + " " + r.ey);
  }
}
)";

// A 160 x 120 layer in a 320 x 240 window holds a window placed in the window's pixels
// (ResolutionInvariant) from (60, 60) to (140, 140). The pointer clicks inside it, then at
// (200, 200), which is where it would be in the layer's pixels and where nothing is drawn.
const char* const InvariantScript = R"(
class S extends PointerScene {
  ui = null;

  function OnSetup(s) {
    ui = SceneGetUI(s);
    UISetInternalResolution(ui, 160, 120);
    local hud = UIAddWindow(ui, 1, 60, 60, 80, 80);
    WindowSetStyle(hud, StyleNoDecoration | StyleResolutionInvariant);
    WindowSetBackgroundColor(hud, 0xFF00FF00);
    WindowSetEventHandler(hud, EventLeftMouseClick, function(e, t) { print("hud clicked"); });
  }

  function MakeWalk() {
    return PointerWalk(Click([100, 100]).extend(Click([200, 200])));
  }

  function Click(point) {
    return [Move(point), Press(true), Press(false),
            Do(function() { print(point[0] + ": " + ObjectIsValid(UIGetWindowBelowCursor(ui))); }.bindenv(this))];
  }
}
)";
} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST(MenuPointerGlRun, ClicksReachTheWidgetsOfMovableWindowsAndTheTextBelowAParagraph)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, MenuScript, 640, 480);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    // The check box with a click handler alone toggles and nothing moves; the one that hears the
    // button going down too behaves as before.
    for (const char* line : {"[S] toggled options\n", "[S] down dialog\n", "[S] toggled dialog\n",
                             "[S] continue clicked\n", "[S] moves 0 0\n"})
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << run.output;
    EXPECT_EQ(run.output.find("[S] paragraph clicked"), std::string::npos) << run.output;

    // The paragraph's rectangle is where it is drawn: inside its window's 400 x 200.
    int rect[4] = {0, 0, 0, 0};
    const size_t paragraph = run.output.find("[S] paragraph ");
    ASSERT_NE(paragraph, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + paragraph, "[S] paragraph %d %d %d %d", &rect[0], &rect[1],
                          &rect[2], &rect[3]),
              4);
    EXPECT_GE(rect[0], 0);
    EXPECT_GE(rect[1], 0);
    EXPECT_LE(rect[2], 400);
    EXPECT_LE(rect[3], 200);

    // The drags from the title bands moved the windows by the pointer's travels of (60, 40) and
    // (-30, 20), the second though its sizer, below the pointer there, handles the click.
    const struct
    {
        std::string window;
        int x, y;
    } drags[] = {{"options", 80, 60}, {"dialog", 310, 40}};
    for (const auto& drag : drags)
    {
        const std::string line = "[S] " + drag.window + " at ";
        int x = 0;
        int y = 0;
        const size_t moved = run.output.find(line);
        ASSERT_NE(moved, std::string::npos) << line << run.output;
        ASSERT_EQ(std::sscanf(run.output.c_str() + moved + line.size(), "%d %d", &x, &y), 2);
        EXPECT_NEAR(x, drag.x, 1) << line;
        EXPECT_NEAR(y, drag.y, 1) << line;
    }
    EXPECT_EQ(run.output.find("[S] sizer dialog"), std::string::npos) << run.output;
}

TEST(MenuPointerGlRun, AResolutionInvariantWindowTakesTheClicksWhereItIsDrawn)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, InvariantScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"hud clicked", "100: true", "200: false"}))
        << run.output;
}

namespace
{
// A Movable window with the demo's skin (title band 24 pixels high, the widget area below it) at
// (20, 20) that raises itself on a click, under a second window it overlaps. The pointer drags it
// by its title band by (40, 40), presses and releases on the band without moving, then drags it
// by its body, where its click handler keeps it from moving.
const char* const RaiseScript = R"(
class S extends PointerScene {
  raised = null;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    UseDemoSkin(ui);
    raised = UIAddWindow(ui, 1, 20, 20, 160, 120);
    WindowSetTitle(raised, "Raise");
    WindowAddStyle(raised, StyleMovable);
    WindowSetEventHandler(raised, EventLeftMouseClick, function(e, t) {
      WindowMoveToFront(t.window);
      print("raised");
    });
    WindowSetTitle(UIAddWindow(ui, 2, 120, 60, 160, 120), "Other");
  }

  function Report() {
    local at = WindowGetPosition(raised);
    print("at " + at.x.tointeger() + " " + at.y.tointeger());
  }

  function MakeWalk() {
    return PointerWalk([Move([60, 30]), Press(true), Move([100, 70]), Press(false), Do(Report.bindenv(this)),
                        Press(true), Press(false), Do(Report.bindenv(this)),
                        Move([80, 160]), Press(true), Move([90, 170]), Press(false), Do(Report.bindenv(this)),
                        Move([310, 230])]);
  }
}
)";
} // namespace

// A Movable window that raises itself on a click still drags by its title band; a press and release
// there without moving is its click; elsewhere its click handler keeps it in place.
TEST(MenuPointerGlRun, AMovableWindowWithAClickHandlerDragsByItsTitleBandAndAStillPressIsItsClick)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, RaiseScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{"at 60 60", "raised", "at 60 60", "raised", "at 60 60"}))
        << run.output;
}

namespace
{
// A dark green window with the demo's skin titled "Options", its "Apply" text at the top right of
// its widgets, is shaded with a right click on its title band; then a skin whose bottom-right
// corner is missing is set, twice. The frame is grabbed shaded and after each skin.
const char* const BrokenSkinScript = R"(
function Grab(name)
{
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, name));
}

class S extends PointerScene {
  ui = null;
  window = null;

  function OnSetup(s) {
    ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    UseDemoSkin(ui);
    window = UIAddWindow(ui, 1, 40, 40, 200, 120);
    WindowSetTitle(window, "Options");
    WindowSetBackgroundColor(window, 0xFF004000);
    local sizer = UIAddVerticalSizerWidget(ui, 2);
    local apply = UIAddStaticTextWidget(ui, 3, "Apply", "Default");
    TextSetColor(apply, 255, 255, 255, 255);
    WidgetSetHAlign(apply, WidgetAlignRight);
    WidgetSetVAlign(apply, WidgetAlignTop);
    SizerAddWidget(sizer, CastToWidget(apply));
    WindowSetBaseWidget(window, sizer);
  }

  function BreakSkin() {
    print("complete " + UISetSkin(ui, "skin_top.tga", "skin_left.tga", "skin_right.tga", "skin_bottom.tga",
          "skin_top_left.tga", "skin_top_right.tga", "skin_bottom_left.tga", "missing_corner.tga", 0xFF302418,
          0xFFFFFFFF, 4, 20, 15, "Default"));
  }

  function MakeWalk() {
    return PointerWalk([Move([140, 50]), ["click 3", null, null, null], Do(function() { Grab("shaded.tga"); }),
                        Do(BreakSkin.bindenv(this)), Do(BreakSkin.bindenv(this)), Move([310, 230])]);
  }

  function Done() { Grab("broken.tga"); }
}
)";

using FrameGrab::WhitePixels;
} // namespace

// A skin with a picture that does not load leaves a shaded window unskinned: its background
// colour, whole, with its widgets and no title across them; the picture is named once, with its
// role.
TEST(MenuPointerGlRun, ASkinMissingAPictureLeavesAShadedWindowInItsOwnColourWithNothingAcrossIt)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, BrokenSkinScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{"saved true", "complete false", "complete false", "saved true"}))
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "missing_corner.tga"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(
                  run.output,
                  "[!] Skin picture 'missing_corner.tga' (the bottom-right corner) could not be found.\n"),
              1u)
        << run.output;

    // Shaded under the whole skin, the band shows the centred title and nothing below it.
    const std::string shaded = FrameGrab::ReadGrab(directory.Path() / "shaded.tga");
    ASSERT_EQ(shaded.size(), 18u + FrameGrab::Width * FrameGrab::Height * 4u) << run.output;
    EXPECT_GT(WhitePixels(shaded, 90, 40, 190, 64), 20) << "the title";
    FrameGrab::ExpectNear(FrameGrab::PixelAt(shaded, 140, 140), {0, 0, 0}, 8, "below the shaded band");

    const std::string broken = FrameGrab::ReadGrab(directory.Path() / "broken.tga");
    ASSERT_EQ(broken.size(), 18u + FrameGrab::Width * FrameGrab::Height * 4u) << run.output;
    EXPECT_EQ(WhitePixels(broken, 90, 40, 190, 64), 0) << "a title across the widgets";
    EXPECT_GT(WhitePixels(broken, 190, 40, 240, 64), 20) << "the Apply text";
    FrameGrab::ExpectNear(FrameGrab::PixelAt(broken, 140, 140), {0, 64, 0}, 8, "the window's own colour");
    FrameGrab::ExpectNear(FrameGrab::PixelAt(broken, 60, 50), {0, 64, 0}, 8, "the band's place");
}
