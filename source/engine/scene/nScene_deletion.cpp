#include "engine/scene/nScene.h"

#include "engine/items/nMItem.h"
#include "engine/items/nTrigger.h"
#include "platform/nStopSignal.h"

bool nScene::DeleteItem(nMItem* item)
{
    if (item && !m_deletionQueue.Find(item))
        m_deletionQueue.PushBack(item);
    return true;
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
        nListIterator<nTrigger*> triggers;
        while (nTrigger* trigger = m_triggers.Next(triggers))
            trigger->RemoveItem(item);
        m_deletionQueue.RemoveNode(head);
        delete item;
        Broadcast(SceneMessageItemDeleted, item);
    }
}
