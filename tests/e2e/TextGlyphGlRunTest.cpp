#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

using FrameGrab::WhitePixels;

// Whether any pixel of the column within the rows [y0, y1) is white.
bool WhiteColumn(const std::string& grab, int x, int y0, int y1)
{
    return WhitePixels(grab, x, y0, x + 1, y1) > 0;
}

// Runs a scene whose script (class S) grabs its frame, in a window of 320 x 240.
class TextGrabRun : public ::testing::Test
{
protected:
    void Grab(const char* script)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("s.nut", script);
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=320><Height=240>\n");
        directory.WriteFile("s.nms",
                            "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>\n");
        FrameGrab::RunAndGrab(directory.Path(), run, grab);
    }

    TemporaryDirectory directory;
    KestrunRun run;
    std::string grab;
};

class TextGlyphGlRun : public TextGrabRun
{
protected:
    void SetUp() override { Grab(TextScript); }
};
} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST_F(TextGlyphGlRun, ATopAlignedCapitalIsWholeAtTheTopOfItsLineBox)
{
    int capital[3] = {0, 0, 0}; // the line box's top-left corner and height
    ASSERT_TRUE(ReadLine(run.output, "capital", capital, 3)) << run.output;
    EXPECT_EQ(WhitePixels(grab, capital[0], capital[1] - 8, capital[0] + 30, capital[1]), 0)
        << "above the line box at " << capital[0] << ", " << capital[1];
    EXPECT_GT(WhitePixels(grab, capital[0], capital[1], capital[0] + 30, capital[1] + 2), 10)
        << "the capital's top at " << capital[0] << ", " << capital[1];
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

namespace
{
// White text in dark windows without decoration, each a sizer holding one top-aligned text: "Options"
// at size 28 in a window 40 high at (10, 10); an accented line at size 24 in a window at (170, 10)
// and the same letters without accents in its twin at (170, 60); the score table at size 24 at
// (10, 60).
const char* const LinesScript = R"(
function AddText(ui, id, text, size, x, y, width, height)
{
    local window = UIAddWindow(ui, id, x, y, width, height);
    WindowSetStyle(window, StyleNoDecoration);
    WindowSetBackgroundColor(window, 0xFF202020);
    local sizer = UIAddVerticalSizerWidget(ui, id * 10);
    local widget = UIAddStaticTextWidget(ui, id * 10 + 1, text, "Default");
    TextSetSize(widget, size);
    TextSetColor(widget, 255, 255, 255, 255);
    WidgetSetHAlign(widget, WidgetAlignLeft);
    WidgetSetVAlign(widget, WidgetAlignTop);
    SizerAddWidget(sizer, CastToWidget(widget));
    WindowSetBaseWidget(window, sizer);
}

class S {
  frames = 0;

  function OnSetup(s) {
    local ui = SceneGetUI(s);
    UISetInternalResolution(ui, 320, 240);
    AddText(ui, 1, "Options", 28, 10, 10, 140, 40);
    AddText(ui, 2, "\xC3\x89t\xC3\xA9 \xC3\x85re", 24, 170, 10, 140, 40);
    AddText(ui, 3, "Ete Are", 24, 170, 60, 140, 40);
    AddText(ui, 4, "SCORE 200\n\nHIGH SCORES\n1. P1 500", 24, 10, 60, 150, 110);
  }

  function OnRenderUI(s) {
    if (++frames != 3) return;
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, "grab.tga"));
    SceneEnd(s);
  }
}
)";

// The first and the last row of [y0, y1) with a white pixel within [x0, x1), or y1 when there is
// none.
int FirstWhiteRow(const std::string& grab, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (WhitePixels(grab, x0, y, x1, y + 1) > 0)
            return y;
    return y1;
}

int LastWhiteRow(const std::string& grab, int x0, int y0, int x1, int y1)
{
    for (int y = y1 - 1; y >= y0; --y)
        if (WhitePixels(grab, x0, y, x1, y + 1) > 0)
            return y;
    return y1;
}

class TextLinesGlRun : public TextGrabRun
{
protected:
    void SetUp() override { Grab(LinesScript); }
};
} // namespace

// The text's first line starts two rows (the sizer's margin) into its window: nothing of it is
// cut at the window's top edge.
TEST_F(TextLinesGlRun, AOneLineTextOfSize28KeepsItsTopRowInAWindow40High)
{
    EXPECT_EQ(WhitePixels(grab, 10, 10, 150, 12), 0) << "the window's top rows";
    EXPECT_EQ(FirstWhiteRow(grab, 10, 10, 150, 50), 12);
}

// Accents over the first line are drawn whole, inside the window, with the capitals under them
// lower than in the twin without accents.
TEST_F(TextLinesGlRun, AccentsAboveTheFirstTopAlignedLineAreWhole)
{
    EXPECT_EQ(WhitePixels(grab, 170, 10, 310, 12), 0) << "the window's top rows";
    EXPECT_EQ(FirstWhiteRow(grab, 170, 10, 310, 50), 12);
    EXPECT_EQ(FirstWhiteRow(grab, 170, 60, 310, 100), 62);
    EXPECT_GE(LastWhiteRow(grab, 170, 10, 310, 50) + 50, LastWhiteRow(grab, 170, 60, 310, 100) + 4)
        << "the capitals under the accents";
}

// The four lines of the size-24 table, one blank, take at least four times the tallest glyph's
// height (18 rows in the default font): the blank line is a gap of a line between the first line
// and the third.
TEST_F(TextLinesGlRun, LinesOfSize24AdvanceAtLeastTheirTallestGlyph)
{
    std::vector<std::pair<int, int>> bands; // [first, last] rows with white
    for (int y = 60; y < 170; ++y)
    {
        if (WhitePixels(grab, 10, y, 160, y + 1) == 0)
            continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    ASSERT_GE(bands.size(), 2u);
    EXPECT_GE(bands[0].second - bands[0].first + 1, 18) << "the first line";
    EXPECT_GE(bands[1].first - bands[0].second - 1, 18) << "the blank line's room";
    EXPECT_GE(bands.back().second - bands[0].first + 1, 4 * 18) << "the four lines";
}
