/*
 * Tests nList, a doubly linked list, together with its iterator and walk, the owning nAutoList,
 * and nPlacedList, whose elements store their own node through a policy struct. Values and
 * ValuesBackwards read a list from each end, so comparing them checks that next and prev links
 * agree. Tests check ordering after inserts and removals, counts, which container destroys its
 * elements, shared-pointer reference counts and the list-item memory counters.
 */
#include "core/base/nList.h"
#include "core/base/nMemory.h"
#include "core/base/nPlacedList.h"
#include "core/base/nSharedObject.h"
#include "core/base/nSharedPtr.h"
#include "platform/nstring/nString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Bumps a shared counter when destroyed, so tests can count deletions; the destructor is virtual.
struct Tracked
{
    explicit Tracked(int& destroyed) : destroyed(destroyed) {}
    virtual ~Tracked() { ++destroyed; }
    int& destroyed;
};

// Sets a flag on destruction, showing when the last reference went away.
struct SharedThing : nSharedObject
{
    explicit SharedThing(bool& destroyed) : destroyed(destroyed) {}
    ~SharedThing() override { destroyed = true; }
    bool& destroyed;
};

// Reads head to tail through next links only.
std::vector<int> Values(const nList<int>& list)
{
    std::vector<int> values;
    for (auto* node = list.GetHead(); node; node = node->next)
        values.push_back(node->value);
    return values;
}

// Walks back from the tail, checking the links agree in both directions.
std::vector<int> ValuesBackwards(const nList<int>& list)
{
    std::vector<int> values;
    // Inserting at the front puts the backward walk back into forward order, so the result
    // compares directly with Values.
    for (auto* node = list.GetTail(); node; node = node->prev)
        values.insert(values.begin(), node->value);
    return values;
}
} // namespace

TEST(ListTest, PushInsertAndRemoveKeepLinksConsistent)
{
    nList<int> list;
    list.PushBack(1);
    auto* two = list.PushBack(2);
    list.PushBack(3);
    // Inserting after the tail makes the new node the tail.
    list.InsertAfter(9, list.GetTail());
    EXPECT_EQ(list.GetTail()->value, 9);
    list.InsertAfter(5, two);
    // Inserting after null appends at the end: 1,2,3 becomes 1,2,3,9, then 1,2,5,3,9, then
    // 1,2,5,3,9,7.
    list.InsertAfter(7, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 5, 3, 9, 7}));
    EXPECT_EQ(ValuesBackwards(list), Values(list));
    EXPECT_EQ(list.GetCount(), 6u);

    list.PushBack(2);
    EXPECT_TRUE(list.Remove(2)); // the first occurrence only
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 3, 9, 7, 2}));
    EXPECT_FALSE(list.Remove(42));
    EXPECT_EQ(list.GetCount(), 6u);
    // Indices start at 0: in {1,5,3,9,7,2} index 2 is 3, and index 6, equal to the count, gives
    // null.
    EXPECT_EQ(list.GetNodeAt(2)->value, 3);
    EXPECT_EQ(list.GetNodeAt(6), nullptr);
    EXPECT_EQ(ValuesBackwards(list), Values(list));
}

TEST(ListTest, RemovingTheOnlyNodeEmptiesTheList)
{
    nList<int> list;
    auto* node = list.PushBack(4);
    EXPECT_TRUE(list.RemoveNode(node));
    EXPECT_EQ(list.GetHead(), nullptr);
    // Removing the only node clears both head and tail.
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.RemoveNode(nullptr));
}

TEST(ListTest, DetachReturnsTheNodeUnlinked)
{
    nList<int> list;
    list.PushBack(1);
    auto* middle = list.PushBack(2);
    list.PushBack(3);
    auto* detached = list.Detach(middle);
    EXPECT_EQ(detached, middle);
    EXPECT_EQ(detached->prev, nullptr);
    // The detached node's links are cleared, but it is not freed.
    EXPECT_EQ(detached->next, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Detach(nullptr), nullptr);
    list.InsertAfter(2, list.GetHead()); // the detached node is the caller's to free
    // Freed under the list-item category, the one nodes are allocated in.
    MemDelete(detached, MemCategoryListItem);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
}

TEST(ListTest, NodesAreCountedAsListItems)
{
    nMemCounters before = MemGetCounters(MemCategoryListItem);
    {
        nList<nString> list;
        list.PushBack(nString("a"));
        list.PushBack(nString("b"));
        // Each node adds one live allocation to the list-item category.
        EXPECT_EQ(MemGetCounters(MemCategoryListItem).liveCount, before.liveCount + 2);
    }
    EXPECT_EQ(MemGetCounters(MemCategoryListItem).liveCount, before.liveCount);
    // Destroying the list returns both the count and the bytes to where they started.
    EXPECT_EQ(MemGetCounters(MemCategoryListItem).liveBytes, before.liveBytes);
}

TEST(ListTest, IteratorSurvivesRemovingTheCurrentNode)
{
    nList<int*> list;
    int values[4] = {0, 1, 2, 3};
    for (int& value : values)
        list.PushBack(&value);
    nListIterator<int*> iterator;
    std::vector<int> seen;
    while (int* value = list.Next(iterator))
    {
        seen.push_back(*value);
        if (*value % 2 == 0)
            list.RemoveNode(iterator.current);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.GetCount(), 2u);

    nList<nString> names;
    names.PushBack(nString("x"));
    nListIterator<nString> nameIterator;
    // For non-pointer elements Next returns a pointer to the stored value.
    nString* name = names.Next(nameIterator);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(*name == "x");
    EXPECT_EQ(names.Next(nameIterator), nullptr);
}

