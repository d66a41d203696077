/*
 * Tests text layout and drawing: font loading and lookup, line breaking in the paragraph, line and
 * column formats, inline ~~Size and ~~Color commands, line heights, justification, tracking, tabs,
 * clipping, and reading attributes from a script table. The TextLayout fixture owns a captured log
 * and the core fonts, and points its attributes at the default font before each test. Its helpers
 * turn LayoutText's line records into substrings, measure one line with ComputeTextRect, and
 * render into a 64-pixel-high BGRA picture whose alpha the coverage scanners read. Widths and
 * heights that LayoutText and the glyph metrics report are 26.6 fixed point, hence the shifts by 6
 * when comparing them with pixels.
 */
#include "core/picture/nPicture.h"
#include "script/SquirrelObject.h"
#include "squirrel/squirrel.h"
#include "support/CapturedLog.h"
#include "ui/CoreFonts.h"
#include "ui/nTextAttributesScript.h"
#include "ui/nTextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class TextLayout : public ::testing::Test
{
protected:
    // Tests change fields of attributes directly; each one starts from the defaults with the core
    // default font.
    TextLayout() { attributes.font = fonts.font; }

    // The text of each laid-out line.
    std::vector<std::string> Lines(const std::string& text, int32_t width)
    {
        uint32_t count = 0;
        // LayoutText sets count and returns that many line records; start and end are byte offsets
        // into text, so each substring is exactly the bytes laid out on that line.
        const nTextLine* lines = LayoutText(text.c_str(), attributes, width, count);
        std::vector<std::string> result;
        for (uint32_t i = 0; i < count; ++i)
            result.push_back(text.substr(lines[i].start, lines[i].end - lines[i].start));
        return result;
    }
    int32_t Width(const std::string& text)
    {
        // A copy in the line format measures the text unwrapped inside the 10000-pixel rect,
        // whatever format the test has set.
        nTextAttributes line = attributes;
        line.format = TextFormatLine;
        return ComputeTextRect(text.c_str(), line, nRect{0, 0, 10000, 10000}).Width();
    }
    // A transparent picture with the text drawn from its top-left corner.
    void Render(nPicture& picture, const std::string& text, int32_t width)
    {
        ASSERT_TRUE(picture.Allocate(uint32_t(width), 64, PixelFormatBGRA8));
        // The picture starts fully transparent, so any nonzero alpha afterwards is coverage the
        // text drew.
        picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
        const nRect rect{0, 0, width, 64};
        // The same rect serves as both the layout area and the clip.
        RenderTextToPicture(picture, text.c_str(), attributes, rect, rect);
    }
    static uint32_t Pixel(const nPicture& picture, int32_t x, int32_t y)
    {
        // Reads the four BGRA bytes as one uint32_t, so on a little-endian host alpha is the top
        // byte and blue the lowest. The >> 24 and mask tests rely on this.
        return *reinterpret_cast<const uint32_t*>(picture.GetPixelAddress(uint32_t(x), uint32_t(y)));
    }
    // The lowest and rightmost rows and columns with any coverage, -1 when none.
    static int32_t LowestCoveredRow(const nPicture& picture)
    {
        // Scans from the bottom row up and returns the first row with any alpha.
        for (int32_t y = int32_t(picture.GetHeight()) - 1; y >= 0; --y)
            for (int32_t x = 0; x < int32_t(picture.GetWidth()); ++x)
                if (Pixel(picture, x, y) >> 24)
                    return y;
        return -1;
    }
    static int32_t TopmostCoveredRow(const nPicture& picture)
    {
        for (int32_t y = 0; y < int32_t(picture.GetHeight()); ++y)
            for (int32_t x = 0; x < int32_t(picture.GetWidth()); ++x)
                if (Pixel(picture, x, y) >> 24)
                    return y;
        return -1;
    }
    static int32_t RightmostCoveredColumn(const nPicture& picture, int32_t y0, int32_t y1)
    {
        // Only rows y0 to y1 - 1 are searched, so one line of a multi-line render can be measured
        // on its own.
        for (int32_t x = int32_t(picture.GetWidth()) - 1; x >= 0; --x)
            for (int32_t y = y0; y < y1; ++y)
                if (Pixel(picture, x, y) >> 24)
                    return x;
        return -1;
    }

    // Declared before fonts, so it is constructed first and captures what loading the fonts logs,
    // which the first test looks for.
    CapturedLog log;
    CoreFonts fonts;
    nTextAttributes attributes;
};

