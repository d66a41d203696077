#include "ui/nScene2D.h"

#include "core/base/nLog.h"
#include "ui/nItem2D.h"
#include "ui/nSprite2D.h"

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

// AlwaysOnTop wins over AlwaysBehind on an item that has both.
StackingLayer GetStackingLayer(nItem2D* item, uint32_t stamp)
{
    const uint32_t stacking = item->GetInheritedState(stamp).stacking;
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
    EmitStackingOrder();
    if (m_stackingOrder.size() != m_items.GetCount())
        return; // a parent chain that closes on itself would leave items out: keep the order
    auto* node = m_items.GetHead();
    for (nItem2D* item : m_stackingOrder)
    {
        node->value = item;
        node = node->next;
    }
}

// Group g < StackingLayerCount is the top level of layer g; group StackingLayerCount + s holds
// the children of the item of slot s that stack in its tree. Members keep the list's order.
void nScene2D::GroupForStacking(uint32_t stamp)
{
    const uint32_t count = m_items.GetCount();
    m_stackingItems.clear();
    for (auto* node = m_items.GetHead(); node; node = node->next)
    {
        node->value->SetStackingSlot(stamp, uint32_t(m_stackingItems.size()));
        m_stackingItems.push_back(node->value);
    }
    m_stackingGroupOf.resize(count);
    m_stackingGroupStart.assign(size_t(count) + StackingLayerCount + 1, 0);
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        nItem2D* item = m_stackingItems[slot];
        const StackingLayer layer = GetStackingLayer(item, stamp);
        nItem2D* parent = item->GetParent();
        uint32_t parentSlot = 0;
        const bool inParentTree = parent && parent->GetScene() == this &&
                                  parent->GetStackingSlot(stamp, parentSlot) &&
                                  GetStackingLayer(parent, stamp) == layer;
        const uint32_t group = inParentTree ? StackingLayerCount + parentSlot : uint32_t(layer);
        m_stackingGroupOf[slot] = group;
        ++m_stackingGroupStart[group + 1];
    }
    for (size_t group = 1; group < m_stackingGroupStart.size(); ++group)
        m_stackingGroupStart[group] += m_stackingGroupStart[group - 1];
    m_stackingMembers.resize(count);
    m_stackingPending.assign(m_stackingGroupStart.begin(), m_stackingGroupStart.end() - 1);
    for (uint32_t slot = 0; slot < count; ++slot)
        m_stackingMembers[m_stackingPending[m_stackingGroupOf[slot]]++] = slot;
}

// By z-order, largest first, with equal z-orders in list order. An insertion sort: the list holds
// last frame's order, so each group is already sorted but for the items that moved or changed.
void nScene2D::SortStackingGroups()
{
    auto zOrder = [this](uint32_t slot) { return m_stackingItems[slot]->GetZOrder(); };
    for (size_t group = 0; group + 1 < m_stackingGroupStart.size(); ++group)
    {
        const uint32_t first = m_stackingGroupStart[group];
        const uint32_t end = m_stackingGroupStart[group + 1];
        for (uint32_t at = first + 1; at < end; ++at)
        {
            const uint32_t slot = m_stackingMembers[at];
            const float z = zOrder(slot);
            uint32_t to = at;
            for (; to > first && zOrder(m_stackingMembers[to - 1]) < z; --to)
                m_stackingMembers[to] = m_stackingMembers[to - 1];
            m_stackingMembers[to] = slot;
        }
    }
}

// Each top-level item, then its tree depth first, without recursion: a chain of items may be as
// deep as its file is long.
void nScene2D::EmitStackingOrder()
{
    m_stackingOrder.clear();
    for (uint32_t layer = 0; layer < StackingLayerCount; ++layer)
        for (uint32_t at = m_stackingGroupStart[layer]; at < m_stackingGroupStart[layer + 1]; ++at)
        {
            m_stackingPending.assign(1, m_stackingMembers[at]);
            while (!m_stackingPending.empty())
            {
                const uint32_t slot = m_stackingPending.back();
                m_stackingPending.pop_back();
                m_stackingOrder.push_back(m_stackingItems[slot]);
                const uint32_t children = StackingLayerCount + slot;
                for (uint32_t child = m_stackingGroupStart[children + 1];
                     child > m_stackingGroupStart[children];)
                    m_stackingPending.push_back(m_stackingMembers[--child]);
            }
        }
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
