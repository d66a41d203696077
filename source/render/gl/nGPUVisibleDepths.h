#pragma once

#include "core/base/nList.h"
#include "render/nRenderablePrimitive.h"

class nFrustum;
class nMatrix4;

// The view depths that what the frame draws reaches inside the view's frustum (viewInverse takes
// the world into the view's own space); false, with the depths left at infinity, when nothing
// reaches into it. Nothing drawn lies nearer or farther, so the sun's splits need cover no more: a
// view that shows a few metres of the scene spends every split on them.
//
// Each draw entry counts with its own box: an object's geometry (an octree leaf, or the whole
// geometry) placed by its item, a skinned object's or a terrain's box as the item tells it in the
// world. The boxes of the renderables queued for the frame would not do: a culling system's box
// joins all of its objects, so a floor and a post taller than the eye make one box that holds the
// camera, and the first split would start at the near plane, a few metres short of anything drawn.
// Particles read no shadow and do not count.
bool FrameVisibleDepths(const nList<nRenderablePrimitive*>& entries, const nFrustum& frustum,
                        const nMatrix4& viewInverse, float& nearest, float& farthest);
