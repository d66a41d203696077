#include "core/picture/nPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

struct SamplePosition
{
    uint32_t x0, y0, x1, y1; // the four neighbours are (x0|x1, y0|y1)
    float fx, fy;
    // (x1, y1) is (x0, y0) again when either axis repeats its first neighbour, as the picture's
    // own sampling has it; a device clamping to its edge reads (x0, y1) or (x1, y0) there.
    bool cornerRepeatsFirst;
};

// Clamps to the picture and repeats the pixel itself for neighbours beyond the last column or row.
SamplePosition Locate(float u, float v, uint32_t width, uint32_t height)
{
    float x = u * float(width);
    float y = v * float(height);
    if (!(x > 0.0f)) // also catches NaN
        x = 0.0f;
    if (!(y > 0.0f))
        y = 0.0f;
    if (x >= float(width))
        x = float(width - 1);
    if (y >= float(height))
        y = float(height - 1);
    SamplePosition p;
    p.cornerRepeatsFirst = true;
    p.x0 = uint32_t(x);
    p.y0 = uint32_t(y);
    // Float rounding can put x just at the width; the neighbour rule keeps indices inside.
    if (p.x0 >= width)
        p.x0 = width - 1;
    if (p.y0 >= height)
        p.y0 = height - 1;
    p.fx = x - float(p.x0);
    p.fy = y - float(p.y0);
    const bool lastColumn = p.x0 + 1 >= width;
    const bool lastRow = p.y0 + 1 >= height;
    p.x1 = p.x0 + 1;
    p.y1 = p.y0 + 1;
    if (lastColumn || lastRow)
    {
        // Any neighbour that would leave the picture repeats (x0, y0).
        p.x1 = lastColumn ? p.x0 : p.x1;
        p.y1 = lastRow ? p.y0 : p.y1;
    }
    return p;
}

// The four neighbours' bytes weighed in 256ths, so that the weights sum to exactly 65536: with
// 255ths they sum to 65025 and every sample came out darker, opaque alpha included. A neighbour
// beyond the picture (an override larger than it) reads its last column or row.
void BlendPacked(const nPicture& picture, const SamplePosition& p, uint8_t out[4])
{
    auto pixel = [&](uint32_t x, uint32_t y)
    {
        return picture.GetPixelAddress(x < picture.GetWidth() ? x : picture.GetWidth() - 1,
                                       y < picture.GetHeight() ? y : picture.GetHeight() - 1);
    };
    const uint8_t* p00 = pixel(p.x0, p.y0);
    const uint8_t* p10 = pixel(p.x1, p.y0);
    const uint8_t* p01 = pixel(p.x0, p.y1);
    const uint8_t* p11 = p.cornerRepeatsFirst && (p.x1 == p.x0 || p.y1 == p.y0) ? p00 : pixel(p.x1, p.y1);
    const uint32_t fx = std::min(uint32_t(p.fx * 256.0f), 255u);
    const uint32_t fy = std::min(uint32_t(p.fy * 256.0f), 255u);
    const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t((p00[i] * w00 + p10[i] * w10 + p01[i] * w01 + p11[i] * w11) >> 16);
}

// Pixels of three floats, weighed on the exact fractions.
void BlendFloats(const nPicture& picture, const SamplePosition& p, float out[4])
{
    auto pixel = [&](uint32_t x, uint32_t y)
    {
        float rgb[3];
        std::memcpy(rgb,
                    picture.GetPixelAddress(x < picture.GetWidth() ? x : picture.GetWidth() - 1,
                                            y < picture.GetHeight() ? y : picture.GetHeight() - 1),
                    12);
        return std::to_array(rgb);
    };
    const auto p00 = pixel(p.x0, p.y0);
    const auto p10 = pixel(p.x1, p.y0);
    const auto p01 = pixel(p.x0, p.y1);
    const auto p11 = p.cornerRepeatsFirst && (p.x1 == p.x0 || p.y1 == p.y0) ? p00 : pixel(p.x1, p.y1);
    const float w00 = (1 - p.fx) * (1 - p.fy), w10 = p.fx * (1 - p.fy), w01 = (1 - p.fx) * p.fy,
                w11 = p.fx * p.fy;
    for (int i = 0; i < 3; ++i)
        out[i] = p00[i] * w00 + p10[i] * w10 + p01[i] * w01 + p11[i] * w11;
    out[3] = 1.0f;
}

