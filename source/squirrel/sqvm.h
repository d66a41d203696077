#pragma once

#include "squirrel/sqobject.h"
#include "squirrel/sqopcodes.h"

#include <vector>

struct SQSharedState;
struct SQThreadRoom;

constexpr SQInteger kMaxNestedCalls = 200;
// Extra nesting the error handler may use, so that an error at the limit is still reported.
constexpr SQInteger kErrorHandlerNesting = 8;
constexpr SQInteger kMaxCallDepth = 16000;
constexpr SQInteger kNativeStackRoom = 1024;
// Slots the script loop may push above a frame's own to call a metamethod or a _get/_set.
constexpr SQInteger kLoopCallRoom = 16;
// Slots the main VM makes at its start, for what a host pushes before its first call; frames
// make theirs as calls reach them, and closing a VM clears only the slots made.
constexpr SQInteger kInitialStackSlots = 64;
// The most slots a stack may have, the main VM's and every thread's.
constexpr SQInteger kMaxStackSlots = 1 << 17;
// Free slots an idle thread keeps above its top, for the values a caller pushes before calling it.
constexpr SQInteger kIdleThreadRoom = 8;

// What a returning script frame does with its result, when it is not the plain result of a
// call: the interpreter runs constructors and metamethods as frames of its own loop.
enum class SQFrameResult : uint8_t {
    Value,       // the result replaces the callee in its slot
    Metamethod,  // as Value, for an operator's metamethod
    Instance,    // a constructor: the slot gets `this`, the new instance
    Compare,   // a _cmp: the caller's comparison instruction finishes with it
    // A _get or _set called with a copy of the key below the callee (and for _set a copy
    // of the assigned value below that): a _get's result replaces the key copy, a _set's is
    // dropped. Null thrown out of the frame is a clean miss, an index error of that key.
    Get,
    Set,
    // A _tostring of an instance joined with a string by `+`, called above the operands: its
    // text replaces the instance (the left or the right operand), and the join goes on.
    TextLeft,
    TextRight,
    // An instance's _nexti called by foreach: null ends the loop, else the loop takes the
    // index as key and iterator, and the instance's value there.
    Nexti,
    // A generator resumed by foreach: what it yields is the loop's next value, its return
    // ends the loop. Like a plain call, it may suspend the thread that runs it.
    ForeachStep,
};

struct SQCallInfo {
    const SQInstruction* ip = nullptr;
    SQObjectPtr* base = nullptr;  // slot 0 (`this`); the callee sits just below
    SQClosure* closure = nullptr;  // null for a native frame
    SQNativeClosure* native = nullptr;
    SQGenerator* generator = nullptr;
    bool root = false;  // returning from this frame leaves Execute
    SQFrameResult result = SQFrameResult::Value;
};

// The text of a value as print shows it, without making a string object for a number.
struct SQText {
    const SQChar* text = nullptr;
    SQInteger len = 0;
    char digits[64];
    SQObjectPtr held;  // the string made by a _tostring or for other types
};

struct SQExceptionTrap {
    size_t depth;  // index of the frame that set the trap
    SQObjectPtr* sp;
    const SQInstruction* ip;
};

