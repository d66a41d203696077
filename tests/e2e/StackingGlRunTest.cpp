#include "e2e/KestrunProcess.h"
#include "e2e/PointerScript.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Three windows of one z-order side by side, each overlapping the next by 40 pixels: a red one
// AlwaysOnTop added first, a green plain one, a blue one AlwaysBehind added last. Below them two
// plain windows overlap the same way, the yellow one, added first, moved to the front. The
// pointer clicks where red and green overlap, where green and blue do and where yellow and
// magenta do, then the frame is grabbed.
const char* const StackingScript = R"(
function AddPane(ui, id, name, x, y, height, colour, style)
{
    local pane = UIAddWindow(ui, id, x, y, 120, height);
    WindowSetStyle(pane, StyleNoDecoration | style);
    WindowSetBackgroundColor(pane, colour);
    WindowSetEventHandler(pane, EventLeftMouseClick, function(e, t) { print("clicked " + name); });
    return pane;
}

class S extends PointerScene {
  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    AddPane(ui, 1, "top", 20, 60, 120, 0xFF0000FF, StyleAlwaysOnTop);
    AddPane(ui, 2, "plain", 100, 60, 120, 0xFF00FF00, 0);
    AddPane(ui, 3, "behind", 180, 60, 120, 0xFFFF0000, StyleAlwaysBehind);
    local fronted = AddPane(ui, 4, "fronted", 20, 190, 40, 0xFF00FFFF, 0);
    AddPane(ui, 5, "added after", 100, 190, 40, 0xFFFF00FF, 0);
    WindowMoveToFront(fronted);
  }

  function MakeWalk() {
    return PointerWalk([Move([120, 120]), Press(true), Press(false), Move([200, 120]), Press(true), Press(false),
                        Move([120, 210]), Press(true), Press(false), Move([310, 230])]);
  }

  function Done() {
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, "grab.tga"));
  }
}
)";
} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST(StackingGlRun, AnAlwaysOnTopWindowOrOneMovedToTheFrontIsDrawnOverThePlainOneAndTakesTheClickThere)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, StackingScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{"clicked top", "clicked plain", "clicked fronted", "saved true"}))
        << run.output;

    std::ifstream in(directory.Path() / "grab.tga", std::ios::binary);
    const std::string grab{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(grab.size(), 18u + FrameGrab::Width * FrameGrab::Height * 4u) << run.output;
    const struct
    {
        uint32_t x, y;
        FrameGrab::Pixel colour;
        const char* where;
    } expected[] = {
        {60, 120, {255, 0, 0}, "the AlwaysOnTop window alone"},
        {120, 120, {255, 0, 0}, "where it overlaps the plain one"},
        {160, 120, {0, 255, 0}, "the plain window alone"},
        {200, 120, {0, 255, 0}, "where it overlaps the AlwaysBehind one"},
        {260, 120, {0, 0, 255}, "the AlwaysBehind window alone"},
        {120, 210, {255, 255, 0}, "where the window moved to the front overlaps the one added after it"},
        {160, 210, {255, 0, 255}, "the window added after it alone"},
    };
    for (const auto& point : expected)
        FrameGrab::ExpectNear(FrameGrab::PixelAt(grab, point.x, point.y), point.colour, 8, point.where);
}

namespace
{
// Three red parents, each with a green child window over its middle: the first is moved to the
// front, the second given z-order -5, and the third, AlwaysOnTop, made after its child, which is
// then given to it. The pointer clicks each child's middle before and after those operations, and
// each time the frame is grabbed.
const char* const TreeScript = R"(
function AddPane(ui, id, name, x, y, size, colour)
{
    local pane = UIAddWindow(ui, id, x, y, size, size);
    WindowSetStyle(pane, StyleNoDecoration);
    WindowSetBackgroundColor(pane, colour);
    WindowSetEventHandler(pane, EventLeftMouseClick, function(e, t) { print("clicked " + name); });
    return pane;
}

function Grab(name)
{
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, name));
}

class S extends PointerScene {
  fronted = null;
  sunk = null;
  onTop = null;
  late = null;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    fronted = AddPane(ui, 1, "fronted parent", 10, 40, 90, 0xFF0000FF);
    WindowSetParent(AddPane(ui, 2, "fronted child", 20, 20, 40, 0xFF00FF00), fronted);
    sunk = AddPane(ui, 3, "sunk parent", 115, 40, 90, 0xFF0000FF);
    WindowSetParent(AddPane(ui, 4, "sunk child", 20, 20, 40, 0xFF00FF00), sunk);
    late = AddPane(ui, 5, "late child", 240, 60, 40, 0xFF00FF00);
    onTop = AddPane(ui, 6, "late parent", 220, 40, 90, 0xFF0000FF);
    WindowAddStyle(onTop, StyleAlwaysOnTop);
  }

  function ClickChildren() {
    return [Move([50, 80]), Press(true), Press(false), Move([155, 80]), Press(true), Press(false),
            Move([260, 80]), Press(true), Press(false), Move([310, 230])];
  }

  function MakeWalk() {
    local steps = ClickChildren();
    steps.append(Do(function() { Grab("before.tga"); }));
    steps.append(Do(function() {
      WindowMoveToFront(fronted);
      WindowSetZOrder(sunk, -5);
      WindowSetParent(late, onTop);
      WindowSetPosition(late, 20, 20);
    }.bindenv(this)));
    steps.extend(ClickChildren());
    return PointerWalk(steps);
  }

  function Done() { Grab("after.tga"); }
}
)";
} // namespace

// A child window is drawn over its parent and takes the clicks there, whatever the parent's place
// in the list, z-order or stacking style.
TEST(StackingGlRun, AChildWindowStaysOverItsParentMovedToTheFrontSunkOrMadeAfterIt)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    TemporaryDirectory directory;
    const KestrunRun run = RunPointerScene(directory, TreeScript);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{"clicked fronted child", "clicked sunk child", "clicked late parent",
                                        "saved true", "clicked fronted child", "clicked sunk child",
                                        "clicked late child", "saved true"}))
        << run.output;

    const FrameGrab::Pixel red{255, 0, 0};
    const FrameGrab::Pixel green{0, 255, 0};
    const struct
    {
        const char* grab;
        uint32_t x;
        FrameGrab::Pixel child;
    } expected[] = {
        {"before.tga", 50, green}, {"before.tga", 155, green}, {"before.tga", 260, red},
        {"after.tga", 50, green},  {"after.tga", 155, green},  {"after.tga", 260, green},
    };
    for (const auto& point : expected)
    {
        const std::string grab = FrameGrab::ReadGrab(directory.Path() / point.grab);
        ASSERT_EQ(grab.size(), 18u + FrameGrab::Width * FrameGrab::Height * 4u) << point.grab;
        const std::string where = std::string(point.grab) + " at x " + std::to_string(point.x);
        FrameGrab::ExpectNear(FrameGrab::PixelAt(grab, point.x, 80), point.child, 8, where + ", the child");
        FrameGrab::ExpectNear(FrameGrab::PixelAt(grab, point.x - 25, 50), red, 8, where + ", the parent");
    }
}
