#pragma once

#include "core/base/nList.h"

// A list of pointers whose elements record their own node in it (Place::Get and Place::Set; null
// while the element is in no such list), so that finding an element and taking it out cost the
// same whatever the list holds. An element is at most once in the lists of one Place; the walks
// and their order are those of nList.
template <typename T, typename Place> class nPlacedList : public nList<T>
{
    static_assert(std::is_pointer_v<T>, "a placed list holds pointers");

public:
    using Node = typename nList<T>::Node;

    nPlacedList() = default;
    // Here, while the element's places can still be forgotten through Detach.
    ~nPlacedList() override { this->Clear(); }

    // An element already in the list keeps its node, which is answered.
    Node* PushBack(T value) { return InsertAfter(value, this->GetTail()); }
    Node* InsertAfter(T value, Node* after)
    {
        if (!value)
            return nullptr;
        if (Node* node = Find(value))
            return node;
        Node* node = nList<T>::InsertAfter(value, after);
        if (node)
            Place::Set(value, node);
        return node;
    }

    Node* Find(T value) const { return value ? Place::Get(value) : nullptr; }
    bool Contains(T value) const { return Find(value) != nullptr; }
    bool Remove(T value) { return this->RemoveNode(Find(value)); }

    Node* Detach(Node* node) override
    {
        if (node)
            Place::Set(node->value, nullptr);
        return nList<T>::Detach(node);
    }
};