TEST_F(TextLayout, FontsAreFoundByFileNameAndLoadedOnce)
{
    ASSERT_NE(fonts.font, nullptr);
    EXPECT_NE(log.text.find("Font '@core/default.ttf' loaded as 'default.ttf'."), std::string::npos);
    // Loading a font that is already loaded returns null, while lookup by file name still finds
    // the first copy.
    EXPECT_EQ(FontSystemLoadFont("@core/default.ttf"), nullptr);
    EXPECT_EQ(FontSystemGetFont("default.ttf"), fonts.font);
    // GetFont falls back to the default font for an unknown name; FindFont does not, and returns
    // null.
    EXPECT_EQ(FontSystemGetFont("no-such-font.ttf"), fonts.font);
    EXPECT_EQ(FontSystemFindFont("no-such-font.ttf"), nullptr);
    EXPECT_EQ(FontSystemLoadFont("@core/missing.ttf"), nullptr);
    EXPECT_NE(log.text.find("[!] Failed to open font file '@core/missing.ttf'."), std::string::npos);
    EXPECT_EQ(FontSystemLoadFont("@core/scriptlib/nad.nut"), nullptr); // not a face
    // Startup on an already-open system returns true and ignores its argument.
    EXPECT_TRUE(FontSystemStartup("ignored.ttf"));                     // already open
}

TEST_F(TextLayout, AFailedDefaultFontClosesTheSystemAgain)
{
    // The system is shut first, so Startup really tries to open the missing file.
    FontSystemShutdown();
    EXPECT_FALSE(FontSystemStartup("@core/missing.ttf"));
    EXPECT_NE(log.text.find("[!] Failed to open default system font."), std::string::npos);
    EXPECT_FALSE(FontSystemIsOpen());
    EXPECT_EQ(FontSystemGetFont("default.ttf"), nullptr);
    EXPECT_EQ(FontSystemLoadFont("@core/default.ttf"), nullptr);
}

TEST_F(TextLayout, TheExtentSumsAdvancesAndSkipsNewlines)
{
    int32_t width = 0, height = 0, oneWidth = 0;
    // The newline adds no width: the extent of both lines equals the one-line width of all four
    // letters.
    fonts.font->GetTextExtent("ab\ncd", 16, width, height);
    EXPECT_EQ(width, Width("abcd"));
    EXPECT_GT(height, 8);
    // The two UTF-8 bytes decode to one character, whose advance matches the plain e.
    fonts.font->GetTextExtent("\xC3\xA9", 16, oneWidth, height); // one character, "é"
    int32_t eWidth = 0;
    fonts.font->GetTextExtent("e", 16, eWidth, height);
    EXPECT_EQ(oneWidth, eWidth);
}

TEST_F(TextLayout, AParagraphBreaksAfterTheLastSpaceThatFits)
{
    attributes.format = TextFormatParagraph;
    const std::vector<std::string> words = {"The",  "quick", "brown", "fox", "jumps",
                                            "over", "the",   "lazy",  "dog"};
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    std::string expected = words[0];
    // Builds the expected first line by adding words while the line, measured alone, stays under
    // 100 pixels.
    for (size_t i = 1; i < words.size() && Width(expected + " " + words[i]) < 100; ++i)
        expected += " " + words[i];
    const std::vector<std::string> lines = Lines(text, 100);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], expected);
    for (const std::string& line : lines)
        EXPECT_LT(Width(line), 100) << line;
}