// One thread of execution. While it runs, its value stack never moves, so frames, open outers,
// the script loop and natives may point into it: the stack's memory is reserved whole, and its
// slots are made as calls reach them (untouched pages are never faulted in).
// A thread (newthread) that is idle or suspended holds no more than its live slots and its call
// records (Shrink), but for the one settled last, which keeps its room until another thread
// settles (Settle); a compact thread gets its whole room back before it runs again (Expand). Only
// then does the stack move, when nothing of the thread runs; Relocate mends the frames, outers and
// traps that point into it.
struct SQVM : SQRefCounted {
    SQSharedState* _ss = nullptr;
    SQObjectPtr* _stack = nullptr;
    SQInteger _stacksize = 0;  // slots made so far
    SQInteger _stackcapacity = 0;  // slots allocated
    SQInteger _stacklimit = 0;  // slots it may grow to
    bool _compact = false;  // an idle thread's stack and call records, shrunk to fit
    // While a thread is roomy, the block and call records it was compact in, kept empty for the
    // next Shrink.
    SQObjectPtr* _idleStack = nullptr;
    SQInteger _idleStackCapacity = 0;
    // Slots a frame makes above its own. A thread makes those the loop pushes to call a
    // metamethod (a suspended thread drops its unused slots while it waits, so making the
    // natives' room at every wakeup would cost more than the wakeup). The main VM makes the
    // natives' room too, so that the loop's next call at that depth enters its frame inline.
    SQInteger _frameRoom = kNativeStackRoom + 1;
    SQInteger _top = 0;
    SQInteger _stackbase = 0;
    SQVector<SQCallInfo> _calls;  // reserved whole, so that frames never move
    SQVector<SQCallInfo> _idleCalls;
    std::vector<SQExceptionTrap> _traps;
    SQObjectPtr _roottable;
    SQObjectPtr _outOfRange;
    SQObjectPtr _lasterror;
    SQObjectPtr _errorhandler;
    SQObjectPtr _debughook;
    SQDEBUGHOOK _nativedebughook = nullptr;
    SQOuter* _openouters = nullptr;
    SQUserPointer _foreignptr = nullptr;
    SQInteger _nestedcalls = 0;
    SQInteger _maxNestedCalls = kMaxNestedCalls;
    bool _errorNotified = false;
    bool _inDebugHook = false;
    bool _hooked = false;  // a debug hook is set and not running (HasDebugHook)
    // Set by a native debug hook to end the running script with an error at its next line
    // event (how a host bounds the work of untrusted scripts).
    bool _stopRequest = false;
    bool _isThread = false;
    bool _suspended = false;
    bool _suspendRequest = false;
    bool _wakeupThrow = false;  // the next wakeup raises _lasterror where the thread suspended
    // The call the script loop is about to make: its arguments (`this` included) and what its
    // frame does with the result. Kept here rather than in the loop's registers.
    SQInteger _callArgs = 0;
    SQFrameResult _callResult = SQFrameResult::Value;
    SQObjectPtr _suspendValue;
    SQInteger _suspendedTop = 0;
    size_t _suspendedEntry = 0;

    // The stack may grow to kMaxStackSlots (or to stacksize when larger); a thread starts compact.
    static SQVM* Create(SQSharedState* ss, SQInteger stacksize, bool thread);
    ~SQVM() override;
    void Finalize() override;
    void Traverse(SQCollector& gc) override;
    void DetachOuters() override { CloseOuters(_stack, true); }

    // stack helpers for the API
    // A host's index outside the stack reads a scratch null instead of memory around it.
    SQObjectPtr& StackAt(SQInteger idx) {
        SQInteger abs = idx > 0 ? _stackbase + idx - 1 : _top + idx;
        if (abs < 0 || abs >= _stacksize) {
            _outOfRange.Null();
            return _outOfRange;
        }
        return _stack[abs];
    }
    SQObjectPtr& Top() { return _stack[_top - 1]; }
    // Pushes beyond the stack's end are dropped; frames keep kNativeStackRoom free for natives.
    void Push(const SQObject& o) {
        if (_top < _stacksize) {
            _stack[_top++] = o;
        } else {
            PushGrowing(o);
        }
    }
    // A push that makes slots; o may be a slot of a compact stack that growing moves.
    void PushGrowing(const SQObject& o);
    void PushNull() {
        if (_top < _stacksize || GrowStack(_top + 1)) _stack[_top++].Null();
    }
    void PushInteger(SQInteger n) {
        if (_top < _stacksize || GrowStack(_top + 1)) _stack[_top++].SetInteger(n);
    }
    void Pop() {
        if (_top > _stackbase) _stack[--_top].Null();
    }
    void Pop(SQInteger n) {
        while (n-- > 0) Pop();
    }
    bool HasRoom(SQInteger n) { return _top + n < _stacksize || GrowStack(_top + n + 1); }
    // Makes the slots below `slots`; false when that is beyond the stack's limit.
    bool GrowStack(SQInteger slots);
    // Gives a compact thread its whole room back; call where nothing holds its slots.
    void Expand();
    // Expand, failing with the error "Out of memory" when there is no memory for the room.
    bool ExpandOrFail();
    // Room for `more` try handlers, else the error "Out of memory".
    bool MakeTrapRoom(size_t more = 1);
    // Called when a thread has become idle or suspended: it shrinks the idle thread that was
    // roomy before, and this one becomes the roomy one.
    void Settle();
    // Shrinks an idle or suspended thread's stack and call records to what its frames use; its
    // room goes to `taker` when given.
    void Shrink(SQThreadRoom* taker = nullptr);
    SQInteger SlotsInUse() const;
    // Moves the first `count` slots into the block `fresh`; see sqvm.cpp.
    void Relocate(SQObjectPtr* fresh, SQInteger count);

