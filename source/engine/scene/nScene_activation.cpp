#include "engine/scene/nScene.h"

#include "engine/items/nItem.h"
#include "engine/items/nMItem.h"
#include "physics/nPhysicItem.h"
#include "script/units/nItemEventHandler.h"

// An item's activation waits in its own scene, whose lists keep its places (a child may belong to
// another scene).
void nScene::ActivateItem(nMItem* item, bool active, bool recursive)
{
    if (!item)
        return;
    if (item->GetScene() != this)
        return item->GetScene()->ActivateItem(item, active, recursive);
    const ItemWalk walk(*this); // "OnActivate" runs between the lists and the item's own field
    if (item->GetEnabledField() != active)
    {
        // Joining keeps an item's place in the list it is already in.
        if (active)
        {
            m_pendingActivate.PushBack(item);
            m_pendingDeactivate.Remove(item);
        }
        else
        {
            m_pendingDeactivate.PushBack(item);
            m_pendingActivate.Remove(item);
        }
        item->GetEventHandler()->OnActivate(item, active);
        item->SetEnabledField(active);
    }
    if (!recursive)
        return;
    nListIterator<nItem*> children;
    while (nItem* child = item->GetItem()->GetChildren().Next(children))
        ActivateItem(child->GetMItem(), active, true);
}

// An inactive item's body leaves the simulation until the item is active again.
void nScene::ApplyPendingActivation()
{
    nListIterator<nMItem*> iterator;
    while (nMItem* item = m_pendingActivate.Next(iterator))
    {
        m_activeItems.PushBack(item); // once: an item already active keeps its place
        if (nPhysicItem* body = item->GetPhysicItem())
            body->SetSimulated(true);
    }
    iterator = nListIterator<nMItem*>();
    while (nMItem* item = m_pendingDeactivate.Next(iterator))
    {
        m_activeItems.Remove(item);
        if (nPhysicItem* body = item->GetPhysicItem())
            body->SetSimulated(false);
    }
    m_pendingActivate.Clear();
    m_pendingDeactivate.Clear();
}