TEST_F(TextLayout, LinesBreakInsideWideWordsAtNewlinesAndByColumns)
{
    attributes.format = TextFormatParagraph;
    // With no space to break at, the word is cut where its next glyph would reach the width.
    const std::vector<std::string> wide = Lines("Incomprehensibilities", 60);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_LT(Width(wide[0]), 60);
    EXPECT_GE(Width(wide[0] + wide[1].substr(0, 1)), 60);

    // Each line still takes at least one glyph, so the layout keeps advancing when nothing fits.
    const std::vector<std::string> narrow = Lines("abc", 1); // every glyph is wider than the width
    EXPECT_EQ(narrow, (std::vector<std::string>{"a", "b", "c"}));

    attributes.format = TextFormatLine;
    // The two-character sequence backslash-n breaks the line as a real newline does.
    EXPECT_EQ(Lines("a\\nb", 100), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Lines("a\nb", 100), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Lines("a b c d e f", 1).size(), 1u); // no wrapping in the line format

    attributes.format = TextFormatColumn;
    // The column format breaks after a fixed count of characters, whatever the width.
    attributes.charactersPerLine = 3;
    EXPECT_EQ(Lines("abcdefg", 1000), (std::vector<std::string>{"abc", "def", "g"}));
    // A count of 0 acts as one character per line.
    attributes.charactersPerLine = 0;
    EXPECT_EQ(Lines("abc", 1000), (std::vector<std::string>{"a", "b", "c"}));
}