    // Calls a closure, native closure or callable object; the arguments (with `this` first)
    // are the nargs values at stackbase.
    bool Call(const SQObject& callee, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret, bool raiseerror);
    bool CallMetaMethod(const SQObject& mm, const SQObject& self, SQInteger nargs, const SQObject* args,
                        SQObjectPtr& ret);
    bool Execute(SQClosure* closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret, bool raiseerror,
                 SQGenerator* resume = nullptr);
    // The caller keeps nc alive through the call.
    // allowSuspend: the native runs straight from a thread's outermost script loop, so that a
    // suspension (SQ_SUSPEND_FLAG) can keep the thread's frames and return to its caller.
    // Inline in sqvm_native.h.
    bool CallNative(SQNativeClosure* nc, SQInteger nargs, SQObjectPtr* base, SQObjectPtr& ret,
                    bool allowSuspend = false);
    // The parts of a native call that are out of line: the error of arguments the native does
    // not take, the error a C++ exception of the native becomes, and a thread's suspension.
    bool RaiseNativeParamError(SQNativeClosure* nc, SQInteger nargs, const SQObjectPtr* base);
    SQInteger RaiseFromNative(bool outOfMemory);
    bool NativeSuspended(SQInteger nargs, SQInteger nouters, SQObjectPtr* base, SQObjectPtr& ret, bool allowSuspend);
    // Continues a suspended thread; `value` becomes the result of the call that suspended it.
    // With throwError the call that suspended raises _lasterror instead of returning.
    bool WakeUp(const SQObject& value, SQObjectPtr& ret, bool raiseerror, bool throwError = false);