// Four floats from the four neighbours of a sample: float pictures as they are, 32-bit packed ones
// as bytes / 255 in the picture's byte order, other packed ones as zeros, and a picture without
// pixels as magenta (1, 0, 1, 1).
void BlendToFloats(const nPicture& picture, const SamplePosition& p, float out[4])
{
    if (!picture.HasPixels() || picture.GetWidth() == 0 || picture.GetHeight() == 0)
    {
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
        out[3] = 1.0f;
        return;
    }
    if (picture.GetFloatFlag())
    {
        BlendFloats(picture, p, out);
        return;
    }
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (picture.GetBitsPerPixel() == 32)
        BlendPacked(picture, p, bytes);
    for (int i = 0; i < 4; ++i)
        out[i] = bytes[i] / 255.0f;
}

// One axis as a graphics device filters a texture: texel i's centre lies at (i + 0.5) / size, and
// past either edge the neighbour is the texel of the other edge where the coordinate wraps, else
// the edge texel itself.
void LocateAxisAtTexelCentres(float t, uint32_t size, bool wrap, uint32_t& first, uint32_t& second,
                              float& fraction)
{
    if (!std::isfinite(t))
        t = 0.0f;
    if (wrap)
        t -= std::floor(t);
    const float x = std::clamp(t, -1.0f, 2.0f) * float(size) - 0.5f;
    const float base = std::floor(x);
    fraction = x - base;
    const int64_t index = int64_t(base);
    const int64_t last = int64_t(size) - 1;
    if (wrap)
    {
        first = uint32_t((index % int64_t(size) + int64_t(size)) % int64_t(size));
        second = first == uint32_t(last) ? 0 : first + 1;
        return;
    }
    first = uint32_t(std::clamp<int64_t>(index, 0, last));
    second = uint32_t(std::clamp<int64_t>(index + 1, 0, last));
}

// Each channel in red, green, blue, alpha order from a sample in the picture's channel order.
void ReorderToColor(const nPicture& picture, const float sample[4], float out[4])
{
    const nPixelFormat& format = picture.GetFormat();
    if (format.floatFlag || !picture.HasPixels() || format.bitsPerPixel != 32)
    {
        // Float pixels hold blue, green, red; the empty picture's magenta reads the same either way.
        const bool floats = picture.HasPixels() && format.floatFlag;
        out[0] = floats ? sample[2] : sample[0];
        out[1] = sample[1];
        out[2] = floats ? sample[0] : sample[2];
        out[3] = sample[3];
        return;
    }
    out[0] = sample[format.redShift / 8];
    out[1] = sample[format.greenShift / 8];
    out[2] = sample[format.blueShift / 8];
    out[3] = format.alphaWidth ? sample[format.alphaShift / 8] : 1.0f;
}

} // namespace

void nPicture::SamplePacked(float u, float v, uint8_t out[4], uint32_t width, uint32_t height) const
{
    if (!m_pixels || m_width == 0 || m_height == 0)
    {
        out[0] = 0xFF;
        out[1] = 0x00;
        out[2] = 0xFF;
        out[3] = 0xFF;
        return;
    }
    if (m_format.floatFlag)
    {
        float sample[4];
        SampleBilinear(u, v, sample, width, height);
        for (int i = 0; i < 4; ++i)
        {
            const float scaled = sample[i] * 255.0f;
            out[i] = scaled >= 255.0f ? 255 : scaled > 0.0f ? uint8_t(scaled) : 0;
        }
        return;
    }
    if (m_format.bitsPerPixel != 32)
    {
        std::memset(out, 0, 4);
        return;
    }
    BlendPacked(*this, Locate(u, v, width ? width : m_width, height ? height : m_height), out);
}

uint32_t nPicture::SamplePacked(float u, float v, uint32_t width, uint32_t height) const
{
    uint8_t bytes[4];
    SamplePacked(u, v, bytes, width, height);
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void nPicture::SampleBilinear(float u, float v, float out[4], uint32_t width, uint32_t height) const
{
    BlendToFloats(*this, Locate(u, v, width ? width : m_width, height ? height : m_height), out);
}

float* nPicture::Sample(float u, float v, float out[4], uint32_t width, uint32_t height) const
{
    SampleBilinear(u, v, out, width, height);
    return out;
}

void nPicture::SampleColor(float u, float v, float out[4], uint32_t width, uint32_t height) const
{
    float sample[4];
    SampleBilinear(u, v, sample, width, height);
    ReorderToColor(*this, sample, out);
}

void nPicture::SampleColorAtTexelCentres(float u, float v, bool wrapU, bool wrapV, float out[4]) const
{
    SamplePosition p{};
    if (m_width != 0 && m_height != 0)
    {
        LocateAxisAtTexelCentres(u, m_width, wrapU, p.x0, p.x1, p.fx);
        LocateAxisAtTexelCentres(v, m_height, wrapV, p.y0, p.y1, p.fy);
    }
    float sample[4];
    BlendToFloats(*this, p, sample);
    ReorderToColor(*this, sample, out);
}
