/*
 * Checks how nGPUVertexLayout turns the separate attribute arrays of an nGPUGeometryStreams into
 * one interleaved vertex. Compute fills the stride and a byte offset for each attribute, with -1
 * for an absent one. Pack then writes one chosen vertex of the same streams into a buffer of
 * stride bytes. Positions and UVs are copied as floats, normals and colours become bytes clamped
 * at the range's ends, and bone weights become bytes that share out 255.
 */
#include "render/gl/nGPUGeometryStreams.h"
#include "render/gl/nGPUVertexLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

TEST(GPUVertexLayoutTest, PositionsOnlyPackTwelveBytes)
{
    const float positions[] = {1, 2, 3};
    nGPUGeometryStreams streams;
    streams.vertexCount = 1;
    streams.positions = positions;
    nGPUVertexLayout layout;
    layout.Compute(streams);
    EXPECT_EQ(layout.stride, 12u);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::Position], 0);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::Normal], -1);
}

TEST(GPUVertexLayoutTest, FullVertexPacksInOrder)
{
    const float positions[] = {1, 2, 3};
    const float normals[] = {0.5f, -1.0f, 0.0f};
    const float colours[] = {1.0f, 0.5f, 0.0f, 1.0f};
    const float uv0[] = {0.25f, 0.75f};
    const float uv1[] = {2.0f, 3.0f};
    const uint8_t bones[] = {1, 2, 3, 4};
    const float weights[] = {1.0f, 0.0f, 0.5f, 0.0f};
    nGPUGeometryStreams streams;
    streams.vertexCount = 1;
    streams.positions = positions;
    streams.normals = normals;
    streams.colours = colours;
    streams.uvs[0] = uv0;
    streams.uvs[1] = uv1;
    streams.boneIndices = bones;
    streams.boneWeights = weights;
    nGPUVertexLayout layout;
    layout.Compute(streams);
    // Positions 12, normal 4, colour 4, two UV sets of 8 each and skin 8 add up to 44, which puts
    // UV1 at 28 and skin at 36.
    ASSERT_EQ(layout.stride, 44u);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::Skin], 36);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::UV1], 28);

    uint8_t vertex[44];
    layout.Pack(streams, 0, vertex);
    // A normal of 0.5 packs to 63 and -1 to 0x81, which is -127 as a signed byte; colour 1.0 packs
    // to 255 and 0.5 to 127.
    EXPECT_EQ(vertex[12], 63);
    EXPECT_EQ(vertex[13], 0x81);
    EXPECT_EQ(vertex[14], 0);
    EXPECT_EQ(vertex[16], 255);
    EXPECT_EQ(vertex[17], 127);
    float uv[2];
    memcpy(uv, vertex + 28, 8);
    EXPECT_EQ(uv[1], 3.0f);
    // The weights' shares of 255.
    const uint8_t skin[] = {1, 2, 3, 4, 170, 0, 85, 0};
    // The weights sum to 1.5, so 1.0 takes 255 / 1.5 = 170 and 0.5 takes 85, after the four bone
    // index bytes.
    EXPECT_EQ(memcmp(vertex + 36, skin, 8), 0);
}

