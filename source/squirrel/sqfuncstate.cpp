/*
 * Builds one function's bytecode and tracks the value stack's depth while doing so. Each Emit
 * appends an instruction and applies that instruction's stack effect, and the deepest point
 * reached sizes the frame. The peephole steps (EmitPop, EmitBinary, EmitBinaryOnLocal,
 * EmitConditionalJump) rewrite or drop the latest instructions only when no jump lands among them;
 * MarkTarget records that boundary in _lastTarget. Literals are deduplicated through a table, and
 * outers are found by walking the parent states. Finish must come after the last emit, because it
 * numbers the lookup caches over the finished code.
 */
#include "squirrel/sqfuncstate.h"

#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"

SQFuncState::SQFuncState(SQSharedState* ss, SQFuncState* parent) : _parent(parent), _ss(ss) {
    _proto = SQFunctionProto::Create(ss);
    // The state holds its own reference to the prototype, and the destructor gives it back through
    // sqRelease.
    ++_proto->_uiRef;
    // Maps each literal value to its index in _proto->_literals, so a repeated value reuses its
    // slot.
    _literalIndex = SQObjectPtr(SQTable::Create(ss));
}

SQFuncState::~SQFuncState() { sqRelease(_proto); }

void SQFuncState::Adjust(SQInteger delta) {
    _stack += delta;
    if (_stack > _maxstack) _maxstack = _stack;
}

void SQFuncState::SetLine(SQInteger line) {
    if (line == _line) return;
    _line = line;
    auto& infos = _proto->_lineinfos;
    // When no instruction was emitted since the last entry, that entry's line is overwritten, so a
    // pc keeps only the latest line.
    if (!infos.empty() && infos.back().pc == PC()) {
        infos.back().line = line;
    } else {
        infos.push_back({PC(), line});
    }
}

// The net change in stack depth from one instruction, given its operands. For example, OP_CALL
// with arg 2 gives -3, and OP_NEWCLASS with a = 3 gives 1 - 2 = -1.
static SQInteger StackEffect(SQOpcode op, SQInteger arg, SQInteger a, SQInteger c) {
    switch (op) {
    case OP_LOADNULL:
    case OP_LOADINT:
    case OP_LOADFLOAT:
    case OP_LOADBOOL:
    case OP_LOADK:
    case OP_GETLOCAL:
    case OP_GETOUTER:
    case OP_GETROOT:
    case OP_GETBASE:
    case OP_GETENV:
    case OP_DUP:
    case OP_NEWTABLE:
    case OP_PREPCALLK: return 1;
    case OP_INCLOCAL:
    case OP_INCOUTER:
    // a == 2 is the form EmitPop produces, which leaves no result behind.
    case OP_INCENV: return a == 2 ? 0 : 1;
    case OP_DUP2:
    case OP_PREPCALLENV: return 2;
    case OP_STORELOCAL:
    case OP_JZ:
    case OP_JNZ:
    case OP_THROW:
    case OP_AND:
    case OP_OR:
    case OP_GET:
    case OP_DELETE:
    case OP_INCFIELD:
    case OP_IN:
    case OP_INSTANCEOF:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_BITAND:
    case OP_BITOR:
    case OP_BITXOR:
    case OP_SHL:
    case OP_SHR:
    case OP_USHR:
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
    case OP_CMP3: return -1;
    case OP_SET:
    case OP_NEWSLOT:
    case OP_NEWSLOTKEEP: return -2;
    case OP_NEWMEMBER: return -3;
    case OP_POP: return -arg;
    case OP_CALL: return -(arg + 1);
    case OP_NEWARRAY: return a ? -arg : 1 - arg;
    case OP_CLOSURE: return 1 - c - a;
    case OP_NEWCLASS: return 1 - ((a & 1) + ((a >> 1) & 1));
    case OP_YIELD: return -a;
    case OP_ARITHLK:
    case OP_ARITHLL: return 1;
    case OP_LOCALARITH: return arg == 1 ? -1 : 0;
    case OP_JCMP: return -2;
    case OP_JCMPK:
    case OP_JCMPL: return -1;
    default: return 0;
    }
}

// Narrows a to 8 bits and c to 16 bits, then returns the index of the new instruction.
SQInteger SQFuncState::Emit(SQOpcode op, SQInteger arg, SQInteger a, SQInteger c) {
    SQInstruction i;
    i.op = op;
    i.a = (uint8_t)a;
    i.c = (uint16_t)c;
    i.arg = arg;
    i.arg2 = 0;
    _proto->_code.push_back(i);
    Adjust(StackEffect(op, arg, a, c));
    return PC() - 1;
}

