/*
 * Keeps the cache list and its name and identity indexes in step, each index pointing at the first
 * entry of its key in list order. Adding enters a key only where it is missing; removing hands a
 * key that pointed at the removed node to the next node of that key, found by walking from the
 * head. Lookups by object walk the list.
 */
#include "engine/resources/nResourceList.h"

nResourceListBase::~nResourceListBase()
{
    nResourceListBase::Clear();
}

namespace
{
std::string_view KeyOf(const nString& text)
{
    return std::string_view(text.GetText() ? text.GetText() : "", text.GetLength());
}
} // namespace

void nResourceListBase::Enter(Index& index, const nString& key, Node* node)
{
    // try_emplace leaves a key that is already indexed alone, so a later entry of the same name
    // never hides the first.
    index.try_emplace(std::string(KeyOf(key)), node);
}

bool nResourceListBase::AddObject(nSharedObject* object, const nString& name, const nString& identity)
{
    if (!object)
        return false;
    Node* node = PushBack(nResourceEntry{nSharedPtr<nSharedObject>(object), name, identity});
    if (!node)
        return false;
    Enter(m_index, name, node);
    // An empty identity is never indexed, so a resource that no file gave is found by name only.
    if (!identity.IsEmpty())
        Enter(m_identities, identity, node);
    return true;
}

nListNode<nResourceEntry>* nResourceListBase::FindNodeByName(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_index.find(std::string_view(name));
    return found == m_index.end() ? nullptr : found->second;
}

nListNode<nResourceEntry>* nResourceListBase::FindNodeByIdentity(const nString& identity) const
{
    if (identity.IsEmpty())
        return nullptr;
    const auto found = m_identities.find(KeyOf(identity));
    return found == m_identities.end() ? nullptr : found->second;
}

nListNode<nResourceEntry>* nResourceListBase::FindNodeOf(const nSharedObject* object) const
{
    for (Node* node = GetHead(); node; node = node->next)
        if (node->value.object.Get() == object)
            return node;
    return nullptr;
}

nSharedObject* nResourceListBase::FindObject(const char* name) const
{
    const Node* node = FindNodeByName(name);
    return node ? node->value.object.Get() : nullptr;
}

void nResourceListBase::Mend(Index& index, const nString& key, const Node* removed,
                             nString nResourceEntry::*field)
{
    const auto found = index.find(KeyOf(key));
    // A removed node that the index did not point at, such as a later duplicate, leaves the index
    // as it is.
    if (found == index.end() || found->second != removed)
        return;
    index.erase(found);
    // The field pointer lets one walk serve both indexes; the node is already detached, so the
    // first match is its successor: with A, B and C all named "x", removing A indexes B.
    for (Node* node = GetHead(); node; node = node->next)
        if (node->value.*field == key)
        {
            Enter(index, key, node);
            return;
        }
}

bool nResourceListBase::RemoveNode(Node* node)
{
    if (!node || !Detach(node))
        return false;
    // The indexes are mended before the reference goes, since the resource may die with it.
    Mend(m_index, node->value.name, node, &nResourceEntry::name);
    if (!node->value.identity.IsEmpty())
        Mend(m_identities, node->value.identity, node, &nResourceEntry::identity);
    FreeNode(node);
    return true;
}

void nResourceListBase::Clear()
{
    m_index.clear();
    m_identities.clear();
    while (Node* head = GetHead())
        FreeNode(Detach(head));
}

uint32_t nResourceListBase::RemoveUnshared()
{
    uint32_t removed = 0;
    for (Node* node = GetHead(); node;)
    {
        // next is read first because RemoveNode frees the node.
        Node* next = node->next;
        // A count of 1 means this list's entry is the resource's only holder.
        if (node->value.object && node->value.object->GetRefCount() == 1)
        {
            RemoveNode(node);
            ++removed;
        }
        node = next;
    }
    return removed;
}
