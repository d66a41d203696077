/*
 * Classes and instances. A class maps each member key in _members to an integer handle of (index
 * << 1) | isMethod that points into _fields or _methods, where each entry holds the value and its
 * attributes. A derived class starts from a clone of its base's table and copies of its lists. An
 * instance is one block whose field values follow the object, copied from the class defaults;
 * creating one locks its class and bases against new fields. Small instance blocks go back to
 * per-size lists on the shared state and are reused from there.
 */
#include "squirrel/sqclass.h"

#include "squirrel/sqfunction.h"
#include "squirrel/sqgc.h"
#include "squirrel/sqlimits.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"

#include <cstdlib>
#include <memory>
#include <new>

// The class joins the chain once its members are there.
SQClass* SQClass::Create(SQSharedState* ss, SQClass* base) {
    // The unique_ptr frees the class if a later step throws before it is linked.
    std::unique_ptr<SQClass> c(new SQClass());
    c->_layout = base ? base->_layout : ss->_emptyClassLayout;  // a base's members are copied as they are
    c->_members = base ? base->_members->Clone() : SQTable::Create(ss);
    // The class holds its own reference on _members and releases it in Finalize.
    ++c->_members->_uiRef;
    if (base) {
        c->_fields = base->_fields;
        c->_methods = base->_methods;
        c->_base = base;
        // The base is referenced for the life of the class and released in Finalize.
        ++base->_uiRef;
        for (int i = 0; i < MT_LAST; ++i) c->_metamethods[i] = base->_metamethods[i];
        c->_constructor = base->_constructor;
        // The type tag is not inherited.
        c->_typetag = nullptr;
        c->_hook = base->_hook;
        c->_udsize = base->_udsize;
    }
    c->LinkInto(ss);
    return c.release();
}

SQClass::~SQClass() { Finalize(); }

void SQClass::Finalize() {
    sqRelease(_members);
    _members = nullptr;
    sqRelease(_base);
    _base = nullptr;
    // Swapping with an empty vector frees the storage, not just the elements.
    SQVector<SQClassMember>().swap(_fields);
    SQVector<SQClassMember>().swap(_methods);
    for (auto& m : _metamethods) m.Null();
    _constructor.Null();
    _attributes.Null();
}

void SQClass::Traverse(SQCollector& gc) {
    gc.Edge(_members);
    gc.Edge(_base);
    for (const SQVector<SQClassMember>* list : {&_fields, &_methods}) {
        for (const SQClassMember& m : *list) {
            gc.Edge(m.val);
            gc.Edge(m.attrs);
        }
    }
    for (const SQObjectPtr& m : _metamethods) gc.Edge(m);
    gc.Edge(_constructor);
    gc.Edge(_attributes);
}

// Whatever may fail (the layout step, the room for the member, its handle in _members) comes
// before anything changes, so that a refused or failed member leaves the class as it was.
SQClassSlot SQClass::NewSlot(const SQObject& key, const SQObject& val, bool isStatic) {
    SQSharedState* ss = _sharedState;
    // Statics always go to _methods, whatever the value's type.
    bool isMethod = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE || isStatic;
    // Instances hold a value for every field of their class (and of its bases) and share its
    // defaults: once one exists, only methods and statics may still be added or replaced.
    if (_locked && !isMethod) return SQClassSlot::Locked;
    SQObjectPtr* handle = _members->Find(key);
    if (handle) {
        (sqIsField(*handle) ? _fields : _methods)[(size_t)sqMemberIndex(*handle)].val = val;
    } else {
        SQVector<SQClassMember>& list = isMethod ? _methods : _fields;
        uint64_t layout = ss->NextClassLayout(_layout, key, isMethod);
        // Room is reserved before the handle is added, so the push_back below cannot fail once
        // _members has changed; capacities go 4, 8, 16.
        if (list.size() == list.capacity()) list.reserve(list.empty() ? 4 : list.size() * 2);
        // The third method gets handle (2 << 1) | 1 = 5, and the first field gets 0.
        if (!_members->NewSlot(key, SQObjectPtr((SQInteger)((list.size() << 1) | (isMethod ? 1 : 0))))) {
            return SQClassSlot::TooBig;
        }
        list.push_back({SQObjectPtr(val), SQObjectPtr()});
        _layout = layout;
    }
    // A closure added to a derived class records the base, with a reference, unless it already has
    // one.
    if (val._type == OT_CLOSURE && _base) {
        SQClosure* c = _closure(val);
        if (!c->_base) {
            c->_base = _base;
            ++_base->_uiRef;
        }
    }
    if (key._type == OT_STRING) {
        // Compared by string object identity, not by text.
        if (_string(key) == _string(ss->_constructorName)) {
            _constructor = val;
        } else {
            int mm = ss->MetaMethodIndex(_string(key));
            if (mm >= 0) _metamethods[mm] = val;
        }
    }
    return SQClassSlot::Added;
}

