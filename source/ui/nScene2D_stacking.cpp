#include "ui/nScene2D.h"

#include "core/base/nLog.h"
#include "ui/nItem2D.h"
#include "ui/nSprite2D.h"

#include <vector>

// Items stack as a tree: a window is drawn with all its descendants, each child over its parent,
// siblings by z-order (largest first, under the others) and then by their places in the list.
// The top levels are the three layers: AlwaysBehind items first (under everything), then the
// items without a stacking style, then AlwaysOnTop ones (over everything). An item without a
// style of its own stacks with its nearest ancestor that has one; an item whose layer differs
// from its parent's (a child with a style of its own) leaves its parent's tree for the top level
// of its layer, its descendants with it. So does an item whose parent this scene does not list.
// The list is drawn from the head, so it is rewritten in that order, once a frame and after each
// move; the pointer then picks, from the tail, the item drawn on top.

namespace
{
enum StackingLayer : uint32_t
{
    StackedBehind,
    StackedAmongOthers,
    StackedOnTop,
    StackingLayerCount,
};

// AlwaysOnTop wins over AlwaysBehind on an item that has both. An item without a parent has no
// style to inherit: its own decides, without the walk up.
StackingLayer GetStackingLayer(nItem2D* item, uint32_t stamp)
{
    uint32_t stacking = 0;
    if (item->GetParent())
        stacking = item->GetInheritedState(stamp).stacking;
    else if (const nSprite2D* sprite = AsSprite(item))
        stacking = sprite->GetStyle();
    if (stacking & StyleAlwaysOnTop)
        return StackedOnTop;
    if (stacking & StyleAlwaysBehind)
        return StackedBehind;
    return StackedAmongOthers;
}
} // namespace

void nScene2D::StackItems()
{
    if (m_items.GetCount() < 2)
        return;
    const uint32_t stamp = NextStamp();
    GroupForStacking(stamp);
    SortStackingGroups();
    if (EmitStackingOrder() != m_items.GetCount())
        return; // a parent chain that closes on itself would leave items out: keep the order
    auto* node = m_items.GetHead();
    for (nItem2D* item : m_stackingOrder)
    {
        node->value = item;
        node = node->next;
    }
}

// Group g < StackingLayerCount is the top level of layer g; group StackingLayerCount + s holds
// the children of the item of slot s that stack in its tree, and there are such groups only when
// some item stacks in its parent's tree. Members keep the list's order. Only items with children
// are numbered: children look their parents up.
void nScene2D::GroupForStacking(uint32_t stamp)
{
    const uint32_t count = m_items.GetCount();
    m_stackingItems.resize(count);
    m_stackingZOrders.resize(count);
    m_stackingGroupOf.resize(count);
    nItem2D** items = m_stackingItems.data();
    float* zOrders = m_stackingZOrders.data();
    uint32_t* groups = m_stackingGroupOf.data();
    bool parented = false;
    uint32_t slot = 0;
    for (auto* node = m_items.GetHead(); node; node = node->next, ++slot)
    {
        nItem2D* item = node->value;
        if (!item->GetChildren().IsEmpty())
            item->SetStackingSlot(stamp, slot);
        items[slot] = item;
        zOrders[slot] = item->GetZOrder();
        groups[slot] = GetStackingLayer(item, stamp);
        parented = parented || item->GetParent();
    }
    bool nested = false;
    for (uint32_t child = 0; parented && child < count; ++child)
    {
        nItem2D* parent = items[child]->GetParent();
        uint32_t parentSlot = 0;
        if (parent && parent->GetScene() == this && parent->GetStackingSlot(stamp, parentSlot) &&
            parentSlot < count && items[parentSlot] == parent &&
            GetStackingLayer(parent, stamp) == groups[child])
        {
            groups[child] = StackingLayerCount + parentSlot;
            nested = true;
        }
    }
    m_stackingGroupStart.assign(size_t(StackingLayerCount) + (nested ? count : 0) + 1, 0);
    uint32_t* starts = m_stackingGroupStart.data();
    for (uint32_t at = 0; at < count; ++at)
        ++starts[groups[at] + 1];
    for (size_t group = 1; group < m_stackingGroupStart.size(); ++group)
        starts[group] += starts[group - 1];
    m_stackingMembers.resize(count);
    m_stackingPending.assign(m_stackingGroupStart.begin(), m_stackingGroupStart.end() - 1);
    uint32_t* next = m_stackingPending.data();
    uint32_t* members = m_stackingMembers.data();
    for (uint32_t at = 0; at < count; ++at)
        members[next[groups[at]]++] = at;
}

