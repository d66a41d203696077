#include "squirrel/sqarray.h"

#include "squirrel/sqgc.h"
#include "squirrel/sqlimits.h"

#include <algorithm>
#include <memory>

SQArray* SQArray::Create(SQSharedState* ss, SQInteger size) {
    std::unique_ptr<SQArray> a(new SQArray());
    a->_values.resize((size_t)size);
    a->LinkInto(ss);
    return a.release();
}

void SQArray::Traverse(SQCollector& gc) {
    for (const SQObjectPtr& o : _values) gc.Edge(o);
}

// Capacity doubles, as a vector's would, but never past the limit, and falls back to what is
// needed when the doubled storage would pass the bound.
bool SQArray::Grow(SQInteger more) {
    constexpr int64_t itemBytes = sizeof(SQObjectPtr);
    int64_t wanted = (int64_t)Size() + more;
    if (more < 0 || !sqMayGrowTo(wanted, kMaxArraySize, itemBytes)) return false;
    // MakeRoom trusts the room there is, so the room never passes the limit either.
    int64_t doubled =
        std::min<int64_t>(std::max<int64_t>(wanted, (int64_t)_values.capacity() * 2), sqGrowthLimit(kMaxArraySize));
    _values.reserve((size_t)(sqMayAllocate(doubled * itemBytes) ? doubled : wanted));
    return true;
}

std::string SQArray::TooBig(SQInteger more) const { return TooBigAt((int64_t)Size() + more); }

std::string SQArray::TooBigAt(int64_t size) { return sqSizeTooBig("an array", size, "elements"); }
