#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// White text of 32 pixels, top-aligned at the left of cells taller than it, in a dark opaque
// window at (10, 10): a capital "E" and "a", a tab, "b". Once drawn, the script says where each
// text's line box is on screen and how wide four spaces are, and grabs the frame.
const char* const TextScript = R"(
function AddText(ui, box, id, text, x1, y1, x2, y2)
{
    local widget = UIAddStaticTextWidget(ui, id, text, "Default");
    TextSetSize(widget, 32);
    TextSetColor(widget, 255, 255, 255, 255);
    WidgetSetHAlign(widget, WidgetAlignLeft);
    WidgetSetVAlign(widget, WidgetAlignTop);
    ContainerAddWidget(box, widget, x1, y1, x2, y2);
    return widget;
}

function Place(name, widget)
{
    local at = WidgetGetScreenPosition(CastToWidget(widget));
    local rect = WidgetGetRect(widget);
    print(name + " " + at.x.tointeger() + " " + at.y.tointeger() + " " + (rect.ey - rect.sy));
}

class S {
  frames = 0;
  capital = null;
  tabbed = null;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    local window = UIAddWindow(ui, 1, 10, 10, 300, 220);
    WindowSetStyle(window, StyleNoDecoration);
    WindowSetBackgroundColor(window, 0xFF202020);
    local box = UIAddContainerWidget(ui, 2);
    capital = AddText(ui, box, 3, "E", 20, 40, 160, 120);
    tabbed = AddText(ui, box, 4, "a\tb", 20, 140, 280, 210);
    WindowSetBaseWidget(window, box);
  }

  function OnRenderUI(s) {
    if (++frames != 3) return;
    Place("capital", capital);
    Place("tabbed", tabbed);
    local wide = Rect();
    wide.ex = 1000;
    wide.ey = 1000;
    local attributes = {size = 32};
    print("four spaces " + (TextComputeRect(wide, "a    b", "Default", attributes).ex -
                            TextComputeRect(wide, "ab", "Default", attributes).ex));
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, "grab.tga"));
    SceneEnd(s);
  }
}
)";

// The numbers after the label on the script's line, or false when the line is missing.
bool ReadLine(const std::string& output, const std::string& label, int* values, int count)
{
    const size_t at = output.find("[S] " + label + " ");
    if (at == std::string::npos)
        return false;
    const char* text = output.c_str() + at + 5 + label.size();
    for (int i = 0; i < count; ++i)
    {
        int used = 0;
        if (std::sscanf(text, "%d%n", &values[i], &used) != 1)
            return false;
        text += used;
    }
    return true;
}

bool IsWhite(const FrameGrab::Pixel& pixel)
{
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
}

// Whether any pixel of the column within the rows [y0, y1) is white.
bool WhiteColumn(const std::string& grab, int x, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (IsWhite(FrameGrab::PixelAt(grab, uint32_t(x), uint32_t(y))))
            return true;
    return false;
}

class TextGlyphGlRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("s.nut", TextScript);
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=320><Height=240>\n");
        directory.WriteFile("s.nms",
                            "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>\n");
        FrameGrab::RunAndGrab(directory.Path(), run, grab);
    }

    TemporaryDirectory directory;
    KestrunRun run;
    std::string grab;
};
} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST_F(TextGlyphGlRun, ATopAlignedCapitalKeepsTheRowsAboveItsLineBox)
{
    int capital[3] = {0, 0, 0}; // the line box's top-left corner and height
    ASSERT_TRUE(ReadLine(run.output, "capital", capital, 3)) << run.output;
    int white = 0;
    for (int y = capital[1] - 8; y < capital[1]; ++y)
        for (int x = capital[0]; x < capital[0] + 30; ++x)
            white += IsWhite(FrameGrab::PixelAt(grab, uint32_t(x), uint32_t(y)));
    EXPECT_GT(white, 10) << "above the line box at " << capital[0] << ", " << capital[1];
}

TEST_F(TextGlyphGlRun, ATabIsAGapUpToFourSpaceWidths)
{
    int tabbed[3] = {0, 0, 0};
    int fourSpaces = 0;
    ASSERT_TRUE(ReadLine(run.output, "tabbed", tabbed, 3)) << run.output;
    ASSERT_TRUE(ReadLine(run.output, "four spaces", &fourSpaces, 1)) << run.output;
    const int x0 = tabbed[0];
    const int y0 = tabbed[1] - 8;
    const int y1 = tabbed[1] + tabbed[2] + 8;
    int x = x0 - 2;
    while (x < x0 + 40 && !WhiteColumn(grab, x, y0, y1))
        ++x;
    ASSERT_LT(x, x0 + 40) << "no \"a\" at " << x0 << ", " << tabbed[1];
    while (WhiteColumn(grab, x, y0, y1))
        ++x;
    const int aEnd = x;
    while (x < x0 + 200 && !WhiteColumn(grab, x, y0, y1))
        ++x;
    // "b" starts at the fourth space width, give or take its bearing.
    EXPECT_GE(x, x0 + fourSpaces - 1) << "gap from " << aEnd;
    EXPECT_LE(x, x0 + fourSpaces + 6) << "gap from " << aEnd;
    EXPECT_GE(x - aEnd, fourSpaces / 2);
}
