/*
 * Lays out UTF-8 text into lines and draws it into a 32-bit picture, with inline
 * "~~Color(r,g,b,a)" and "~~Size(n)" commands that change colour and pixel size partway through.
 * Widths, pens and spacings are kept in 1/64 pixel and shifted down to whole pixels only when
 * measured or drawn. LayoutText fills one shared line table with each line's byte range, width,
 * ascent, height and count of spaces. MeasureLines sums those lines into a rectangle.
 * RenderTextToPicture replays each line's bytes, commands included, so sizes change at the same
 * places as during layout. The font object carries its pixel size as state, so each pass sets it
 * again before it measures glyphs.
 */
#include "ui/nTextLayout.h"

#include "core/base/nLog.h"
#include "core/picture/nPicture.h"
#include "core/picture/nPictureBlend.h"
#include "ui/nWindowSystemFont.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Sizes from attributes and from Size commands are held to 1..1024 pixels, so Size(0) draws at 1
// and Size(5000) at 1024.
constexpr int32_t MinTextSize = 1;
constexpr int32_t MaxTextSize = 1024;

int32_t ClampSize(int32_t size)
{
    return std::clamp(size, MinTextSize, MaxTextSize);
}

// Tracking or heading times the size, in 1/64 pixel. Scripts may ask for any integer; beyond a
// million pixels per glyph or line nothing shows anyway, and the sums over a long text stay far
// inside 64 bits.
int64_t Spacing(int32_t value, int32_t size)
{
    constexpr int32_t Limit = 1 << 20;
    // A tracking of 4 at size 16 gives 64, one pixel per glyph; 2^20 times the largest size, 1024,
    // stays within 2^30.
    return int64_t(std::clamp(value, -Limit, Limit)) * size;
}

// An optional '-' and at least one digit; false when there is no digit.
bool ReadInteger(const char*& at, int32_t& value)
{
    const bool negative = *at == '-';
    const char* digits = negative ? at + 1 : at;
    if (*digits < '0' || *digits > '9')
        return false;
    int64_t number = 0;
    while (*digits >= '0' && *digits <= '9')
    {
        // Digits are summed in 64 bits and capped at 2^31 so that a long run cannot overflow, and
        // "-2147483648" still reads exactly; "99999999999" clamps to 2147483647.
        number = std::min<int64_t>(number * 10 + (*digits - '0'), int64_t(INT32_MAX) + 1);
        ++digits;
    }
    value = int32_t(std::clamp<int64_t>(negative ? -number : number, INT32_MIN, INT32_MAX));
    at = digits;
    return true;
}

// The command's name after "~~", with its opening parenthesis; the kind it starts, or none.
int32_t CommandKind(const char* text, size_t& nameLength)
{
    // Only these spellings are known, each with its "(", so "color(" or "~~Sizes" is plain text.
    static const struct
    {
        const char* name;
        int32_t kind;
    } names[] = {{"Color(", TextCommandColor},
                 {"COLOR(", TextCommandColor},
                 {"Size(", TextCommandSize},
                 {"SIZE(", TextCommandSize}};
    for (const auto& entry : names)
    {
        const size_t length = std::strlen(entry.name);
        if (std::strncmp(text, entry.name, length) == 0)
        {
            nameLength = length;
            return entry.kind;
        }
    }
    return TextCommandNone;
}

bool IsLineBreak(const char* at, size_t& length)
{
    if (at[0] == '\n')
    {
        length = 1;
        return true;
    }
    // A literal backslash followed by "n" also breaks the line and takes two bytes.
    if (at[0] == '\\' && at[1] == 'n')
    {
        length = 2;
        return true;
    }
    return false;
}

bool StartsCommand(const char* at)
{
    size_t nameLength = 0;
    return at[0] == '~' && at[1] == '~' && CommandKind(at + 2, nameLength) != TextCommandNone;
}

