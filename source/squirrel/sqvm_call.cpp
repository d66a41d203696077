/*
 * Raises errors and runs calls for the VM. Each raise stores the error in _lasterror and clears
 * _errorNotified, so the handler hears of each new error once. Call, the way in for API and native
 * callers, sends a closure to Execute, a native to CallNative and a class to CreateClassInstance,
 * and routes an object with a _call metamethod through that metamethod. The native-call helpers
 * build the parameter-count and type errors and decide what a suspending native hands back. WakeUp
 * and Resume re-enter Execute for a suspended thread or a generator.
 */
#include "squirrel/sqvm.h"
#include "squirrel/sqvm_native.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

// Messages are cut to fit the 512-byte buffer. Returning false lets callers write `return
// RaiseError(...)` in a bool function.
bool SQVM::RaiseError(const SQChar* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    _lasterror = SQObjectPtr(_ss->String(buf));
    _errorNotified = false;
    return false;
}

bool SQVM::RaiseErrorObject(const SQObject& o) {
    _lasterror = o;
    _errorNotified = false;
    return false;
}

// Counts the failure in the shared atomic counter and raises the shared state's ready-made error
// object, so nothing is allocated while memory is short.
bool SQVM::RaiseOutOfMemory() {
    sqOutOfMemoryErrors.fetch_add(1, std::memory_order_relaxed);
    return RaiseErrorObject(_ss->_outOfMemory);
}

bool SQVM::ExpandOrFail() {
    try {
        Expand();
    } catch (const std::bad_alloc&) {
        return RaiseOutOfMemory();
    }
    return true;
}

// Grows by doubling, and to at least 8 on the first grow. For example, 3 traps and more=1 give
// wanted 4 and doubled 6, so 6 are reserved; 0 traps give 8.
bool SQVM::MakeTrapRoom(size_t more) {
    size_t wanted = _traps.size() + more, doubled = _traps.size() * 2;
    try {
        _traps.reserve(wanted > doubled ? (wanted > 8 ? wanted : 8) : doubled);
    } catch (const std::bad_alloc&) {
        return RaiseOutOfMemory();
    }
    return true;
}

bool SQVM::RaiseIndexError(const SQObject& key) {
    // The %.400s cap leaves room for the rest of the message in RaiseError's 512-byte buffer.
    if (key._type == OT_STRING) return RaiseError("the index '%.400s' does not exist", _string(key)->_val);
    if (key._type == OT_INTEGER) return RaiseError("the index '%d' does not exist", _integer(key));
    return RaiseError("the index '%s' does not exist", ObjectText(key));
}

bool SQVM::RaiseCompareError(const SQObject& a, const SQObject& b) {
    return RaiseError("comparison between '%s' and '%s'", sqRawTypeName(a), sqRawTypeName(b));
}

// Bit i of `expected` stands for kTypes[i]; every set bit among the 18 adds that type's name,
// joined with '|'. When the closure bit is set, the native-closure bit is skipped, so a mask that
// takes both kinds of function names them once.
bool SQVM::RaiseParamTypeError(SQInteger param, SQInteger expected, SQObjectType got) {
    std::string names;
    for (int bit = 0; bit < 18; ++bit) {
        SQInteger mask = 1 << bit;
        if (!(expected & mask)) continue;
        static const SQObjectType kTypes[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_STRING, OT_TABLE,
                                              OT_ARRAY, OT_USERDATA, OT_CLOSURE, OT_NATIVECLOSURE,
                                              OT_GENERATOR, OT_USERPOINTER, OT_THREAD, OT_FUNCPROTO,
                                              OT_CLASS, OT_INSTANCE, OT_WEAKREF, OT_OUTER};
        if (mask == _RT_NATIVECLOSURE && (expected & _RT_CLOSURE)) continue;
        if (!names.empty()) names += "|";
        names += sqTypeName(kTypes[bit]);
    }
    return RaiseError("parameter %d has an invalid type '%s' ; expected: '%s'", param, sqTypeName(got),
                      names.c_str());
}

// _errorNotified is set first, so the early returns and any error raised inside the handler do not
// call it again. The handler runs with the root table as `this` and the error as its argument. The
// nesting limit is raised while it runs so an error at the limit is still reported. _lasterror is
// restored afterwards so the handler's own errors do not replace the original.
void SQVM::CallErrorHandler(const SQObject& error) {
    _errorNotified = true;
    if (_errorhandler._type != OT_CLOSURE && _errorhandler._type != OT_NATIVECLOSURE) return;
    if (!HasRoom(3)) return;
    SQObjectPtr handler = _errorhandler, err(error), dummy;
    SQObjectPtr saved = _lasterror;
    SQInteger base = _top;
    Push(_roottable);
    Push(err);
    SQInteger savedLimit = _maxNestedCalls;
    _maxNestedCalls = kMaxNestedCalls + kErrorHandlerNesting;
    Call(handler, 2, base, dummy, false);
    _maxNestedCalls = savedLimit;
    _lasterror = saved;
    _errorNotified = true;
}