// Reports the member count the class would have reached.
std::string SQClass::TooBig() const { return sqSizeTooBig("a class", _members->Count() + 1, "members"); }

bool SQClass::Get(const SQObject& key, SQObjectPtr& out) {
    SQObjectPtr* handle = _members->Find(key);
    if (!handle) return false;
    out = sqRealValue(sqIsField(*handle) ? _fields[(size_t)sqMemberIndex(*handle)].val
                             : _methods[(size_t)sqMemberIndex(*handle)].val);
    return true;
}

bool SQClass::SetMemberAttributes(const SQObject& key, const SQObject& attrs) {
    SQObjectPtr* handle = _members->Find(key);
    if (!handle) return false;
    (sqIsField(*handle) ? _fields : _methods)[(size_t)sqMemberIndex(*handle)].attrs = attrs;
    return true;
}

bool SQClass::GetMemberAttributes(const SQObject& key, SQObjectPtr& out) {
    SQObjectPtr* handle = _members->Find(key);
    if (!handle) return false;
    out = (sqIsField(*handle) ? _fields : _methods)[(size_t)sqMemberIndex(*handle)].attrs;
    return true;
}

SQInteger SQClass::Next(SQInteger from, SQObjectPtr& key, SQObjectPtr& val) {
    SQObjectPtr handle;
    SQInteger next = _members->Next(from, key, handle);
    // Translates each handle from _members into the member's value.
    if (next >= 0) {
        val = sqRealValue(sqIsField(handle) ? _fields[(size_t)sqMemberIndex(handle)].val
                                : _methods[(size_t)sqMemberIndex(handle)].val);
    }
    return next;
}

// For 3 values this is sizeof(SQInstance) + 3 * sizeof(SQObjectPtr).
static size_t InstanceBytes(SQInteger nvalues) { return sizeof(SQInstance) + (size_t)nvalues * sizeof(SQObjectPtr); }

// Instances of small classes reuse the memory of dead ones of the same size.
static void* AllocateInstance(SQSharedState* ss, SQInteger nvalues) {
    // Reuse happens only for small value counts that have a kept block waiting.
    if (nvalues < SQSharedState::kKeptInstanceSizes && !ss->_keptInstances[nvalues].empty()) {
        void* p = ss->_keptInstances[nvalues].back();
        ss->_keptInstances[nvalues].pop_back();
        sqUnpoisonKept(p, InstanceBytes(nvalues));
        return p;
    }
    // The check runs before malloc, and a failed malloc throws rather than returning null.
    sqCheckAllocation();
    void* p = malloc(InstanceBytes(nvalues));
    if (!p) throw std::bad_alloc();
    return p;
}

static void FreeInstance(SQSharedState* ss, void* p, SQInteger nvalues) {
    if (nvalues < SQSharedState::kKeptInstanceSizes) {
        std::vector<void*>& kept = ss->_keptInstances[nvalues];
        // A block is kept only while the list has spare capacity, so freeing never allocates.
        if (kept.size() < kept.capacity()) {
            sqPoisonKept(p, InstanceBytes(nvalues));
            kept.push_back(p);
            return;
        }
    }
    free(p);
}

