#pragma once

#include "squirrel/sqobject.h"

#include <cstdint>
#include <string>
#include <vector>

// Larger arrays are refused with a script error rather than exhausting memory.
constexpr SQInteger kMaxArraySize = 1 << 26;

struct SQArray : SQRefCounted {
    SQVector<SQObjectPtr> _values;

    static SQArray* Create(SQSharedState* ss, SQInteger size);
    SQInteger Size() const { return (SQInteger)_values.size(); }
    // Makes room for `more` elements past the last, within kMaxArraySize and the host's bound;
    // false, and nothing changed, when refused.
    bool MakeRoom(SQInteger more) {
        return more <= (SQInteger)(_values.capacity() - _values.size()) || Grow(more);
    }
    // The error for room refused by MakeRoom, or for an array of `size` elements.
    std::string TooBig(SQInteger more) const;
    static std::string TooBigAt(int64_t size);
    void Finalize() override { SQVector<SQObjectPtr>().swap(_values); }
    void Traverse(SQCollector& gc) override;

private:
    bool Grow(SQInteger more);
};
