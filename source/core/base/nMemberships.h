#pragma once

#include <algorithm>
#include <utility>
#include <vector>

// The sets an element belongs to (groups, triggers), each with the element's node in that set's
// list, in the order the memberships began: the element finds its node in a set, and leaves it,
// without a walk of the set. A set may hold the element more than once.
template <typename Set, typename Node> class nMemberships
{
public:
    using Entry = std::pair<Set*, Node*>;

    void Add(Set* set, Node* node) { m_entries.emplace_back(set, node); }
    // The first node of the element in the set, or null.
    Node* Find(const Set* set) const
    {
        for (const Entry& entry : m_entries)
            if (entry.first == set)
                return entry.second;
        return nullptr;
    }
    void Remove(const Node* node)
    {
        const auto found =
            std::find_if(m_entries.begin(), m_entries.end(), [node](const Entry& entry) { return entry.second == node; });
        if (found != m_entries.end())
            m_entries.erase(found);
    }

    bool IsEmpty() const { return m_entries.empty(); }
    // The set of the latest membership; the memberships must not be empty.
    Set* GetLastSet() const { return m_entries.back().first; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