// A blank line keeps a line's room: the height of the line before it, or, first, of the one after.
TEST_F(TextLayout, LinesOfSpacesAreEmptyButAsHighAsTheirNeighboursAndTheTableHasNoLimit)
{
    uint32_t count = 0;
    // The middle line holds only spaces: it lays out no characters but keeps the height of the
    // line before it.
    const nTextLine* lines = LayoutText("a\n   \nb", attributes, 100, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(lines[1].count, 0);
    EXPECT_GT(lines[0].height, 0);
    EXPECT_EQ(lines[1].height, lines[0].height);
    // Blank lines at the start take the height of the first line after them, here the line with
    // 32-pixel text.
    lines = LayoutText("\n\n~~Size(32)A", attributes, 100, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(lines[0].height, lines[2].height);
    EXPECT_EQ(lines[1].height, lines[2].height);

    std::string many;
    // 3000 lines check that the line table is not cut at some fixed size.
    for (int i = 0; i < 3000; ++i)
        many += "x\n";
    LayoutText(many.c_str(), attributes, 100, count);
    EXPECT_EQ(count, 3000u);
}

TEST_F(TextLayout, SizeCommandsRaiseTheLineAndBadCommandsStopTheText)
{
    const nRect rect{0, 0, 1000, 1000};
    const nRect plain = ComputeTextRect("ab cd", attributes, rect);
    const nRect larger = ComputeTextRect("ab ~~Size(32)cd", attributes, rect);
    EXPECT_GT(larger.Height(), plain.Height());
    EXPECT_GT(larger.Width(), plain.Width());
    // Upper-case command names are recognised as well. The commands themselves take no width, and
    // size 16 leaves the glyphs as in the plain text.
    EXPECT_EQ(ComputeTextRect("ab ~~SIZE(16)c~~COLOR(1,2,3,4)d", attributes, rect).Width(), plain.Width());
    // An unknown command is not consumed: it is measured as ordinary text.
    EXPECT_EQ(ComputeTextRect("~~Other(1)", attributes, rect).Width(), Width("~~Other(1)"));
    EXPECT_EQ(ComputeTextRect("ab~~Size(9999)", attributes, rect).Width(), Width("ab")); // clamped, not huge

    // An unfinished command ends the text: only "ab" is measured, and a parse error is logged.
    EXPECT_EQ(ComputeTextRect("ab~~Color(1,2", attributes, rect).Width(), Width("ab"));
    EXPECT_NE(log.text.find("[!] Error parsing text command components."), std::string::npos);
    for (const char* bad : {"~~Size(3", "~~Size()", "~~Color(1;2,3,4)", "~~Color(1,2,3,4"})
        EXPECT_EQ(ParseTextCommand(bad).kind, TextCommandError) << bad;
    // Colour components are clamped to 0..255, and length counts only the command, not the x after
    // it.
    const nTextCommand colour = ParseTextCommand("~~Color(300,-5,7,255)x");
    EXPECT_EQ(colour.kind, TextCommandColor);
    EXPECT_EQ(colour.values[0], 255);
    EXPECT_EQ(colour.values[1], 0);
    EXPECT_EQ(colour.length, std::strlen("~~Color(300,-5,7,255)"));
}

TEST_F(TextLayout, AColourCommandDrawsTheFollowingWordInItsColour)
{
    nPicture coloured, reference;
    Render(coloured, "HH ~~Color(255,0,0,255)HH", 200);
    Render(reference, "HH HH", 200);
    // The pixel column where the second word starts; pixels left of it belong to the first word.
    const int32_t split = Width("HH ");
    int32_t first = 0, second = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 200; ++x)
        {
            // Only pixels fully covered in the plain render are compared, so edge pixels, whose
            // colour is blended, are skipped.
            if ((Pixel(reference, x, y) >> 24) != 254) // fully covered: weight 255 x 255 / 256
                continue;
            const uint32_t pixel = Pixel(coloured, x, y);
            const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            if (x < split)
            {
                ++first;
                // With no colour command the first word's RGB bytes must be zero.
                EXPECT_EQ(pixel & 0xFFFFFFu, 0u) << x << "," << y;
            }
            else
            {
                ++second;
                EXPECT_GE(red, 250u);
                EXPECT_LE(green, 5u);
                EXPECT_LE(blue, 5u);
            }
        }
    // Both words must contribute more than ten fully covered pixels, so the checks above cannot
    // pass on an empty picture.
    EXPECT_GT(first, 10);
    EXPECT_GT(second, 10);
}

TEST_F(TextLayout, JustifiedLinesButTheLastEndAtTheRightEdge)
{
    attributes.format = TextFormatParagraph;
    attributes.align = TextAlignJustify;
    const std::string text = "lll lll ll lll l lll ll lll lll l ll lll l llll ll lll l ll lll llll l ll lll";
    const int32_t width = 70;
    uint32_t count = 0;
    LayoutText(text.c_str(), attributes, width, count);
    std::vector<nTextLine> lines(count);
    // This call's records are copied into lines before RenderTextToPicture runs its own layout;
    // the first call only supplied the count for sizing.
    const nTextLine* laid = LayoutText(text.c_str(), attributes, width, count);
    std::copy(laid, laid + count, lines.begin());
    ASSERT_GE(count, 3u);
    nPicture picture;
    ASSERT_TRUE(picture.Allocate(120, 200, PixelFormatBGRA8));
    picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
    // The layout rect is 70 wide but the clip is 120, so a line drawn past 70 would still show up
    // in the scan.
    RenderTextToPicture(picture, text.c_str(), attributes, nRect{0, 0, width, 200}, nRect{0, 0, 120, 200});
    // What "l" leaves free right of its coverage.
    fonts.font->SetPixelSize(16);
    const nGlyphMetrics* l = fonts.font->GetGlyphMetrics('l');
    const nGlyphBitmap* bitmap = fonts.font->GetGlyphBitmap(l->index);
    // The advance is shifted from 26.6 to pixels; subtracting the bitmap's right edge leaves the
    // blank space to the right of the glyph.
    const int32_t gap = (l->advance >> 6) - (bitmap->left + int32_t(bitmap->width));
    int32_t top = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t bottom = top + (lines[i].height >> 6);
        // Adding the gap turns the last inked column into the end of the last advance, which a
        // justified line puts at the right edge.
        const int32_t right = RightmostCoveredColumn(picture, top, bottom) + 1 + gap;
        if (i + 1 < count)
            EXPECT_NEAR(right, width, 1) << "line " << i;
        else
            EXPECT_LT(right, width - 5);
        top = bottom;
    }
}