// A walk whose steps append (an event that adds items, a layer added while layers are drawn) ends
// after the elements it began with, also when it removes the current one on its way.
TEST(ListTest, AWalkCoversTheElementsItBeganWith)
{
    nList<int> list;
    for (int value : {0, 1, 2})
        list.PushBack(value);
    nListWalk<int> walk = list.BeginWalk();
    std::vector<int> seen;
    while (int* value = list.Next(walk))
    {
        seen.push_back(*value);
        // Each step appends, but the walk stops after the three starting elements: 3 plus 3
        // appended minus 1 removed leaves 5.
        list.PushBack(*value + 10);
        if (*value == 1)
            list.RemoveNode(walk.iterator.current);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.GetCount(), 5u);

    nList<int> empty;
    nListWalk<int> none = empty.BeginWalk();
    empty.PushBack(7);
    // A walk begun on an empty list yields nothing, even after an element is added.
    EXPECT_EQ(empty.Next(none), nullptr);
}

TEST(ListTest, PlainListNeverDeletesItsElements)
{
    int destroyed = 0;
    Tracked a(destroyed), b(destroyed);
    {
        nList<Tracked*> list;
        list.PushBack(&a);
        list.PushBack(&b);
        list.Remove(&a);
        list.Clear();
        list.PushBack(&b);
    }
    // A plain list never deletes pointed-to elements on Remove, Clear or its own destruction.
    EXPECT_EQ(destroyed, 0);
}

TEST(ListTest, AutoListDeletesEachElementOnce)
{
    int destroyed = 0;
    {
        nAutoList<Tracked*> list;
        Tracked* first = new Tracked(destroyed);
        list.PushBack(first);
        list.PushBack(new Tracked(destroyed));
        // A null element is accepted; deleting it destroys nothing.
        list.PushBack(nullptr);
        list.PushBack(new Tracked(destroyed));
        EXPECT_TRUE(list.Remove(first));
        EXPECT_EQ(destroyed, 1);
        list.Clear();
        // Clear deletes the remaining two objects, bringing the count from 1 to 3.
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(list.GetCount(), 0u);
        list.PushBack(new Tracked(destroyed));
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(ListTest, ListOfSharedPointersHoldsOneReferencePerNode)
{
    bool destroyed = false;
    SharedThing* thing = new SharedThing(destroyed);
    nSharedPtr<SharedThing> keeper(thing);
    {
        nAutoList<nSharedPtr<SharedThing>> list;
        list.PushBack(keeper);
        list.PushBack(keeper);
        // Each node holds its own reference: keeper's one plus two.
        EXPECT_EQ(thing->GetRefCount(), 3u);
        // Remove drops only the first matching node's reference.
        list.Remove(keeper);
        EXPECT_EQ(thing->GetRefCount(), 2u);
    }
    EXPECT_FALSE(destroyed); // an auto list of shared pointers only drops its references
    EXPECT_EQ(thing->GetRefCount(), 1u);

    nList<nSharedPtr<SharedThing>> list;
    list.PushBack(keeper);
    // Now the list's node holds the last reference, so Clear destroys the object.
    keeper = nullptr;
    EXPECT_FALSE(destroyed);
    list.Clear();
    EXPECT_TRUE(destroyed);
}

namespace
{
// An element that keeps its node in a placed list.
struct Placed
{
    // Null while the element is in no list.
    nListNode<Placed*>* node = nullptr;
};

// Policy through which the placed list reads and writes an element's node pointer.
struct NodeOfPlaced
{
    static nListNode<Placed*>* Get(Placed* element) { return element->node; }
    static void Set(Placed* element, nListNode<Placed*>* node) { element->node = node; }
};

std::vector<Placed*> Elements(const nList<Placed*>& list)
{
    std::vector<Placed*> elements;
    for (auto* node = list.GetHead(); node; node = node->next)
        elements.push_back(node->value);
    return elements;
}
} // namespace

// Elements find their own nodes: added once, found and removed in place, and every way out of the
// list (removal, clearing, the list's end) forgets the node.
TEST(ListTest, APlacedListKeepsEachElementsNode)
{
    Placed a, b, c, d;
    {
        nPlacedList<Placed*, NodeOfPlaced> list;
        auto* node = list.PushBack(&a);
        list.PushBack(&b);
        list.PushBack(&c);
        // Pushing an element already in the list returns its existing node and adds no duplicate.
        EXPECT_EQ(list.PushBack(&a), node);
        EXPECT_EQ(list.GetCount(), 3u);
        EXPECT_EQ(list.Find(&b), b.node);
        EXPECT_TRUE(list.Remove(&b));
        EXPECT_FALSE(list.Remove(&b));
        // Removal clears the element's node pointer, so a second Remove finds nothing.
        EXPECT_EQ(b.node, nullptr);
        list.InsertAfter(&b, a.node);
        EXPECT_EQ(Elements(list), (std::vector<Placed*>{&a, &b, &c}));
        EXPECT_FALSE(list.Contains(&d));
        list.RemoveNode(list.GetHead());
        EXPECT_EQ(a.node, nullptr);
        list.Clear();
        EXPECT_EQ(c.node, nullptr);
        list.PushBack(&d);
    }
    // Destroying the list also forgets the node of each element still in it.
    EXPECT_EQ(d.node, nullptr);
}