// By z-order, largest first, with equal z-orders in list order. An insertion sort: the list holds
// last frame's order, so each group is already sorted but for the items that moved or changed.
void nScene2D::SortStackingGroups()
{
    const std::vector<float>& z = m_stackingZOrders;
    for (size_t group = 0; group + 1 < m_stackingGroupStart.size(); ++group)
    {
        const uint32_t first = m_stackingGroupStart[group];
        const uint32_t end = m_stackingGroupStart[group + 1];
        for (uint32_t at = first + 1; at < end; ++at)
        {
            const uint32_t slot = m_stackingMembers[at];
            if (!(z[m_stackingMembers[at - 1]] < z[slot]))
                continue;
            uint32_t to = at;
            for (; to > first && z[m_stackingMembers[to - 1]] < z[slot]; --to)
                m_stackingMembers[to] = m_stackingMembers[to - 1];
            m_stackingMembers[to] = slot;
        }
    }
}

// Each top-level item, then its tree depth first, without recursion: a chain of items may be as
// deep as its file is long.
uint32_t nScene2D::EmitStackingOrder()
{
    m_stackingOrder.resize(m_stackingItems.size());
    nItem2D** order = m_stackingOrder.data();
    nItem2D* const* items = m_stackingItems.data();
    const uint32_t* members = m_stackingMembers.data();
    const uint32_t* starts = m_stackingGroupStart.data();
    const bool nested = m_stackingGroupStart.size() > StackingLayerCount + 1;
    auto pushChildren = [&](uint32_t slot)
    {
        for (uint32_t child = starts[StackingLayerCount + slot + 1];
             child > starts[StackingLayerCount + slot];)
            m_stackingPending.push_back(members[--child]);
    };
    uint32_t emitted = 0; // each slot is the member of one group: at most once
    for (uint32_t at = 0; at < starts[StackingLayerCount]; ++at)
    {
        const uint32_t root = members[at];
        order[emitted++] = items[root];
        if (!nested)
            continue;
        m_stackingPending.clear();
        pushChildren(root);
        while (!m_stackingPending.empty())
        {
            const uint32_t slot = m_stackingPending.back();
            m_stackingPending.pop_back();
            order[emitted++] = items[slot];
            pushChildren(slot);
        }
    }
    return emitted;
}

nItem2D* nScene2D::GetSiblingAnchor(const nItem2D* item, nItem2D* anchor) const
{
    for (nItem2D* walk = anchor; walk; walk = walk->GetParent())
        if (walk->GetParent() == item->GetParent() && walk->GetScene() == this)
            return walk;
    return anchor;
}

namespace
{
using ItemNode = nList<nItem2D*>::Node;

// Puts the value of "from" in the node "to", which lies after it (forward) or before it, the
// values between them moving one node toward "from": the order changes without a node freed or
// allocated, so a move cannot fail.
void MoveValue(ItemNode* from, ItemNode* to, bool forward)
{
    nItem2D* item = from->value;
    for (; from != to; from = forward ? from->next : from->prev)
        from->value = forward ? from->next->value : from->prev->value;
    to->value = item;
}

bool IsBefore(const ItemNode* node, const ItemNode* other)
{
    for (; node; node = node->next)
        if (node == other)
            return true;
    return false;
}
} // namespace

// The list is drawn from the head, so the front is toward its tail. The item alone moves in the
// list; the stacking pass then brings its descendants after it, so that what a handler moves
// while the scene routes the mouse is drawn whole in the same frame.
void nScene2D::MoveItemToFront(nItem2D* item, nItem2D* below)
{
    ItemNode* from = item ? m_items.Find(item) : nullptr;
    if (!from)
        return;
    nItem2D* sibling = below && below != item ? GetSiblingAnchor(item, below) : nullptr;
    if (sibling == item)
    {
        nLogHolder::Get() << "[*] 2D item '" << item->GetName() << "' cannot be drawn over '"
                          << below->GetName() << "', one of its own descendants.\n";
        return;
    }
    ItemNode* anchor = sibling ? m_items.Find(sibling) : nullptr;
    const bool forward = !anchor || IsBefore(from, anchor);
    MoveValue(from, !anchor ? m_items.GetTail() : forward ? anchor : anchor->next, forward);
    StackItems();
}

void nScene2D::MoveItemToBack(nItem2D* item, nItem2D* above)
{
    ItemNode* from = item ? m_items.Find(item) : nullptr;
    if (!from)
        return;
    nItem2D* sibling = above && above != item ? GetSiblingAnchor(item, above) : nullptr;
    if (sibling == item)
        return; // under one of its own descendants: it is already, as every parent is
    ItemNode* anchor = sibling ? m_items.Find(sibling) : nullptr;
    const bool forward = anchor && IsBefore(from, anchor);
    MoveValue(from, !anchor ? m_items.GetHead() : forward ? anchor->prev : anchor, forward);
    StackItems();
}
