/*
 * Performs the value operations a script VM needs (lookup, store, arithmetic, comparison,
 * conversion, iteration) and manages the VM's value stack and open outers. Most operations
 * dispatch on the object's type, fall back to delegates and metamethods, and report failure by
 * raising an error and returning false. A thread between wakeups is compact, keeping only its live
 * slots; Expand, Shrink and Settle pass a full-limit stack block between threads through the
 * shared state's one roomy idle thread. Relocate moves slots by bytes and repoints frames, outers
 * and traps, so stack pointers held across growth go stale.
 */
#include "squirrel/sqvm.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqgc.h"
#include "squirrel/sqlimits.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/squserdata.h"

#include <charconv>
#include <climits>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>


// Stack blocks come through the block cache: a host that opens and closes VMs (or threads) again
// and again, and a thread that grows and shrinks, reuse the blocks of the last one.
static SQObjectPtr* NewStackBlock(SQInteger capacity) {
    size_t bytes = sizeof(SQObjectPtr) * (size_t)capacity;
    // The block comes raw: callers construct each slot with placement new as they make it, and its
    // byte count is added to the allocation tally.
    auto* block = static_cast<SQObjectPtr*>(sqAllocateBlock(bytes));
    sqCountBytes((int64_t)bytes);
    return block;
}

// A null block frees nothing and leaves the tally alone; capacity must be the one the block was
// made with, since the byte count is recomputed from it.
static void FreeStackBlock(SQObjectPtr* block, SQInteger capacity) {
    if (!block) return;
    size_t bytes = sizeof(SQObjectPtr) * (size_t)capacity;
    sqFreeBlock(block, bytes);
    sqCountBytes(-(int64_t)bytes);
}

SQVM* SQVM::Create(SQSharedState* ss, SQInteger stacksize, bool thread) {
    // Joins the chain only once its memory is there.
    std::unique_ptr<SQVM> v(new SQVM());
    v->_ss = ss;
    // The limit is never below kMaxStackSlots. A plain VM reserves its whole limit at once, while
    // a thread starts with only kIdleThreadRoom slots of room.
    v->_stacklimit = stacksize < kMaxStackSlots ? kMaxStackSlots : stacksize;
    v->_isThread = thread;
    v->_stackcapacity = thread ? kIdleThreadRoom : v->_stacklimit;
    v->_stack = NewStackBlock(v->_stackcapacity);
    if (thread) {
        // A thread starts compact, so its first growth past this room goes through Expand.
        v->GrowStack(kIdleThreadRoom);
        v->_compact = true;
        v->_frameRoom = kLoopCallRoom;
    } else {
        v->GrowStack(kInitialStackSlots);
        // Reserving the call records up front means pushing frames up to the depth limit needs no
        // reallocation.
        v->_calls.reserve(kMaxCallDepth + 8);
    }
    v->LinkInto(ss);
    return v.release();
}

// Makes at least `slots` slots, doubling the made count when that is more, but never past the
// block's capacity: with 10 made, a request for 11 makes 20 and a request for 25 makes 25. Asking
// past the limit fails with nothing changed.
bool SQVM::GrowStack(SQInteger slots) {
    if (slots <= _stacksize) return true;
    if (slots > _stacklimit) return false;
    // Only a compact stack has less room than its limit, and only an idle thread's is compact.
    if (slots > _stackcapacity) Expand();
    SQInteger size = _stacksize * 2 > slots ? _stacksize * 2 : slots;
    if (size > _stackcapacity) size = _stackcapacity;
    // Only the new slots are constructed, because those below _stacksize already hold values.
    for (SQInteger i = _stacksize; i < size; ++i) new (&_stack[i]) SQObjectPtr();
    _stacksize = size;
    return true;
}

void SQVM::PushGrowing(const SQObject& o) {
    // The value is copied out first because o may be one of this stack's slots, which growing can
    // move. If the stack is at its limit, nothing is pushed.
    SQObjectPtr value(o);
    if (GrowStack(_top + 1)) _stack[_top++] = std::move(value);
}

// A suspended frame goes on where it stopped and may use all its slots again: each script
// frame's own (its function's stack size) and the room the loop pushes above them, as they were
// made when it was entered.
SQInteger SQVM::SlotsInUse() const {
    SQInteger used = _top;
    for (const SQCallInfo& frame : _calls) {
        if (!frame.closure) continue;
        // With a frame based at slot 10 whose function needs 5 slots and a _frameRoom of 3, end is
        // 18, which wins over a top of 12.
        SQInteger end = (SQInteger)(frame.base - _stack) + frame.closure->_function->_stacksize + _frameRoom;
        if (end > used) used = end;
    }
    return used;
}

// Slots hold no pointer to themselves, so the first `count` move to `fresh` by their bytes (the
// old block's copies are then no longer objects); the frames, open outers and try handlers that
// point into the stack follow them.
void SQVM::Relocate(SQObjectPtr* fresh, SQInteger count) {
    SQObjectPtr* old = _stack;
    // The memcpy runs no copy constructors, so no reference counts change; the old block stays
    // allocated, and the caller decides what becomes of it.
    if (count > 0) memcpy(static_cast<void*>(fresh), static_cast<void*>(old), sizeof(SQObjectPtr) * (size_t)count);
    // A pointer keeps its offset: old + 7 becomes fresh + 7.
    auto moved = [&](SQObjectPtr* slot) { return fresh + (slot - old); };
    for (SQCallInfo& frame : _calls) {
        if (frame.base) frame.base = moved(frame.base);
    }
    for (SQOuter* o = _openouters; o; o = o->_nextOpen) o->_valptr = moved(o->_valptr);
    for (SQExceptionTrap& trap : _traps) trap.sp = moved(trap.sp);
    _stack = fresh;
}