bool SQVM::CallMetaMethod(const SQObject& mm, const SQObject& self, SQInteger nargs, const SQObject* args,
                          SQObjectPtr& ret) {
    // Room for `self`, the arguments and one slot more; raiseerror is false, so the caller decides
    // how a metamethod's error is reported.
    if (!HasRoom(nargs + 2)) return RaiseError("stack overflow");
    SQObjectPtr callee(mm);
    SQInteger base = _top;
    Push(self);
    for (SQInteger i = 0; i < nargs; ++i) Push(args[i]);
    return Call(callee, nargs + 1, base, ret, false);
}

bool SQVM::Call(const SQObject& calleeRef, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret, bool raiseerror) {
    // The copy keeps the callee alive when calleeRef is a stack slot: Expand may move the stack,
    // and PopTo may clear that slot.
    SQObjectPtr callee(calleeRef);
    if (_compact && !ExpandOrFail()) {
        PopTo(stackbase);
        return false;
    }
    bool ok;
    switch (callee._type) {
    // Execute's result is returned as it is, without the PopTo and error handling below.
    case OT_CLOSURE: return Execute(_closure(callee), nargs, stackbase, ret, raiseerror);
    case OT_NATIVECLOSURE:
        ok = CallNative(_nativeclosure(callee), nargs, &_stack[stackbase], ret);
        PopTo(stackbase);
        break;
    case OT_CLASS: ok = CreateClassInstance(_class(callee), nargs, stackbase, ret); break;
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr mm;
        if (GetMetaMethod(callee, MT_CALL, mm)) {
            if (!HasRoom(1)) {
                ok = RaiseError("stack overflow");
                break;
            }
            // Shifts `this` and the arguments up one slot and puts the callee at stackbase, so
            // _call gets the object as `this` and the original `this` first. For example, [root,
            // a] becomes [obj, root, a], and _call is called with 3 arguments.
            for (SQInteger i = _top; i > stackbase; --i) _stack[i] = std::move(_stack[i - 1]);
            ++_top;
            _stack[stackbase] = callee;
            return Call(mm, nargs + 1, stackbase, ret, raiseerror);
        }
        ok = RaiseError("attempt to call '%s'", sqRawTypeName(callee));
        break;
    }
    default: ok = RaiseError("attempt to call '%s'", sqRawTypeName(callee)); break;
    }
    // On failure the arguments are popped, and the handler is told only when the caller asked for
    // it and has not been told already.
    if (!ok) {
        PopTo(stackbase);
        if (raiseerror && !_errorNotified) CallErrorHandler(_lasterror);
    }
    return ok;
}

// The new instance replaces `this` at stackbase, so the constructor runs on it with the caller's
// arguments. The constructor's result is dropped and ret gets the instance. A constructor's
// failure leaves ret untouched.
bool SQVM::CreateClassInstance(SQClass* c, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret) {
    SQObjectPtr inst;
    try {
        inst = SQObjectPtr(SQInstance::Create(_ss, c));
    } catch (const std::bad_alloc&) {
        return RaiseOutOfMemory();
    }
    if (c->_constructor._type != OT_NULL) {
        _stack[stackbase] = inst;
        SQObjectPtr dummy;
        SQObjectPtr ctor = c->_constructor;
        if (!Call(ctor, nargs, stackbase, dummy, false)) return false;
    } else {
        PopTo(stackbase);
    }
    ret = inst;
    return true;
}

// A positive _nparamscheck is an exact count and a negative one a minimum; both include `this`,
// hence the -1. For example, -3 with nargs 2 gives "expected at least 2 parameters, got 1".
static bool RaiseCountError(SQVM* v, SQNativeClosure* nc, SQInteger nargs) {
    if (!nc->_countErrorNamed) return v->RaiseError("wrong number of parameters");
    SQInteger check = nc->_nparamscheck;
    SQInteger expected = (check > 0 ? check : -check) - 1;
    const SQChar* name = nc->_name._type == OT_STRING ? _string(nc->_name)->_val : "native";
    return v->RaiseError("%s: expected %s%d parameter%s, got %d", name, check > 0 ? "" : "at least ", (int)expected,
                         expected == 1 ? "" : "s", (int)(nargs - 1));
}

