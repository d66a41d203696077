/*
 * Rasterises the launcher icon with 4 x 4 supersampling per pixel. Alpha is the share of samples
 * inside the rounded square. Colour is a vertical blue gradient taken at the pixel row's centre,
 * blended toward white by the share of covered samples that also fall inside the triangle.
 */
#include "launcher/LauncherIcon.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each pixel averages a grid of samples, so the shapes' edges are smooth at 16 pixels too.
constexpr int SamplesPerSide = 4;
constexpr float Margin = 0.04f;
constexpr float CornerRadius = 0.2f;
constexpr float TopColour[3] = {64.0f, 134.0f, 230.0f};
constexpr float BottomColour[3] = {16.0f, 44.0f, 112.0f};
constexpr float Triangle[3][2] = {{0.38f, 0.26f}, {0.38f, 0.74f}, {0.76f, 0.5f}};

// In the square of side 1 - 2 x Margin with rounded corners, the whole icon being 1 x 1.
bool InRoundedSquare(float u, float v)
{
    const float half = 0.5f - Margin;
    // dx and dy measure how far the point lies past the inner square of half-side 0.26 (0.46 -
    // 0.2); only beyond it does the corner circle's radius apply.
    const float dx = std::max(std::fabs(u - 0.5f) - (half - CornerRadius), 0.0f);
    const float dy = std::max(std::fabs(v - 0.5f) - (half - CornerRadius), 0.0f);
    return std::fabs(u - 0.5f) <= half && std::fabs(v - 0.5f) <= half &&
           dx * dx + dy * dy <= CornerRadius * CornerRadius;
}

// On the inner side of each of the triangle's three edges.
bool InTriangle(float u, float v)
{
    for (int edge = 0; edge < 3; ++edge)
    {
        const float* a = Triangle[edge];
        const float* b = Triangle[(edge + 1) % 3];
        // This is the cross product of the edge with the point. With the vertices in this order
        // the inner side gives zero or less, so a point on an edge counts as inside. For the first
        // edge, any u below 0.38 is outside.
        if ((b[0] - a[0]) * (v - a[1]) - (b[1] - a[1]) * (u - a[0]) > 0.0f)
            return false;
    }
    return true;
}
} // namespace

std::vector<uint8_t> DrawLauncherIcon(int side)
{
    side = std::max(side, 1);
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            int square = 0;
            int mark = 0;
            for (int sy = 0; sy < SamplesPerSide; ++sy)
                for (int sx = 0; sx < SamplesPerSide; ++sx)
                {
                    // Samples sit at sample-cell centres: at side 16, x 0 and sx 0, u = 0.125 /
                    // 16, about 0.0078.
                    const float u = (float(x) + (float(sx) + 0.5f) / SamplesPerSide) / float(side);
                    const float v = (float(y) + (float(sy) + 0.5f) / SamplesPerSide) / float(side);
                    if (!InRoundedSquare(u, v))
                        continue;
                    ++square;
                    mark += InTriangle(u, v);
                }
            uint8_t* pixel = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
            const float shade = (float(y) + 0.5f) / float(side);
            // A pixel with no covered sample gets no white and alpha 0.
            const float white = square ? float(mark) / float(square) : 0.0f;
            for (int c = 0; c < 3; ++c)
            {
                const float blue = TopColour[c] + (BottomColour[c] - TopColour[c]) * shade;
                pixel[c] = uint8_t(std::lround(blue + (255.0f - blue) * white));
            }
            // For example, 8 of 16 samples covered gives alpha 8 * 255 / 16 = 127.
            pixel[3] = uint8_t(square * 255 / (SamplesPerSide * SamplesPerSide));
        }
    return pixels;
}