// The room a thread runs in: its stack reserved whole (its slots not made) and its call records
// reserved whole.
struct SQThreadRoom {
    SQObjectPtr* stack = nullptr;
    SQVector<SQCallInfo> calls;
};

// The room comes from the roomy idle thread, which shrinks (so that coroutines woken in turns
// allocate nothing), else it is allocated, before anything moves: a failed allocation leaves the
// thread compact. The compact stack and call records are kept, emptied, for the next Shrink.
void SQVM::Expand() {
    SQThreadRoom room;
    SQVM* roomy = _ss->_roomyIdleThread;
    // Only an idle roomy thread with the same limit can give up its block, since the block must
    // hold this thread's whole limit. A thread that is inside calls is left alone.
    if (roomy && roomy != this && roomy->_nestedcalls == 0 && roomy->_stacklimit == _stacklimit) {
        roomy->Shrink(&room);
    }
    if (!room.stack) {
        room.stack = NewStackBlock(_stacklimit);
        // If reserving the call records fails, the new block goes back before the exception
        // leaves, so nothing has moved and the thread stays compact.
        try {
            room.calls.reserve(kMaxCallDepth + 8);
        } catch (const std::bad_alloc&) {
            FreeStackBlock(room.stack, _stacklimit);
            throw;
        }
    }
    // Measured before relocating, so that each frame regains every slot it had when it was
    // entered.
    SQInteger made = SlotsInUse();
    // The compact block becomes the idle block kept for the next Shrink, replacing any older one.
    FreeStackBlock(_idleStack, _idleStackCapacity);
    _idleStack = _stack;
    _idleStackCapacity = _stackcapacity;
    Relocate(room.stack, _stacksize);
    for (SQInteger i = _stacksize; i < made; ++i) new (&_stack[i]) SQObjectPtr();
    if (made > _stacksize) _stacksize = made;
    _stackcapacity = _stacklimit;
    // The call records are copied into the reserved vector and swapped in. The old vector is
    // emptied but keeps its capacity as _idleCalls.
    room.calls.assign(_calls.begin(), _calls.end());
    std::swap(_calls, room.calls);
    _idleCalls = std::move(room.calls);
    _idleCalls.clear();
    _compact = false;
}

// A coroutine woken again and again (the common case) would move its stack and call records in
// and out at every wakeup: the thread settled last keeps its room while idle, until another thread
// needs a room or settles. So at most one idle thread is roomy, and a thread running is never shrunk.
void SQVM::Settle() {
    // Plain VMs, threads that are already compact and threads still inside calls are left as they
    // are.
    if (!_isThread || _compact || _nestedcalls > 0) return;
    SQVM*& roomy = _ss->_roomyIdleThread;
    if (roomy == this) return;
    // The previous roomy thread gives up its room unless it is running. Either way, this thread
    // takes its place.
    if (roomy && roomy->_nestedcalls == 0) roomy->Shrink();
    roomy = this;
}

