#pragma once

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"
#include "squirrel/sqvm_native.h"

#include <cstdio>
#include <cstdlib>

// The steps the script loop (sqexecute.cpp) runs inline: entering a called frame, member lookups
// through the instructions' caches, default-delegate methods, the integer and float paths of
// the operators, and the metamethods that run as frames of the loop.

// EnterFrame for a call from the script loop, with the common case inline: the arguments match
// the parameters, no defaults or varargs, no bound environment, room on the stack.
[[gnu::always_inline]] static inline bool EnterCalledFrame(SQVM* v, SQClosure* c, SQObjectPtr* base, SQInteger nargs,
                                                          SQObjectPtr*& sp) {
    const SQFunctionProto* f = c->_function;
    if (nargs == f->NumParams() && !f->_varparams && !c->_env &&
        (base - v->_stack) + f->_stacksize + kNativeStackRoom + 1 <= v->_stacksize &&
        v->_calls.size() < (size_t)kMaxCallDepth) {
        sp = base + nargs;
        return true;
    }
    return v->EnterFrame(c, base, nargs, sp);
}

static bool IsFalse(const SQObjectPtr& o) { return sqIsFalse(o); }

// The slots above the loop's stack top hold no reference: whatever pops a value releases it (an
// integer may stay behind), so a push writes its value there without releasing the old one. The
// integer operators' destinations hold an integer or such an empty slot. A debug build checks.
[[gnu::always_inline]] static inline void ExpectNoReference([[maybe_unused]] const SQObjectPtr& slot) {
#ifndef NDEBUG
    if (ISREFCOUNTED(slot._type)) {
        fputs("a reference where the script loop writes without releasing\n", stderr);
        abort();
    }
#endif
}

[[gnu::always_inline]] static inline void Fill(SQObjectPtr& slot, const SQObject& value) {
    ExpectNoReference(slot);
    slot._type = value._type;
    slot._unVal = value._unVal;
    sqAddRef(slot);
}

[[gnu::always_inline]] static inline void FillInteger(SQObjectPtr& slot, SQInteger value) {
    ExpectNoReference(slot);
    slot._type = OT_INTEGER;
    slot._unVal.raw = 0;
    slot._unVal.nInteger = value;
}

[[gnu::always_inline]] static inline void FillBool(SQObjectPtr& slot, bool value) {
    ExpectNoReference(slot);
    slot._type = OT_BOOL;
    slot._unVal.raw = 0;
    slot._unVal.nInteger = value ? 1 : 0;
}

[[gnu::always_inline]] static inline void FillNull(SQObjectPtr& slot) {
    ExpectNoReference(slot);
    slot._type = OT_NULL;
    slot._unVal.raw = 0;
}

// The lookup cache of the instruction being run.
static inline SQLookupCache& CacheOf(const SQCallInfo* ci, const SQInstruction& i) {
    return ci->closure->_function->_lookupCaches[(size_t)i.arg2];
}

// The handle of a member of the class, -1 when it has none.
[[gnu::always_inline]] static inline SQInteger CachedMember(SQClass* c, const SQString* name, SQLookupCache& cache) {
    if (cache.layout != c->_layout) {
        SQObjectPtr* h = c->_members->FindString(name);
        cache.member = h ? _integer(*h) : -1;
        cache.layout = c->_layout;
    }
    return cache.member;
}

// A free name that no member of the instance's class holds: the root table's slot, when the
// class has no _get and the name is no default-delegate method. Null: take the slow path.
static SQObjectPtr* FindFromInstanceRoot(SQVM* v, SQInstance* inst, const SQString* name) {
    if (inst->_class->_metamethods[MT_GET]._type != OT_NULL) return nullptr;
    if (_table(v->_ss->_instanceDelegate)->FindString(name)) return nullptr;
    if (v->_roottable._type != OT_TABLE) return nullptr;
    return _table(v->_roottable)->FindString(name);
}

// Fast lookup of a free name from a method: the instance's members, then the root table.
[[gnu::always_inline]] static inline SQObjectPtr* FindFromInstance(SQVM* v, SQInstance* inst, const SQString* name,
                                                                  SQLookupCache& cache) {
    SQInteger h = CachedMember(inst->_class, name, cache);
    if (h >= 0) return &inst->Member(h);
    return FindFromInstanceRoot(v, inst, name);
}

