/*
 * The C API's stack calls and value readers. Most functions take a slot index, resolve it through
 * StackAt, and then push, pop or copy that slot into C out-parameters. In sq_remove's arithmetic a
 * positive index counts from the frame base, starting at 1, and a negative one counts back from
 * the top. A typed getter on a mismatch returns SQ_ERROR and leaves its output alone; of the
 * getters only sq_getuserdata also records an error message, and sq_getsize, which returns -1
 * instead of a result code, records one too. The sq_obj* and reference functions work on HSQOBJECT
 * handles kept outside the stack, so a host holding one pairs sq_addref with sq_release.
 */
#include "squirrel/squirrel.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/squserdata.h"
#include "squirrel/sqvm.h"

// The slot is copied into a local first, so the value handed to Push does not alias a slot of the
// stack being written.
void sq_push(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx);
    v->Push(o);
}

void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) { v->Pop(nelemstopop); }
void sq_poptop(HSQUIRRELVM v) { v->Pop(); }

void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    // With _stackbase 10 and _top 15, index 2 resolves to slot 11 and index -1 to slot 14, the
    // top; index 0 resolves to _top and is rejected below.
    SQInteger abs = idx > 0 ? v->_stackbase + idx - 1 : v->_top + idx;
    // An index outside the current frame is ignored with no error.
    if (abs < v->_stackbase || abs >= v->_top) return;
    // Each later slot moves down one place, and the Pop then drops the duplicate left at the old
    // top.
    for (SQInteger i = abs; i < v->_top - 1; ++i) v->_stack[i] = std::move(v->_stack[i + 1]);
    v->Pop();
}

SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }

// newtop counts slots from the frame base: with base 10, newtop 3 gives target 13, reached by
// popping or by pushing nulls.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger target = v->_stackbase + newtop;
    // A negative newtop empties the frame rather than reaching below it.
    if (target < v->_stackbase) target = v->_stackbase;
    // The target is capped at half of kNativeStackRoom below the limit, so settop alone never
    // consumes all of that reserve.
    if (target > v->_stacklimit - kNativeStackRoom / 2) target = v->_stacklimit - kNativeStackRoom / 2;
    while (v->_top > target) v->Pop();
    while (v->_top < target) v->PushNull();
}

SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    // Only checks the room; on failure it records the error and returns SQ_ERROR.
    if (!v->HasRoom(nsize)) return sq_throwerror(v, "stack overflow");
    return SQ_OK;
}

SQInteger sq_cmp(HSQUIRRELVM v) {
    // Compares the top against the slot beneath it; result stays 0 unless ObjCmp writes it.
    SQInteger result = 0;
    v->ObjCmp(v->StackAt(-1), v->StackAt(-2), result);
    return result;
}

