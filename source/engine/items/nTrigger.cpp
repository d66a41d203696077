/*
 * Tracks which detectable items have their world position inside the trigger's local unit box, and
 * raises events on entry, on every evaluation while inside, and on exit. Evaluate runs three steps
 * in a fixed order: BeginEvaluation clears each entry's seen mark, ItemInside marks or adds
 * entries, and EndEvaluation drops and reports every entry still unmarked. Each entry is a node in
 * m_entries that is also recorded in its item's places under this trigger. FindEntry looks it up
 * there, and DropEntry removes it from both sides together.
 */
#include "engine/items/nTrigger.h"

#include "engine/items/nManagedBlock.h"
#include "script/units/nItemEventHandler.h"

#include <new>

nTrigger::nTrigger(nScene* scene) : nMItem(scene, ItemTypeTrigger), m_item(scene->GetEngine())
{
    AttachItem(m_item);
}

nTrigger::~nTrigger()
{
    // Entries go without exit events, and each one leaves its item's places, so no item keeps a
    // node of this trigger's list.
    ClearEntries();
    Retire();
}

bool nTrigger::IsPointInside(const nVector& worldPoint)
{
    // The inverse matrix maps into the box's space, where each axis spans -0.5 to 0.5. With a
    // scale of 4 at the origin, world x 1.9 maps to 0.475, which is inside, while 2.0 maps to 0.5,
    // which is outside because the tests are strict.
    const nVector p = worldPoint.MulMatrix4(m_item.GetInverseMatrix());
    return p.x > -0.5f && p.x < 0.5f && p.y > -0.5f && p.y < 0.5f && p.z > -0.5f && p.z < 0.5f;
}

void nTrigger::Evaluate()
{
    // Returning before BeginEvaluation leaves every mark set, so no exit events are sent and the
    // entries stay as they were.
    if (!IsEnabled())
        return;
    BeginEvaluation();
    nWalkList<nMItem*>::Walk items(GetScene()->GetActiveItems());
    while (nMItem* item = items.Next())
        if ((item->GetFlags() & MItemFlagTriggerDetected) && item->IsEnabled())
            ItemInside(item);
    EndEvaluation();
}

void nTrigger::BeginEvaluation()
{
    nListIterator<nTriggerItem*> iterator;
    while (nTriggerItem* entry = m_entries.Next(iterator))
        entry->seen = false;
}

void nTrigger::ItemInside(nMItem* item)
{
    // Only the item's position point is tested, not its extent.
    if (!IsPointInside(item->GetItem()->GetWorldPosition()))
        return;
    // Sent on every evaluation the item is inside, the first one included, and before any enter
    // events.
    GetEventHandler()->OnTrigger(item, static_cast<nMItem*>(this));
    // An item already inside is only marked, so enter events are sent once.
    if (EntryNode* node = FindEntry(item))
    {
        node->value->seen = true;
        return;
    }
    auto* entry = new (std::nothrow) nTriggerItem{true, item};
    EntryNode* node = entry ? m_entries.PushBack(entry) : nullptr;
    // On a failed allocation or push, nothing is recorded and no events are sent; the item is
    // tried again on the next evaluation.
    if (!node)
    {
        delete entry;
        return;
    }
    item->GetPlaces().triggers.Add(this, node);
    // Enter events come after the entry is recorded, so a handler that calls HasItem sees the item
    // inside.
    GetEventHandler()->OnEnterTrigger(item, static_cast<nMItem*>(this));
    GetEventHandler()->OnItemEnter(this, item);
}

void nTrigger::EndEvaluation()
{
    nListIterator<nTriggerItem*> iterator;
    while (nTriggerItem* entry = m_entries.Next(iterator))
    {
        if (entry->seen)
            continue;
        // The item is read first, because DropEntry deletes the entry. Exit events follow the
        // drop, so handlers see HasItem answer false.
        nMItem* item = entry->item;
        DropEntry(iterator.current);
        SendExit(item);
    }
}

void nTrigger::RemoveItem(nMItem* item)
{
    if (EntryNode* node = FindEntry(item))
    {
        DropEntry(node);
        SendExit(item);
    }
}

void nTrigger::SendExit(nMItem* item)
{
    GetEventHandler()->OnExitTrigger(item, static_cast<nMItem*>(this));
    GetEventHandler()->OnItemExit(this, item);
}

void nTrigger::ForgetItem(nMItem* item)
{
    if (EntryNode* node = FindEntry(item))
        DropEntry(node);
}

void nTrigger::ClearEntries()
{
    // Each DropEntry unlinks the head, so the loop ends when the list is empty.
    while (EntryNode* head = m_entries.GetHead())
        DropEntry(head);
}

bool nTrigger::HasItem(const nMItem* item) const
{
    return FindEntry(item) != nullptr;
}

nTrigger::EntryNode* nTrigger::FindEntry(const nMItem* item) const
{
    // A null item finds nothing.
    return item ? item->GetPlaces().triggers.Find(this) : nullptr;
}

void nTrigger::DropEntry(EntryNode* node)
{
    // The places are updated first, while node->value is still valid; RemoveNode then disposes of
    // the entry.
    node->value->item->GetPlaces().triggers.Remove(node);
    m_entries.RemoveNode(node);
}

bool nTrigger::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    return ParseManagedBlock(file, tag, *this, {"Trigger", "Item", "Could not parse trigger. Root tag id is incorrect ("},
                             [this](nMetaFile& f, nMetaTag& part) { m_item.ParseTag(f, part); });
}

nMetaTag* nTrigger::SerializeTag(nMetaFile& file)
{
    return SerializeManagedBlock(file, *this, "Trigger", "Could not create managed root tag to serialize.\n",
                                 m_item.SerializeTag(file));
}