// Runs a default-delegate method inline: args[0] is the receiver. False leaves the call to
// the native, for other receivers, argument counts and every error.
static inline bool RunIntrinsic(SQIntrinsic id, SQObjectPtr* args, SQInteger nargs, SQObjectPtr& result) {
    const SQObjectPtr& self = args[0];
    switch (id) {
    case SQIntrinsic::ArrayLen:
        if (nargs != 1 || self._type != OT_ARRAY) return false;
        result.SetInteger(_array(self)->Size());
        return true;
    case SQIntrinsic::ArrayAppend:
        if (nargs != 2 || self._type != OT_ARRAY || !_array(self)->MakeRoom(1)) return false;
        _array(self)->_values.push_back(std::move(args[1]));
        result = self;
        return true;
    case SQIntrinsic::ArrayTop:
        if (nargs != 1 || self._type != OT_ARRAY || _array(self)->_values.empty()) return false;
        result = _array(self)->_values.back();
        return true;
    case SQIntrinsic::StringLen:
        if (nargs != 1 || self._type != OT_STRING) return false;
        result.SetInteger(_string(self)->_len);
        return true;
    case SQIntrinsic::TableLen:
        if (nargs != 1 || self._type != OT_TABLE) return false;
        result.SetInteger(_table(self)->Count());
        return true;
    default: return false;
    }
}

// A literal of the running function. Read through the frame rather than kept in a register:
// the loop has too few registers for every pointer it would like to keep.
static inline const SQObjectPtr& Literal(const SQCallInfo* ci, int32_t index) {
    return ci->closure->_function->_literals[(size_t)index];
}

[[gnu::always_inline]] static inline bool IntCompare(uint8_t op, SQInteger x, SQInteger y) {
    if (op == OP_LT) return x < y;  // the common case, tested before the jump table
    switch (op) {
    case OP_EQ: return x == y;
    case OP_NE: return x != y;
    case OP_LT: return x < y;
    case OP_LE: return x <= y;
    case OP_GT: return x > y;
    default: return x >= y;
    }
}

// Integer fast path of a binary operator; false leaves the case (and its errors) to the slow path.
[[gnu::always_inline]] static inline bool IntBinary(uint8_t op, SQInteger x, SQInteger y, SQObjectPtr& dest) {
    uint32_t ux = (uint32_t)x, uy = (uint32_t)y;
    if (op == OP_ADD) {  // the common case, tested before the jump table
        FillInteger(dest, (SQInteger)(ux + uy));
        return true;
    }
    switch (op) {
    case OP_ADD: FillInteger(dest, (SQInteger)(ux + uy)); return true;
    case OP_SUB: FillInteger(dest, (SQInteger)(ux - uy)); return true;
    case OP_MUL: FillInteger(dest, (SQInteger)(ux * uy)); return true;
    case OP_DIV:
        if (y == 0 || (y == -1 && x == INT32_MIN)) return false;
        FillInteger(dest, x / y);
        return true;
    case OP_MOD:
        if (y == 0 || (y == -1 && x == INT32_MIN)) return false;
        FillInteger(dest, x % y);
        return true;
    case OP_BITAND: FillInteger(dest, x & y); return true;
    case OP_BITOR: FillInteger(dest, x | y); return true;
    case OP_BITXOR: FillInteger(dest, x ^ y); return true;
    case OP_SHL: FillInteger(dest, (SQInteger)(ux << (uy & 31))); return true;
    case OP_SHR: FillInteger(dest, x >> (uy & 31)); return true;
    case OP_USHR: FillInteger(dest, (SQInteger)(ux >> (uy & 31))); return true;
    case OP_CMP3: FillInteger(dest, x < y ? -1 : (x > y ? 1 : 0)); return true;
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: FillBool(dest, IntCompare(op, x, y)); return true;
    default: return false;
    }
}

