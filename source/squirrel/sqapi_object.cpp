/*
 * Implements the part of the Squirrel stack API that makes and changes objects: userdata, tables,
 * arrays, native closures, classes and instances, plus attributes, type tags, release hooks, weak
 * references, delegates, slots and iteration. Each call finds its operands on the VM stack by
 * index, with negative indices counting from the top. Most type checks fail through sq_throwerror
 * before anything is popped. Calls that pop their key or value first, such as sq_set, sq_get and
 * sq_rawget, have already consumed those operands when they fail. On success the operands taken
 * from the top are popped and any result is pushed, while the object named by idx stays where it
 * was.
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

#include <algorithm>

// The returned pointer is the new userdata's own block of size bytes, for the caller to fill in
// place.
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
    SQUserData* ud = SQUserData::Create(v->_ss, (SQInteger)size);
    v->Push(SQObjectPtr(ud));
    return ud->_data;
}

void sq_newtable(HSQUIRRELVM v) { v->Push(SQObjectPtr(SQTable::Create(v->_ss))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity) {
    v->Push(SQObjectPtr(SQTable::Create(v->_ss, initialcapacity)));
}
void sq_newarray(HSQUIRRELVM v, SQInteger size) {
    // Negative sizes become 0 and sizes above kMaxArraySize are cut to it, so sq_newarray(v, -3)
    // pushes an empty array.
    v->Push(SQObjectPtr(SQArray::Create(v->_ss, size < 0 ? 0 : (size > kMaxArraySize ? kMaxArraySize : size))));
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQInteger nfreevars) {
    SQNativeClosure* nc = SQNativeClosure::Create(v->_ss, func, nfreevars);
    SQObjectPtr o(nc);
    // The top nfreevars values become the outers in stack order: with a then b on top and
    // nfreevars 2, a is outer 0 and b is outer 1. o keeps the closure referenced while those
    // values are popped.
    for (SQInteger i = 0; i < nfreevars; ++i) nc->_outers[(size_t)i] = v->StackAt(-nfreevars + i);
    v->Pop(nfreevars);
    v->Push(o);
}

// The closure must be on top of the stack. A null typemask leaves the mask list empty. With
// SQ_MATCHTYPEMASKSTRING, the parameter count becomes the number of masks parsed, so a mask string
// that parses into three masks gives 3. An invalid mask leaves the closure unchanged.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
    SQObjectPtr& o = v->Top();
    if (o._type != OT_NATIVECLOSURE) return sq_throwerror(v, "native closure expected");
    SQNativeClosure* nc = _nativeclosure(o);
    std::vector<SQInteger> masks;
    if (typemask && !sqParseTypeMask(typemask, masks)) return sq_throwerror(v, "invalid typemask");
    nc->_typecheck = masks;
    nc->_nparamscheck = nparamscheck == SQ_MATCHTYPEMASKSTRING ? (SQInteger)masks.size() : nparamscheck;
    return SQ_OK;
}

SQBool sq_closuretakes(HSQUIRRELVM v, SQInteger idx, SQInteger nargs) {
    const SQObjectPtr& o = v->StackAt(idx);
    // Anything but a script closure answers true, so native closures and other values are never
    // refused; for a script closure, its function's Takes decides.
    return o._type != OT_CLOSURE || _closure(o)->_function->Takes(nargs) ? SQTrue : SQFalse;
}

SQRESULT sq_setnamedparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
    SQRESULT result = sq_setparamscheck(v, nparamscheck, typemask);
    // The flag is set only when the check itself was applied.
    if (SQ_SUCCEEDED(result)) _nativeclosure(v->Top())->_countErrorNamed = true;
    return result;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx);
    // The environment must be on top and must be a table, class or instance. o is a copy because
    // the Pop below removes the slot env refers to.
    SQObjectPtr& env = v->Top();
    if (env._type != OT_TABLE && env._type != OT_CLASS && env._type != OT_INSTANCE) {
        return sq_throwerror(v, "invalid environment");
    }
    // The clone holds only a weak reference to the environment, and the original closure at idx is
    // left unbound.
    SQObjectPtr weak = sqMakeWeakRef(env);
    SQObjectPtr result;
    if (o._type == OT_CLOSURE) {
        SQClosure* c = _closure(o)->Clone();
        result = SQObjectPtr(c);
        c->SetEnv(_weakref(weak));
    } else if (o._type == OT_NATIVECLOSURE) {
        SQNativeClosure* c = _nativeclosure(o)->Clone();
        result = SQObjectPtr(c);
        c->SetEnv(_weakref(weak));
    } else {
        return sq_throwerror(v, "the target is not a closure");
    }
    // The environment on top is replaced by the bound clone.
    v->Pop();
    v->Push(result);
    return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
    SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_NATIVECLOSURE) return sq_throwerror(v, "the object is not a nativeclosure");
    _nativeclosure(o)->_name = SQObjectPtr(v->_ss->String(name));
    return SQ_OK;
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQInteger* nparams, SQInteger* nfreevars) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type == OT_CLOSURE) {
        *nparams = _closure(o)->_function->NumParams();
        *nfreevars = (SQInteger)_closure(o)->_outers.size();
        return SQ_OK;
    }
    if (o._type == OT_NATIVECLOSURE) {
        *nparams = _nativeclosure(o)->_nparamscheck;
        *nfreevars = (SQInteger)_nativeclosure(o)->_outers.size();
        return SQ_OK;
    }
    return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type == OT_CLOSURE) {
        SQObjectPtr name = _closure(o)->_function->_name;
        v->Push(name);
        return SQ_OK;
    }
    if (o._type == OT_NATIVECLOSURE) {
        SQObjectPtr name = _nativeclosure(o)->_name;
        v->Push(name);
        return SQ_OK;
    }
    return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQInteger nval) {
    SQObjectPtr o = v->StackAt(idx);
    SQObjectPtr value = v->Top();
    // nval is a zero-based outer index. A native closure's outer slot is replaced. For a script
    // closure the value is written through the outer's value pointer, which changes the variable
    // itself. Only the value on top is popped.
    if (o._type == OT_NATIVECLOSURE && nval >= 0 && nval < (SQInteger)_nativeclosure(o)->_outers.size()) {
        _nativeclosure(o)->_outers[(size_t)nval] = value;
    } else if (o._type == OT_CLOSURE && nval >= 0 && nval < (SQInteger)_closure(o)->_outers.size()) {
        *_outer(_closure(o)->_outers[(size_t)nval])->_valptr = value;
    } else {
        return sq_throwerror(v, "invalid free var index");
    }
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
    _instance(o)->_userpointer = p;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag,
                          SQBool throwerror) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_INSTANCE) {
        return throwerror ? sq_throwerror(v, "the object is not a class instance") : SQ_ERROR;
    }
    SQInstance* inst = _instance(o);
    // A non-null typetag must be carried by the instance's class or one of its bases, found by
    // walking _base upward. A null typetag skips the check. With throwerror false a failure
    // returns SQ_ERROR quietly and leaves *p unwritten.
    if (typetag) {
        bool found = false;
        for (SQClass* c = inst->_class; c && !found; c = c->_base) found = c->_typetag == typetag;
        if (!found) return throwerror ? sq_throwerror(v, "invalid type tag") : SQ_ERROR;
    }
    *p = inst->_userpointer;
    return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    // The userdata size can only be changed while the class is unlocked.
    if (_class(o)->_locked) return sq_throwerror(v, "the class is locked");
    _class(o)->_udsize = udsize;
    return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    SQClass* base = nullptr;
    SQObjectPtr baseObj;
    // With hasbase, the base class on top is popped and replaced by the new class. A non-class
    // base is refused and left on the stack.
    if (hasbase) {
        baseObj = v->Top();
        if (baseObj._type != OT_CLASS) return sq_throwerror(v, "invalid base type");
        base = _class(baseObj);
        v->Pop();
    }
    v->Push(SQObjectPtr(SQClass::Create(v->_ss, base)));
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    // Only SQInstance::Create runs here, so no script code is called.
    v->Push(SQObjectPtr(SQInstance::Create(v->_ss, _class(o))));
    return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx);
    if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    // The key is at -2 and the value at -1. A null key sets the class's own attributes; otherwise
    // it sets that member's attributes. On success the two operands are replaced by the previous
    // attributes; a key that is not a member fails with both left in place.
    SQObjectPtr key = v->StackAt(-2), val = v->StackAt(-1), old;
    if (key._type == OT_NULL) {
        old = _class(o)->_attributes;
        _class(o)->_attributes = val;
    } else if (_class(o)->GetMemberAttributes(key, old)) {
        _class(o)->SetMemberAttributes(key, val);
    } else {
        return sq_throwerror(v, "wrong index");
    }
    v->Pop(2);
    v->Push(old);
    return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx);
    if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    // The key on top is replaced by the attributes found, with a null key meaning the class's own
    // attributes.
    SQObjectPtr key = v->Top(), attrs;
    if (key._type == OT_NULL) {
        attrs = _class(o)->_attributes;
    } else if (!_class(o)->GetMemberAttributes(key, attrs)) {
        return sq_throwerror(v, "wrong index");
    }
    v->Pop();
    v->Push(attrs);
    return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_INSTANCE) return sq_throwerror(v, "the object is not a class instance");
    v->Push(SQObjectPtr(_instance(o)->_class));
    return SQ_OK;
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_CLASS) return sq_throwerror(v, "the object is not a class");
    if (_class(o)->_base) {
        v->Push(SQObjectPtr(_class(o)->_base));
    } else {
        // A class without a base pushes null rather than failing.
        v->PushNull();
    }
    return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v) {
    const SQObjectPtr& inst = v->StackAt(-2);
    const SQObjectPtr& cls = v->StackAt(-1);
    // The two top values are read but not popped, and wrong types answer false rather than raising
    // an error.
    if (inst._type != OT_INSTANCE || cls._type != OT_CLASS) return SQFalse;
    return _instance(inst)->InstanceOf(_class(cls)) ? SQTrue : SQFalse;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    const SQObjectPtr& o = v->StackAt(idx);
    // Only userdata and classes carry a tag; sq_getinstanceup matches an instance through its
    // class chain.
    if (o._type == OT_USERDATA) {
        _userdata(o)->_typetag = typetag;
    } else if (o._type == OT_CLASS) {
        _class(o)->_typetag = typetag;
    } else {
        return sq_throwerror(v, "invalid object type");
    }
    return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) {
    if (SQ_FAILED(sq_getobjtypetag(&v->StackAt(idx), typetag))) return sq_throwerror(v, "invalid object type");
    return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    const SQObjectPtr& o = v->StackAt(idx);
    switch (o._type) {
    case OT_USERDATA: _userdata(o)->_hook = hook; break;
    case OT_INSTANCE: _instance(o)->_hook = hook; break;
    case OT_CLASS: _class(o)->_hook = hook; break;
    // Hooks exist only on userdata, instances and classes; any other type is ignored without an
    // error.
    default: break;
    }
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    switch (o._type) {
    case OT_USERDATA: return _userdata(o)->_hook;
    case OT_INSTANCE: return _instance(o)->_hook;
    case OT_CLASS: return _class(o)->_hook;
    default: return nullptr;
    }
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr w = sqMakeWeakRef(v->StackAt(idx));
    v->Push(w);
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type != OT_WEAKREF) return sq_throwerror(v, "the object must be a weakref");
    SQObjectPtr target(_weakref(o)->_obj);
    v->Push(target);
    return SQ_OK;
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
    const SQObjectPtr& d = v->_ss->DefaultDelegate(t);
    // A type whose default delegate entry is null is refused.
    if (d._type == OT_NULL) return sq_throwerror(v, "the type doesn't have a default delegate");
    v->Push(d);
    return SQ_OK;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE && self._type != OT_CLASS) return sq_throwerror(v, "invalid type");
    // The key is at -2 and the value at -1; both are popped whatever NewSlot answers. A null key
    // or a target other than a table or class fails before any pop.
    SQObjectPtr key = v->StackAt(-2), val = v->StackAt(-1);
    if (key._type == OT_NULL) return sq_throwerror(v, "null is not a valid key");
    bool ok = v->NewSlot(self, key, val, bstatic != 0);
    v->Pop(2);
    return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE && self._type != OT_INSTANCE && self._type != OT_USERDATA) {
        return sq_throwerror(v, "invalid type");
    }
    SQObjectPtr key = v->Top(), old, mm;
    // The key is popped before any lookup, so every later failure has already consumed it.
    v->Pop();
    // A missing table slot is no error here (unlike the script's delete).
    bool missing = self._type == OT_TABLE && !_table(self)->Find(key) && !v->GetMetaMethod(self, MT_DELSLOT, mm);
    if (!missing && !v->DeleteSlot(self, key, old)) return SQ_ERROR;
    if (pushval) v->Push(old);
    return SQ_OK;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE) return sq_throwerror(v, "invalid type");
    SQObjectPtr key = v->Top(), old;
    v->Pop();
    // No metamethods are used and a missing key is no error: old stays unset, and with pushval
    // that unset value is pushed.
    _table(self)->Get(key, old);
    _table(self)->Remove(key);
    if (pushval) v->Push(old);
    return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = v->StackAt(idx), key = v->StackAt(-2), val = v->StackAt(-1);
    // The key and value are popped before Set runs, so they are gone even when it fails.
    v->Pop(2);
    return v->Set(self, key, val) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = v->StackAt(idx), key = v->Top(), val;
    v->Pop();
    // On failure the key is already popped and nothing is pushed.
    if (!v->Get(self, key, val, false)) return SQ_ERROR;
    v->Push(val);
    return SQ_OK;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = v->StackAt(idx), key = v->Top(), val;
    v->Pop();
    bool found = false;
    switch (self._type) {
    case OT_TABLE: found = _table(self)->Get(key, val); break;
    case OT_CLASS: found = _class(self)->Get(key, val); break;
    case OT_INSTANCE: found = _instance(self)->Get(key, val); break;
    case OT_ARRAY:
        // An array key must be numeric, and its integer must lie in 0..size-1; index 3 on a
        // three-element array fails. A failed lookup raises after the key was popped.
        if (key._type & SQOBJECT_NUMERIC) {
            SQInteger i = sqToInteger(key);
            found = i >= 0 && i < _array(self)->Size();
            if (found) val = _array(self)->_values[(size_t)i];
        }
        break;
    default: return sq_throwerror(v, "rawget works only on array/table/instance and class");
    }
    if (!found) return sq_throwerror(v, "the index doesn't exist");
    v->Push(val);
    return SQ_OK;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = v->StackAt(idx), key = v->StackAt(-2), val = v->StackAt(-1);
    v->Pop(2);
    return v->RawSet(self, key, val) ? SQ_OK : SQ_ERROR;
}

// Answers null when the value at idx is not an array, which each array call below turns into the
// same error.
static SQArray* ArrayAt(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    return o._type == OT_ARRAY ? _array(o) : nullptr;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    // Room is asked for before push_back, so an array at its limit refuses with TooBig's message
    // and the value stays on the stack.
    if (!a->MakeRoom(1)) return sq_throwerror(v, a->TooBig(1).c_str());
    a->_values.push_back(v->Top());
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    if (a->_values.empty()) return sq_throwerror(v, "empty array");
    // The element is copied before pop_back. With pushval it is pushed; otherwise it is dropped.
    SQObjectPtr last = a->_values.back();
    a->_values.pop_back();
    if (pushval) v->Push(last);
    return SQ_OK;
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    if (newsize < 0) return sq_throwerror(v, "negative size");
    // Only growth is checked, for the difference: going from size 4 to 10 asks room for 6.
    // Shrinking always succeeds.
    if (newsize > a->Size() && !a->MakeRoom(newsize - a->Size())) {
        return sq_throwerror(v, SQArray::TooBigAt(newsize).c_str());
    }
    a->_values.resize((size_t)newsize);
    return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    std::reverse(a->_values.begin(), a->_values.end());
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    // Valid indices are 0..size-1, and later elements shift down by one.
    if (itemidx < 0 || itemidx >= a->Size()) return sq_throwerror(v, "index out of range");
    a->_values.erase(a->_values.begin() + itemidx);
    return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    SQArray* a = ArrayAt(v, idx);
    if (!a) return sq_throwerror(v, "the object is not an array");
    // destpos may equal the size, which appends. The value on top is inserted and then popped.
    if (destpos < 0 || destpos > a->Size()) return sq_throwerror(v, "index out of range");
    if (!a->MakeRoom(1)) return sq_throwerror(v, a->TooBig(1).c_str());
    a->_values.insert(a->_values.begin() + destpos, v->Top());
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = v->StackAt(idx), d = v->Top();
    // The delegate on top must be a table, or null, which clears it.
    if (d._type != OT_TABLE && d._type != OT_NULL) return sq_throwerror(v, "invalid delegate type");
    SQTable* dt = d._type == OT_TABLE ? _table(d) : nullptr;
    if (self._type == OT_TABLE) {
        // The new delegate's chain is walked and refused if it reaches self. For example, making a
        // the delegate of b fails when b is already a's delegate.
        for (SQTable* t = dt; t; t = t->_delegate) {
            if (t == _table(self)) return sq_throwerror(v, "delegate cycle");
        }
        _table(self)->SetDelegate(dt);
    } else if (self._type == OT_USERDATA) {
        _userdata(self)->SetDelegate(dt);
    } else {
        return sq_throwerror(v, "wrong type");
    }
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& self = v->StackAt(idx);
    SQTable* d = nullptr;
    if (self._type == OT_TABLE) {
        d = _table(self)->_delegate;
    } else if (self._type == OT_USERDATA) {
        d = _userdata(self)->_delegate;
    } else {
        return sq_throwerror(v, "wrong type");
    }
    // Null is pushed when there is no delegate.
    if (d) {
        v->Push(SQObjectPtr(d));
    } else {
        v->PushNull();
    }
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = v->StackAt(idx), res;
    // v->Clone decides which types can be cloned; on failure nothing is pushed.
    if (!v->Clone(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    // The container is at idx and the iterator on top.
    SQObjectPtr container = v->StackAt(idx), iterator = v->Top(), key, val;
    bool done;
    if (!v->Next(container, iterator, key, val, done)) return SQ_ERROR;
    // When iteration is done, SQ_ERROR is returned with the stack unchanged, which is how a
    // caller's loop ends.
    if (done) return SQ_ERROR;
    // The iterator is replaced in place by its advanced state, and the key and value are pushed
    // above it.
    v->Top() = iterator;
    v->Push(key);
    v->Push(val);
    return SQ_OK;
}

// Only tables and arrays are cleared. The container stays on the stack, now empty.
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    const SQObjectPtr& o = v->StackAt(idx);
    if (o._type == OT_TABLE) {
        _table(o)->Clear();
    } else if (o._type == OT_ARRAY) {
        _array(o)->_values.clear();
    } else {
        return sq_throwerror(v, "clear only works on table and array");
    }
    return SQ_OK;
}
