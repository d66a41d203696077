/*
 * Hands out one skinned copy per geometry, skin-matrix pointer and count. A linear search over
 * m_copies returns an earlier copy; otherwise surface attributes are prepared, a copy is made and
 * its shared pointer is kept, so the returned pointer lives at least as long as the set holds it.
 */
#include "raytracer/nPosedGeometries.h"

#include "geometry/nGeometry.h"
#include "raytracer/nSceneBIH.h"
#include "raytracer/nSkinnedGeometry.h"

nGeometry* nPosedGeometries::Pose(nGeometry& geometry, const nMatrix4* skinMatrices, uint32_t count)
{
    for (const Copy& copy : m_copies)
        if (copy.geometry == &geometry && copy.skinMatrices == skinMatrices && copy.count == count)
            return copy.posed.Get();
    nSceneBIH::PrepareSurfaceAttributes(geometry);
    nSharedPtr<nGeometry> posed(CreateSkinnedGeometry(geometry, skinMatrices, count));
    if (!posed)
        return nullptr;
    m_copies.push_back({&geometry, skinMatrices, count, posed});
    return posed.Get();
}