// Arithmetic and comparisons of two numbers when one is a float (the integer pair has its
// own path, and its errors). Comparisons go through the three-way result as the general comparison does,
// so NaN compares as it does there.
[[gnu::always_inline]] static inline bool FloatBinary(uint8_t op, const SQObject& a, const SQObject& b,
                                                       SQObjectPtr& dest) {
    if (!(a._type & SQOBJECT_NUMERIC) || !(b._type & SQOBJECT_NUMERIC)) return false;
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) return false;  // division by zero, say
    SQFloat x = sqToFloat(a), y = sqToFloat(b);
    int r = x < y ? -1 : (x > y ? 1 : 0);
    switch (op) {
    case OP_ADD: dest.SetFloat(x + y); return true;
    case OP_SUB: dest.SetFloat(x - y); return true;
    case OP_MUL: dest.SetFloat(x * y); return true;
    case OP_DIV: dest.SetFloat(x / y); return true;
    case OP_EQ: dest.SetBool(x == y); return true;
    case OP_NE: dest.SetBool(x != y); return true;
    case OP_LT: dest.SetBool(r < 0); return true;
    case OP_LE: dest.SetBool(r <= 0); return true;
    case OP_GT: dest.SetBool(r > 0); return true;
    case OP_GE: dest.SetBool(r >= 0); return true;
    case OP_CMP3: dest.SetInteger(r); return true;
    default: return false;
    }
}

// The metamethod of an instance on the left of an arithmetic or comparison operator, which
// the interpreter then runs as a frame of its own; null when there is none (or when `+`
// joins the instance's text with a string, or a comparison's right operand is no instance).
static inline const SQObjectPtr* OperatorMetaMethod(uint8_t op, const SQObject& a, SQObjectType rightType) {
    if (a._type != OT_INSTANCE) return nullptr;
    SQMetaMethod mm;
    switch (op) {
    case OP_ADD:
        if (rightType == OT_STRING) return nullptr;
        mm = MT_ADD;
        break;
    case OP_SUB: mm = MT_SUB; break;
    case OP_MUL: mm = MT_MUL; break;
    case OP_DIV: mm = MT_DIV; break;
    case OP_MOD: mm = MT_MODULO; break;
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
    case OP_CMP3:
        if (rightType != OT_INSTANCE) return nullptr;
        mm = MT_CMP;
        break;
    default: return nullptr;
    }
    const SQObjectPtr& m = _instance(a)->MetaMethod(mm);
    return m._type == OT_NULL ? nullptr : &m;
}

// The _tostring that a string joined with an instance needs, when it is a script function the
// interpreter can run as a frame of its own.
static inline const SQObjectPtr* TextMetaMethod(const SQObject& a, const SQObject& b) {
    const SQObject* inst;
    if (a._type == OT_STRING && b._type == OT_INSTANCE) {
        inst = &b;
    } else if (a._type == OT_INSTANCE && b._type == OT_STRING) {
        inst = &a;
    } else {
        return nullptr;
    }
    const SQObjectPtr& m = _instance(*inst)->MetaMethod(MT_TOSTRING);
    if (m._type != OT_CLOSURE || _closure(m)->_function->_generator) return nullptr;
    return &m;
}

// The _get or _set of an instance that the interpreter runs as a frame of its own: a script
// function, and for _get only when the key is no method of the instance's default delegate
// (those come first). Null when the general path must run it.
static inline const SQObjectPtr* LookupMetaMethod(SQVM* v, SQInstance* inst, SQMetaMethod mm, const SQObject& key) {
    const SQObjectPtr& m = inst->MetaMethod(mm);
    if (m._type != OT_CLOSURE || _closure(m)->_function->_generator) return nullptr;
    if (mm == MT_GET && _table(v->_ss->_instanceDelegate)->Find(key)) return nullptr;
    return &m;
}

// The operator an arithmetic or comparison instruction applies: plain forms name it in op,
// fused forms in a (besides the jump flag).
static inline uint8_t OperatorOf(const SQInstruction& c) {
    return c.op >= OP_ADD && c.op <= OP_CMP3 ? c.op : (uint8_t)(c.a & 0x7F);
}

static inline SQFrameResult OperatorResult(uint8_t op) {
    return op >= OP_LT && op <= OP_CMP3 ? SQFrameResult::Compare : SQFrameResult::Metamethod;
}