// The skinned programs blend bone matrices with the bytes as they are: they sum to 255 whenever a
// weight is above zero, the shares that lost most in rounding down taking one more each.
TEST(GPUVertexLayoutTest, WeightBytesSumTo255)
{
    struct Case
    {
        std::array<float, 4> weights;
        std::array<int, 4> bytes;
    };
    const float third = 1.0f / 3.0f;
    // For 0.1 to 0.4 the shares are about 25.5, 51, 76.5 and 102, which sum to 254 once rounded
    // down; the expected 26 and 76 give the spare byte to the first. Negative and NaN weights
    // count as zero, so in the last case 2.0 stands alone and takes all 255.
    for (const Case& c : std::vector<Case>{{{0.5f, 0.5f, 0.0f, 0.0f}, {128, 127, 0, 0}},
                                           {{third, third, third, 0.0f}, {85, 85, 85, 0}},
                                           {{0.1f, 0.2f, 0.3f, 0.4f}, {26, 51, 76, 102}},
                                           {{128.0f / 255.0f, 0.0f, 127.0f / 255.0f, 0.0f}, {128, 0, 127, 0}},
                                           {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
                                           {{-1.0f, std::nanf(""), 2.0f, 0.0f}, {0, 0, 255, 0}}})
    {
        const float positions[] = {0, 0, 0};
        const uint8_t bones[] = {0, 1, 2, 3};
        nGPUGeometryStreams streams;
        streams.vertexCount = 1;
        streams.positions = positions;
        streams.boneIndices = bones;
        streams.boneWeights = c.weights.data();
        nGPUVertexLayout layout;
        layout.Compute(streams);
        uint8_t vertex[20];
        layout.Pack(streams, 0, vertex);
        // The vertex is positions 12 plus skin 8, and the weight bytes follow the four bone index
        // bytes, hence the + 4.
        const uint8_t* bytes = vertex + layout.offsets[nGPUVertexLayout::Skin] + 4;
        EXPECT_EQ((std::array<int, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), c.bytes) << c.weights[0];
    }
}

TEST(GPUVertexLayoutTest, ValuesOutsideTheByteRangePackAtItsEnds)
{
    const float positions[] = {0, 0, 0};
    const float normals[] = {3e17f, -2.0f, std::nanf("")};
    const float colours[] = {-1e20f, 1.5f, std::nanf(""), 0.5f};
    nGPUGeometryStreams streams;
    streams.vertexCount = 1;
    streams.positions = positions;
    streams.normals = normals;
    streams.colours = colours;
    nGPUVertexLayout layout;
    layout.Compute(streams);
    uint8_t vertex[20];
    layout.Pack(streams, 0, vertex);
    // 3e17 and -2 clamp to 127 and -127 as signed normal bytes, and NaN packs as 0; for colours,
    // -1e20 gives 0, 1.5 gives 255 and NaN gives 0.
    EXPECT_EQ((std::vector<int>{int8_t(vertex[12]), int8_t(vertex[13]), int8_t(vertex[14])}),
              (std::vector<int>{127, -127, 0}));
    EXPECT_EQ((std::vector<int>{vertex[16], vertex[17], vertex[18], vertex[19]}), (std::vector<int>{0, 255, 0, 127}));
}

TEST(GPUVertexLayoutTest, StridesReadInterleavedRecordsAndZeroRepeatsOneValue)
{
    struct Record
    {
        float position[3];
        float weight;
        float uv[2];
    };
    const Record records[] = {{{1, 2, 3}, 9, {0.5f, 0.25f}}, {{4, 5, 6}, 9, {0.75f, 1.0f}}};
    const float up[] = {0, 1, 0};
    nGPUGeometryStreams streams;
    streams.vertexCount = 2;
    streams.positions = records[0].position;
    // Each Record is six floats, 24 bytes, so stepping by sizeof(Record) from the first record's
    // members reaches the second record's position and UV at vertex 1.
    streams.positionStride = sizeof(Record);
    streams.uvs[0] = records[0].uv;
    streams.uvStrides[0] = sizeof(Record);
    streams.normals = up;
    // A stride of 0 reads the same normal for every vertex, so vertex 1 still packs y = 1 as byte
    // 127 at offset 13; position 12, normal 4 and UV0 8 put UV0 at 16.
    streams.normalStride = 0;
    nGPUVertexLayout layout;
    layout.Compute(streams);
    ASSERT_EQ(layout.stride, 24u);
    uint8_t vertex[24];
    layout.Pack(streams, 1, vertex);
    float packed[3];
    memcpy(packed, vertex, sizeof packed);
    EXPECT_EQ(packed[2], 6.0f);
    EXPECT_EQ(vertex[13], 127);
    memcpy(packed, vertex + 16, 8);
    EXPECT_EQ(packed[0], 0.75f);
}
