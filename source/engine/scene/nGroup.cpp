/*
 * Manages a group's item list together with the notes each item keeps (its entry nodes in groups
 * and the groups it roots), so every change of membership updates both sides. Walks that send
 * events hold a WalkScope; a group that an event asks to destroy through DestroyWhenUnwalked is
 * deleted only when the last such walk ends. Lookups walk the lists and log a line when nothing
 * matches.
 */
#include "engine/scene/nGroup.h"

#include "core/base/nLog.h"
#include "engine/items/nItem.h"
#include "engine/items/nMItem.h"
#include "engine/scene/nItemMotions.h"
#include "engine/scene/nScene.h"

#include <algorithm>
#include <cstring>

nGroup::~nGroup()
{
    // The root's note goes first so the old root keeps no pointer to this group; then each entry
    // leaves both the list and its item's places.
    SetRoot(nullptr);
    while (EntryNode* head = m_items.GetHead())
        DropEntry(head);
}

nMItem* nGroup::AddItem(nMItem* item, bool unique)
{
    // Without unique an item may hold several entries, each noted in its places.
    if (!item || (unique && IsMember(item)))
        return nullptr;
    EntryNode* node = m_items.PushBack(item);
    if (!node)
        return nullptr;
    item->GetPlaces().groups.Add(this, node);
    return item;
}

void nGroup::RemoveItem(nMItem* item)
{
    if (EntryNode* node = FindEntry(item))
        DropEntry(node);
    if (m_rootItem == item)
        SetRoot(nullptr);
}

void nGroup::RemoveEveryEntry(nMItem* item)
{
    // FindEntry answers the first remaining entry, so the loop ends once the item has none.
    while (EntryNode* node = FindEntry(item))
        DropEntry(node);
    if (m_rootItem == item)
        SetRoot(nullptr);
}

void nGroup::SetRoot(nMItem* root)
{
    if (m_rootItem)
    {
        auto& groups = m_rootItem->GetPlaces().rootOf;
        // Removes the note that SetRoot pushed for this group.
        groups.erase(std::find(groups.begin(), groups.end(), this));
    }
    m_rootItem = root;
    if (root)
        root->GetPlaces().rootOf.push_back(this);
}

// An item's entries are noted in the order they were added, as the group lists them.
nGroup::EntryNode* nGroup::FindEntry(const nMItem* item) const
{
    return item ? item->GetPlaces().groups.Find(this) : nullptr;
}

void nGroup::DropEntry(EntryNode* node)
{
    // The item's note goes before the node is freed, since the note refers to that node.
    node->value->GetPlaces().groups.Remove(node);
    m_items.RemoveNode(node);
}

nGroup* nGroup::AddGroup(nGroup* group, bool unique)
{
    if (!group || (unique && HasGroup(group)))
        return nullptr;
    // A null node from PushBack means the group was not added.
    return m_children.PushBack(group) ? group : nullptr;
}

nMItem* nGroup::FindItem(const char* name) const
{
    nListIterator<nMItem*> iterator;
    while (nMItem* item = m_items.Next(iterator))
        if (item->GetName() == name)
            return item;
    nLogHolder::Get() << "[*] No item '" << name << "' in group '" << m_name << "'.\n";
    return nullptr;
}

nMItem* nGroup::FindItemByUid(int32_t uid) const
{
    nListIterator<nMItem*> iterator;
    while (nMItem* item = m_items.Next(iterator))
        if (item->GetUid() == uid)
            return item;
    nLogHolder::Get() << "[*] No item with uid '" << uid << "' in group '" << m_name << "'.\n";
    return nullptr;
}

nGroup* nGroup::FindGroup(const char* name) const
{
    nListIterator<nGroup*> iterator;
    while (nGroup* group = m_children.Next(iterator))
        if (group->GetName() == name)
            return group;
    nLogHolder::Get() << "[*] Could not find group '" << name << "' in group '" << m_name << "'.\n";
    return nullptr;
}

void nGroup::DestroyWhenUnwalked()
{
    // Inside a walk the delete waits for WalkScope's destructor, so the walk never touches a freed
    // group.
    if (m_walks > 0)
        m_destroyWhenUnwalked = true;
    else
        delete this;
}

// The walks that send events cover the members the group had when they began: an event may add
// members, or delete the group (which then lives until the walk ends).
void nGroup::Activate(bool active)
{
    const WalkScope walk(*this);
    nListWalk<nMItem*> items = m_items.BeginWalk();
    while (nMItem* item = m_items.Next(items))
        item->GetScene()->ActivateItem(item, active, false);
}

void nGroup::SetInvisible(bool invisible)
{
    nListIterator<nMItem*> iterator;
    while (nMItem* item = m_items.Next(iterator))
        item->GetItem()->SetFlag(ItemFlagInvisible, invisible);
}

void nGroup::OffsetMatrix(const nMatrix4& matrix)
{
    nListIterator<nMItem*> iterator;
    while (nMItem* item = m_items.Next(iterator))
    {
        nItem* node = item->GetItem();
        if (!node->GetParent())
            node->SetMatrix(matrix * node->GetWorldMatrix());
    }
}

void nGroup::SetRootItem(nMItem* root)
{
    nListIterator<nMItem*> iterator;
    if (m_rootItem)
    {
        nItem* oldRoot = m_rootItem->GetItem();
        // Members on the old root are unhung first, so the second pass sees them as parentless and
        // hangs them on the new root.
        while (nMItem* item = m_items.Next(iterator))
            if (item->GetItem()->GetParent() == oldRoot)
                item->GetItem()->SetParent(nullptr);
    }
    if (root)
    {
        // The iterator is reset so the second pass starts again at the head.
        iterator = nListIterator<nMItem*>();
        while (nMItem* item = m_items.Next(iterator))
            if (!item->GetItem()->GetParent())
                item->GetItem()->SetParent(root->GetItem());
    }
    SetRoot(root);
}

void nGroup::Setup()
{
    const WalkScope walk(*this);
    nListWalk<nMItem*> items = m_items.BeginWalk();
    while (nMItem* item = m_items.Next(items))
        item->Setup();
}

void nGroup::SetupScript()
{
    const WalkScope walk(*this);
    nListWalk<nMItem*> items = m_items.BeginWalk();
    while (nMItem* item = m_items.Next(items))
        item->SetupScript();
}

void nGroup::Reset(bool withScript)
{
    const WalkScope walk(*this);
    nListWalk<nMItem*> items = m_items.BeginWalk();
    while (nMItem* item = m_items.Next(items))
        item->Reset();
    if (!withScript)
        return;
    // Every member is reset before any of them gets SendReset, so no reset event reaches a member
    // that is not yet reset; the new walk again fixes the members it covers.
    items = m_items.BeginWalk();
    while (nMItem* item = m_items.Next(items))
        item->SendReset();
}

void nGroup::SetMotion(const char* name, nAnimationSourceList** outSources, float fadeTime, bool add, float weight)
{
    StartItemMotions(m_items, name, outSources, fadeTime, add, weight);
}
