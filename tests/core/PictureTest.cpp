/*
 * Unit tests for pixel formats and pictures: format fields derived from masks, allocation and its
 * logged failures, memory accounting, borrowed buffers, equality, and the split between SetFormat
 * (same bytes, same depth) and Convert (rewritten bytes). They also cover inversion, transparency,
 * checksums and bilinear sampling, including texel-centre addressing with per-axis wrap.
 * MakePicture, PixelBytes and PictureLog from the support header build a picture from a byte list,
 * read its bytes back, and capture log lines. Each test builds its own pictures; the only state
 * read across them is the memory counters, which are compared against a snapshot.
 */
#include "PictureTestSupport.h"

#include "core/base/nMemory.h"
#include "core/base/nSharedPtr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(PixelFormat, ShiftsAndWidthsComeFromTheMasks)
{
    EXPECT_EQ(PixelFormatRGB565.redShift, 11);
    EXPECT_EQ(PixelFormatRGB565.greenWidth, 6);
    // A format without alpha reports a shift of 32, just past a 32-bit word, so shifting by it
    // cannot select any channel bits.
    EXPECT_EQ(PixelFormatBGR8.alphaShift, 32); // no alpha
    EXPECT_EQ(PixelFormatBGR8.alphaWidth, 0);
    EXPECT_EQ(PixelFormatARGB8.blueShift, 24);
    EXPECT_FALSE(PixelFormatBGRA8 == PixelFormatRGBA8);
    nPixelFormat copy;
    // A format built field by field compares equal to the named BGRA8 constant, so == compares the
    // stored fields rather than identity.
    copy.Set(1, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, 32, 0);
    EXPECT_TRUE(copy == PixelFormatBGRA8);
}

TEST(Picture, FormatNames)
{
    struct Case
    {
        nPixelFormat format;
        const char* name;
    } cases[] = {
        {PixelFormatBGRA8, "B8G8R8A8"}, {PixelFormatRGBA8, "R8G8B8A8"},    {PixelFormatARGB8, "A8R8G8B8"},
        {PixelFormatBGR8, "B8G8R8"},    {PixelFormatRGB24, "R8G8B8"},      {PixelFormatRGB555, "B5G5R5"},
        {PixelFormatRGB565, "B5G6R5"},  {PixelFormatARGB4444, "B4G4R4A4"}, {PixelFormatNone, "NONE"},
    };
    for (const Case& c : cases)
    {
        nPicture picture;
        // Only the size is set here; pixels exist only when Allocate runs below.
        picture.SetSizeOnly(1, 1);
        // Formats whose id is not 1 are left unallocated, so the picture keeps no format; the None
        // case reports NONE this way.
        if (c.format.id == 1)
            picture.Allocate(1, 1, c.format);
        EXPECT_EQ(picture.GetFormatName(), c.name);
    }
}

TEST(Picture, NewPicturesAreEmptyAndZeroSizesFailToAllocate)
{
    nPicture picture;
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_EQ(picture.GetFormatName(), "NONE");
    PictureLog log;
    EXPECT_FALSE(picture.Allocate(0, 10, PixelFormatBGRA8));
    // 100000 x 100000 pixels x 4 bytes is 40,000,000,000 bytes, so the request fails before any
    // buffer exists.
    EXPECT_FALSE(picture.Allocate(100000, 100000, PixelFormatBGRA8)); // beyond the largest block
    // Each failure adds one "[!]" line giving width x height @ bits per pixel, and the picture
    // stays empty.
    EXPECT_EQ(log.text, "[!] Failed to allocate picture buffer (0x10@32bpp).\n"
                        "[!] Failed to allocate picture buffer (100000x100000@32bpp).\n");
    EXPECT_FALSE(picture.HasPixels());
}

