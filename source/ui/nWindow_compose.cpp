/*
 * Fills a window's CPU-side cache with its background and darkens a shaded window's title band.
 * Compose picks one of three sources in order: a background picture copied once from the top left;
 * a flat fill of the background colour when the window has NoDecoration or the scene's skin is
 * incomplete; otherwise the skin, built by ComposeSkin. All drawing goes through helpers that clip
 * to the cache and write 32-bit BGRA pixels with alpha in the fourth byte. SetShaded and
 * DarkenShadedBand act on the pixels already composed and scale only their alpha.
 */
#include "ui/nWindow.h"

#include "core/picture/nPicture.h"
#include "geometry/nTexture.h"
#include "ui/nScene2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The gradient's low point lies 70 % of the way down the rows between the corners; for example,
// 100 rows fall over 70 and rise over 30.
constexpr int32_t GradientFallPercent = 70;
// At the low point the factor reaches about 0.85.
constexpr float GradientDepth = 0.15f;
constexpr uint32_t ShadeRows = 10;
// The top row of the band keeps its alpha, and each row below loses 25/255 more; the last keeps
// 30/255, about 12 %.
constexpr uint8_t ShadeFactors[ShadeRows] = {255, 230, 205, 180, 155, 130, 105, 80, 55, 30};
constexpr uint32_t AlphaByte = 3; // byte of alpha in a BGRA8 pixel

bool IsUsable(const nPicture* picture)
{
    // Tile copies four bytes per pixel, so only 32-bit integer pictures with pixels are used;
    // anything else is skipped without notice.
    return picture && picture->HasPixels() && picture->GetBitsPerPixel() == 32 && !picture->GetFloatFlag();
}

// The packed colour (red in the low byte) as a BGRA8 pixel word.
uint32_t BGRAFromRGBA(uint32_t colour)
{
    const uint32_t red = colour & 0xFFu;
    const uint32_t green = (colour >> 8) & 0xFFu;
    const uint32_t blue = (colour >> 16) & 0xFFu;
    const uint32_t alpha = colour >> 24;
    // Red and blue trade places: 0xFF0000FF, opaque red here, becomes 0xFFFF0000.
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

uint32_t ByteOf(float channel)
{
    if (std::isnan(channel))
        return 0;
    // NaN is not ordered by clamp, so it is mapped to 0 first. Otherwise 0..1 rounds to the
    // nearest byte, with 0.5 giving 128.
    return uint32_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The rows and columns of [x0, x1) x [y0, y1) that lie inside the picture.
struct Span
{
    int32_t x0, y0, x1, y1;
    bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
};

Span ClipTo(const nPicture& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Only low edges are raised to 0 and high edges lowered to the picture's size. A rectangle
    // wholly outside ends up with x0 >= x1 or y0 >= y1, which counts as empty.
    return Span{std::max(x0, 0), std::max(y0, 0), std::min(x1, int32_t(picture.GetWidth())),
                std::min(y1, int32_t(picture.GetHeight()))};
}

void FillRect(nPicture& cache, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel)
{
    const Span span = ClipTo(cache, x0, y0, x1, y1);
    if (span.IsEmpty())
        return;
    for (int32_t y = span.y0; y < span.y1; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(cache.GetPixelAddress(0, uint32_t(y)));
        std::fill(row + span.x0, row + span.x1, pixel);
    }
}

// Covers [x0, x1) x [y0, y1) with the picture, its first pixel at (x0, y0) and its columns and
// rows repeating from there; only the part inside the cache is written.
void Tile(const nPicture* source, nPicture& cache, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!IsUsable(source))
        return;
    const Span span = ClipTo(cache, x0, y0, x1, y1);
    if (span.IsEmpty())
        return;
    const int64_t sourceWidth = source->GetWidth();
    const int64_t sourceHeight = source->GetHeight();
    for (int32_t y = span.y0; y < span.y1; ++y)
    {
        // The modulo is taken from the rectangle's own origin, not from the clipped start, so
        // clipping does not shift the pattern. With y0 = -3 and a 10-row picture, cache row 0
        // shows picture row 3.
        const uint8_t* sourceRow = source->GetPixelAddress(0, uint32_t((int64_t(y) - y0) % sourceHeight));
        uint8_t* row = cache.GetPixelAddress(0, uint32_t(y));
        int32_t x = span.x0;
        while (x < span.x1)
        {
            const int64_t column = (int64_t(x) - x0) % sourceWidth;
            // Each copy runs to the end of the source row or of the span, whichever comes first: a
            // 64-wide picture over columns 0..150 copies 64, 64 and then 22.
            const int32_t run = int32_t(std::min<int64_t>(sourceWidth - column, span.x1 - x));
            std::memcpy(row + size_t(x) * 4, sourceRow + column * 4, size_t(run) * 4);
            x += run;
        }
    }
}

void ScaleAlphaRow(nPicture& cache, int32_t y, int32_t width, uint32_t factor, uint32_t divisor)
{
    // Rows outside the cache are ignored, so callers can pass rows computed from skin heights
    // without checking them.
    if (y < 0 || y >= int32_t(cache.GetHeight()))
        return;
    const int32_t end = std::min(width, int32_t(cache.GetWidth()));
    uint8_t* pixel = cache.GetPixelAddress(0, uint32_t(y));
    for (int32_t x = 0; x < end; ++x, pixel += 4)
        pixel[AlphaByte] = uint8_t(pixel[AlphaByte] * factor / divisor);
}
} // namespace