void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
    // A null pointer pushes null instead of a string, so the stack still grows by one.
    if (!s) {
        v->PushNull();
        return;
    }
    v->Push(SQObjectPtr(v->_ss->String(s, len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->Push(SQObjectPtr(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->PushInteger(n); }
// Any nonzero SQBool becomes true.
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(SQObjectPtr::Bool(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(SQObjectPtr::UserPointer(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->PushNull(); }

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return v->StackAt(idx)._type; }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx), res;
    // On failure nothing is pushed.
    if (!v->TypeOf(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    switch (o._type) {
    case OT_STRING: return _string(o)->_len;
    case OT_TABLE: return _table(o)->Count();
    case OT_ARRAY: return _array(o)->Size();
    case OT_USERDATA: return _userdata(o)->_size;
    // For instances and classes the size is the class's user-data size, not a member count.
    case OT_INSTANCE: return _instance(o)->_class->_udsize;
    case OT_CLASS: return _class(o)->_udsize;
    // Other types record "wrong type" and return -1, which the caller must test, since the return
    // is not an SQRESULT.
    default: sq_throwerror(v, "wrong type"); return -1;
    }
}

SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) { return sqHashKey(v->StackAt(idx)); }

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx), res;
    // On success the string is pushed, so the stack grows by one; BasePrint reads it back at -1.
    if (!v->ToString(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

// Uses script truthiness, so every type is accepted and none fails.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) { *b = sqIsFalse(v->StackAt(idx)) ? SQFalse : SQTrue; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_STRING) return SQ_ERROR;
    *c = _string(o)->_val;
    return SQ_OK;
}

SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar** c, SQInteger* size) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_STRING) return SQ_ERROR;
    *c = _string(o)->_val;
    *size = _string(o)->_len;
    return SQ_OK;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
    const SQObjectPtr& o = v->StackAt(idx);
    // Floats are accepted too and converted by sqToInteger.
    if (o._type & SQOBJECT_NUMERIC) {
        *i = sqToInteger(o);
        return SQ_OK;
    }
    // A bool yields its stored integer.
    if (o._type == OT_BOOL) {
        *i = _integer(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (!(o._type & SQOBJECT_NUMERIC)) return SQ_ERROR;
    *f = sqToFloat(o);
    return SQ_OK;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    const SQObjectPtr& o = v->StackAt(idx);
    // Only real bools are accepted, unlike sq_tobool.
    if (o._type != OT_BOOL) return SQ_ERROR;
    *b = _integer(o) ? SQTrue : SQFalse;
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_THREAD) return SQ_ERROR;
    *thread = _thread(o);
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_USERPOINTER) return SQ_ERROR;
    *p = _userpointer(o);
    return SQ_OK;
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag) {
    const SQObjectPtr& o = v->StackAt(idx);
    // Unlike the other getters, a mismatch also records an error message.
    if (o._type != OT_USERDATA) return sq_throwerror(v, "the object is not a userdata");
    *p = _userdata(o)->_data;
    // The type tag is optional; pass null to skip it.
    if (typetag) *typetag = _userdata(o)->_typetag;
    return SQ_OK;
}

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) {
    *po = v->StackAt(idx);
    return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->Push(obj); }

void sq_addref(HSQUIRRELVM, HSQOBJECT* po) { sqAddRef(*po); }

SQBool sq_release(HSQUIRRELVM, HSQOBJECT* po) {
    if (!ISREFCOUNTED(po->_type)) return SQTrue;
    // The count is read before the release, because a release of the last reference may free the
    // object; a count of 1 makes this report true.
    bool last = po->_unVal.pRefCounted->_uiRef <= 1;
    sqRelease(po->_type, po->_unVal);
    return last ? SQTrue : SQFalse;
}

SQUnsignedInteger sq_getrefcount(HSQUIRRELVM, HSQOBJECT* po) {
    return ISREFCOUNTED(po->_type) ? po->_unVal.pRefCounted->_uiRef : 0;
}

SQBool sq_hasweakref(const HSQOBJECT* po) {
    return ISREFCOUNTED(po->_type) && po->_unVal.pRefCounted->_weakref ? SQTrue : SQFalse;
}

// Clears the handle without releasing it, so a held reference must be released first.
void sq_resetobject(HSQOBJECT* po) {
    po->_type = OT_NULL;
    po->_unVal.raw = 0;
}

const SQChar* sq_objtostring(const HSQOBJECT* o) { return o->_type == OT_STRING ? _string(*o)->_val : nullptr; }
SQBool sq_objtobool(const HSQOBJECT* o) { return sqIsFalse(*o) ? SQFalse : SQTrue; }
SQInteger sq_objtointeger(const HSQOBJECT* o) {
    if (o->_type & SQOBJECT_NUMERIC) return sqToInteger(*o);
    // Non-numeric, non-bool objects give 0 with no error, unlike sq_getinteger.
    return o->_type == OT_BOOL ? _integer(*o) : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT* o) {
    if (o->_type & SQOBJECT_NUMERIC) return sqToFloat(*o);
    return o->_type == OT_BOOL ? (SQFloat)_integer(*o) : 0.0f;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT* o) {
    return o->_type == OT_USERPOINTER ? _userpointer(*o) : nullptr;
}

SQRESULT sq_getobjtypetag(const HSQOBJECT* o, SQUserPointer* typetag) {
    switch (o->_type) {
    // An instance reports its class's tag.
    case OT_INSTANCE: *typetag = _instance(*o)->_class->_typetag; return SQ_OK;
    case OT_CLASS: *typetag = _class(*o)->_typetag; return SQ_OK;
    case OT_USERDATA: *typetag = _userdata(*o)->_typetag; return SQ_OK;
    default: return SQ_ERROR;
    }
}