    // object operations (false after an error has been raised)
    bool Get(const SQObject& self, const SQObject& key, SQObjectPtr& dest, bool raw, bool fromThis = false);
    bool Set(const SQObject& self, const SQObject& key, const SQObject& val, bool fromThis = false);
    bool NewSlot(const SQObject& self, const SQObject& key, const SQObject& val, bool isStatic);
    bool NewClassMember(SQClass* c, const SQObject& key, const SQObject& val, bool isStatic);
    bool DeleteSlot(const SQObject& self, const SQObject& key, SQObjectPtr& old);
    bool RawSet(const SQObject& self, const SQObject& key, const SQObject& val);
    bool Arith(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    bool Unary(SQOpcode op, const SQObject& a, SQObjectPtr& dest);
    // `+` of two strings, which needs none of the general operator's conversions.
    bool JoinStrings(const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    // The text x followed by y; xs and ys are strings holding them whole, or null.
    bool JoinTexts(const SQChar* x, SQInteger xlen, const SQObject* xs, const SQChar* y, SQInteger ylen,
                   const SQObject* ys, SQObjectPtr& dest);
    // Any binary operator, comparisons included (bool result; an integer for <=>).
    bool BinaryOp(uint8_t op, const SQObject& a, const SQObject& b, SQObjectPtr& dest);
    bool CompareOp(uint8_t op, const SQObject& a, const SQObject& b, bool& result);
    bool ObjCmp(const SQObject& a, const SQObject& b, SQInteger& result);
    bool IsEqual(const SQObject& a, const SQObject& b);
    bool ToString(const SQObject& o, SQObjectPtr& dest);
    // What the _tostring of o answered becomes its text: a string as it is, anything else gives
    // way to the default text.
    void TextFromToString(const SQObject& o, SQObjectPtr& answer);
    bool TextOf(const SQObject& o, SQText& text);
    bool TypeOf(const SQObject& o, SQObjectPtr& dest);
    bool Clone(const SQObject& o, SQObjectPtr& dest);
    bool InKey(const SQObject& obj, const SQObject& key, bool& found);
    // The value at the index a _nexti answered: one the container lacks is the _nexti's error.
    bool NextiValue(const SQObject& container, const SQObject& idx, SQObjectPtr& val);
    // Iteration step shared by foreach and sq_next: -1 at the end.
    bool Next(const SQObject& container, SQObjectPtr& iterator, SQObjectPtr& key, SQObjectPtr& val, bool& done);
    bool CreateClassInstance(SQClass* c, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret);
    bool Resume(SQGenerator* gen, SQObjectPtr& ret);
    bool GetMetaMethod(const SQObject& o, SQMetaMethod mm, SQObjectPtr& closure);

    // errors
    bool RaiseError(const SQChar* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool RaiseErrorObject(const SQObject& o);
    // The error of an allocation that failed; raising it allocates nothing.
    bool RaiseOutOfMemory();
    bool RaiseIndexError(const SQObject& key);
    bool RaiseCompareError(const SQObject& a, const SQObject& b);
    bool RaiseParamTypeError(SQInteger param, SQInteger expected, SQObjectType got);
    void CallErrorHandler(const SQObject& error);
    const SQChar* ObjectText(const SQObject& o);

    // Read at every call, return and line: kept as one flag, set again wherever what it sums changes.
    bool HasDebugHook() const { return _hooked; }
    void UpdateHooked() { _hooked = !_inDebugHook && (_nativedebughook || _debughook._type != OT_NULL); }
    // Reports a 'c'all, 'r'eturn or 'l'ine event of a script function to the debug hook.
    void CallDebugHook(SQInteger type, SQClosure* closure, SQInteger line);
    // Closes the open outers on slots at or above `from`; keepValues false only detaches them.
    void CloseOuters(SQObjectPtr* from, bool keepValues = true);
    bool EnterFrame(SQClosure* closure, SQObjectPtr* base, SQInteger nargs, SQObjectPtr*& sp);
    // Room for a frame whose slots end at `end`; false when the stack would overflow.
    bool MakeFrameRoom(SQInteger end);
    // The frame of a script call made from the script loop.
    // The try handlers set by the frame on top, which is returning.
    void DropTopFrameTraps() {
        if (_traps.empty()) return;
        size_t depth = _calls.size() - 1;
        while (!_traps.empty() && _traps.back().depth == depth) _traps.pop_back();
    }
    SQCallInfo* PushFrame(SQClosure* closure, SQObjectPtr* base, SQFrameResult result) {
        return &_calls.emplace_back(SQCallInfo{nullptr, base, closure, nullptr, nullptr, false, result});
    }
    SQObjectPtr MakeGenerator(SQClosure* closure, SQObjectPtr* base, SQObjectPtr* sp);
    SQObjectPtr* RestoreGenerator(SQGenerator* g, SQObjectPtr* base);
    void SaveGenerator(SQGenerator* g, SQObjectPtr* base, SQObjectPtr* sp, const SQInstruction* ip);
    bool CanResume(SQGenerator* g, SQObjectPtr* base);
    // Drops the frames at and above `depth`; generators running in them die.
    void DropFrames(size_t depth);
    // A slot without a reference is cleared in place; releasing one may run code that uses the
    // stack, so the top is stored before it and read again after.
    void PopTo(SQInteger from) {
        SQInteger top = _top;
        while (top > from) {
            SQObjectPtr& slot = _stack[--top];
            if (ISREFCOUNTED(slot._type)) {
                _top = top;
                slot.Null();
                top = _top;
            } else {
                slot._type = OT_NULL;
                slot._unVal.raw = 0;
            }
        }
        _top = top;
    }
    SQOuter* FindOuter(SQObjectPtr* slot);
};

SQString* sqPrintObject(SQSharedState* ss, const SQObject& o);
const SQChar* sqRawTypeName(const SQObject& o);
