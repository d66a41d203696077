#pragma once

#include "core/base/nList.h"

class nFrustum;
class nMatrix4;
class nRenderable;

// The view depths that the world boxes of the queued renderables reach inside the view's frustum
// (viewInverse takes the world into the view's own space); false, with the depths left at
// infinity, when no box reaches into it. Nothing drawn lies nearer or farther, so the sun's splits
// need cover no more: a view that shows a few metres of the scene spends every split on them.
bool QueuedVisibleDepths(const nList<nRenderable*>& queue, const nFrustum& frustum,
                         const nMatrix4& viewInverse, float& nearest, float& farthest);