void nWindow::Compose()
{
    nTexture* cache = m_cache.Get();
    nScene2D* scene = GetScene();
    // A window with no cache, or a cache without pixels, composes nothing.
    if (!cache || !cache->HasPixels())
        return;
    if (m_backgroundPicture)
    {
        // The picture is copied once at its own size and not repeated, so clearing first leaves
        // any larger part of the cache transparent.
        std::memset(cache->GetPixels(), 0, cache->GetByteSize());
        const nPicture* picture = m_backgroundPicture.Get();
        Tile(picture, *cache, 0, 0, int32_t(picture->GetWidth()), int32_t(picture->GetHeight()));
        return;
    }
    if (HasStyle(StyleNoDecoration) || !scene || !scene->IsSkinComplete())
    {
        const uint32_t pixel = (ByteOf(m_backgroundColor[3]) << 24) | (ByteOf(m_backgroundColor[0]) << 16) |
                               (ByteOf(m_backgroundColor[1]) << 8) | ByteOf(m_backgroundColor[2]);
        // Only the window's rectangle is filled, not the whole cache.
        FillRect(*cache, 0, 0, GetCacheWidth(), GetCacheHeight(), pixel);
        return;
    }
    ComposeSkin();
}

// Interior, corners and tiled edges, then a vertical alpha gradient below the top-left corner:
// over the first 70 % of the rows it falls from 1 by 0.15, over the rest it rises back to 1.
void nWindow::ComposeSkin()
{
    nPicture& cache = *m_cache;
    const nScene2D& scene = *GetScene();
    // The qualified call skips nWindow's override, which gives a folded window only its band's
    // height, so the skin is laid out at the full size.
    const nRect rect = nSprite2D::GetRect();
    const int32_t w = rect.x1;
    const int32_t h = rect.y1;
    auto width = [&](nScene2DSkinPart part) { return scene.GetSkinWidth(part); };
    auto height = [&](nScene2DSkinPart part) { return scene.GetSkinHeight(part); };
    auto picture = [&](nScene2DSkinPart part) { return scene.GetSkinPicture(part); };

    // Pixels that no skin part covers stay transparent.
    std::memset(cache.GetPixels(), 0, cache.GetByteSize());
    FillRect(cache, width(Scene2DSkinLeft), height(Scene2DSkinTop), w - width(Scene2DSkinRight),
             h - height(Scene2DSkinBottom), BGRAFromRGBA(scene.GetSkinBackgroundColor()));

    // Edges are tiled between their neighbouring corners. Corners are drawn after the edges, so a
    // corner wins wherever the two overlap.
    Tile(picture(Scene2DSkinTop), cache, width(Scene2DSkinTopLeft), 0, w - width(Scene2DSkinTopRight),
         height(Scene2DSkinTop));
    Tile(picture(Scene2DSkinBottom), cache, width(Scene2DSkinBottomLeft), h - height(Scene2DSkinBottom),
         w - width(Scene2DSkinBottomRight), h);
    Tile(picture(Scene2DSkinLeft), cache, 0, height(Scene2DSkinTopLeft), width(Scene2DSkinLeft),
         h - height(Scene2DSkinBottomLeft));
    Tile(picture(Scene2DSkinRight), cache, w - width(Scene2DSkinRight), height(Scene2DSkinTopRight), w,
         h - height(Scene2DSkinBottomRight));
    Tile(picture(Scene2DSkinTopLeft), cache, 0, 0, width(Scene2DSkinTopLeft), height(Scene2DSkinTopLeft));
    Tile(picture(Scene2DSkinTopRight), cache, w - width(Scene2DSkinTopRight), 0, w,
         height(Scene2DSkinTopRight));
    Tile(picture(Scene2DSkinBottomLeft), cache, 0, h - height(Scene2DSkinBottomLeft),
         width(Scene2DSkinBottomLeft), h);
    Tile(picture(Scene2DSkinBottomRight), cache, w - width(Scene2DSkinBottomRight),
         h - height(Scene2DSkinBottomRight), w, h);

    const int32_t first = height(Scene2DSkinTopLeft);
    // The gradient covers the rows between the top-left and bottom-right corners, across the whole
    // width. For example, h 300 with corners 20 and 16 high gives 264 rows starting at row 20.
    const int64_t rows = int64_t(h) - first - height(Scene2DSkinBottomRight);
    if (rows <= 0)
        return;
    // 264 rows split into 184 falling and 80 rising, with the factor dropping 0.15/184 per row.
    const int64_t falling = rows * GradientFallPercent / 100;
    const int64_t rising = rows - falling;
    float factor = 1.0f;
    const float fall = falling > 0 ? GradientDepth / float(falling) : 0.0f;
    const int64_t cacheHeight = cache.GetHeight();
    for (int64_t row = 0; row < falling; ++row)
    {
        // Later rows lie further down, so the first row past the cache ends the whole gradient.
        if (first + row >= cacheHeight)
            return;
        // The factor becomes n/256 of the alpha; at 1.0 that is 255/256, so even the first row
        // loses a little.
        ScaleAlphaRow(cache, int32_t(first + row), w, uint32_t(std::lround(factor * 255.0f)), 256);
        factor -= fall;
    }
    // The rise starts wherever the fall ended and climbs back to 1 over the remaining rows; with
    // no falling rows the factor stays at 1.
    const float rise = rising > 0 ? (1.0f - factor) / float(rising) : 0.0f;
    for (int64_t row = 0; row < rising && first + falling + row < cacheHeight; ++row)
    {
        ScaleAlphaRow(cache, int32_t(first + falling + row), w, uint32_t(std::lround(factor * 255.0f)), 256);
        factor += rise;
    }
}

