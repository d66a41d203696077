/*
 * Keeps an object's per-bone slots, matrices and boxes at the same count. It keeps every bound
 * item's record of its bindings in step with the slots. It also counts the matrix storage under
 * the matrix category for as long as it exists.
 */
#include "engine/items/nObjectSkin.h"

#include "engine/items/nItem.h"

nObjectSkin::~nObjectSkin()
{
    // Slots are unbound before anything else, so no item is left naming a skin that is gone.
    UnbindAll();
    UntrackMatrices();
}

bool nObjectSkin::Resize(uint32_t count)
{
    // Old bindings and the tracked bytes are dropped before the arrays change size. A failed
    // resize therefore leaves nothing tracked.
    UnbindAll();
    UntrackMatrices();
    if (!m_bones.Resize(count) || !matrices.Resize(count) || !boxes.Resize(count))
        return false;
    const nVector origin(0.0f, 0.0f, 0.0f, 1.0f);
    for (uint32_t index = 0; index < count; ++index)
    {
        *m_bones.At(index) = nullptr;
        *matrices.At(index) = nMatrix4();
        *boxes.At(index) = nMinMax(origin, origin);
    }
    // The tracked size is kept, so UntrackMatrices frees exactly what was counted, even after a
    // later resize.
    m_trackedMatrixBytes = matrices.GetSize();
    MemTrackAlloc(m_trackedMatrixBytes, MemCategoryMatrix);
    return true;
}

bool nObjectSkin::Bind(uint32_t index, nItem* item)
{
    if (index >= GetCount())
        return false;
    nItem*& slot = *m_bones.At(index);
    // The old item is told first. Rebinding a slot to the item it already holds removes that
    // binding and then adds it back, so each item notes the skin once per slot.
    if (slot)
        slot->RemoveSkinBinding(this);
    slot = item;
    if (item)
        item->AddSkinBinding(this);
    return true;
}

void nObjectSkin::UnbindItem(const nItem* item)
{
    if (!item)
        return;
    for (uint32_t index = 0; index < GetCount(); ++index)
        if (*m_bones.At(index) == item)
            Bind(index, nullptr);
}

void nObjectSkin::UnbindAll()
{
    for (uint32_t index = 0; index < GetCount(); ++index)
        Bind(index, nullptr);
}

void nObjectSkin::UntrackMatrices()
{
    if (m_trackedMatrixBytes)
        MemTrackFree(m_trackedMatrixBytes, MemCategoryMatrix);
    m_trackedMatrixBytes = 0;
}
