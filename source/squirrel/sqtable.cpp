/*
 * Key hashing and the insertion-ordered hash table. New slots are appended to _nodes, and each
 * bucket holds the index of its chain's newest node, with -1 ending a chain. Bucket counts are
 * powers of two, so a masked hash picks the bucket. When the node vector, holes included, reaches
 * the bucket count, NewSlot rebuilds it through Rehash, either in place to squeeze out holes or at
 * double size. Create, Finalize and Clear all start from four buckets.
 */
#include "squirrel/sqtable.h"

#include "squirrel/sqgc.h"
#include "squirrel/sqlimits.h"
#include "squirrel/sqstring.h"

#include <memory>

SQHash sqHashKey(const SQObject& key) {
    switch (key._type) {
    case OT_STRING: return _string(key)->_hash;
    case OT_INTEGER:
    // Multiplying spreads small integers over the buckets: 1 gives 2654435761 and 2 gives
    // 1013904226, which land in buckets 1 and 2 of four.
    case OT_BOOL: return (SQHash)_integer(key) * 2654435761u;
    case OT_FLOAT: {
        // 0.0 and -0.0 are one key. Round values have no low mantissa bits: mixed in fully.
        SQFloat f = key._unVal.fFloat == 0.0f ? 0.0f : key._unVal.fFloat;
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        uint64_t product = (uint64_t)bits * 0x9fb21c651e98df25ull;
        return (SQHash)(product ^ (product >> 32));
    }
    default: {
        // Every other type hashes by the address held in its value.
        uint64_t product = (uint64_t)(uintptr_t)key._unVal.pUserPointer * 0x9fb21c651e98df25ull;
        return (SQHash)(product ^ (product >> 32));
    }
    }
}

// Like every object, a table joins the chain only once all its memory is there: one that failed
// halfway would live, unheld, until the machine closes.
SQTable* SQTable::Create(SQSharedState* ss, SQInteger capacity) {
    std::unique_ptr<SQTable> t(new SQTable());
    // The bucket count is the smallest power of two, at least four, that reaches capacity: 5 gives
    // 8 and 0 gives 4.
    size_t b = 4;
    while ((SQInteger)b < capacity) b <<= 1;
    t->_buckets.assign(b, -1);
    if (capacity > 0) t->_nodes.reserve((size_t)capacity);
    t->LinkInto(ss);
    return t.release();
}

SQTable::~SQTable() { SetDelegate(nullptr); }

void SQTable::Finalize() {
    SetDelegate(nullptr);
    SQVector<Node>().swap(_nodes);
    _buckets.assign(4, -1);
    _count = 0;
}

void SQTable::Traverse(SQCollector& gc) {
    for (const Node& n : _nodes) {
        gc.Edge(n.key);
        gc.Edge(n.val);
    }
    gc.Edge(_delegate);
}

// The new delegate is counted before the old one is released, so setting the current delegate
// again never drops its count to zero in between.
void SQTable::SetDelegate(SQTable* d) {
    if (d) ++d->_uiRef;
    SQTable* old = _delegate;
    _delegate = d;
    sqRelease(old);
}

int32_t SQTable::Lookup(const SQObject& key, SQHash h) const {
    for (int32_t i = _buckets[h & (_buckets.size() - 1)]; i >= 0; i = _nodes[(size_t)i].next) {
        if (sqKeyEquals(_nodes[(size_t)i].key, key)) return i;
    }
    return -1;
}

bool SQTable::Set(const SQObject& key, const SQObject& val) {
    SQObjectPtr* p = Find(key);
    if (!p) return false;
    *p = val;
    return true;
}

bool SQTable::NewSlot(const SQObject& key, const SQObject& val) {
    SQHash h = sqHashKey(key);
    int32_t i = Lookup(key, h);
    if (i >= 0) {
        _nodes[(size_t)i].val = val;
        return true;
    }
    if (_nodes.size() >= _buckets.size()) {
        // Squeeze holes first when they are many; else grow.
        size_t buckets = (SQInteger)_nodes.size() > 2 * _count ? _buckets.size() : _buckets.size() * 2;
        // Only growth is checked against the bound, and each slot is charged one node plus one
        // bucket index.
        if (buckets > _buckets.size() &&
            !sqMayGrowTo((int64_t)buckets, kMaxTableSize, (int64_t)(sizeof(Node) + sizeof(int32_t)))) {
            return false;
        }
        Rehash(buckets);
    }
    size_t slot = h & (_buckets.size() - 1);
    Node n{SQObjectPtr(key), SQObjectPtr(val), _buckets[slot]};
    _nodes.push_back(std::move(n));
    _buckets[slot] = (int32_t)_nodes.size() - 1;
    ++_count;
    return true;
}

std::string SQTable::TooBig() const { return sqSizeTooBig("a table", (int64_t)_count + 1, "slots"); }

// Both new arrays are made before a node moves: a failed allocation leaves the table as it was.
void SQTable::Rehash(size_t buckets) {
    SQVector<Node> nodes;
    nodes.reserve(buckets);
    SQVector<int32_t> index(buckets, -1);
    for (Node& n : _nodes) {
        // Holes are dropped here, so positions shift and any position that Next returned before
        // the rehash no longer matches.
        if (n.key._type == OT_NULL) continue;
        size_t slot = sqHashKey(n.key) & (buckets - 1);
        n.next = index[slot];
        nodes.push_back(std::move(n));
        index[slot] = (int32_t)nodes.size() - 1;
    }
    _nodes.swap(nodes);
    _buckets.swap(index);
}

bool SQTable::Remove(const SQObject& key) {
    SQHash h = sqHashKey(key);
    // link points at whichever int32 names the current node, a bucket head or a node's next, so
    // unlinking needs no previous node.
    int32_t* link = &_buckets[h & (_buckets.size() - 1)];
    while (*link >= 0) {
        Node& n = _nodes[(size_t)*link];
        if (sqKeyEquals(n.key, key)) {
            *link = n.next;
            n.next = -1;
            // Key and value are moved into locals and released on return, once the table is
            // consistent again.
            SQObjectPtr k = std::move(n.key);
            SQObjectPtr v = std::move(n.val);
            --_count;
            while (!_nodes.empty() && _nodes.back().key._type == OT_NULL) _nodes.pop_back();
            return true;
        }
        link = &n.next;
    }
    return false;
}

void SQTable::Clear() {
    SQVector<Node> old;
    old.swap(_nodes);
    _buckets.assign(4, -1);
    _count = 0;
}

SQTable* SQTable::Clone() {
    // The copy is sized for the live count and refilled in order, so it has no holes; it shares
    // the delegate.
    SQTable* t = Create(_sharedState, _count);
    for (const Node& n : _nodes) {
        if (n.key._type != OT_NULL) t->NewSlot(n.key, n.val);
    }
    t->SetDelegate(_delegate);
    return t;
}

SQInteger SQTable::Next(SQInteger from, SQObjectPtr& key, SQObjectPtr& val) const {
    // from is 0 to start, and each result is the next from, so position i is returned as i+1.
    for (size_t i = (size_t)from; i < _nodes.size(); ++i) {
        if (_nodes[i].key._type != OT_NULL) {
            key = _nodes[i].key;
            val = sqRealValue(_nodes[i].val);
            return (SQInteger)i + 1;
        }
    }
    return -1;
}