TEST(Picture, APictureObjectCountsUnderThePictureCategory)
{
    // The counters are compared as deltas, so pictures alive elsewhere in the process do not
    // affect the test.
    const nMemCounters before = MemGetCounters(MemCategoryPicture);
    {
        const nSharedPtr<nPicture> picture(new nPicture());
        ASSERT_TRUE(picture);
        const nMemCounters held = MemGetCounters(MemCategoryPicture);
        EXPECT_EQ(held.liveCount, before.liveCount + 1);
        // The object itself is counted under the picture category. The pixel buffer allocated next
        // is a second live allocation in the same category.
        EXPECT_EQ(held.liveBytes, before.liveBytes + sizeof(nPicture));
        ASSERT_TRUE(picture->Allocate(2, 2, PixelFormatBGRA8));
        EXPECT_EQ(MemGetCounters(MemCategoryPicture).liveCount, before.liveCount + 2);
    }
    // Leaving the scope releases both the object and its buffer, so count and bytes return exactly
    // to the snapshot.
    EXPECT_EQ(MemGetCounters(MemCategoryPicture).liveCount, before.liveCount);
    EXPECT_EQ(MemGetCounters(MemCategoryPicture).liveBytes, before.liveBytes);
}

TEST(Picture, ReallocatingTheSameSizeAndDepthKeepsThePixels)
{
    nPicture picture(2, 2, PixelFormatBGRA8);
    picture.GetPixels()[0] = 7;
    // Same size and same 32-bit depth keep the buffer, so byte 0 stays 7 and only the format
    // changes.
    ASSERT_TRUE(picture.Allocate(2, 2, PixelFormatRGBA8));
    EXPECT_EQ(picture.GetPixels()[0], 7);
    EXPECT_TRUE(picture.GetFormat() == PixelFormatRGBA8);
    // A different width gets a fresh buffer, which reads as zero here.
    ASSERT_TRUE(picture.Allocate(3, 2, PixelFormatRGBA8));
    EXPECT_EQ(picture.GetPixels()[0], 0);
}

TEST(Picture, BorrowedBuffersAreNeverFreedByThePicture)
{
    // Only the first byte is 1; the rest are zero.
    uint8_t pixels[16] = {1};
    {
        nPicture picture;
        // The final false lends the buffer. The picture must not free it, which the check that
        // pixels[0] is still 1 after the scope relies on.
        picture.SetBuffer(pixels, 2, 2, PixelFormatBGRA8, false);
        nPicture copy(picture);
        EXPECT_TRUE(copy.Equals(picture));
        // Copying a picture gives the copy its own buffer, even when the source only borrowed one.
        EXPECT_NE(copy.GetPixels(), pixels);
        picture.Clear();
        EXPECT_FALSE(picture.HasPixels());
    }
    EXPECT_EQ(pixels[0], 1);
}

TEST(Picture, EqualsComparesFormatSizeAndBytes)
{
    nPicture a(2, 1, PixelFormatBGRA8), b(2, 1, PixelFormatBGRA8), wide(4, 1, PixelFormatBGRA8);
    EXPECT_TRUE(a.Equals(b));
    // Byte 5 is the second byte of the second BGRA pixel, its green.
    b.GetPixels()[5] = 1;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.Equals(wide));
    nPicture empty;
    // A picture without pixels does not equal anything, not even itself.
    EXPECT_FALSE(empty.Equals(empty));
}

TEST(Picture, SetFormatOnlyReinterpretsPixelsOfTheSameDepth)
{
    nPicture picture;
    MakePicture(picture, 1, 1, PixelFormatBGRA8, {1, 2, 3, 4});
    // RGBA8 has the same 32-bit depth, so the bytes stay 1, 2, 3, 4 and are only read in the new
    // channel order.
    EXPECT_TRUE(picture.SetFormat(PixelFormatRGBA8));
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{1, 2, 3, 4}));
    PictureLog log;
    // BGR8 is 24-bit, so the call refuses, logs, and leaves the RGBA8 format in place.
    EXPECT_FALSE(picture.SetFormat(PixelFormatBGR8));
    EXPECT_EQ(log.text,
              "[!] (Picture::SetFormat) Target format requires a data conversion. See Convert().\n");
    EXPECT_TRUE(picture.GetFormat() == PixelFormatRGBA8);
}

// One pixel of red 0x80, green 0x40, blue 0x20, alpha 0x10 in every named packed format.
struct Sample
{
    nPixelFormat format;
    std::vector<uint8_t> bytes;
};