// Keeps the live slots (those below the top: above it lie only what finished calls left) and
// the call records; Expand makes the frames' other slots again. The room goes to `taker` when
// given, else back to the heap. The memory comes first, so that a failed allocation leaves the
// thread roomy.
void SQVM::Shrink(SQThreadRoom* taker) {
    // Cleared first, so that even when the allocation below fails and the thread keeps its room,
    // it is no longer named as the roomy thread.
    if (_ss->_roomyIdleThread == this) _ss->_roomyIdleThread = nullptr;
    SQInteger wanted = _top + kIdleThreadRoom;
    try {
        // The kept idle block is reused when it holds at least `wanted` slots and at most four
        // times that. For example, with wanted at 40, a block of 40 to 160 slots is kept, and any
        // other block is replaced by one of exactly 40.
        if (!_idleStack || _idleStackCapacity < wanted || _idleStackCapacity > 4 * wanted) {
            SQObjectPtr* block = NewStackBlock(wanted);
            FreeStackBlock(_idleStack, _idleStackCapacity);
            _idleStack = block;
            _idleStackCapacity = wanted;
        }
        if (_idleCalls.capacity() < _calls.size()) _idleCalls.reserve(_calls.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    SQObjectPtr* room = _stack;
    SQInteger made = _stacksize, roomCapacity = _stackcapacity;
    // Slots below the top move by bytes, and the rest of the idle block is made fresh, so every
    // slot of a compact block counts as made.
    Relocate(_idleStack, _top);
    for (SQInteger i = _top; i < _idleStackCapacity; ++i) new (&_stack[i]) SQObjectPtr();
    _stacksize = _stackcapacity = _idleStackCapacity;
    _idleStack = nullptr;
    _idleStackCapacity = 0;
    // The call records are copied into the idle vector, which is swapped in; the full-size vector
    // ends up as _idleCalls.
    _idleCalls.assign(_calls.begin(), _calls.end());
    std::swap(_calls, _idleCalls);
    _compact = true;
    // Releasing what lay above the top may run release hooks: only now that the thread is whole.
    for (SQInteger i = _top; i < made; ++i) room[i].~SQObjectPtr();
    // A taker receives the block and the emptied full-size call vector. Otherwise both go back,
    // and swapping with an empty vector releases that vector's capacity.
    if (taker) {
        taker->stack = room;
        taker->calls = std::move(_idleCalls);
        taker->calls.clear();
    } else {
        FreeStackBlock(room, roomCapacity);
        SQVector<SQCallInfo>().swap(_idleCalls);
    }
}

SQVM::~SQVM() {
    // After an earlier Finalize this pass finds no made slots. Both blocks then go back with the
    // capacities they were made with.
    Finalize();
    FreeStackBlock(_stack, _stackcapacity);
    FreeStackBlock(_idleStack, _idleStackCapacity);
}

// Slots above the top may still hold values a native left there, so every made slot is
// cleared (and traversed) alike. Cleared slots hold nothing a destructor must release, so they
// count as unmade again: a VM is finalized and then destroyed, and only the first pass walks them.
void SQVM::Finalize() {
    if (_ss->_roomyIdleThread == this) _ss->_roomyIdleThread = nullptr;
    // Generators that a dropped thread was running can never go on: they end dead.
    DropFrames(0);
    // While the whole state closes, open outers are detached without copying the stack values into
    // them.
    CloseOuters(_stack, !_ss->_closing);
    for (SQInteger i = 0; i < _stacksize; ++i) _stack[i].Null();
    _stacksize = 0;
    _top = 0;
    _stackbase = 0;
    _traps.clear();
    _roottable.Null();
    _outOfRange.Null();
    _lasterror.Null();
    _errorhandler.Null();
    _debughook.Null();
    UpdateHooked();
    _suspendValue.Null();
    _suspended = false;
}

void SQVM::Traverse(SQCollector& gc) {
    // Every made slot is reported, including those above the top. The idle block holds no live
    // values and is not visited.
    for (SQInteger i = 0; i < _stacksize; ++i) gc.Edge(_stack[i]);
    for (SQOuter* o = _openouters; o; o = o->_nextOpen) gc.Edge(o);
    for (const SQObjectPtr* o : {&_roottable, &_outOfRange, &_lasterror, &_errorhandler, &_debughook,
                                 &_suspendValue}) {
        gc.Edge(*o);
    }
}

// Finds or creates the open outer of a stack slot; the open list is sorted by slot, highest first.
SQOuter* SQVM::FindOuter(SQObjectPtr* slot) {
    SQOuter** link = &_openouters;
    // The walk continues while outers are at or above the slot and stops at the first lower one,
    // where the new outer goes in front. With open slots 9, 5 and 2, finding 7 inserts between 9
    // and 5, and finding 5 returns the existing outer.
    while (*link && (*link)->_valptr >= slot) {
        if ((*link)->_valptr == slot) return *link;
        link = &(*link)->_nextOpen;
    }
    SQOuter* o = new SQOuter();
    o->LinkInto(_ss);
    o->_valptr = slot;
    o->_nextOpen = *link;
    ++o->_uiRef;  // held by the open list until closed
    *link = o;
    return o;
}

void SQVM::CloseOuters(SQObjectPtr* from, bool keepValues) {
    // Because the list is highest first, the loop closes exactly the outers at or above `from` and
    // stops at the first lower one. A closed outer points at its own _value, and sqRelease drops
    // the open list's reference taken in FindOuter.
    while (_openouters && _openouters->_valptr >= from) {
        SQOuter* o = _openouters;
        _openouters = o->_nextOpen;
        if (keepValues) o->_value = *o->_valptr;
        o->_valptr = &o->_value;
        o->_nextOpen = nullptr;
        sqRelease(o);
    }
}

const SQChar* sqRawTypeName(const SQObject& o) { return sqTypeName(o._type); }

static void FormatFloat(char* buf, size_t size, SQFloat f) {
    // Writes six significant digits in general form and keeps one byte for the terminator, so
    // 3.14159265 gives 3.14159 and 1e20 gives 1e+20.
    auto r = std::to_chars(buf, buf + size - 1, f, std::chars_format::general, 6);
    *r.ptr = 0;
}

// Text of a value without metamethods, as print and string concatenation show it.
SQString* sqPrintObject(SQSharedState* ss, const SQObject& o) {
    char buf[64];
    switch (o._type) {
    case OT_STRING: return _string(o);
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%d", _integer(o)); break;
    case OT_FLOAT: FormatFloat(buf, sizeof(buf), _float(o)); break;
    case OT_BOOL: return ss->String(_integer(o) ? "true" : "false");
    case OT_NULL: return ss->String("null");
    // Any other type prints as its type name and the object's address in parentheses.
    default: snprintf(buf, sizeof(buf), "(%s : %p)", sqTypeName(o._type), o._unVal.pUserPointer); break;
    }
    return ss->String(buf);
}

const SQChar* SQVM::ObjectText(const SQObject& o) {
    SQString* s = sqPrintObject(_ss, o);
    // The text is copied into the shared scratch buffer, so the returned pointer stays valid only
    // until that buffer is written again. A freshly made string that nothing references is
    // destroyed at once.
    _ss->_scratch.assign(s->_val, (size_t)s->_len);
    if (s->_uiRef == 0) s->Destroy();
    return _ss->_scratch.c_str();
}

bool SQVM::GetMetaMethod(const SQObject& o, SQMetaMethod mm, SQObjectPtr& closure) {
    // Tables and userdata search their delegate chain, nearest first, for the metamethod's name.
    // Instances ask their class's metamethod slot, where null means there is none. Other types
    // have no metamethods.
    switch (o._type) {
    case OT_TABLE:
    case OT_USERDATA: {
        SQTable* d = o._type == OT_TABLE ? _table(o)->_delegate : _userdata(o)->_delegate;
        const SQString* name = _string(_ss->_metaMethodNames[mm]);
        for (; d; d = d->_delegate) {
            if (SQObjectPtr* p = d->FindString(name)) {
                closure = *p;
                return true;
            }
        }
        return false;
    }
    case OT_INSTANCE: {
        const SQObjectPtr& m = _instance(o)->MetaMethod(mm);
        if (m._type == OT_NULL) return false;
        closure = m;
        return true;
    }
    default: return false;
    }
}

// Separates a plain miss, which callers may fill from other sources, from a raised error, which
// they pass on as false.
enum class Lookup { Found, NotFound, Error };

// A _get or _set handler that throws null reports a clean miss.
static Lookup CallLookupMetaMethod(SQVM* v, const SQObject& mm, const SQObject& self, SQInteger nargs,
                                   const SQObject* args, SQObjectPtr& dest) {
    if (v->CallMetaMethod(mm, self, nargs, args, dest)) return Lookup::Found;
    if (v->_lasterror._type == OT_NULL) return Lookup::NotFound;
    // Any other failed call leaves its error in _lasterror, and callers pass it on as false.
    return Lookup::Error;
}

// Resolves a read in a fixed order for each type, without raising on a miss. For a non-raw table
// the order is the table, its delegates, the default table delegate, then _get. Arrays and strings
// take numeric keys as positions, and an out-of-range position misses outright. Other keys, and
// misses on instances, classes and userdata, try the type's default delegate unless raw is set.
static Lookup GetImpl(SQVM* v, const SQObject& self, const SQObject& key, SQObjectPtr& dest, bool raw) {
    SQObjectPtr mm;
    switch (self._type) {
    case OT_TABLE:
        // With raw set, the loop ends after the table itself.
        for (SQTable* t = _table(self); t; t = raw ? nullptr : t->_delegate) {
            if (SQObjectPtr* p = t->Find(key)) {
                dest = sqRealValue(*p);
                return Lookup::Found;
            }
        }
        if (raw) return Lookup::NotFound;
        // The default delegate ends the delegate chain, before any _get handler.
        if (SQObjectPtr* p = _table(v->_ss->_tableDelegate)->Find(key)) {
            dest = sqRealValue(*p);
            return Lookup::Found;
        }
        if (v->GetMetaMethod(self, MT_GET, mm)) {
            Lookup r = CallLookupMetaMethod(v, mm, self, 1, &key, dest);
            if (r != Lookup::NotFound) return r;
        }
        // A table miss returns here and skips the default-delegate step at the end.
        return Lookup::NotFound;
    case OT_INSTANCE:
        if (_instance(self)->Get(key, dest)) return Lookup::Found;
        if (raw) return Lookup::NotFound;
        // As for tables, the default delegate (rawget, rawin, ...) comes before any _get handler.
        if (SQObjectPtr* p = _table(v->_ss->_instanceDelegate)->Find(key)) {
            dest = sqRealValue(*p);
            return Lookup::Found;
        }
        if (v->GetMetaMethod(self, MT_GET, mm)) {
            Lookup r = CallLookupMetaMethod(v, mm, self, 1, &key, dest);
            if (r != Lookup::NotFound) return r;
        }
        break;
    case OT_ARRAY:
        if (key._type & SQOBJECT_NUMERIC) {
            // A numeric key is turned into an integer position by sqToInteger, so a float key also
            // indexes.
            SQInteger i = sqToInteger(key);
            SQArray* a = _array(self);
            if (i < 0 || i >= a->Size()) return Lookup::NotFound;
            dest = sqRealValue(a->_values[(size_t)i]);
            return Lookup::Found;
        }
        break;
    case OT_STRING:
        if (key._type & SQOBJECT_NUMERIC) {
            SQInteger i = sqToInteger(key);
            SQString* s = _string(self);
            if (i < 0 || i >= s->_len) return Lookup::NotFound;
            // The byte is read as unsigned, so a byte stored as -23 in a signed char reads as 233.
            dest.SetInteger((unsigned char)s->_val[i]);
            return Lookup::Found;
        }
        break;
    case OT_CLASS:
        // The class lookup is tried even when raw is set; raw only skips the default delegate.
        if (_class(self)->Get(key, dest)) return Lookup::Found;
        break;
    case OT_USERDATA:
        // With raw set, a userdata's delegates and _get are skipped altogether.
        if (!raw) {
            for (SQTable* t = _userdata(self)->_delegate; t; t = t->_delegate) {
                if (SQObjectPtr* p = t->Find(key)) {
                    dest = sqRealValue(*p);
                    return Lookup::Found;
                }
            }
            if (v->GetMetaMethod(self, MT_GET, mm)) {
                Lookup r = CallLookupMetaMethod(v, mm, self, 1, &key, dest);
                if (r != Lookup::NotFound) return r;
            }
        }
        break;
    default: break;
    }
    if (!raw) {
        const SQObjectPtr& dd = v->_ss->DefaultDelegate(self._type);
        if (dd._type == OT_TABLE) {
            if (SQObjectPtr* p = _table(dd)->Find(key)) {
                dest = sqRealValue(*p);
                return Lookup::Found;
            }
        }
    }
    return Lookup::NotFound;
}

bool SQVM::Get(const SQObject& self, const SQObject& key, SQObjectPtr& dest, bool raw, bool fromThis) {
    Lookup r = GetImpl(this, self, key, dest, raw);
    if (r == Lookup::Found) return true;
    if (r == Lookup::Error) return false;
    // With fromThis, a miss falls back to the root table before an index error is raised. Errors
    // from _get pass straight through as false.
    if (fromThis && _roottable._type == OT_TABLE) {
        if (SQObjectPtr* p = _table(_roottable)->Find(key)) {
            dest = sqRealValue(*p);
            return true;
        }
    }
    return RaiseIndexError(key);
}

bool SQVM::NextiValue(const SQObject& container, const SQObject& idx, SQObjectPtr& val) {
    Lookup r = GetImpl(this, container, idx, val, false);
    // The index came from _nexti, so a miss here means the handler gave an index the container
    // does not have.
    if (r == Lookup::NotFound) RaiseError("_nexti returned an invalid idx");
    return r == Lookup::Found;
}

bool SQVM::InKey(const SQObject& obj, const SQObject& key, bool& found) {
    SQObjectPtr tmp;
    // This is a raw lookup, so a table counts only its own slots and no _get runs. The call
    // returns false only when the lookup raised an error.
    Lookup r = GetImpl(this, obj, key, tmp, true);
    found = r == Lookup::Found;
    return r != Lookup::Error;
}

bool SQVM::Set(const SQObject& self, const SQObject& key, const SQObject& val, bool fromThis) {
    SQObjectPtr mm;
    switch (self._type) {
    case OT_TABLE: {
        // A slot found only in a delegate is written there.
        for (SQTable* t = _table(self); t; t = t->_delegate) {
            if (t->Set(key, val)) return true;
        }
        // _set runs only when no table in the chain took the value. A null thrown from it counts
        // as a miss and falls through to the root-table step.
        if (GetMetaMethod(self, MT_SET, mm)) {
            SQObjectPtr args[2] = {SQObjectPtr(key), SQObjectPtr(val)}, dummy;
            Lookup r = CallLookupMetaMethod(this, mm, self, 2, args, dummy);
            if (r == Lookup::Found) return true;
            if (r == Lookup::Error) return false;
        }
        break;
    }
    case OT_INSTANCE: {
        if (_instance(self)->Set(key, val)) return true;
        if (GetMetaMethod(self, MT_SET, mm)) {
            SQObjectPtr args[2] = {SQObjectPtr(key), SQObjectPtr(val)}, dummy;
            Lookup r = CallLookupMetaMethod(this, mm, self, 2, args, dummy);
            if (r == Lookup::Found) return true;
            if (r == Lookup::Error) return false;
        }
        break;
    }
    case OT_ARRAY:
        // Arrays only overwrite existing positions: writing at Size() or beyond raises an index
        // error instead of growing the array.
        if (!(key._type & SQOBJECT_NUMERIC)) return RaiseError("indexing array with %s", sqRawTypeName(key));
        {
            SQInteger i = sqToInteger(key);
            SQArray* a = _array(self);
            if (i < 0 || i >= a->Size()) return RaiseIndexError(key);
            a->_values[(size_t)i] = val;
            return true;
        }
    case OT_CLASS:
        // Class members change only through `<-`.
        if (fromThis && _roottable._type == OT_TABLE && _table(_roottable)->Set(key, val)) return true;
        return RaiseError("trying to set 'class'");
    case OT_USERDATA:
        if (GetMetaMethod(self, MT_SET, mm)) {
            SQObjectPtr args[2] = {SQObjectPtr(key), SQObjectPtr(val)}, dummy;
            Lookup r = CallLookupMetaMethod(this, mm, self, 2, args, dummy);
            if (r == Lookup::Found) return true;
            if (r == Lookup::Error) return false;
        }
        break;
    default: return RaiseError("trying to set '%s'", sqRawTypeName(self));
    }
    // With fromThis, a store that found no home is tried on the root table before an index error
    // is raised.
    if (fromThis && _roottable._type == OT_TABLE && _table(_roottable)->Set(key, val)) return true;
    return RaiseIndexError(key);
}

bool SQVM::RawSet(const SQObject& self, const SQObject& key, const SQObject& val) {
    switch (self._type) {
    case OT_TABLE:
        // Table stores bypass delegates and metamethods and may create the slot. A false NewSlot
        // is reported with the table's TooBig text.
        if (key._type == OT_NULL) return RaiseError("null cannot be used as index");
        if (!_table(self)->NewSlot(key, val)) return RaiseError("%s", _table(self)->TooBig().c_str());
        return true;
    case OT_INSTANCE:
        if (_instance(self)->Set(key, val)) return true;
        return RaiseIndexError(key);
    case OT_CLASS: return NewClassMember(_class(self), key, val, false);
    // Arrays have no metamethods, so the ordinary Set already behaves as raw.
    case OT_ARRAY: return Set(self, key, val);
    default: return RaiseError("trying to set '%s'", sqRawTypeName(self));
    }
}

bool SQVM::NewClassMember(SQClass* c, const SQObject& key, const SQObject& val, bool isStatic) {
    // Locked means the class has already been instantiated. Any result other than Added or Locked
    // is reported as the class being too big.
    switch (c->NewSlot(key, val, isStatic)) {
    case SQClassSlot::Added: return true;
    case SQClassSlot::Locked: return RaiseError("trying to modify a class that has already been instantiated");
    default: return RaiseError("%s", c->TooBig().c_str());
    }
}

bool SQVM::NewSlot(const SQObject& self, const SQObject& key, const SQObject& val, bool isStatic) {
    if (key._type == OT_NULL) return RaiseError("null cannot be used as index");
    switch (self._type) {
    case OT_TABLE: {
        SQTable* t = _table(self);
        // _newslot runs only for a key the table lacks, and its result is returned in place of
        // storing. An existing key is overwritten directly.
        if (!t->Find(key)) {
            SQObjectPtr mm;
            if (GetMetaMethod(self, MT_NEWSLOT, mm)) {
                SQObjectPtr args[2] = {SQObjectPtr(key), SQObjectPtr(val)}, dummy;
                return CallMetaMethod(mm, self, 2, args, dummy);
            }
        }
        if (!t->NewSlot(key, val)) return RaiseError("%s", t->TooBig().c_str());
        return true;
    }
    case OT_CLASS: return NewClassMember(_class(self), key, val, isStatic);
    case OT_INSTANCE:
        // An instance accepts only members it already has.
        if (_instance(self)->Set(key, val)) return true;
        return RaiseError("class instances do not support the new slot operator");
    default: return RaiseError("indexing %s with %s", sqRawTypeName(self), sqRawTypeName(key));
    }
}

bool SQVM::DeleteSlot(const SQObject& self, const SQObject& key, SQObjectPtr& old) {
    SQObjectPtr mm;
    switch (self._type) {
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA:
        // A _delslot handler takes over entirely, and its result becomes old. Instances and
        // userdata without one cannot lose slots.
        if (GetMetaMethod(self, MT_DELSLOT, mm)) return CallMetaMethod(mm, self, 1, &key, old);
        if (self._type == OT_TABLE) {
            // The removed value is returned in old, and a missing key raises an index error.
            if (!_table(self)->Get(key, old)) return RaiseIndexError(key);
            _table(self)->Remove(key);
            return true;
        }
        return RaiseError("cannot delete a slot from %s", sqRawTypeName(self));
    default: return RaiseError("attempt to delete a slot from a %s", sqRawTypeName(self));
    }
}

static const SQChar* OperatorText(SQOpcode op) {
    switch (op) {
    case OP_ADD: return "+";
    case OP_SUB: return "-";
    case OP_MUL: return "*";
    case OP_DIV: return "/";
    case OP_MOD: return "%";
    case OP_BITAND: return "&";
    case OP_BITOR: return "|";
    case OP_BITXOR: return "^";
    case OP_SHL: return "<<";
    case OP_SHR: return ">>";
    case OP_USHR: return ">>>";
    default: return "?";
    }
}

static SQMetaMethod ArithMetaMethod(SQOpcode op) {
    switch (op) {
    case OP_ADD: return MT_ADD;
    case OP_SUB: return MT_SUB;
    case OP_MUL: return MT_MUL;
    case OP_DIV: return MT_DIV;
    // OP_MOD maps here. Bitwise ops never reach this function, because Arith looks up metamethods
    // only for non-bitwise ops.
    default: return MT_MODULO;
    }
}

bool SQVM::Arith(SQOpcode op, const SQObject& a, const SQObject& b, SQObjectPtr& dest) {
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
        // Add, subtract, multiply and the shifts run on uint32_t, so overflow wraps: INT_MAX + 1
        // gives INT_MIN.
        uint32_t x = (uint32_t)_integer(a), y = (uint32_t)_integer(b);
        SQInteger ix = _integer(a), iy = _integer(b);
        switch (op) {
        case OP_ADD: dest.SetInteger((SQInteger)(x + y)); return true;
        case OP_SUB: dest.SetInteger((SQInteger)(x - y)); return true;
        case OP_MUL: dest.SetInteger((SQInteger)(x * y)); return true;
        case OP_DIV:
        case OP_MOD:
            // INT_MIN / -1 cannot be represented and is reported as division by zero as well.
            // Division truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
            if (iy == 0 || (iy == -1 && ix == INT_MIN)) return RaiseError("division by zero");
            dest.SetInteger(op == OP_DIV ? ix / iy : ix % iy);
            return true;
        case OP_BITAND: dest.SetInteger(ix & iy); return true;
        case OP_BITOR: dest.SetInteger(ix | iy); return true;
        case OP_BITXOR: dest.SetInteger(ix ^ iy); return true;
        // Shift counts use only their low five bits, so 1 << 33 gives 2. >> keeps the sign while
        // >>> fills with zeros: -8 >> 1 is -4, but -8 >>> 1 is 2147483644.
        case OP_SHL: dest.SetInteger((SQInteger)(x << (y & 31))); return true;
        case OP_SHR: dest.SetInteger(ix >> (y & 31)); return true;
        case OP_USHR: dest.SetInteger((SQInteger)(x >> (y & 31))); return true;
        default: break;
        }
    }
    // This relies on OP_BITAND through OP_USHR being contiguous. Mixed integer and float operands
    // take the float path, so 1 + 2.5 gives 3.5.
    bool bitwise = op >= OP_BITAND && op <= OP_USHR;
    if (!bitwise && (a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
        SQFloat x = sqToFloat(a), y = sqToFloat(b);
        switch (op) {
        case OP_ADD: dest.SetFloat(x + y); return true;
        case OP_SUB: dest.SetFloat(x - y); return true;
        case OP_MUL: dest.SetFloat(x * y); return true;
        case OP_DIV: dest.SetFloat(x / y); return true;
        case OP_MOD: dest.SetFloat(fmodf(x, y)); return true;
        default: break;
        }
    }
    // With one string operand, the other operand is turned into text, possibly through its
    // _tostring, so "a" + 1 gives "a1". xs and ys point at a string object when that side already
    // is one, so JoinTexts can hand it back unchanged.
    if (op == OP_ADD && (a._type == OT_STRING || b._type == OT_STRING)) {
        if (a._type == OT_STRING && b._type == OT_STRING) return JoinStrings(a, b, dest);
        SQText x, y;
        if (!TextOf(a, x) || !TextOf(b, y)) return false;
        const SQObject* xs = a._type == OT_STRING ? &a : (x.held._type == OT_STRING ? &x.held : nullptr);
        const SQObject* ys = b._type == OT_STRING ? &b : (y.held._type == OT_STRING ? &y.held : nullptr);
        return JoinTexts(x.text, x.len, xs, y.text, y.len, ys, dest);
    }
    // Only the left operand's metamethod is consulted, and the right operand is passed as its
    // argument.
    if (!bitwise && (a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA)) {
        SQObjectPtr mm;
        if (GetMetaMethod(a, ArithMetaMethod(op), mm)) return CallMetaMethod(mm, a, 1, &b, dest);
    }
    if (bitwise) return RaiseError("bitwise op between '%s' and '%s'", sqRawTypeName(a), sqRawTypeName(b));
    return RaiseError("arith op %s on between '%s' and '%s'", OperatorText(op), sqRawTypeName(a), sqRawTypeName(b));
}

bool SQVM::JoinStrings(const SQObject& a, const SQObject& b, SQObjectPtr& dest) {
    return JoinTexts(_string(a)->_val, _string(a)->_len, &a, _string(b)->_val, _string(b)->_len, &b, dest);
}

bool SQVM::JoinTexts(const SQChar* x, SQInteger xlen, const SQObject* xs, const SQChar* y, SQInteger ylen,
                     const SQObject* ys, SQObjectPtr& dest) {
    // The combined length is checked against kMaxStringSize before any text is made.
    if (!sqMayGrowTo((int64_t)xlen + ylen, kMaxStringSize, 1)) {
        return RaiseError("%s", sqSizeTooBig("a string", (int64_t)xlen + ylen, "bytes").c_str());
    }
    // Joining with an empty text gives the other string itself, when it is one.
    if (xlen == 0 && ys) {
        dest = *ys;
        return true;
    }
    if (ylen == 0 && xs) {
        dest = *xs;
        return true;
    }
    // With no string object to reuse, the text is built anew: 5 + "" has no existing string for
    // the 5, so it makes "5".
    dest = SQObjectPtr(_ss->_strings.AddJoined(_ss, x, xlen, y, ylen));
    return true;
}

bool SQVM::Unary(SQOpcode op, const SQObject& a, SQObjectPtr& dest) {
    switch (op) {
    case OP_UNM:
        if (a._type == OT_INTEGER) {
            // Negation wraps through uint32_t, so negating INT_MIN gives INT_MIN.
            dest.SetInteger((SQInteger)(0u - (uint32_t)_integer(a)));
            return true;
        }
        if (a._type == OT_FLOAT) {
            dest.SetFloat(-_float(a));
            return true;
        }
        if (a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) {
            SQObjectPtr mm;
            if (GetMetaMethod(a, MT_UNM, mm)) return CallMetaMethod(mm, a, 0, nullptr, dest);
        }
        return RaiseError("attempt to negate a %s", sqRawTypeName(a));
    case OP_BITNOT:
        if (a._type == OT_INTEGER) {
            dest.SetInteger(~_integer(a));
            return true;
        }
        return RaiseError("attempt to perform a bitwise op on a %s", sqRawTypeName(a));
    // Every other unary opcode is logical not, and the result is whether a is false.
    default: dest.SetBool(sqIsFalse(a)); return true;
    }
}

bool SQVM::CompareOp(uint8_t op, const SQObject& a, const SQObject& b, bool& result) {
    // Equality never fails; ordering goes through ObjCmp, which may raise an error.
    if (op == OP_EQ || op == OP_NE) {
        result = IsEqual(a, b) == (op == OP_EQ);
        return true;
    }
    SQInteger r = 0;
    if (!ObjCmp(a, b, r)) return false;
    switch (op) {
    case OP_LT: result = r < 0; break;
    case OP_LE: result = r <= 0; break;
    case OP_GT: result = r > 0; break;
    // The default branch serves OP_GE.
    default: result = r >= 0; break;
    }
    return true;
}

bool SQVM::BinaryOp(uint8_t op, const SQObject& a, const SQObject& b, SQObjectPtr& dest) {
    // This relies on OP_EQ through OP_GE being contiguous. OP_CMP3 yields ObjCmp's result, which
    // is -1, 0 or 1 except for a _cmp result, which passes through as it is.
    if (op >= OP_EQ && op <= OP_GE) {
        bool r = false;
        if (!CompareOp(op, a, b, r)) return false;
        dest.SetBool(r);
        return true;
    }
    if (op == OP_CMP3) {
        SQInteger r = 0;
        if (!ObjCmp(a, b, r)) return false;
        dest.SetInteger(r);
        return true;
    }
    return Arith((SQOpcode)op, a, b, dest);
}

bool SQVM::IsEqual(const SQObject& a, const SQObject& b) {
    // Values of one type compare through sqKeyEquals. An integer and a float compare as floats, so
    // 1 == 1.0 is true; any other mix of types is unequal.
    if (a._type == b._type) return sqKeyEquals(a, b);
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) return sqToFloat(a) == sqToFloat(b);
    return false;
}

bool SQVM::ObjCmp(const SQObject& a, const SQObject& b, SQInteger& result) {
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
        result = _integer(a) < _integer(b) ? -1 : (_integer(a) > _integer(b) ? 1 : 0);
        return true;
    }
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
        SQFloat x = sqToFloat(a), y = sqToFloat(b);
        result = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    if (a._type == OT_STRING && b._type == OT_STRING) {
        SQString* x = _string(a);
        SQString* y = _string(b);
        // Bytes are compared up to the shorter length, and on a tie the shorter string orders
        // first: "ab" < "abc" and "abd" > "abc".
        int c = memcmp(x->_val, y->_val, (size_t)(x->_len < y->_len ? x->_len : y->_len));
        if (c == 0) c = x->_len < y->_len ? -1 : (x->_len > y->_len ? 1 : 0);
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    // null orders below everything, so that arrays holding nulls can be sorted.
    if (a._type == OT_NULL || b._type == OT_NULL) {
        result = a._type == b._type ? 0 : (a._type == OT_NULL ? -1 : 1);
        return true;
    }
    if (a._type == b._type) {
        // A _cmp compares its object with another of the same type only.
        SQObjectPtr mm, r;
        if ((a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) && GetMetaMethod(a, MT_CMP, mm)) {
            if (!CallMetaMethod(mm, a, 1, &b, r)) return false;
            if (r._type != OT_INTEGER) return RaiseError("_cmp must return an integer");
            result = _integer(r);
            return true;
        }
        // Without a _cmp, same-typed objects order by address, and bools order by value.
        uintptr_t x = (uintptr_t)a._unVal.pUserPointer, y = (uintptr_t)b._unVal.pUserPointer;
        if (a._type == OT_BOOL) {
            x = (uintptr_t)_integer(a);
            y = (uintptr_t)_integer(b);
        }
        result = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    // Values of different types, other than two numbers or a null, cannot be ordered.
    return RaiseCompareError(a, b);
}

bool SQVM::TextOf(const SQObject& o, SQText& text) {
    // Numbers are written into the caller's digits buffer, and strings are pointed at in place.
    // Other values go through ToString, with held keeping the made string alive while text points
    // into it.
    switch (o._type) {
    case OT_STRING:
        text.text = _string(o)->_val;
        text.len = _string(o)->_len;
        return true;
    case OT_INTEGER:
        text.text = text.digits;
        text.len = (SQInteger)(std::to_chars(text.digits, text.digits + sizeof(text.digits), _integer(o)).ptr - text.digits);
        return true;
    case OT_FLOAT:
        FormatFloat(text.digits, sizeof(text.digits), _float(o));
        text.text = text.digits;
        text.len = (SQInteger)strlen(text.digits);
        return true;
    default:
        if (!ToString(o, text.held)) return false;
        text.text = _string(text.held)->_val;
        text.len = _string(text.held)->_len;
        return true;
    }
}

bool SQVM::ToString(const SQObject& o, SQObjectPtr& dest) {
    // Only tables, instances and userdata can have a _tostring. A result that is not a string is
    // replaced by the plain printed text.
    if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
        SQObjectPtr mm;
        if (GetMetaMethod(o, MT_TOSTRING, mm)) {
            if (!CallMetaMethod(mm, o, 0, nullptr, dest)) return false;
            TextFromToString(o, dest);
            return true;
        }
    }
    dest = SQObjectPtr(sqPrintObject(_ss, o));
    return true;
}

void SQVM::TextFromToString(const SQObject& o, SQObjectPtr& answer) {
    if (answer._type != OT_STRING) answer = SQObjectPtr(sqPrintObject(_ss, o));
}

bool SQVM::TypeOf(const SQObject& o, SQObjectPtr& dest) {
    if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
        SQObjectPtr mm;
        // _typeof's result is returned as it is, whether or not it is a string.
        if (GetMetaMethod(o, MT_TYPEOF, mm)) return CallMetaMethod(mm, o, 0, nullptr, dest);
    }
    dest = SQObjectPtr(_ss->String(sqTypeName(o._type)));
    return true;
}

