#pragma once

#include "core/base/nAutoArray.h"
#include "core/math/nMatrix4.h"
#include "core/math/nMinMax.h"

#include <cstdint>

class nItem;

// The skin of an object: one entry per bone of its geometry. A bone slot names the scene item that
// moves the bone (null: unbound); the skin matrix takes a point of the geometry as stored to where
// that bone puts it now, in the object's own space; the bone box bounds the vertices the bone
// weights, in the geometry's own space. The three arrays always hold the same count. A bound item
// notes the skin once per slot (nItem::AddSkinBinding), so that it leaves the skins that name it
// when it goes, and the skin's own end unbinds every slot.
struct nObjectSkin
{
    nAutoArray<nMatrix4> matrices{MemCategoryGeneral};
    nAutoArray<nMinMax> boxes{MemCategoryGeneral};

    nObjectSkin() = default;
    nObjectSkin(const nObjectSkin&) = delete;
    nObjectSkin& operator=(const nObjectSkin&) = delete;
    ~nObjectSkin();

    uint32_t GetCount() const { return m_bones.GetCount(); }
    // Sizes the three arrays: slots unbound, matrices identity, boxes the point at the origin.
    bool Resize(uint32_t count);
    // The slot's item, or null (also for a slot out of range).
    nItem* GetBone(uint32_t index) const { return index < GetCount() ? *m_bones.At(index) : nullptr; }
    // Binds the slot to the item (null unbinds it); false for a slot out of range.
    bool Bind(uint32_t index, nItem* item);
    // Every slot the item moves is unbound.
    void UnbindItem(const nItem* item);

private:
    void UnbindAll();
    // The matrices are also counted as maths storage while they exist.
    void UntrackMatrices();

    nAutoArray<nItem*> m_bones{MemCategoryGeneral};
    uint64_t m_trackedMatrixBytes = 0;
};