// Plain text that is not a space: what may follow a break point.
bool IsWordStart(const char* at)
{
    size_t length = 0;
    // A space is a break point only when visible text follows it, so in a run of spaces only the
    // last one can end a line.
    return *at != 0 && *at != ' ' && !IsLineBreak(at, length) && !StartsCommand(at);
}

uint32_t DecodeCharacter(const char* at, size_t& length)
{
    uint32_t character = 0;
    const int used = Utf8DecodeChar(at, &character);
    // An undecodable byte is consumed on its own, so the scan always moves forward.
    length = used > 0 ? size_t(used) : 1;
    return character;
}

// One table for every layout, grown when a text needs more lines and never shrunk.
std::vector<nTextLine>& LineTable()
{
    // The pointer that LayoutText returns points into this vector, so it holds only until the next
    // layout.
    static std::vector<nTextLine> lines;
    return lines;
}

// The running state of one line while it grows.
struct LineState
{
    nTextLine line;
    // Kept apart from the line, which stores only the ascent and the height of both.
    int32_t descent = 0; // below the baseline
    int32_t size = 0;
    uint32_t previousGlyph = 0;
};

// A line without glyphs takes the height of the line before it, or of the first line after it
// that has some.
void GiveBlankLinesRoom(std::vector<nTextLine>& lines)
{
    // Forward first, so each line in a run of blank lines copies the one before it; a blank first
    // line is left at 0 here.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].count == 0)
        {
            lines[i].height = lines[i - 1].height;
            lines[i].ascent = lines[i - 1].ascent;
        }
    // Backward, for lines still at height 0: with blank, blank, then a line of height 20, the
    // first pass leaves both blanks at 0 and this pass gives both 20.
    for (size_t i = lines.size(); i-- > 1;)
        if (lines[i - 1].count == 0 && lines[i - 1].height == 0)
        {
            lines[i - 1].height = lines[i].height;
            lines[i - 1].ascent = lines[i].ascent;
        }
}

void LogCommandError()
{
    nLogHolder::Get() << "[!] Error parsing text command components.\n";
}
} // namespace

nTextCommand ParseTextCommand(const char* text)
{
    nTextCommand command;
    // Anything that is not a known command comes back untouched, and the callers then treat it as
    // characters.
    if (!text || text[0] != '~' || text[1] != '~')
        return command;
    size_t nameLength = 0;
    const int32_t kind = CommandKind(text + 2, nameLength);
    if (kind == TextCommandNone)
        return command;
    // Colour takes four comma-separated integers and size takes one, each list closed by ")".
    const int32_t count = kind == TextCommandColor ? 4 : 1;
    const char* at = text + 2 + nameLength;
    for (int32_t i = 0; i < count; ++i)
    {
        const char separator = i + 1 < count ? ',' : ')';
        // A missing digit or a wrong separator, as in "~~Size(12" or "~~Color(1,2,3)", marks the
        // whole command as an error.
        if (!ReadInteger(at, command.values[i]) || *at != separator)
        {
            command.kind = TextCommandError;
            return command;
        }
        ++at;
    }
    // Clamping comes only after every value has parsed, so "~~Color(300,0,0,255)" gives a red of
    // 255.
    for (int32_t i = 0; i < count; ++i)
        command.values[i] =
            kind == TextCommandColor ? std::clamp(command.values[i], 0, 255) : ClampSize(command.values[i]);
    command.kind = kind;
    // The length covers the whole command: "~~Color(255,0,0,128)" is 20 bytes.
    command.length = size_t(at - text);
    return command;
}