// A value computed only to be dropped: fold "assign then pop" into a plain store.
void SQFuncState::EmitPop(SQInteger n) {
    if (n <= 0) return;
    auto& code = _proto->_code;
    // This is the same test as CanFold(1). If a jump is recorded to land at PC(), then a rewritten
    // last instruction would change what that jump runs, so a plain POP is emitted instead.
    if (n == 1 && !code.empty() && _lastTarget < PC()) {
        SQInstruction& last = code.back();
        // Each rewrite turns the last instruction into a form that leaves no value, and Adjust(-1)
        // takes back the push counted for it.
        if (last.op == OP_SETLOCAL) {
            last.op = OP_STORELOCAL;
            Adjust(-1);
            return;
        }
        if (last.op == OP_SETENV && last.a == 0) {
            last.a = 1;
            Adjust(-1);
            return;
        }
        if (last.op == OP_LOCALARITH && last.arg == 0) {
            last.arg = 1;
            Adjust(-1);
            return;
        }
        if ((last.op == OP_INCLOCAL || last.op == OP_INCOUTER || last.op == OP_INCENV) && last.a != 2) {
            last.a = 2;
            Adjust(-1);
            return;
        }
        // A local read that is only dropped has no effect, so the instruction is removed outright.
        if (last.op == OP_GETLOCAL) {
            code.pop_back();
            Adjust(-1);
            return;
        }
    }
    Emit(OP_POP, n);
}

void SQFuncState::SetJump(SQInteger at, SQInteger target) {
    SQInstruction& i = _proto->_code[(size_t)at];
    // Fused compare-and-jump forms carry an operand in arg, so their offset lives in arg2. The
    // offset counts from the next instruction: at 10 and target 15 give 4.
    if (i.op >= OP_JCMP && i.op <= OP_STEPJCMPLK) {
        i.arg2 = target - (at + 1);
    } else {
        i.arg = target - (at + 1);
    }
}

bool SQFuncState::IsFoldable(SQOpcode op) {
    return (op >= OP_ADD && op <= OP_GE) || op == OP_CMP3;
}

static bool IsComparison(uint8_t op) { return op >= OP_EQ && op <= OP_GE; }

// Instructions from `from` on can be merged when no jump lands among them.
bool SQFuncState::CanFold(SQInteger count) const {
    // Example: with PC 8 and count 2, from is 6, and a target recorded at 7 blocks the fold.
    SQInteger from = PC() - count;
    return from >= 0 && _lastTarget <= from;
}

void SQFuncState::EmitBinary(SQOpcode op) {
    auto& code = _proto->_code;
    // For `x + 1` with x in slot 3, GETLOCAL 3 and LOADINT 1 become ARITHLK with arg 1, a = op,
    // and c = 3. Each removed push is undone, and Emit then counts the fused form's own effect.
    if (IsFoldable(op) && CanFold(1) && code.back().op == OP_LOADINT) {
        SQInteger k = code.back().arg;
        code.pop_back();
        Adjust(-1);
        // The slot must fit c's 16 bits.
        if (CanFold(1) && code.back().op == OP_GETLOCAL && code.back().arg <= 0xFFFF) {
            SQInteger slot = code.back().arg;
            code.pop_back();
            Adjust(-1);
            Emit(OP_ARITHLK, k, op, slot);
            return;
        }
        // ARITHK's effect is 0: the left operand stays on the stack and is replaced by the result.
        Emit(OP_ARITHK, k, op);
        return;
    }
    // Only the left slot goes into the 16-bit c; the right slot goes into arg.
    if (IsFoldable(op) && CanFold(2) && code.back().op == OP_GETLOCAL && code[code.size() - 2].op == OP_GETLOCAL &&
        code[code.size() - 2].arg <= 0xFFFF) {
        SQInteger right = code.back().arg;
        SQInteger left = code[code.size() - 2].arg;
        code.resize(code.size() - 2);
        Adjust(-2);
        Emit(OP_ARITHLL, right, op, left);
        return;
    }
    Emit(op);
}

// Unlike EmitBinary, no IsFoldable check is made, so every operator is fused here.
void SQFuncState::EmitBinaryOnLocal(SQOpcode op, SQInteger slot) {
    auto& code = _proto->_code;
    if (CanFold(1) && code.back().op == OP_LOADINT) {
        SQInteger k = code.back().arg;
        code.pop_back();
        Adjust(-1);
        Emit(OP_ARITHLK, k, op, slot);
        return;
    }
    if (CanFold(1) && code.back().op == OP_GETLOCAL) {
        SQInteger right = code.back().arg;
        code.pop_back();
        Adjust(-1);
        Emit(OP_ARITHLL, right, op, slot);
        return;
    }
    Emit(OP_ARITHL, 0, op, slot);
}

SQInteger SQFuncState::EmitConditionalJump(bool whenTrue) {
    auto& code = _proto->_code;
    if (CanFold(1)) {
        SQInstruction last = code.back();
        SQOpcode fused = (SQOpcode)0;
        // A plain comparison's opcode moves into a, which then names the operator of JCMP.
        if (IsComparison(last.op)) {
            fused = OP_JCMP;
            last.a = last.op;
        } else if (last.op == OP_ARITHK && IsComparison(last.a)) {
            fused = OP_JCMPK;
        } else if (last.op == OP_ARITHLK && IsComparison(last.a)) {
            fused = OP_JCMPLK;
        } else if (last.op == OP_ARITHLL && IsComparison(last.a)) {
            fused = OP_JCMPLL;
        } else if (last.op == OP_ARITHL && IsComparison(last.a)) {
            fused = OP_JCMPL;
        }
        if (fused) {
            code.pop_back();
            // The removed instruction's effect is undone before the jump's is applied. For OP_LT,
            // the depth goes d-1 → d → d-2 after JCMP, so both operands are consumed.
            Adjust(-StackEffect((SQOpcode)last.op, last.arg, last.a, last.c));
            // The when-true flag shares the a byte with the operator.
            return Emit(fused, last.arg, last.a | (whenTrue ? kJumpWhenTrue : 0), last.c);
        }
    }
    return Emit(whenTrue ? OP_JNZ : OP_JZ, 0);
}

