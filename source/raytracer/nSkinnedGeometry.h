#pragma once

#include <cstdint>

class nGeometry;
class nMatrix4;

// A copy of a skinned geometry in the pose its skin matrices give: positions, corner normals and
// tangent frames blended over the four bones of each vertex as the GPU blends them (a zero weight
// in one slot leaves the later slots counted), everything else copied and the material slots
// shared. Null after a log line when memory runs
// out. Bone indices beyond the matrices are ignored.
nGeometry* CreateSkinnedGeometry(const nGeometry& source, const nMatrix4* skinMatrices, uint32_t count);
