/*
 * Wraps a FreeType face opened over font bytes held in memory and answers questions about glyph
 * metrics, rendered 8-bit coverage, kerning, tab stops and text extents. SetPixelSize sets the
 * single current size that keys every cache lookup, so a caller sets the size before asking;
 * GetTextExtent sets it itself. Metrics are looked up by character and bitmaps by glyph index,
 * which comes from the metrics. Both caches are emptied whole once they reach their limits.
 * FreeType values stay in 26.6 fixed point (1/64 pixel) until GetTextExtent shifts them down to
 * pixels.
 */
#include "ui/nWindowSystemFont.h"

#include "core/base/nLog.h"

#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>

#include <algorithm>
#include <cstring>

namespace
{
// SetPixelSize clamps requests into these bounds rather than refusing them, so m_size is never set
// to 0 and 0 remains the never-set state that the lookups reject.
constexpr int32_t MinPixelSize = 1;
constexpr int32_t MaxPixelSize = 1024;
// Past these the caches start again, so that many sizes or a large alphabet cannot grow them
// without bound.
constexpr size_t MaxCachedMetrics = 16384;
// 16 MiB of coverage bytes. It is also the pixel bound past which a glyph counts as too large,
// since each coverage pixel is one byte.
constexpr size_t MaxCachedBitmapBytes = size_t(16) << 20;

// The pixels of the glyph's outline rendered at the current size. A font's outline may reach far
// beyond its em: rendered, such a glyph would take gigabytes and minutes.
uint64_t OutlinePixels(const FT_GlyphSlot slot)
{
    // Bitmap and other non-outline slots report 0, so they are never judged too large and go on to
    // FT_Render_Glyph.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The control box is in 26.6 units: dividing by 64 gives pixels, and +2 allows for partial
    // pixels at the edges. For example, xMin -32 and xMax 640 give 672/64 = 10, plus 2 = 12
    // columns. Widening to int64 first keeps the subtraction of extreme coordinates from
    // overflowing.
    const uint64_t width = uint64_t((int64_t(box.xMax) - box.xMin) / 64 + 2);
    const uint64_t rows = uint64_t((int64_t(box.yMax) - box.yMin) / 64 + 2);
    return width * rows;
}
} // namespace

// Only takes over the bytes; there is no face until Open succeeds.
nWindowSystemFont::nWindowSystemFont(const nString& name, nAutoArray<uint8_t>&& bytes)
    : nLinkedListEntryId(name), m_bytes(std::move(bytes))
{
}

nWindowSystemFont::~nWindowSystemFont()
{
    // The face reads from m_bytes, which is destroyed only after this body runs, so the face is
    // closed while its memory still exists.
    if (m_face)
        FT_Done_Face(m_face);
}

bool nWindowSystemFont::Open(FT_LibraryRec_* library)
{
    // Refuses a null library, empty bytes and a second Open on the same font; face index 0 is the
    // one opened.
    if (!library || m_face || m_bytes.GetCount() == 0)
        return false;
    if (FT_New_Memory_Face(library, m_bytes.GetData(), FT_Long(m_bytes.GetCount()), 0, &m_face) != 0)
    {
        // Resetting the pointer keeps the destructor from passing whatever FreeType left in it to
        // FT_Done_Face.
        m_face = nullptr;
        return false;
    }
    m_hasKerning = FT_HAS_KERNING(m_face);
    return true;
}

void nWindowSystemFont::SetPixelSize(int32_t size)
{
    // Because the size is clamped first, two requests that clamp alike (2000 and 1024) count as no
    // change. If FreeType rejects the size, m_size keeps the previous value, so the caches go on
    // keying by the size actually set.
    size = std::clamp(size, MinPixelSize, MaxPixelSize);
    if (!m_face || size == m_size)
        return;
    if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(size)) == 0)
        m_size = size;
}

