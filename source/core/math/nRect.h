#pragma once

#include <algorithm>
#include <cstdint>

// Integer rectangle; x1 and y1 are exclusive.
struct nRect
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    // A span between far ends of the range does not fit 32 bits: it is taken as the largest that does.
    int32_t Width() const { return Span(x0, x1); }
    int32_t Height() const { return Span(y0, y1); }
    bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }

private:
    static int32_t Span(int32_t from, int32_t to)
    {
        return int32_t(std::clamp<int64_t>(int64_t(to) - from, INT32_MIN, INT32_MAX));
    }
};

struct nRectF
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    nRectF Intersect(const nRectF& other) const
    {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }
};
