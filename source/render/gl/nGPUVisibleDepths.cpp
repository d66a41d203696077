#include "render/gl/nGPUVisibleDepths.h"

#include "core/math/nFrustum.h"
#include "core/math/nMatrix4.h"
#include "core/math/nMinMax.h"
#include "geometry/nGeometry.h"
#include "render/nRenderItem.h"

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

// Widens [nearest, farthest] by the view depths of the part of the convex polygon inside every
// plane; toView takes the polygon's space into the view's.
void ExtendByClippedFace(const ClippedFace& face, const nPlane* planes, const nMatrix4& toView,
                         float& nearest, float& farthest)
{
    ClippedFace polygon = face;
    ClippedFace clipped;
    uint32_t count = 4;
    for (int plane = 0; plane < 6; ++plane)
    {
        count = ClipByPlane(polygon, count, planes[plane], clipped);
        polygon = clipped;
    }
    for (uint32_t corner = 0; corner < count; ++corner)
    {
        nVector view;
        toView.TransformVector4Array(&view, &polygon[corner], 1);
        nearest = std::min(nearest, view.z);
        farthest = std::max(farthest, view.z);
    }
}

// Widens [nearest, farthest] by the view depths of the part of the box (in its own space, placed
// in the world by world, whose inverse is given) inside the frustum. A box wholly inside gives its
// corners; one that crosses a side is bounded by its faces inside the frustum and the frustum's
// faces inside it: a box that holds the camera (a slope or a terrain rising beside it) shows none
// of its faces near the camera, yet reaches the near plane. The frustum's faces are clipped in the
// box's own space, where its sides are planes of its axes.
void ExtendByVisibleDepths(const nMinMax& box, const nMatrix4& world, const nMatrix4& inverse,
                           const nFrustum& frustum, const nMatrix4& viewInverse, float& nearest,
                           float& farthest)
{
    nVector boxCorners[8];
    for (int at = 0; at < 8; ++at)
        boxCorners[at] = nVector(at & 1 ? box.max.x : box.min.x, at & 2 ? box.max.y : box.min.y,
                                 at & 4 ? box.max.z : box.min.z, 1.0f);
    nVector placed[8];
    world.TransformVector4Array(placed, boxCorners, 8);
    const int test = frustum.TestPoints(8, placed, 0.0f);
    if (test == nFrustum::Outside)
        return;
    if (test == nFrustum::Inside)
    {
        nVector view[8];
        viewInverse.TransformVector4Array(view, placed, 8);
        for (const nVector& corner : view)
        {
            nearest = std::min(nearest, corner.z);
            farthest = std::max(farthest, corner.z);
        }
        return;
    }
    constexpr int BoxFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    nPlane boxPlanes[6];
    const nVector outwards[3] = {nVector(1.0f, 0.0f, 0.0f), nVector(0.0f, 1.0f, 0.0f),
                                 nVector(0.0f, 0.0f, 1.0f)};
    for (int axis = 0; axis < 3; ++axis)
    {
        boxPlanes[2 * axis].Set(&box.min, outwards[axis] * -1.0f, nullptr);
        boxPlanes[2 * axis + 1].Set(&box.max, outwards[axis], nullptr);
    }
    const nMatrix4 boxToView = viewInverse.Multiply(world);
    // Corners 0 to 3 go round the near face, 4 to 7 round the far one.
    constexpr int FrustumFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    for (int face = 0; face < 6; ++face)
    {
        ClippedFace boxFace;
        ClippedFace frustumFace;
        for (int corner = 0; corner < 4; ++corner)
        {
            boxFace[size_t(corner)] = placed[BoxFaces[face][corner]];
            const nVector& at = frustum.corners[FrustumFaces[face][corner]];
            const nVector worldCorner(at.x, at.y, at.z, 1.0f);
            inverse.TransformVector4Array(&frustumFace[size_t(corner)], &worldCorner, 1);
        }
        ExtendByClippedFace(boxFace, frustum.planes, viewInverse, nearest, farthest);
        ExtendByClippedFace(frustumFace, boxPlanes, boxToView, nearest, farthest);
    }
}

bool IsEmpty(const nMinMax& box)
{
    return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z);
}
} // namespace

bool FrameVisibleDepths(const nList<nRenderablePrimitive*>& entries, const nFrustum& frustum,
                        const nMatrix4& viewInverse, float& nearest, float& farthest)
{
    nearest = std::numeric_limits<float>::infinity();
    farthest = -std::numeric_limits<float>::infinity();
    const nMatrix4 identity;
    // A terrain's patches follow one another, each naming the terrain.
    const nRenderItem* lastBoxed = nullptr;
    for (const auto* node = entries.GetHead(); node; node = node->next)
    {
        const nRenderablePrimitive& entry = *node->value;
        if (!entry.item || entry.kind == nRenderablePrimitive::KindEmitter)
            continue;
        uint32_t bones = 0;
        entry.item->GetRenderBoneMatrices(bones);
        const auto* geometry = static_cast<const nGeometry*>(entry.payload);
        if (entry.kind == nRenderablePrimitive::KindObject && geometry && bones == 0)
        {
            if (!IsEmpty(geometry->box))
                ExtendByVisibleDepths(geometry->box, entry.item->GetRenderWorldMatrix(),
                                      entry.item->GetRenderInverseMatrix(), frustum, viewInverse, nearest,
                                      farthest);
            continue;
        }
        if (entry.item == lastBoxed)
            continue;
        lastBoxed = entry.item;
        // An item with nothing to bound leaves the box as it was: an empty one.
        nMinMax box(nVector(1.0f, 1.0f, 1.0f, 1.0f), nVector(-1.0f, -1.0f, -1.0f, 1.0f));
        if (entry.item->GetRenderWorldBox(box) && !IsEmpty(box))
            ExtendByVisibleDepths(box, identity, identity, frustum, viewInverse, nearest, farthest);
    }
    return nearest <= farthest;
}