// Packed 16-bit pixels are stored low byte first, and each channel keeps its top bits. For
// example, red 0x80 >> 3 is 16 in a 5-bit channel, and alpha 0x10 >> 4 is 1 in a 4-bit one.
const Sample Samples[] = {
    {PixelFormatBGRA8, {0x20, 0x40, 0x80, 0x10}},
    {PixelFormatRGBA8, {0x80, 0x40, 0x20, 0x10}},
    {PixelFormatARGB8, {0x10, 0x80, 0x40, 0x20}},
    {PixelFormatBGR8, {0x20, 0x40, 0x80}},
    {PixelFormatRGB24, {0x80, 0x40, 0x20}},
    {PixelFormatRGB555, {0x04, 0x41}},   // 0x4104: r 16, g 8, b 4
    {PixelFormatRGB565, {0x04, 0x82}},   // 0x8204: r 16, g 16, b 4
    {PixelFormatARGB4444, {0x42, 0x18}}, // 0x1842: a 1, r 8, g 4, b 2
};

TEST(PictureConvert, EveryNamedFormatToEveryOther)
{
    // Every ordered pair is tried, including each format to itself.
    for (const Sample& from : Samples)
        for (const Sample& to : Samples)
        {
            nPicture picture;
            MakePicture(picture, 1, 1, from.format, from.bytes);
            // The trace shows the source format name, and the second trace the target, so a
            // failure names the pair.
            SCOPED_TRACE(picture.GetFormatName().GetText());
            ASSERT_TRUE(picture.Convert(to.format));
            SCOPED_TRACE(picture.GetFormatName().GetText());
            EXPECT_TRUE(picture.GetFormat() == to.format);
            std::vector<uint8_t> expected = to.bytes;
            // Alpha is full when the source has none; the 4-bit formats keep 0x10 as 1.
            const bool sourceAlpha = from.format.alphaWidth != 0;
            // alphaShift / 8 is the byte holding alpha. BGRA8 has shift 24, so byte 3, and ARGB8
            // has shift 0, so byte 0.
            if (!sourceAlpha && to.format.alphaWidth == 8)
                expected[to.format.alphaShift / 8] = 0xFF;
            // In ARGB4444, alpha is the high nibble of byte 1. OR-ing 0xF0 sets it to full, 15.
            if (!sourceAlpha && to.format == PixelFormatARGB4444)
                expected[1] |= 0xF0;
            // The 4-bit alpha 1 widens with zero low bits to 0x10, not to 0x11.
            if (from.format == PixelFormatARGB4444 && to.format.alphaWidth == 8)
                expected[to.format.alphaShift / 8] = 0x10;
            EXPECT_EQ(PixelBytes(picture), expected);
        }
}

TEST(PictureConvert, NarrowChannelsWidenWithZeroLowBits)
{
    nPicture picture;
    // 0xFFFF in 565 is red 31, green 63, blue 31. Shifted up, these are 248, 252 and 248, and
    // alpha is 255 because the source has none.
    MakePicture(picture, 1, 1, PixelFormatRGB565, {0xFF, 0xFF});
    ASSERT_TRUE(picture.Convert(PixelFormatBGRA8));
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{248, 252, 248, 255}));
}

TEST(PictureConvert, FloatPicturesTakeFloatTwoAsRed)
{
    nPicture picture(2, 1, PixelFormatRGB32F);
    const float values[6] = {0.25f, 0.5f, 1.5f, -1.0f, 0.0f, 1.0f};
    std::memcpy(picture.GetPixels(), values, sizeof(values));
    // Floats scale by 255 and truncate, clamping outside 0..1. Pixel 0 has red (float 2) 1.5
    // giving 255, green 0.5 giving 127, and blue 0.25 giving 63. Pixel 1 has red 1.0 giving 255
    // and blue -1.0 giving 0.
    ASSERT_TRUE(picture.Convert(PixelFormatRGBA8));
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{255, 127, 63, 255, 255, 0, 0, 255}));
    ASSERT_TRUE(picture.Convert(PixelFormatRGB32F));
    float back[6];
    std::memcpy(back, picture.GetPixels(), sizeof(back));
    // Back in float order, float 0 is blue, now 63 / 255, and float 2 is red, 1.0.
    EXPECT_FLOAT_EQ(back[0], 63 / 255.0f);
    EXPECT_FLOAT_EQ(back[2], 1.0f);
}