// The count is checked first, then each argument's type against its mask; the reported index
// counts `this` as 0. If neither check finds the fault, the generic message is raised.
bool SQVM::RaiseNativeParamError(SQNativeClosure* nc, SQInteger nargs, const SQObjectPtr* base) {
    if (!sqNativeCountFits(nc, nargs)) return RaiseCountError(this, nc, nargs);
    size_t n = std::min(nc->_typecheck.size(), (size_t)nargs);
    for (size_t i = 0; i < n; ++i) {
        SQInteger mask = nc->_typecheck[i];
        if (!(base[i]._type & mask)) return RaiseParamTypeError((SQInteger)i, mask, base[i]._type);
    }
    return RaiseError("wrong number of parameters");
}

SQInteger SQVM::RaiseFromNative(bool outOfMemory) {
    if (outOfMemory) {
        RaiseOutOfMemory();
        return SQ_ERROR;
    }
    return sq_throwerror(this, "Internal failure");
}

bool SQVM::NativeSuspended(SQInteger nargs, SQInteger nouters, SQObjectPtr* base, SQObjectPtr& ret,
                           bool allowSuspend) {
    // On the main VM, a suspension refused here pops the arguments and returns true with a null
    // result.
    SQInteger newbase = base - _stack;
    // Constructors and metamethods run as frames of the script loop, but a thread cannot
    // suspend inside them, as it could not when they were calls of their own. Generators
    // that foreach resumes are plain frames in this.
    if (allowSuspend) {
        for (const SQCallInfo& open : _calls) {
            if (open.result != SQFrameResult::Value && open.result != SQFrameResult::ForeachStep) {
                allowSuspend = false;
            }
        }
    }
    if (!allowSuspend && _isThread) {
        PopTo(newbase);
        return RaiseError("cannot suspend through native calls or metamethods");
    }
    // The value handed to the thread's caller: what the native pushed, else its argument.
    ret.Null();
    if (allowSuspend) {
        _suspendRequest = true;
        // Slots above the arguments and outers mean the native pushed a value. For example,
        // suspend("x") with nargs 2 and nothing pushed hands back base[1], "x".
        if (_top > newbase + nargs + nouters) {
            _suspendValue = _stack[_top - 1];
        } else if (nargs >= 2) {
            _suspendValue = base[1];
        } else {
            _suspendValue.Null();
        }
    }
    PopTo(newbase);
    return true;
}

// The value goes into the slot under the saved top, the result slot of the call that suspended. A
// throwing wakeup clears _errorNotified so its error reaches the handler.
bool SQVM::WakeUp(const SQObject& value, SQObjectPtr& ret, bool raiseerror, bool throwError) {
    if (!_suspended) return RaiseError("wakeup on a thread that is not suspended");
    if (_compact && !ExpandOrFail()) return false;
    _suspended = false;
    _stack[_suspendedTop - 1] = value;
    _wakeupThrow = throwError;
    if (throwError) _errorNotified = false;
    return Execute(nullptr, 0, 0, ret, raiseerror);
}

bool SQVM::Resume(SQGenerator* gen, SQObjectPtr& ret) {
    // `keep` holds a reference to the generator while it runs; its frame starts at the current
    // top.
    if (!CanResume(gen, _stack + _top)) return false;
    SQObjectPtr keep(gen);
    SQInteger base = _top;
    return Execute(_closure(gen->_closure), 0, base, ret, false, gen);
}

// While the hook runs, _inDebugHook makes _hooked false, so the hook's own script calls report no
// events. _lasterror is saved and restored around it. A native hook gets C strings, null for names
// that are not strings. A script hook is called with the root table as `this`, and is skipped
// silently when the stack has no room.
void SQVM::CallDebugHook(SQInteger type, SQClosure* closure, SQInteger line) {
    SQFunctionProto* f = closure->_function;
    const SQChar* src = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : nullptr;
    const SQChar* name = f->_name._type == OT_STRING ? _string(f->_name)->_val : nullptr;
    _inDebugHook = true;
    UpdateHooked();
    SQObjectPtr savedError = _lasterror;
    if (_nativedebughook) {
        _nativedebughook(this, type, src, line, name);
    } else if (HasRoom(8)) {
        SQObjectPtr hook = _debughook, dummy;
        SQObjectPtr args[4] = {SQObjectPtr(type), f->_sourcename, SQObjectPtr(line), f->_name};
        CallMetaMethod(hook, _roottable, 4, args, dummy);
    }
    _lasterror = savedError;
    _inDebugHook = false;
    UpdateHooked();
}
