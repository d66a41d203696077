#pragma once

#include "core/base/nSharedPtr.h"

#include <cstdint>
#include <vector>

class nGeometry;
class nMatrix4;

// The skinned copies of one grab of a scene, one per geometry and pose, so that the hierarchies
// the grab builds (the primary one and the shadow one) trace the same copy and pose it once.
class nPosedGeometries
{
public:
    // The geometry in the pose the skin matrices give, made on the first request for that
    // geometry and those matrices. The copy takes the vertex normals and tangent frames of the
    // geometry as stored, computed there first when its materials read them and it lacks them, so
    // that what is said of the geometry while computing them is said once a run, not once a copy.
    // Null after a log line when memory runs out.
    nGeometry* Pose(nGeometry& geometry, const nMatrix4* skinMatrices, uint32_t count);
    void Clear() { m_copies.clear(); }
    uint32_t GetCount() const { return uint32_t(m_copies.size()); }

private:
    struct Copy
    {
        const nGeometry* geometry;
        const nMatrix4* skinMatrices;
        uint32_t count;
        nSharedPtr<nGeometry> posed;
    };
    std::vector<Copy> m_copies;
};