bool SQVM::Clone(const SQObject& o, SQObjectPtr& dest) {
    SQObjectPtr result;
    switch (o._type) {
    case OT_TABLE: result = SQObjectPtr(_table(o)->Clone()); break;
    case OT_INSTANCE: result = SQObjectPtr(_instance(o)->Clone()); break;
    case OT_ARRAY: {
        // An array copy gets its own copy of the value vector, and no _cloned handler runs for it.
        SQArray* a = SQArray::Create(_ss, 0);
        result = SQObjectPtr(a);
        a->_values = _array(o)->_values;
        dest = result;
        return true;
    }
    // Strings are immutable and generators, threads and the rest hold state that a copy
    // would share: only containers are cloned.
    default: return RaiseError("cloning a %s", sqRawTypeName(o));
    }
    SQObjectPtr mm, dummy;
    // _cloned is called on the copy with the original as its argument. If it fails, the copy is
    // dropped and false is returned.
    if (GetMetaMethod(result, MT_CLONED, mm) && !CallMetaMethod(mm, result, 1, &o, dummy)) return false;
    dest = result;
    return true;
}

bool SQVM::Next(const SQObject& container, SQObjectPtr& iterator, SQObjectPtr& key, SQObjectPtr& val, bool& done) {
    done = false;
    // The iterator holds the next position as an integer; anything else, such as null before the
    // first step, starts at 0.
    SQInteger pos = iterator._type == OT_INTEGER ? _integer(iterator) : 0;
    switch (container._type) {
    case OT_TABLE: {
        // Table and class Next return the position to resume at, or a negative value when no
        // entries remain.
        SQInteger next = _table(container)->Next(pos, key, val);
        if (next < 0) break;
        iterator.SetInteger(next);
        return true;
    }
    case OT_ARRAY: {
        SQArray* a = _array(container);
        if (pos >= a->Size()) break;
        key.SetInteger(pos);
        val = sqRealValue(a->_values[(size_t)pos]);
        iterator.SetInteger(pos + 1);
        return true;
    }
    case OT_STRING: {
        SQString* s = _string(container);
        if (pos >= s->_len) break;
        key.SetInteger(pos);
        val.SetInteger((unsigned char)s->_val[pos]);
        iterator.SetInteger(pos + 1);
        return true;
    }
    case OT_CLASS: {
        SQInteger next = _class(container)->Next(pos, key, val);
        if (next < 0) break;
        iterator.SetInteger(next);
        return true;
    }
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr mm;
        // _nexti receives the previous index (the iterator) and returns the next one, with null
        // ending the loop. The value is then read with a non-raw lookup, which may run _get.
        if (GetMetaMethod(container, MT_NEXTI, mm)) {
            SQObjectPtr idx;
            if (!CallMetaMethod(mm, container, 1, &iterator, idx)) return false;
            if (idx._type == OT_NULL) break;
            if (!NextiValue(container, idx, val)) return false;
            key = idx;
            iterator = idx;
            return true;
        }
        if (container._type == OT_USERDATA) return RaiseError("cannot iterate userdata");
        return RaiseError("_nexti failed");
    }
    case OT_GENERATOR: {
        SQGenerator* g = _generator(container);
        if (g->_state == SQGeneratorState::Dead) break;
        if (!Resume(g, val)) return false;
        if (g->_state == SQGeneratorState::Dead) break;
        // A generator's key counts its yields from 0. A resume that leaves the generator dead ends
        // the loop without a value.
        key.SetInteger(pos);
        iterator.SetInteger(pos + 1);
        return true;
    }
    default: return RaiseError("cannot iterate %s", sqRawTypeName(container));
    }
    // Each break lands here when the container is exhausted: done is set, and the call still
    // succeeds.
    done = true;
    return true;
}