TEST_F(TextLayout, TrackingHeadingAndTheBaseline)
{
    const nRect rect{0, 0, 1000, 1000};
    const nRect plain = ComputeTextRect("abc", attributes, rect);
    attributes.tracking = 4; // 4 x 16 / 64: one pixel per glyph
    EXPECT_EQ(ComputeTextRect("abc", attributes, rect).Width(), plain.Width() + 3);
    attributes.tracking = 0;
    const nRect two = ComputeTextRect("ab\ncd", attributes, rect);
    attributes.heading = 4; // one pixel per line
    EXPECT_EQ(ComputeTextRect("ab\ncd", attributes, rect).Height(), two.Height() + 2);
    attributes.heading = 0;
}

// A line's box holds its glyphs: the highest (an accent over a capital) starts at its top and the
// lowest ends at its bottom, so nothing of a line is drawn over its neighbours or cut by a cell
// that holds its box; the box is at least the tallest glyph's height.
TEST_F(TextLayout, ALineBoxHoldsItsGlyphsAccentsAndDescendersIncluded)
{
    const nRect wide{0, 0, 1000, 1000};
    for (int32_t size : {16, 24, 28})
        for (const char* text : {"x", "Ag", "\xC3\x89t\xC3\xA9", "\xC3\x85rg", "Options"})
        {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
            attributes.size = size;
            const nRect box = ComputeTextRect(text, attributes, wide);
            nPicture picture;
            ASSERT_TRUE(picture.Allocate(200, 100, PixelFormatBGRA8));
            picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
            // The layout rect starts at row 20 inside a clip covering the whole picture, so the
            // top of the line's box lands on row 20.
            RenderTextToPicture(picture, text, attributes, nRect{0, 20, 200, 100}, nRect{0, 0, 200, 100});
            EXPECT_NEAR(TopmostCoveredRow(picture), 20, 1);
            EXPECT_NEAR(LowestCoveredRow(picture), 20 + box.Height() - 1, 1);
            int32_t width = 0, tallest = 0;
            // The height that GetTextExtent reports is the tallest glyph, which the box must not
            // be smaller than.
            fonts.font->GetTextExtent(text, size, width, tallest);
            EXPECT_GE(box.Height(), tallest);
        }
}

