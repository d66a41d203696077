/*
 * Filters a source primitive list down to the entries one light can reach, and records for each
 * kept entry its index in the source list. The constructor copies the light's settings and world
 * matrix. Run calls Keeps once per entry to count, sizes both output arrays once, then calls Keeps
 * again to fill them. Keeps chooses by light type: point lights and wide spots test the lamp's
 * position against each display list's box grown by a reach, and narrower spots test the box
 * against the light's frustum. Other light types and incomplete entries are kept.
 */
#include "render/gl/nGPULightCullDisplayListJob.h"

#include "core/math/nFrustum.h"
#include "core/math/nMinMax.h"
#include "core/math/nScalar.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/nRenderItem.h"

#include <algorithm>
#include <new>

nGPULightCullDisplayListJob::nGPULightCullDisplayListJob(nLightSource& light,
                                                         const nGPURenderPrimitiveList& source)
    : m_light(light), m_world(light.GetLightWorldMatrix()), m_source(source)
{
    // The settings are copied here, so Run reads them as they were when the job was made.
    light.GetLightSettings(m_settings);
}

// Counts first, then fills: the output array is sized once.
bool nGPULightCullDisplayListJob::Run(nJobQueue&)
{
    uint32_t kept = 0;
    for (uint32_t index = 0; index < m_source.GetCount(); ++index)
        kept += Keeps(*m_source.At(index)) ? 1 : 0;
    // On allocation failure Run still returns true; HasOutput then reports false.
    if (!m_output.Resize(kept) || !m_outputSources.Resize(kept))
    {
        m_outputValid = false;
        return true;
    }
    uint32_t next = 0;
    // The limit next < kept holds the writes within the arrays sized above; both passes apply
    // Keeps to the same inputs.
    for (uint32_t index = 0; index < m_source.GetCount() && next < kept; ++index)
    {
        const nGPURenderPrimitive& primitive = *m_source.At(index);
        if (Keeps(primitive))
        {
            *m_outputSources.At(next) = index;
            *m_output.At(next++) = primitive;
        }
    }
    return true;
}

// Whether the list's box, grown by reach on every side, holds the lamp.
bool nGPULightCullDisplayListJob::WithinReach(const nGPURenderPrimitive& primitive, float reach) const
{
    const nVector position = m_world.GetTranslation();
    const nVector world(position.x, position.y, position.z, 1.0f);
    nVector local;
    // The lamp's world position, with w = 1 so that translation applies, goes into the item's
    // local space, where the list's box is axis-aligned. For example, a lamp at local x 5 and a
    // box maximum x of 3 is kept with reach 2 (5 <= 5) and dropped with reach 1.
    primitive.item->GetRenderInverseMatrix().TransformVector4Array(&local, &world, 1);
    const nVector& minimum = primitive.displayList->GetMinimum();
    const nVector& maximum = primitive.displayList->GetMaximum();
    return local.x >= minimum.x - reach && local.x <= maximum.x + reach && local.y >= minimum.y - reach &&
           local.y <= maximum.y + reach && local.z >= minimum.z - reach && local.z <= maximum.z + reach;
}

bool nGPULightCullDisplayListJob::Keeps(const nGPURenderPrimitive& primitive) const
{
    // An entry without an item or display list cannot be tested, so it is kept.
    if (!primitive.item || !primitive.displayList)
        return true;
    if (m_settings.type == nLightSourceSettings::TypePoint)
        return m_settings.range <= 0.0f || WithinReach(primitive, m_settings.range);
    if (m_settings.type == nLightSourceSettings::TypeSpot)
    {
        // A cone that opens to a right angle or wider has no perspective frustum (the tangent of
        // its half-angle is infinite or negative): the box of its reach around the lamp holds it.
        if (m_settings.coneAngle + m_settings.edgeAngle >= 0.5f * kPi)
        {
            // For example, range 10 and volumeRange 6 give a reach of 6, while range 0 gives
            // volumeRange alone.
            const float reach = m_settings.range > 0.0f ? std::min(m_settings.range, m_settings.volumeRange)
                                                        : m_settings.volumeRange;
            return WithinReach(primitive, reach);
        }
        const nEGLDisplayList& list = *primitive.displayList;
        const nMinMax box(list.GetMinimum(), list.GetMaximum());
        // Only a box wholly Outside the frustum, tested through the item's world matrix, is
        // dropped.
        return m_light.GetLightFrustum().TestMinMax(box, &primitive.item->GetRenderWorldMatrix()) !=
               nFrustum::Outside;
    }
    return true;
}
