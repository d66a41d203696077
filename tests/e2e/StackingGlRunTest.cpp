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