// A line ends at a newline (or backslash and "n"), at the end of the text, after the column's
// count of characters, or where the next glyph would reach the width: then at the last break
// point, else before that glyph. Every line takes at least one character, so no glyph can be too
// wide to ever be placed. A break point keeps the line as it was before the space that made it,
// so that aligned and justified lines end at their last visible glyph.
const nTextLine* LayoutText(const char* text, const nTextAttributes& attributes, int32_t width,
                            uint32_t& lineCount)
{
    std::vector<nTextLine>& lines = LineTable();
    lines.clear();
    lineCount = 0;
    nWindowSystemFont* font = attributes.font;
    if (!text || !font)
        return nullptr;
    // Other formats never wrap: their lines end only at line breaks and at the end of the text.
    const bool wraps = attributes.format == TextFormatParagraph || attributes.format == TextFormatColumn;
    // A width of 100 pixels gives a limit of 6400; a negative width counts as 0.
    const int64_t limit = int64_t(std::max(width, 0)) * 64;
    const int32_t perLine = std::max(attributes.charactersPerLine, 1);
    // The size outlives each line, so a Size command stays in force on the lines after it, as it
    // does while drawing.
    int32_t size = ClampSize(attributes.size);
    size_t position = 0;
    bool stopped = false;
    while (text[position] && !stopped)
    {
        size_t start = position;
        // Leading spaces are skipped and belong to no line.
        while (text[start] == ' ')
            ++start;
        size_t breakLength = 0;
        if (text[start] == 0 || IsLineBreak(text + start, breakLength))
        {
            // The end of the text with nothing skipped ends the layout, while spaces before the
            // end or a line break give an empty line: "ab\n" makes one line and "ab\n  " makes
            // two.
            if (text[start] == 0 && start == position)
                break;
            lines.push_back(nTextLine{start, start, 0, 0, 0, 0});
            position = start + breakLength;
            continue;
        }
        // The font is shared, so its size is set again before any glyph of this line is measured.
        font->SetPixelSize(size);
        LineState state;
        state.line.start = start;
        state.line.end = start;
        state.size = size;
        bool hasBreak = false;
        // Restoring this copy takes back everything from the breaking space on.
        LineState atBreak;
        size_t afterBreak = 0;
        size_t at = start;
        for (;;)
        {
            if (text[at] == 0)
            {
                position = at;
                break;
            }
            if (IsLineBreak(text + at, breakLength))
            {
                position = at + breakLength;
                break;
            }
            // Column format counts characters, spaces and tabs included; commands do not count.
            if (attributes.format == TextFormatColumn && state.line.count >= perLine)
            {
                position = at;
                break;
            }
            if (text[at] == '~' && text[at + 1] == '~')
            {
                const nTextCommand command = ParseTextCommand(text + at);
                if (command.kind == TextCommandError)
                {
                    LogCommandError();
                    // A malformed command ends the whole layout: the lines before it, and this one
                    // up to the command, are kept.
                    stopped = true;
                    position = at;
                    break;
                }
                // A kind of none is "~~" without a known name after it; it falls through and is
                // laid out as characters.
                if (command.kind != TextCommandNone)
                {
                    if (command.kind == TextCommandSize)
                    {
                        state.size = command.values[0];
                        font->SetPixelSize(state.size);
                    }
                    at += command.length;
                    // The command joins the line's byte range, so drawing meets it at the same
                    // place and applies it.
                    state.line.end = at;
                    continue;
                }
            }
            size_t length = 0;
            const uint32_t character = DecodeCharacter(text + at, length);
            const bool tab = character == '\t';
            // A tab has no glyph and no kerning, and its advance depends on the width so far. A
            // character the font lacks advances nothing but still counts.
            const nGlyphMetrics* metrics = tab ? nullptr : font->GetGlyphMetrics(character);
            const uint32_t glyph = metrics ? metrics->index : 0;
            const int32_t kerning = metrics ? font->GetKerning(state.previousGlyph, glyph) : 0;
            const int64_t advance = tab       ? font->GetTabAdvance(state.line.width)
                                    : metrics ? metrics->advance
                                              : 0;
            // Because count must be above 0, the first character always fits. The test is >=, so a
            // glyph ending exactly on the edge wraps: 6000 plus 400 against a limit of 6400
            // breaks.
            if (wraps && state.line.count > 0 && state.line.width + kerning + advance >= limit)
            {
                if (hasBreak)
                {
                    state = atBreak;
                    // Resuming after the breaking space makes the next line start with the word
                    // that did not fit.
                    position = afterBreak;
                }
                else
                {
                    // With no break point the line is cut mid-word, and this glyph starts the next
                    // line.
                    position = at;
                }
                break;
            }
            const LineState before = state;
            // Tracking follows every glyph, the last one included, but never a tab.
            state.line.width += kerning + advance + (tab ? 0 : Spacing(attributes.tracking, state.size));
            if (metrics)
            {
                state.line.ascent = std::max(state.line.ascent, metrics->ascent);
                // Ascent and descent are kept apart so that a tall glyph and a deep one on the
                // same line add up: ascents 12 and 10 with descents 2 and 4 give a height of 16.
                state.descent = std::max(state.descent, metrics->height - metrics->ascent);
                state.line.height = state.line.ascent + state.descent;
            }
            state.line.count += 1;
            state.previousGlyph = glyph;
            at += length;
            state.line.end = at;
            if (character == ' ')
            {
                // Counted for justification, which shares the spare width among the spaces.
                state.line.spaces += 1;
                if (IsWordStart(text + at))
                {
                    hasBreak = true;
                    atBreak = before;
                    afterBreak = at;
                }
            }
        }
        size = state.size;
        lines.push_back(state.line);
    }
    GiveBlankLinesRoom(lines);
    lineCount = uint32_t(lines.size());
    return lines.data();
}

