#pragma once

#include "e2e_frame/FrameGrab.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Where a sun's shadow falls on a grey floor (y = 0) seen by a camera with its default zoom, and
// whether a frame shows a box's shadow starting at the box's foot.
namespace FloorShadow
{
using Vec = std::array<float, 3>;

struct View
{
    Vec eye;
    Vec target;
    uint32_t width;
    uint32_t height;
};

struct Sun
{
    float height; // above the horizon, radians
    float turn;   // about the vertical axis: the light travels along (sin, -, cos) of it
};

// A box standing on the floor: its low and high corners.
struct Box
{
    Vec low;
    Vec high;
};

inline Vec Normalised(const Vec& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Where the ray through the pixel's centre meets the floor; false for a ray that does not go down.
inline bool FloorAt(const View& view, uint32_t x, uint32_t y, float& floorX, float& floorZ)
{
    constexpr float Zoom = 3.2f;
    const Vec forward = Normalised(
        {view.target[0] - view.eye[0], view.target[1] - view.eye[1], view.target[2] - view.eye[2]});
    const Vec right = Normalised(Cross({0.0f, 1.0f, 0.0f}, forward));
    const Vec up = Cross(forward, right);
    const float across = ((float(x) + 0.5f) / float(view.width) * 2.0f - 1.0f) /
                         (Zoom * float(view.height) / float(view.width));
    const float upwards = (1.0f - (float(y) + 0.5f) / float(view.height) * 2.0f) / Zoom;
    Vec ray;
    for (size_t c = 0; c < 3; ++c)
        ray[c] = forward[c] + right[c] * across + up[c] * upwards;
    if (ray[1] >= 0.0f)
        return false;
    const float t = -view.eye[1] / ray[1];
    floorX = view.eye[0] + ray[0] * t;
    floorZ = view.eye[2] + ray[2] * t;
    return true;
}

// Whether the ray from the floor point towards the sun meets the box.
inline bool InShadowOf(const Box& box, float floorX, float floorZ, const Sun& sun)
{
    const Vec toSun = {-std::sin(sun.turn) * std::cos(sun.height), std::sin(sun.height),
                       -std::cos(sun.turn) * std::cos(sun.height)};
    const Vec from = {floorX, 0.0f, floorZ};
    float enter = 0.0f, leave = 1e9f;
    for (size_t c = 0; c < 3; ++c)
    {
        if (std::fabs(toSun[c]) < 1e-9f)
        {
            if (from[c] < box.low[c] || from[c] > box.high[c])
                return false;
            continue;
        }
        float a = (box.low[c] - from[c]) / toSun[c];
        float b = (box.high[c] - from[c]) / toSun[c];
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave;
}

inline bool IsGrey(const FrameGrab::Frame& frame, size_t pixel)
{
    return frame[pixel * 3] == frame[pixel * 3 + 1] && frame[pixel * 3 + 1] == frame[pixel * 3 + 2];
}

// For each box, the share of the pixels whose floor point lies in its exact shadow within reach
// of its footprint that are darker than midway between the lit floor (the brightest grey pixel of
// the frame's lower half) and the floor under the ambient light alone; 0 for a box without such
// pixels. A shadow drawn from the foot gives nearly all of them; one that starts half a unit out,
// or is missing, few.
inline std::vector<double> ShadowedAtFeet(const FrameGrab::Frame& frame, const View& view,
                                          const std::vector<Box>& boxes, const Sun& sun, double ambientLevel,
                                          float reach)
{
    int lit = 0;
    for (uint32_t y = view.height / 2; y < view.height; ++y)
        for (uint32_t x = 0; x < view.width; ++x)
            if (const size_t pixel = size_t(y) * view.width + x; IsGrey(frame, pixel))
                lit = std::max(lit, int(frame[pixel * 3]));
    const double midway = (ambientLevel + lit) / 2.0;
    std::vector<uint32_t> inShadow(boxes.size(), 0);
    std::vector<uint32_t> shadowed(boxes.size(), 0);
    for (uint32_t y = view.height / 2; y < view.height; ++y)
        for (uint32_t x = 0; x < view.width; ++x)
        {
            const size_t pixel = size_t(y) * view.width + x;
            float floorX = 0.0f, floorZ = 0.0f;
            if (!IsGrey(frame, pixel) || !FloorAt(view, x, y, floorX, floorZ))
                continue;
            for (size_t index = 0; index < boxes.size(); ++index)
            {
                const Box& box = boxes[index];
                if (floorX < box.low[0] - reach || floorX > box.high[0] + reach ||
                    floorZ < box.low[2] - reach || floorZ > box.high[2] + reach ||
                    !InShadowOf(box, floorX, floorZ, sun))
                    continue;
                ++inShadow[index];
                shadowed[index] += frame[pixel * 3] < midway;
            }
        }
    std::vector<double> shares(boxes.size(), 0.0);
    for (size_t index = 0; index < boxes.size(); ++index)
        shares[index] = inShadow[index] ? double(shadowed[index]) / inShadow[index] : 0.0;
    return shares;
}
} // namespace FloorShadow
