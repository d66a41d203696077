#pragma once

#include "core/base/nList.h"
#include "engine/resources/nResourceEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// A list of cached resources of one kind, in the order they were added, with indexes of their
// names and of the files they came from beside it: a lookup answers the first entry of that name
// (or file) in list order without walking the list. Entries hold their resources as shared
// objects, so the list (and the cache) can be declared for kinds whose classes it does not see;
// nResourceList gives the typed view.
class nResourceListBase : public nList<nResourceEntry>
{
public:
    nResourceListBase() = default;
    ~nResourceListBase() override;

    bool RemoveNode(Node* node) override;
    void Clear() override;

    // False when no node could be allocated (the resource is then not cached). The identity is
    // the file the name resolved to (nIOSystem::ResolveIdentity), empty when there is none.
    bool AddObject(nSharedObject* object, const nString& name, const nString& identity = nString());
    Node* FindNodeByName(const char* name) const;
    Node* FindNodeByIdentity(const nString& identity) const;
    Node* FindNodeOf(const nSharedObject* object) const;
    nSharedObject* FindObject(const char* name) const;
    // Removes every entry whose resource only this list holds; answers how many.
    uint32_t RemoveUnshared();

private:
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Index = std::unordered_map<std::string, Node*, NameHash, std::equal_to<>>;
    static void Enter(Index& index, const nString& key, Node* node);
    // After a node left the list: the next node of the same key, in list order, takes over.
    void Mend(Index& index, const nString& key, const Node* removed, nString nResourceEntry::*field);

    Index m_index;
    Index m_identities;
};

template <typename T> class nResourceList : public nResourceListBase
{
public:
    T* Find(const char* name) const { return static_cast<T*>(FindObject(name)); }
    T* FindByIdentity(const nString& identity) const { return Get(FindNodeByIdentity(identity)); }
    bool Add(T* resource, const nString& name, const nString& identity = nString())
    {
        return AddObject(resource, name, identity);
    }
    bool AddUnlessPresent(T* resource, const nString& name, const nString& identity = nString())
    {
        return resource && !FindNodeOf(resource) && AddObject(resource, name, identity);
    }
    static T* Get(const Node* node) { return node ? static_cast<T*>(node->value.object.Get()) : nullptr; }
};
