#include "render/gl/nGPUVisibleDepths.h"

#include "core/math/nFrustum.h"
#include "core/math/nMatrix4.h"
#include "core/math/nMinMax.h"
#include "render/nRenderable.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
// A face of a box clipped by the six sides of a frustum keeps at most one corner more per side;
// rounding that makes a nearly flat corner cross a side twice loses corners rather than overrun.
using ClippedFace = std::array<nVector, 4 + 6>;

// Keeps the part of the convex polygon on the inner side of the plane.
uint32_t ClipByPlane(const ClippedFace& in, uint32_t count, const nPlane& plane, ClippedFace& out)
{
    uint32_t kept = 0;
    for (uint32_t index = 0; index < count && kept + 2 <= out.size(); ++index)
    {
        const nVector& from = in[index];
        const nVector& to = in[(index + 1) % count];
        const float fromDistance = plane.Distance(from);
        const float toDistance = plane.Distance(to);
        if (fromDistance <= 0.0f)
            out[kept++] = from;
        if ((fromDistance <= 0.0f) != (toDistance <= 0.0f))
            out[kept++] = from + (to - from) * (fromDistance / (fromDistance - toDistance));
    }
    return kept;
}

// Widens [nearest, farthest] by the view depths of the part of the box inside the frustum.
void ExtendByVisibleDepths(const nMinMax& box, const nFrustum& frustum, const nMatrix4& viewInverse,
                           float& nearest, float& farthest)
{
    constexpr int Faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& face : Faces)
    {
        ClippedFace polygon;
        ClippedFace clipped;
        uint32_t count = 4;
        for (int corner = 0; corner < 4; ++corner)
        {
            const int at = face[corner];
            polygon[size_t(corner)] = nVector(at & 1 ? box.max.x : box.min.x, at & 2 ? box.max.y : box.min.y,
                                              at & 4 ? box.max.z : box.min.z, 1.0f);
        }
        for (const nPlane& plane : frustum.planes)
        {
            count = ClipByPlane(polygon, count, plane, clipped);
            polygon = clipped;
        }
        for (uint32_t corner = 0; corner < count; ++corner)
        {
            nVector view;
            viewInverse.TransformVector4Array(&view, &polygon[corner], 1);
            nearest = std::min(nearest, view.z);
            farthest = std::max(farthest, view.z);
        }
    }
}
} // namespace

bool QueuedVisibleDepths(const nList<nRenderable*>& queue, const nFrustum& frustum,
                         const nMatrix4& viewInverse, float& nearest, float& farthest)
{
    nearest = std::numeric_limits<float>::infinity();
    farthest = -std::numeric_limits<float>::infinity();
    for (const auto* node = queue.GetHead(); node; node = node->next)
    {
        // A renderable with nothing to bound leaves the box as it was: an empty one.
        nMinMax box(nVector(1.0f, 1.0f, 1.0f, 1.0f), nVector(-1.0f, -1.0f, -1.0f, 1.0f));
        node->value->GetWorldMinMax(box);
        if (box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)
            ExtendByVisibleDepths(box, frustum, viewInverse, nearest, farthest);
    }
    return nearest <= farthest;
}