TEST(PictureConvert, EdgeCases)
{
    nPicture picture(1, 1, PixelFormatBGRA8);
    EXPECT_TRUE(picture.Convert(PixelFormatBGRA8));
    // Converting to None drops the pixels and still succeeds, after which there is nothing left to
    // convert.
    EXPECT_TRUE(picture.Convert(PixelFormatNone));
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_FALSE(picture.Convert(PixelFormatRGBA8)); // nothing to convert
    nPicture odd;
    // A mask set built with Make that matches no named format. Convert refuses it, and since the
    // buffer was lent with false, the test deletes it itself.
    odd.SetBuffer(new uint8_t[0], 0, 0, nPixelFormat::Make(0, 0x7, 0x38, 0xC0, 12), false);
    EXPECT_FALSE(odd.Convert(PixelFormatBGRA8));
    delete[] odd.GetPixels();
}

TEST(Picture, InvertTransparencyAndChecksum)
{
    nPicture picture;
    MakePicture(picture, 2, 1, PixelFormatBGRA8, {0, 10, 20, 255, 1, 2, 3, 255});
    EXPECT_FALSE(picture.HasTransparentPixel());
    // The first and third flags invert bytes 2 and 0 of each BGRA pixel, so 20 becomes 235 and 3
    // becomes 252.
    picture.Invert(true, false, true, false);
    EXPECT_EQ(PixelBytes(picture), (std::vector<uint8_t>{255, 10, 235, 255, 254, 2, 252, 255}));
    // The last flag inverts alpha, so 255 becomes 0 and both pixels become transparent.
    picture.Invert(false, false, false, true);
    EXPECT_TRUE(picture.HasTransparentPixel());
    ASSERT_TRUE(picture.ComputeChecksum());
    // The checksum sums each pixel read as a little-endian 32-bit word. Bytes 255, 10, 235, 0 read
    // as 0x00EB0AFF.
    EXPECT_EQ(picture.GetChecksum(), 0x00EB0AFFu + 0x00FC02FEu);

    nPicture nibbles;
    // Alpha 14 is below the full 15, so it already counts as transparent.
    MakePicture(nibbles, 1, 1, PixelFormatARGB4444, {0x00, 0xE0}); // alpha 14 of 15
    EXPECT_TRUE(nibbles.HasTransparentPixel());
    // A format without alpha never reports a transparent pixel.
    nPicture opaque(1, 1, PixelFormatBGR8);
    EXPECT_FALSE(opaque.HasTransparentPixel());
    nPicture empty;
    EXPECT_FALSE(empty.ComputeChecksum());
}

TEST(PictureSample, BilinearPackedSamples)
{
    nPicture picture;
    MakePicture(picture, 2, 2, PixelFormatRGBA8,
                {0, 0, 0, 255, 200, 0, 0, 255, /* second row */ 0, 100, 0, 255, 200, 100, 0, 255});
    uint8_t out[4];
    // u and v are scaled by the size, so on this 2 x 2 picture u = 0.25 lands at 0.5, half way
    // between pixels 0 and 1.
    picture.SamplePacked(0.0f, 0.0f, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    picture.SamplePacked(0.25f, 0.0f, out); // half way between the first two pixels
    EXPECT_EQ(out[0], 100);
    picture.SamplePacked(0.25f, 0.25f, out);
    // At (0.5, 0.5) all four pixels weigh a quarter: red (0+200+0+200)/4 = 100, and green
    // (0+0+100+100)/4 = 50.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{100, 50, 0, 255}));
    picture.SamplePacked(1.0f, 1.0f, out); // the last pixel, repeated for its missing neighbours
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{200, 100, 0, 255}));
    // Out-of-range and NaN coordinates still give a defined result, here the first pixel's red, 0.
    picture.SamplePacked(-5.0f, NAN, out);
    EXPECT_EQ(out[0], 0);

    float colour[4];
    // SampleColor returns floats with red first, whatever the byte order.
    picture.SampleColor(1.0f, 0.0f, colour);
    EXPECT_NEAR(colour[0], 200 / 255.0f, 1e-6);
    nPicture bgra(picture);
    bgra.Convert(PixelFormatBGRA8);
    bgra.SampleColor(1.0f, 0.0f, colour);
    EXPECT_NEAR(colour[0], 200 / 255.0f, 1e-6); // red, whatever the byte order
}