// Lines of size 24 advance at least their tallest glyph (18 pixels in the default font), blank
// lines included, and a short line leaves a taller one after it its room.
TEST_F(TextLayout, LinesAdvanceAtLeastTheirTallestGlyph)
{
    attributes.size = 24;
    uint32_t count = 0;
    // The blank second line is held to the same minimum height as the others.
    const nTextLine* lines = LayoutText("SCORE 200\n\nHIGH SCORES\n1. P1 500", attributes, 1000, count);
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_GE(lines[i].height, 18 * 64) << "line " << i;

    attributes.size = 16;
    nPicture alone, after;
    Render(alone, "x", 100);
    // The first line's pixels must match the render of x alone, so the taller É on the next line
    // neither moves nor overlaps it.
    Render(after, "x\n\xC3\x89", 100);
    const int32_t xBottom = LowestCoveredRow(alone);
    EXPECT_GT(LowestCoveredRow(after), xBottom);
    for (int32_t y = 0; y <= xBottom; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(Pixel(after, x, y), Pixel(alone, x, y)) << x << "," << y;
}

TEST_F(TextLayout, DrawingKeepsInsideTheClipAndThePicture)
{
    nPicture picture;
    ASSERT_TRUE(picture.Allocate(40, 40, PixelFormatBGRA8));
    picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
    attributes.size = 64;
    // 64-pixel text in a layout and clip reaching past the 40 x 40 picture: drawing is cut to the
    // picture, while the returned rect still covers the whole text.
    const nRect drawn = RenderTextToPicture(picture, "WWW", attributes, nRect{-20, -20, 500, 500},
                                            nRect{-100, -100, 1000, 1000});
    EXPECT_GT(drawn.Width(), 40);
    picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
    // Only the 10..20 square of the clip may change; every pixel outside it stays zero.
    RenderTextToPicture(picture, "WWW", attributes, nRect{0, 0, 500, 500}, nRect{10, 10, 20, 20});
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (x < 10 || x >= 20 || y < 10 || y >= 20)
            {
                ASSERT_EQ(Pixel(picture, x, y), 0u) << x << "," << y;
            }

    nPicture grey;
    ASSERT_TRUE(grey.Allocate(8, 8, PixelFormatBGR8));
    // A BGR8 picture is not drawn into, and the call returns an empty rect.
    EXPECT_TRUE(RenderTextToPicture(grey, "a", attributes, nRect{0, 0, 8, 8}, nRect{0, 0, 8, 8}).IsEmpty());
    // Without a font, neither drawing nor measuring produces a rect.
    attributes.font = nullptr;
    EXPECT_TRUE(
        RenderTextToPicture(picture, "a", attributes, nRect{0, 0, 8, 8}, nRect{0, 0, 8, 8}).IsEmpty());
    EXPECT_TRUE(ComputeTextRect("a", attributes, nRect{0, 0, 8, 8}).IsEmpty());
}

// A capital at the top of the clip keeps its top rows there, inside its line's box; a clip lower
// than the line cuts it.
TEST_F(TextLayout, ACapitalAtTheTopOfTheClipIsWholeAndALowerClipCutsIt)
{
    attributes.size = 32;
    nPicture picture;
    ASSERT_TRUE(picture.Allocate(100, 100, PixelFormatBGRA8));
    for (int32_t bottom : {90, 50})
    {
        picture.Fill(0.0f, 0.0f, 0.0f, 0.0f);
        // The layout rect starts at row 40, and the clip's bottom is either below the capital (90)
        // or cuts through it (50).
        RenderTextToPicture(picture, "E", attributes, nRect{0, 40, 100, 90}, nRect{0, 40, 100, bottom});
        EXPECT_EQ(TopmostCoveredRow(picture), 40) << bottom;
        // With the clip bottom at 50, the coverage reaches row 49; with 90, the capital ends above
        // row 89.
        EXPECT_EQ(LowestCoveredRow(picture) >= bottom - 1, bottom == 50) << bottom;
    }
}

// A tab is space up to the next multiple of four space advances from its line's start, where the
// layout measures, where the drawing puts the next glyph (and no missing-glyph box) and in the
// text's extent.
TEST_F(TextLayout, ATabReachesTheNextStopOfFourSpaceWidths)
{
    fonts.font->SetPixelSize(16);
    // A tab stop is four space advances, in 26.6 units like the line widths compared below.
    const int64_t stop = 4 * int64_t(fonts.font->GetGlyphMetrics(' ')->advance);
    const int64_t a = fonts.font->GetGlyphMetrics('a')->advance;
    const int64_t b = fonts.font->GetGlyphMetrics('b')->advance;
    auto widths = [this](const char* text)
    {
        uint32_t count = 0;
        const nTextLine* lines = LayoutText(text, attributes, 10000, count);
        std::vector<int64_t> result;
        for (uint32_t i = 0; i < count; ++i)
            result.push_back(lines[i].width);
        return result;
    };
    ASSERT_LT(a, stop);
    EXPECT_EQ(widths("a\tb"), std::vector<int64_t>{stop + b});
    EXPECT_EQ(widths("\t\tb"), std::vector<int64_t>{2 * stop + b});
    // The tab goes to the first stop past the five a's. For example, if 5a is 1.3 stops, 5a / stop
    // is 1, the tab ends at 2 stops, and b follows.
    EXPECT_EQ(widths("aaaaa\tb"), std::vector<int64_t>{(5 * a / stop + 1) * stop + b});
    // After a newline the tab measures from the new line's start, so it reaches the first stop.
    EXPECT_EQ(widths("aaaaa\n\tb"), (std::vector<int64_t>{5 * a, stop + b}));
    int32_t width = 0, height = 0;
    fonts.font->GetTextExtent("a\tb", 16, width, height);
    // GetTextExtent reports the same width shifted down to whole pixels.
    EXPECT_EQ(width, int32_t((stop + b) >> 6));

    // Nothing is drawn between the "a" and the stop, where "b" begins.
    nPicture picture;
    Render(picture, "a\tb", 100);
    const nGlyphBitmap* aGlyph = fonts.font->GetGlyphBitmap(fonts.font->GetGlyphMetrics('a')->index);
    const nGlyphBitmap* bGlyph = fonts.font->GetGlyphBitmap(fonts.font->GetGlyphMetrics('b')->index);
    const int32_t aRight = aGlyph->left + int32_t(aGlyph->width);
    // b's first inked column: the stop in pixels plus b's left bearing.
    const int32_t bLeft = int32_t(stop >> 6) + bGlyph->left;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = aRight; x < bLeft; ++x)
            ASSERT_EQ(Pixel(picture, x, y) >> 24, 0u) << x << "," << y;
    EXPECT_NEAR(RightmostCoveredColumn(picture, 0, 64), bLeft + int32_t(bGlyph->width) - 1, 1);
}