namespace
{
int32_t ClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t ToPixels(int64_t value)
{
    // From 1/64 pixel to whole pixels, rounding down; a negative sum, as a negative heading can
    // give, becomes 0.
    return int32_t(std::clamp<int64_t>(value >> 6, 0, INT32_MAX));
}

nRect MeasureLines(const nTextLine* lines, uint32_t count, const nTextAttributes& attributes)
{
    int64_t width = 0;
    int64_t height = 0;
    const int64_t heading = Spacing(attributes.heading, ClampSize(attributes.size));
    for (uint32_t i = 0; i < count; ++i)
    {
        width = std::max(width, lines[i].width);
        // The heading is added after every line, the last one included: two lines of height 1280
        // with a heading of 32 give 2624, which is 41 pixels.
        height += lines[i].height + heading;
    }
    return nRect{0, 0, ToPixels(width), ToPixels(height)};
}

// Where the picture keeps each channel: byte positions of red, green, blue and alpha.
struct ChannelBytes
{
    uint8_t positions[4] = {0, 0, 0, 0};
    bool hasAlpha = false;
};

ChannelBytes ChannelBytesOf(const nPixelFormat& format)
{
    ChannelBytes bytes;
    // Each shift becomes a byte index within the 4-byte pixel: a shift of 16 is byte 2.
    bytes.positions[0] = uint8_t(format.redShift / 8);
    bytes.positions[1] = uint8_t(format.greenShift / 8);
    bytes.positions[2] = uint8_t(format.blueShift / 8);
    bytes.hasAlpha = format.alphaMask != 0;
    bytes.positions[3] = bytes.hasAlpha ? uint8_t(format.alphaShift / 8) : 0;
    return bytes;
}

// Draws one glyph with its top-left corner at (x, y); weight = coverage x alpha / 256.
void BlendGlyph(nPicture& picture, const nGlyphBitmap& glyph, int32_t x, int32_t y, const nRect& clip,
                const uint8_t colour[4], const ChannelBytes& channels)
{
    const int32_t x0 = std::max(x, clip.x0);
    const int32_t y0 = std::max(y, clip.y0);
    // The ends are computed in 64 bits and then limited by the clip, so only the covered part of
    // the glyph box is read and written.
    const int32_t x1 = std::min<int64_t>(int64_t(x) + glyph.width, clip.x1);
    const int32_t y1 = std::min<int64_t>(int64_t(y) + glyph.rows, clip.y1);
    for (int32_t row = y0; row < y1; ++row)
    {
        // Coverage rows are glyph.width bytes apart; the offset skips the rows and columns the
        // clip cut off.
        const uint8_t* coverage = glyph.coverage.data() + size_t(row - y) * glyph.width + size_t(x0 - x);
        uint8_t* pixel = picture.GetPixelAddress(uint32_t(x0), uint32_t(row));
        for (int32_t column = x0; column < x1; ++column, ++coverage, pixel += 4)
        {
            // Full coverage and full alpha give 255*255/256 = 254; a weight of zero leaves the
            // pixel alone.
            const uint32_t weight = uint32_t(*coverage) * colour[3] / 256;
            if (weight == 0)
                continue;
            if (channels.hasAlpha)
            {
                // With an alpha channel the picture blend is used; otherwise only the three colour
                // channels are mixed below.
                PictureBlendPixel(pixel, colour, channels.positions, weight);
                continue;
            }
            for (int i = 0; i < 3; ++i)
            {
                uint8_t& byte = pixel[channels.positions[i]];
                // A colour of 200 over 0 at weight 128 gives 200*128/255 = 100.
                byte = uint8_t((colour[i] * weight + byte * (255 - weight)) / 255);
            }
        }
    }
}
} // namespace

