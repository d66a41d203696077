#pragma once

#include "squirrel/sqfunction.h"
#include "squirrel/sqvm.h"

#include <algorithm>
#include <new>

// A call of a native, inline where the script loop and the API make one; the errors and a
// thread's suspension are out of line (sqvm_call.cpp).

inline bool sqNativeCountFits(const SQNativeClosure* nc, SQInteger nargs) {
    SQInteger check = nc->_nparamscheck;
    return !((check > 0 && nargs != check) || (check < 0 && nargs < -check));
}

// A mask of -1 (any type) passes every type: each has its bit among the mask's.
inline bool sqNativeParamsFit(const SQNativeClosure* nc, SQInteger nargs, const SQObjectPtr* base) {
    if (!sqNativeCountFits(nc, nargs)) return false;
    size_t n = std::min(nc->_typecheck.size(), (size_t)nargs);
    const SQInteger* masks = nc->_typecheck.data();
    for (size_t i = 0; i < n; ++i) {
        if (!(base[i]._type & masks[i])) return false;
    }
    return true;
}

// No C++ exception of a native crosses the machine: it fails the call with the runtime error "Out of
// memory" (a failed allocation) or "Internal failure".
inline SQInteger sqCallGuarded(SQVM* v, SQNativeClosure* nc) noexcept {
    try {
        return nc->_function(v);
    } catch (const std::bad_alloc&) {
        return v->RaiseFromNative(true);
    } catch (...) {
        return v->RaiseFromNative(false);
    }
}

inline bool SQVM::CallNative(SQNativeClosure* nc, SQInteger nargs, SQObjectPtr* base, SQObjectPtr& ret,
                             bool allowSuspend) {
    if (_nestedcalls >= _maxNestedCalls || _calls.size() >= (size_t)kMaxCallDepth + 7) {
        return RaiseError("stack overflow");
    }
    SQInteger nouters = (SQInteger)nc->_outers.size();
    // Natives push into room that is made as they push.
    if (_top + nouters + kNativeStackRoom / 2 + 1 > _stacklimit) return RaiseError("stack overflow");
    if (!sqNativeParamsFit(nc, nargs, base)) return RaiseNativeParamError(nc, nargs, base);
    if (nc->_env) base[0] = nc->_env->_obj;
    SQInteger newbase = base - _stack;
    _top = newbase + nargs;
    for (SQInteger i = 0; i < nouters; ++i) Push(nc->_outers[(size_t)i]);
    SQInteger savedbase = _stackbase;
    _stackbase = newbase;
    _calls.emplace_back(SQCallInfo{nullptr, base, nullptr, nc, nullptr, false, SQFrameResult::Value});
    ++_nestedcalls;
    SQInteger r = sqCallGuarded(this, nc);
    --_nestedcalls;
    _calls.pop_back();
    _stackbase = savedbase;
    if (r == SQ_SUSPEND_FLAG) return NativeSuspended(nargs, nouters, base, ret, allowSuspend);
    if (r < 0) {
        PopTo(newbase);
        return false;
    }
    if (r > 0 && _top > newbase) {
        ret = std::move(_stack[_top - 1]);
    } else {
        ret.Null();
    }
    PopTo(newbase);
    return true;
}