// Script tables reach the record through the same reader as the natives.
TEST_F(TextLayout, AScriptTableSetsTheAttributesItNames)
{
    // A separate VM just for building tables; it is closed at the end of the test.
    HSQUIRRELVM vm = sq_open(1024);
    const auto table = [vm](const char* source)
    {
        // Compiles "return" plus the source and calls it with the root table as this. The result
        // is held in a SquirrelObject before the result and the closure are popped.
        const std::string text = std::string("return ") + source;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, text.c_str(), SQInteger(text.size()), "t", SQFalse)));
        sq_pushroottable(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQFalse)));
        SquirrelObject result(vm);
        result.AttachToStackObject(-1);
        sq_pop(vm, 2);
        return result;
    };
    nTextAttributes parsed;
    ASSERT_TRUE(
        ParseTextAttributes(table("{size=20, color=0xFF0000FF, align=\"justify\", format=\"paragraph\", "
                                  "tracking=3, heading=5}"),
                            parsed));
    EXPECT_EQ(parsed.size, 20);
    EXPECT_EQ(parsed.color[0], 255);
    EXPECT_EQ(parsed.color[1], 0);
    EXPECT_EQ(parsed.color[2], 0);
    EXPECT_EQ(parsed.color[3], 255);
    EXPECT_EQ(parsed.align, TextAlignJustify);
    EXPECT_EQ(parsed.format, TextFormatParagraph);
    EXPECT_EQ(parsed.tracking, 3);
    EXPECT_EQ(parsed.heading, 5);

    // Unknown alignments, formats and attribute names are logged and skipped: align and format
    // keep the values from the previous parse, and size is still read.
    ASSERT_TRUE(
        ParseTextAttributes(table("{align=\"diagonal\", format=\"wavy\", weight=1, size=12}"), parsed));
    EXPECT_NE(log.text.find("[*] unknown text alignment command 'diagonal'."), std::string::npos);
    EXPECT_NE(log.text.find("[*] unknown text format command 'wavy'."), std::string::npos);
    EXPECT_NE(log.text.find("[*] unknown text attribute 'weight'."), std::string::npos);
    EXPECT_EQ(parsed.align, TextAlignJustify);
    EXPECT_EQ(parsed.format, TextFormatParagraph);
    EXPECT_EQ(parsed.size, 12);
    // An array instead of a table makes the parse fail.
    EXPECT_FALSE(ParseTextAttributes(table("[1, 2]"), parsed));
    sq_close(vm);
}

} // namespace