// Shading darkens the band of the composed window; unshading composes the window afresh.
void nWindow::SetShaded(bool shaded)
{
    // Repeating the current state does nothing, so the darkening is never applied twice.
    if (shaded == IsShaded())
        return;
    if (!shaded)
    {
        // Darkening scaled alpha in place and cannot be undone, so the window is marked to be
        // drawn and composed again.
        Invalidate();
        SetFlags(SpriteFlagShaded, false);
        return;
    }
    SetFlags(SpriteFlagShaded, true);
    // Without a title band, only the flag changes.
    if (!IsFolded())
        return;
    DarkenShadedBand();
    // The darkened pixels go to the texture at once, without a full composition.
    UploadCacheTexture();
}

// The ten rows just above the bottom of the top skin picture fade out toward it.
void nWindow::DarkenShadedBand()
{
    nTexture* cache = m_cache.Get();
    if (!cache || !cache->HasPixels() || !IsFolded())
        return;
    // When the top picture is less than ten rows high, the first rows fall above the cache and
    // ScaleAlphaRow skips them.
    const int32_t top = GetScene()->GetSkinHeight(Scene2DSkinTop) - int32_t(ShadeRows);
    for (uint32_t row = 0; row < ShadeRows; ++row)
        ScaleAlphaRow(*cache, top + int32_t(row), nSprite2D::GetRect().x1, ShadeFactors[row], 255);
}