SQInteger SQFuncState::Literal(const SQObject& value) {
    SQTable* index = _table(_literalIndex);
    // A repeated value returns the index stored on its first use, so no new literal is added.
    if (SQObjectPtr* p = index->Find(value)) return _integer(*p);
    SQInteger n = (SQInteger)_proto->_literals.size();
    _proto->_literals.push_back(SQObjectPtr(value));
    index->NewSlot(value, SQObjectPtr(n));
    return n;
}

SQInteger SQFuncState::Literal(const char* s) { return Literal(SQObjectPtr(_ss->String(s))); }

SQInteger SQFuncState::PushLocal(const SQObject& name) {
    SQInteger slot = (SQInteger)_locals.size();
    _locals.push_back({SQObjectPtr(name), slot, PC(), false});
    // The depth is raised to at least slot + 1, so _maxstack covers the new local.
    if (_stack < slot + 1) Adjust(slot + 1 - _stack);
    return slot;
}

void SQFuncState::PopLocals(SQInteger count) {
    for (SQInteger n = 0; n < count; ++n) {
        SQCompiledLocal& l = _locals.back();
        // Records the local's debug range from startpc up to the current pc, newest local first.
        _proto->_localvarinfos.push_back({l.name, l.slot, l.startpc, PC()});
        _locals.pop_back();
    }
}

SQInteger SQFuncState::FindLocal(const SQString* name) const {
    // The search runs from the newest local, so a shadowing inner declaration wins.
    for (SQInteger i = (SQInteger)_locals.size() - 1; i >= 0; --i) {
        const SQObjectPtr& n = _locals[(size_t)i].name;
        if (n._type == OT_STRING && _string(n) == name) return _locals[(size_t)i].slot;
    }
    return -1;
}

SQInteger SQFuncState::OuterIndex(const SQString* name) const {
    const auto& outers = _proto->_outers;
    for (size_t i = 0; i < outers.size(); ++i) {
        if (_string(outers[i].name) == name) return (SQInteger)i;
    }
    return -1;
}

// Walks out to the function that has the name (as a local of its parent, or as an outer already),
// then back in, giving each function on the way an outer that refers to the one outside it. A
// loop, not recursion: functions nest as deep as the compiler allows.
SQInteger SQFuncState::FindOuter(const SQString* name) {
    SQInteger idx = OuterIndex(name);
    if (idx >= 0) return idx;
    std::vector<SQFuncState*> inner;
    bool fromParentLocal = false;
    for (SQFuncState* s = this; idx < 0; s = s->_parent) {
        // Reaching the outermost function without a match returns -1 and adds no outers.
        if (!s->_parent) return -1;
        inner.push_back(s);
        idx = s->_parent->FindLocal(name);
        if (idx >= 0) {
            s->_parent->_locals[(size_t)idx].captured = true;
            fromParentLocal = true;
        } else {
            idx = s->_parent->OuterIndex(name);
        }
    }
    // Example: C inside B inside A, where x is A's local 2. B gets outer {true, 2} at index 0, and
    // C gets {false, 0}, which refers to B's outer.
    for (size_t k = inner.size(); k-- > 0;) {
        auto& outers = inner[k]->_proto->_outers;
        outers.push_back({fromParentLocal, idx, SQObjectPtr((SQString*)name)});
        idx = (SQInteger)outers.size() - 1;
        fromParentLocal = false;
    }
    return idx;
}

bool SQFuncState::AnyCapturedFrom(SQInteger localIndex) const {
    // Scans linearly from localIndex to the newest local.
    for (size_t i = (size_t)localIndex; i < _locals.size(); ++i) {
        if (_locals[i].captured) return true;
    }
    return false;
}

SQFunctionProto* SQFuncState::Finish() {
    // The frame reserves two slots beyond the deepest stack point reached.
    _proto->_stacksize = _maxstack + 2;
    int32_t caches = 0;
    // Each named-lookup instruction gets its own cache, numbered in code order and stored in arg2.
    for (SQInstruction& i : _proto->_code) {
        switch (i.op) {
        case OP_GETK:
        case OP_GETENV:
        case OP_SETENV:
        case OP_PREPCALLK:
        case OP_PREPCALLENV:
        case OP_INCENV: i.arg2 = caches++; break;
        default: break;
        }
    }
    _proto->_lookupCaches.resize((size_t)caches);
    // Closes every local still open, so its debug range ends at the final pc.
    PopLocals((SQInteger)_locals.size());
    return _proto;
}
