#include "engine/scene/nScene.h"

#include "engine/items/nMItem.h"
#include "engine/items/nTrigger.h"
#include "platform/nStopSignal.h"

#include <algorithm>
#include <vector>

// An item is queued in its own scene, whose lists keep its places.
bool nScene::DeleteItem(nMItem* item)
{
    if (item && item->GetScene() != this)
        return item->GetScene()->DeleteItem(item);
    if (item)
        m_deletionQueue.PushBack(item); // once: a queued item keeps its place
    return true;
}

bool nScene::IsDeletionQueued(const nMItem* item) const
{
    return item && item->GetScene() == this && m_deletionQueue.Contains(const_cast<nMItem*>(item));
}

// The triggers that hold the item, in the order of the scene's triggers (the order in which they
// were made, as the scene's items are listed).
std::vector<nTrigger*> nScene::TriggersHolding(const nMItem& item)
{
    std::vector<nTrigger*> triggers;
    for (const auto& [trigger, node] : item.GetPlaces().triggers.GetEntries())
        triggers.push_back(trigger);
    std::sort(triggers.begin(), triggers.end(), [](nTrigger* first, nTrigger* second)
              { return first->GetPlaces().all < second->GetPlaces().all; });
    return triggers;
}

// The destructor takes the item out of every list (RemoveMItem), so only what must happen while
// it is still whole is done here. Handlers that queue an item from every "OnDelete" keep the flush
// going until a stop; a stop may come in the middle of a frame, so the items queued before the
// flush began still hear their "OnDelete", and only those queued meanwhile go without it.
void nScene::FlushDeletionQueue()
{
    const ItemWalk walk(*this); // "OnDelete" runs while the item is still listed
    // At least as many as the items queued then that are still ahead: an item destroyed early
    // leaves its queue.
    uint32_t owedEvents = m_deletionQueue.GetCount();
    while (nList<nMItem*>::Node* head = m_deletionQueue.GetHead())
    {
        nMItem* item = head->value;
        if (owedEvents > 0)
            --owedEvents;
        else if (IsStopRequested())
            item->SkipDeleteEvent();
        Broadcast(SceneMessageItemDeleting, item);
        if (m_currentCamera == item->GetItem())
            m_currentCamera = nullptr;
        if (!item->GetPlaces().triggers.IsEmpty())
            for (nTrigger* trigger : TriggersHolding(*item))
                trigger->RemoveItem(item);
        m_deletionQueue.RemoveNode(head);
        delete item;
        Broadcast(SceneMessageItemDeleted, item);
    }
}