nRect ComputeTextRect(const char* text, const nTextAttributes& attributes, const nRect& rectangle)
{
    uint32_t count = 0;
    // Measured at the origin: the rectangle only gives the wrap width, and an empty rect means no
    // layout was made.
    const nTextLine* lines = LayoutText(text, attributes, rectangle.Width(), count);
    if (!lines)
        return nRect{};
    return MeasureLines(lines, count, attributes);
}

nRect RenderTextToPicture(nPicture& picture, const char* text, const nTextAttributes& attributes,
                          const nRect& rectangle, const nRect& clip)
{
    // Wraps at the rectangle's own width.
    return RenderTextToPicture(picture, text, attributes, rectangle, clip, rectangle.Width());
}

// Commands apply while drawing as they did in the layout; a justified line (all but the last)
// spreads its free width over its spaces, and a line without spaces is left as it is. A tab keeps
// the width the layout gave it, so a justified line still ends at the right edge.
nRect RenderTextToPicture(nPicture& picture, const char* text, const nTextAttributes& attributes,
                          const nRect& rectangle, const nRect& clip, int32_t wrapWidth)
{
    nWindowSystemFont* font = attributes.font;
    // Only 32-bit pictures with integer channels can be drawn into; anything else draws nothing
    // and returns an empty rect.
    if (!font || !text || !picture.HasPixels() || picture.GetBitsPerPixel() != 32 || picture.GetFloatFlag())
        return nRect{};
    uint32_t count = 0;
    const nTextLine* lines = LayoutText(text, attributes, wrapWidth, count);
    if (!lines)
        return nRect{};
    const nRect measured = MeasureLines(lines, count, attributes);
    const int32_t pictureHeight = int32_t(picture.GetHeight());
    // The clip is cut to the picture. When nothing is left no line is drawn, but the text is still
    // measured and its rect returned.
    const nRect area{std::max({clip.x0, 0}), std::max({clip.y0, 0}),
                     std::min(clip.x1, int32_t(picture.GetWidth())), std::min(clip.y1, pictureHeight)};
    const ChannelBytes channels = ChannelBytesOf(picture.GetFormat());
    uint8_t colour[4];
    // Colour and size carry across lines: a command changes them until the next command, as in the
    // layout.
    for (int i = 0; i < 4; ++i)
        colour[i] = uint8_t(std::clamp(attributes.color[i], 0, 255));
    int32_t size = ClampSize(attributes.size);
    const int64_t heading = Spacing(attributes.heading, size);
    const int64_t rectangleWidth = int64_t(rectangle.Width()) * 64;
    int64_t top = int64_t(rectangle.y0) * 64;
    for (uint32_t i = 0; i < count && !area.IsEmpty(); ++i)
    {
        const nTextLine& line = lines[i];
        int64_t pen = int64_t(rectangle.x0) * 64;
        int64_t extra = 0;
        switch (attributes.align)
        {
        case TextAlignRight:
            // Right alignment puts the end of the line on x1.
            pen = int64_t(rectangle.x1) * 64 - line.width;
            break;
        case TextAlignCenter:
            // Centring puts half the free width before the line; a line wider than the box starts
            // left of x0.
            pen += (rectangleWidth - line.width) / 2;
            break;
        case TextAlignJustify:
            // The last line and lines without spaces stay left aligned. A 200-pixel box (12800)
            // holding a line of width 12000 with 4 spaces adds 200, about 3 pixels, after each
            // space; the remainder of the division is dropped.
            if (i + 1 < count && line.spaces > 0 && rectangleWidth > line.width)
                extra = (rectangleWidth - line.width) / line.spaces;
            break;
        default:
            break;
        }
        // The baseline sits one line ascent below the line's top.
        const int64_t baseline = top + line.ascent;
        // The size carried from the previous line is set again, which matches what the layout used
        // at this line's start.
        font->SetPixelSize(size);
        uint32_t previous = 0;
        int64_t offset = 0; // from the line's start, without the spaces justification adds
        size_t at = line.start;
        while (at < line.end)
        {
            if (text[at] == '~' && text[at + 1] == '~')
            {
                const nTextCommand command = ParseTextCommand(text + at);
                if (command.kind == TextCommandColor)
                    for (int c = 0; c < 4; ++c)
                        colour[c] = uint8_t(command.values[c]);
                else if (command.kind == TextCommandSize)
                {
                    size = command.values[0];
                    font->SetPixelSize(size);
                }
                if (command.kind == TextCommandColor || command.kind == TextCommandSize)
                {
                    at += command.length;
                    continue;
                }
            }
            size_t length = 0;
            const uint32_t character = DecodeCharacter(text + at, length);
            at += length;
            if (character == '\t')
            {
                // Tab stops are measured from offset, which leaves out the justification spacing,
                // so tabs land where the layout placed them; a tab also breaks kerning.
                const int64_t advance = font->GetTabAdvance(offset);
                pen += advance;
                offset += advance;
                previous = 0;
                continue;
            }
            const nGlyphMetrics* metrics = font->GetGlyphMetrics(character);
            // A character the font lacks draws nothing and does not move the pen.
            if (!metrics)
                continue;
            const int32_t kerning = font->GetKerning(previous, metrics->index);
            pen += kerning;
            previous = metrics->index;
            // The bitmap is placed by its left bearing and by its top above the baseline, with pen
            // and baseline shifted from 1/64 to pixels.
            if (const nGlyphBitmap* glyph = font->GetGlyphBitmap(metrics->index); glyph && glyph->width > 0)
                BlendGlyph(picture, *glyph, int32_t((pen >> 6) + glyph->left),
                           int32_t((baseline >> 6) - glyph->top), area, colour, channels);
            const int64_t advance = metrics->advance + Spacing(attributes.tracking, size);
            pen += advance;
            offset += kerning + advance;
            // Justification spacing goes after the space's own advance.
            if (character == ' ')
                pen += extra;
        }
        // The next line starts below this one's height plus the heading.
        top += line.height + heading;
    }
    // The drawn box is the rectangle's corner plus the measured size, clamped to the int range.
    return nRect{rectangle.x0, rectangle.y0, ClampToInt(int64_t(rectangle.x0) + measured.Width()),
                 ClampToInt(int64_t(rectangle.y0) + measured.Height())};
}