// As a graphics device filters a texture: texel centres at (i + 0.5) / size, and past an edge the
// other edge's texel along an axis that wraps, the edge texel itself along one that does not.
TEST(PictureSample, TexelCentresAndEdgesAsTheDeviceFilters)
{
    nPicture picture;
    MakePicture(picture, 2, 2, PixelFormatBGRA8,
                {0, 0, 0, 255, 0, 0, 200, 255, /* second row */ 0, 100, 0, 255, 0, 100, 200, 255});
    struct Case
    {
        float u, v;
        bool wrapU, wrapV;
        float red, green; // in bytes
    };
    // The texel position is u x size - 0.5, so u = 0 sits between texel -1 and texel 0. With wrap,
    // texel -1 is the last one, giving red (200+0)/2 = 100; without wrap it is texel 0 again,
    // giving red 0. Likewise, u = -0.75 wraps to 0.25 and v = 2.75 to 0.75.
    const Case cases[] = {
        {0.25f, 0.25f, true, true, 0, 0},  {0.75f, 0.75f, true, true, 200, 100},
        {0.5f, 0.25f, true, true, 100, 0}, {0.0f, 0.25f, true, true, 100, 0},
        {0.0f, 0.25f, false, true, 0, 0},  {1.0f, 0.25f, false, true, 200, 0},
        {1.25f, 0.25f, true, true, 0, 0},  {1.25f, 0.25f, false, false, 200, 0},
        {0.0f, 0.0f, true, true, 100, 50}, {0.0f, 0.0f, false, false, 0, 0},
        {0.0f, 0.0f, false, true, 0, 50},  {-0.75f, 2.75f, true, true, 0, 100},
    };
    for (const Case& c : cases)
    {
        float colour[4];
        picture.SampleColorAtTexelCentres(c.u, c.v, c.wrapU, c.wrapV, colour);
        SCOPED_TRACE(testing::Message() << "(" << c.u << ", " << c.v << ") wrap " << c.wrapU << c.wrapV);
        EXPECT_NEAR(colour[0] * 255.0f, c.red, 0.5f);
        EXPECT_NEAR(colour[1] * 255.0f, c.green, 0.5f);
        EXPECT_NEAR(colour[3], 1.0f, 1e-6f);
    }
    nPicture empty;
    float colour[4];
    empty.SampleColorAtTexelCentres(0.5f, 0.5f, true, true, colour);
    // A picture without pixels samples magenta.
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 0, 1, 1}));
}

TEST(PictureSample, EmptyPicturesSampleMagenta)
{
    nPicture empty;
    uint8_t out[4];
    empty.SamplePacked(0.5f, 0.5f, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF}));
    float floats[4];
    // Sample returns the output pointer it was given.
    EXPECT_EQ(empty.Sample(0.5f, 0.5f, floats), floats);
    EXPECT_EQ(std::vector<float>(floats, floats + 4), (std::vector<float>{1, 0, 1, 1}));
}

TEST(PictureSample, FloatPicturesSampleTheirThreeFloats)
{
    nPicture picture(2, 1, PixelFormatRGB32F);
    const float values[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f};
    std::memcpy(picture.GetPixels(), values, sizeof(values));
    float out[4];
    // SampleBilinear keeps the float order: float 0 halfway between 0 and 1 is 0.5, and float 2
    // halfway between 0 and 0.25 is 0.125.
    picture.SampleBilinear(0.25f, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.125f);
    picture.SampleColor(1.0f, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f); // red is float 2
}

TEST(Picture, LerpColor)
{
    // Each byte is interpolated and truncated, so 255 x 0.5 = 127.5 gives 0x7F. t = 2 is clamped
    // to the end colour.
    EXPECT_EQ(PictureLerpColor(0x00000000, 0xFFFFFFFF, 0.5f), 0x7F7F7F7Fu);
    EXPECT_EQ(PictureLerpColor(0x10203040, 0xFFFFFFFF, 0.0f), 0x10203040u);
    EXPECT_EQ(PictureLerpColor(0x10203040, 0xFFFFFFFF, 2.0f), 0xFFFFFFFFu);
}

} // namespace
