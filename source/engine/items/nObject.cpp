/*
 * Holds the geometry an object shows, its occluder and, when the geometry has bones, a skin that
 * binds scene items to them. Changing the geometry frees the skin and can rebuild it. Building a
 * skin also computes each bone's box from the weighted vertices. Each frame, UpdateSkin brings the
 * skin matrices to the bound bones. GetMinMax then bounds the skinned pose by moving every bone
 * box with its matrix, and GetWorldMinMax carries that box into world space.
 */
#include "engine/items/nObject.h"

#include "core/base/nLog.h"
#include "core/math/nMinMax.h"
#include "core/math/nTransform.h"
#include "engine/items/nMItem.h"
#include "geometry/nGeometry.h"

#include <algorithm>
#include <new>

nObject::nObject(Quenvar* engine) : nItem(engine) {}

nObject::~nObject() = default;

bool nObject::IsRenderable() const
{
    // An object without a managed item is always renderable.
    const nMItem* owner = GetMItem();
    return !owner || owner->IsEnabled();
}

void nObject::SetGeometry(nGeometry* geometry, bool rebuildSkin)
{
    m_unloadedGeometryName.Clear();
    if (geometry == m_geometry.Get())
        return;
    // The skin's slot count belongs to the old geometry's bones, so the skin goes before the
    // reference changes.
    FreeSkin();
    m_geometry = geometry;
    if (rebuildSkin)
        AllocateSkin();
}

void nObject::SetOccluder(nGeometry* occluder)
{
    m_occluder = occluder;
    m_unloadedOccluderName.Clear();
}

bool nObject::AllocateSkin()
{
    // A geometry with no bones, or no geometry, leaves no skin and still counts as success.
    const uint32_t count = m_geometry ? m_geometry->GetBoneCount() : 0;
    if (count == 0)
    {
        m_skin.reset();
        return true;
    }
    m_skin.reset(new (std::nothrow) nObjectSkin);
    // Both a failed allocation and a failed resize end with no skin at all, never with a partial
    // one.
    if (!m_skin || !m_skin->Resize(count))
    {
        FreeSkin();
        nLogHolder::Get() << "[!] Failed to allocate skinning structure.\n";
        return false;
    }
    // Boxes are computed at once, so GetMinMax has bounds for every bone as soon as the skin
    // exists.
    ComputeBoneBoxes();
    return true;
}

void nObject::FreeSkin()
{
    m_skin.reset();
}

bool nObject::BindBone(uint32_t index, nItem* item)
{
    if (!m_skin || !m_skin->Bind(index, item))
        return false;
    // Only a bound item is flagged. Unbinding a slot does not clear the flag here.
    if (item)
        item->SetFlag(ItemFlagSkinBone, true);
    return true;
}

nItem* nObject::GetBone(uint32_t index) const
{
    return m_skin ? m_skin->GetBone(index) : nullptr;
}

void nObject::UpdateSkin()
{
    if (!m_skin)
        return;
    const uint32_t count = m_skin->GetCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        nItem* bone = m_skin->GetBone(index);
        nMatrix4& skin = *m_skin->matrices.At(index);
        // A slot with no bone, no geometry, or no stored bone matrix for its index is reset to
        // identity, leaving the vertices where the geometry stores them.
        if (!bone || !m_geometry || index >= m_geometry->boneMatrices.GetCount())
        {
            skin = nMatrix4();
            continue;
        }
        // The bone is brought up to date first, so its world matrix reflects this frame.
        bone->Update();
        // The geometry's bone matrix is applied first, then the bone's world matrix, then the
        // object's inverse matrix, so the result is in the object's own space.
        skin =
            GetInverseMatrix().Multiply(bone->GetWorldMatrix().Multiply(*m_geometry->boneMatrices.At(index)));
    }
}

bool nObject::GetBindMatrix(uint32_t index, nMatrix4& out) const
{
    if (!m_geometry || index >= m_geometry->GetBoneCount() || index >= m_geometry->boneMatrices.GetCount())
        return false;
    out = *m_geometry->boneMatrices.At(index);
    return true;
}

// A weight naming a bone the geometry does not have (a geometry built in code) is skipped.
bool nObject::ComputeBoneBoxes()
{
    const uint32_t count = m_geometry ? m_geometry->GetBoneCount() : 0;
    if (!m_skin || count == 0 || m_skin->GetCount() != count)
        return false;
    // Marks the bones whose box has been started. The first weighted vertex replaces the origin
    // point box that Resize left, instead of stretching it to include the origin.
    nAutoArray<uint8_t> seen(count, MemCategoryGeneral);
    if (seen.GetCount() != count)
        return false;
    // Only vertices that have both a position and a weight are walked.
    const uint32_t vertices = std::min(m_geometry->vertices.GetCount(), m_geometry->weights.GetCount());
    for (uint32_t vertex = 0; vertex < vertices; ++vertex)
    {
        const nVector& position = *m_geometry->vertices.At(vertex);
        const nSkinWeight& weight = *m_geometry->weights.At(vertex);
        for (int slot = 0; slot < 4; ++slot)
        {
            const uint32_t bone = weight.bones[slot];
            // The negated test also skips NaN weights. Any slot whose bone index is past the
            // skin's count is skipped as well.
            if (!(weight.weights[slot] > 0.0f) || bone >= count)
                continue;
            nMinMax& box = *m_skin->boxes.At(bone);
            if (*seen.At(bone))
                box.Extend(position);
            else
            {
                box = nMinMax(position, position);
                *seen.At(bone) = 1;
            }
        }
    }
    return true;
}

void nObject::GetMinMax(nMinMax& out)
{
    if (!m_geometry)
    {
        nItem::GetMinMax(out);
        return;
    }
    // Without skinning data the unskinned geometry's box is used.
    if (!m_skin || m_skin->GetCount() == 0 || !m_geometry->HasSkinWeights())
    {
        out = m_geometry->box;
        return;
    }
    for (uint32_t index = 0; index < m_skin->GetCount(); ++index)
    {
        // Each bone box is moved by its current skin matrix and bounded again on the axes. The
        // first bone starts the result, and each later one is merged into it.
        nTransform bone = nTransform::FromMinMax(*m_skin->boxes.At(index));
        bone.ApplyMatrix4(*m_skin->matrices.At(index));
        const nMinMax box = bone.ToMinMax();
        out = index == 0 ? box : out.Union(box);
    }
}

// Bringing the item up to date only refreshes its cached matrices, so the box is asked of a
// const renderable. Without a geometry the item's box is already the world point and is not
// moved by the world matrix a second time.
void nObject::GetWorldMinMax(nMinMax& box) const
{
    auto& self = const_cast<nObject&>(*this);
    if (!m_geometry)
    {
        self.nItem::GetMinMax(box);
        return;
    }
    nMinMax local;
    self.GetMinMax(local);
    nTransform transform = nTransform::FromMinMax(local);
    // The world matrix is refreshed before it is read, so the box follows the object's latest
    // transformation.
    self.Update();
    transform.ApplyMatrix4(self.GetWorldMatrix());
    box = transform.ToMinMax();
}