SQInstance* SQInstance::Create(SQSharedState* ss, SQClass* c) {
    static_assert(sizeof(SQInstance) % alignof(SQObjectPtr) == 0, "the values follow the instance");
    SQInteger nvalues = (SQInteger)c->_fields.size();
    // Everything that can fail is allocated before the instance joins the chain.
    std::unique_ptr<unsigned char, decltype(&free)> udbuffer(nullptr, &free);
    if (c->_udsize > 0) {
        sqCheckAllocation();
        // calloc zero-fills the user-data buffer.
        udbuffer.reset((unsigned char*)calloc(1, (size_t)c->_udsize));
        if (!udbuffer) throw std::bad_alloc();
    }
    void* mem = AllocateInstance(ss, nvalues);
    sqCountBytes((int64_t)InstanceBytes(nvalues));
    SQInstance* inst = new (mem) SQInstance();
    // The values start right after the object, inside the same block.
    inst->_values = reinterpret_cast<SQObjectPtr*>(inst + 1);
    // _nvalues counts only the values already constructed.
    for (const SQClassMember& m : c->_fields) new (&inst->_values[inst->_nvalues++]) SQObjectPtr(m.val);
    inst->LinkInto(ss);
    inst->_class = c;
    ++c->_uiRef;
    // The walk stops at the first class already locked, since this loop locked its bases with it.
    for (SQClass* k = c; k && !k->_locked; k = k->_base) k->_locked = true;
    inst->_hook = c->_hook;
    if (udbuffer) {
        inst->_udbuffer = udbuffer.release();
        // The user pointer starts out as the user-data buffer.
        inst->_userpointer = inst->_udbuffer;
    }
    return inst;
}

void SQInstance::RunReleaseHook() {
    SQRELEASEHOOK hook = _hook;
    // The hook is cleared before it runs, so it runs at most once even though Finalize can run
    // more than once.
    _hook = nullptr;
    if (hook) hook(_userpointer, _class ? _class->_udsize : 0);
}

// The values need no destructor of their own: Finalize has emptied them.
SQInstance::~SQInstance() {
    Finalize();
    if (_udbuffer) free(_udbuffer);
}

void SQInstance::Destroy() {
    ClearWeakRef();
    Unlink();
    SQSharedState* ss = _sharedState;
    // The shared state and value count are saved because the object is unusable after its
    // destructor.
    SQInteger nvalues = _nvalues;
    this->~SQInstance();
    FreeInstance(ss, this, nvalues);
    sqCountBytes(-(int64_t)InstanceBytes(nvalues));
}

void SQInstance::Finalize() {
    RunReleaseHook();
    for (SQInteger i = 0; i < _nvalues; ++i) _values[i].Null();
    sqRelease(_class);
    _class = nullptr;
}

void SQInstance::Traverse(SQCollector& gc) {
    gc.Edge(_class);
    for (SQInteger i = 0; i < _nvalues; ++i) gc.Edge(_values[i]);
}

bool SQInstance::Get(const SQObject& key, SQObjectPtr& out) {
    SQObjectPtr* handle = _class->_members->Find(key);
    if (!handle) return false;
    out = sqRealValue(Member(*handle));
    return true;
}

bool SQInstance::Set(const SQObject& key, const SQObject& val) {
    SQObjectPtr* handle = _class->_members->Find(key);
    // Only fields can be set; a method or an unknown key returns false.
    if (!handle || !sqIsField(*handle)) return false;
    _values[sqMemberIndex(*handle)] = val;
    return true;
}

bool SQInstance::InstanceOf(const SQClass* c) const {
    // Walks the base chain, so an instance counts as an instance of its own class and of every
    // base.
    for (const SQClass* k = _class; k; k = k->_base) {
        if (k == c) return true;
    }
    return false;
}

SQInstance* SQInstance::Clone() {
    SQInstance* inst = Create(_sharedState, _class);
    // Copies the current field values over the defaults Create filled in.
    for (SQInteger i = 0; i < _nvalues; ++i) inst->_values[i] = _values[i];
    return inst;
}
