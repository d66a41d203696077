#pragma once

#include "core/base/nPlacedList.h"
#include "core/base/nWalkList.h"
#include "engine/items/nMItem.h"

#include <cstdint>

// The records through which a scene's lists find their items (nMItemPlaces).

inline uint32_t& AllItemsPlaceOf(nMItem* item)
{
    return item->GetPlaces().all;
}

inline uint32_t& ActiveItemsPlaceOf(nMItem* item)
{
    return item->GetPlaces().active;
}

template <nListNode<nMItem*>* nMItemPlaces::*Field> struct nMItemNodePlace
{
    static nListNode<nMItem*>* Get(nMItem* item) { return item->GetPlaces().*Field; }
    static void Set(nMItem* item, nListNode<nMItem*>* node) { item->GetPlaces().*Field = node; }
};

// An item is in the list of its own kind only, whose nodes hold the kind's pointer type.
template <typename Kind> struct nKindPlace
{
    static nListNode<Kind*>* Get(Kind* item) { return static_cast<nListNode<Kind*>*>(item->GetPlaces().kind); }
    static void Set(Kind* item, nListNode<Kind*>* node) { item->GetPlaces().kind = node; }
};

template <typename Kind> using nKindList = nPlacedList<Kind*, nKindPlace<Kind>>;
template <nListNode<nMItem*>* nMItemPlaces::*Field>
using nItemQueue = nPlacedList<nMItem*, nMItemNodePlace<Field>>;