const nGlyphMetrics* nWindowSystemFont::GetGlyphMetrics(uint32_t character)
{
    if (!m_face || m_size == 0)
        return nullptr;
    // The size sits in the upper 32 bits and the code below it, so the same character at 12 and 13
    // pixels has two entries.
    const uint64_t key = Key(m_size, character);
    auto found = m_metrics.find(key);
    if (found != m_metrics.end())
        return &found->second;
    nGlyphMetrics metrics;
    // A character the face lacks gets index 0, FreeType's missing glyph, and is cached like any
    // other.
    metrics.index = FT_Get_Char_Index(m_face, FT_ULong(character));
    if (FT_Load_Glyph(m_face, metrics.index, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    metrics.advance = int32_t(m_face->glyph->advance.x);
    metrics.height = int32_t(m_face->glyph->metrics.height);
    metrics.ascent = int32_t(m_face->glyph->metrics.horiBearingY);
    // Clearing the whole map frees room before the insert. Pointers handed out earlier no longer
    // refer to anything after this, so callers must not hold one across another lookup.
    if (m_metrics.size() >= MaxCachedMetrics)
        m_metrics.clear();
    return &m_metrics.emplace(key, metrics).first->second;
}

const nGlyphBitmap* nWindowSystemFont::GetGlyphBitmap(uint32_t index)
{
    if (!m_face || m_size == 0)
        return nullptr;
    const uint64_t key = Key(m_size, index);
    auto found = m_bitmaps.find(key);
    if (found != m_bitmaps.end())
        return &found->second;
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    const FT_GlyphSlot slot = m_face->glyph;
    // A glyph larger than the whole cache draws empty, once said for its size.
    const bool tooLarge = OutlinePixels(slot) > MaxCachedBitmapBytes;
    if (tooLarge)
        nLogHolder::Get() << "[!] Glyph " << index << " of font '" << GetId() << "' is too large to draw at "
                          << m_size << " pixels; it is left empty.\n";
    else if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    // A too-large glyph was never rendered, so only its position is taken and it stays 0 by 0.
    const FT_Bitmap& source = slot->bitmap;
    nGlyphBitmap bitmap;
    bitmap.left = slot->bitmap_left;
    bitmap.top = slot->bitmap_top;
    // Only 8-bit coverage is drawn; another pixel mode (a bitmap strike) draws as an empty glyph.
    if (!tooLarge && source.pixel_mode == FT_PIXEL_MODE_GRAY && source.buffer)
    {
        bitmap.width = source.width;
        bitmap.rows = source.rows;
        // Rows are packed without padding: output row r starts at r * width.
        bitmap.coverage.resize(size_t(source.width) * source.rows);
        for (uint32_t row = 0; row < source.rows; ++row)
        {
            // A negative pitch stores the rows bottom to top.
            const uint32_t stored = source.pitch < 0 ? source.rows - 1 - row : row;
            // The absolute pitch is the stored row stride, which may exceed the width. With width
            // 10, pitch -12 and 3 rows, output row 0 comes from stored row 2 at byte offset 24.
            const size_t offset = size_t(stored) * size_t(source.pitch < 0 ? -source.pitch : source.pitch);
            std::memcpy(bitmap.coverage.data() + size_t(row) * source.width, source.buffer + offset,
                        source.width);
        }
    }
    // Empty glyphs add 0 bytes and never trigger the reset; otherwise the cache is cleared
    // whenever this entry would push it past the limit.
    if (m_bitmapBytes + bitmap.coverage.size() > MaxCachedBitmapBytes)
    {
        m_bitmaps.clear();
        m_bitmapBytes = 0;
    }
    m_bitmapBytes += bitmap.coverage.size();
    return &m_bitmaps.emplace(key, std::move(bitmap)).first->second;
}

int32_t nWindowSystemFont::GetKerning(uint32_t left, uint32_t right) const
{
    // Index 0 on either side means no previous glyph (at the start, or after a tab) or a missing
    // glyph, and gives no kerning.
    if (!m_hasKerning || !m_face || left == 0 || right == 0)
        return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    // Kept in 26.6 units so it can be added straight to advances.
    return int32_t(delta.x);
}

int64_t nWindowSystemFont::GetTabAdvance(int64_t position)
{
    constexpr int64_t SpacesPerTab = 4;
    const nGlyphMetrics* space = GetGlyphMetrics(' ');
    // Four space advances in 1/64 pixel: a space advancing 5 pixels (320) gives a stop every 1280.
    const int64_t stop = space ? SpacesPerTab * space->advance : 0;
    if (stop <= 0)
        return 0;
    // The double modulo keeps a negative position's remainder within 0..stop-1. At 1400 with stop
    // 1280 the tab advances 1160 to reach 2560; at exactly 1280 it advances a full 1280.
    return stop - ((position % stop) + stop) % stop;
}

void nWindowSystemFont::GetTextExtent(const char* text, int32_t size, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (!text || !m_face)
        return;
    // This also changes the font's current size for every later lookup.
    SetPixelSize(size);
    int64_t sum = 0;
    // sum is never reset, so the width runs across newlines; lineStart only makes tab stops count
    // from the start of each line.
    int64_t lineStart = 0;
    int32_t tallest = 0;
    uint32_t previous = 0;
    while (*text)
    {
        uint32_t character = 0;
        const int length = Utf8DecodeChar(text, &character);
        // A decoded length of 0 or less still moves on by one byte, so the loop always ends.
        text += length > 0 ? length : 1;
        if (character == '\n')
        {
            lineStart = sum;
            continue;
        }
        if (character == '\t')
        {
            sum += GetTabAdvance(sum - lineStart);
            // No kerning is applied across a tab.
            previous = 0;
            continue;
        }
        const nGlyphMetrics* metrics = GetGlyphMetrics(character);
        // A glyph that cannot be loaded adds nothing and leaves previous unchanged.
        if (!metrics)
            continue;
        sum += GetKerning(previous, metrics->index) + metrics->advance;
        tallest = std::max(tallest, metrics->height);
        previous = metrics->index;
    }
    // Shifting by 6 turns 26.6 into whole pixels, rounding down; for example, 1000 gives 15. The
    // int64 sum is clamped so very long text cannot wrap the int32 width.
    width = int32_t(std::clamp<int64_t>(sum >> 6, 0, INT32_MAX));
    height = tallest >> 6;
}
