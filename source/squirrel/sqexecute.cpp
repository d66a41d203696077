/*
 * Runs a script closure in one dispatch loop, in which script callees, generator resumes,
 * constructors, foreach steps and instance metamethods run as frames pushed on _calls instead of
 * as nested calls to Execute. Each frame's SQFrameResult tells OP_RETURN and OP_YIELD where the
 * callee's value goes: into the callee's slot, back to a _get or _set site, into a foreach's
 * variables, into a comparison, or through a fused operator's finish. The call, operator_slow,
 * operator_done and finish_compare blocks are reached by goto, with _callArgs and _callResult
 * carrying the call's shape. Errors raised in the loop, std::bad_alloc included, reach the
 * exception block. That block either resumes at the newest trap owned by this run or unwinds every
 * frame from entryDepth up and returns false.
 */
#include "squirrel/sqexecute_steps.h"

#include <cstring>

// Returns true with ret set when the run's root frame returns or yields, or when the thread
// suspends. Returns false after an uncaught error, with the stack popped back to stackbase and the
// error in _lasterror. resume restarts a saved generator instead of entering closure afresh.
bool SQVM::Execute(SQClosure* closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& ret, bool raiseerror,
                   SQGenerator* resume) {
    // Without a closure this wakes a suspended thread, whose frames are still in place.
    bool wakeUp = closure == nullptr;
    // The suspended run's entry frame supplies the closure and the base.
    if (wakeUp) {
        closure = _calls[_suspendedEntry].closure;
        stackbase = _calls[_suspendedEntry].base - _stack;
    }
    SQObjectPtr keepClosure(closure);
    SQObjectPtr* base = _stack + stackbase;
    SQObjectPtr* sp = base + nargs;
    SQObjectPtr tmp;
    // A wakeup is not refused by the nesting limit; every other entry is checked, before any frame
    // exists.
    if (_nestedcalls >= _maxNestedCalls && !wakeUp) {
        RaiseError("stack overflow");
        PopTo(stackbase);
        if (raiseerror && !_errorNotified) CallErrorHandler(_lasterror);
        return false;
    }
    const SQInstruction* ip;
    size_t entryDepth;
    SQCallInfo* ci;
    if (wakeUp) {
        // A wakeup continues in the innermost frame at its saved ip and stack top. entryDepth
        // stays the suspended run's entry frame, so unwinding stops there.
        entryDepth = _suspendedEntry;
        ci = &_calls.back();
        base = ci->base;
        sp = _stack + _suspendedTop;
        ip = ci->ip;
        ++_nestedcalls;
    } else {
        if (resume) {
            // The generator's saved locals are copied back above base, and execution continues at
            // its saved pc.
            sp = RestoreGenerator(resume, base);
            ip = closure->_function->_code.data() + resume->_pc;
        } else {
            // _top covers the arguments while EnterFrame runs.
            _top = sp - _stack;
            // Through a copy: taking sp's address would keep it out of a register in the loop.
            SQObjectPtr* entrySp = sp;
            if (!EnterFrame(closure, base, nargs, entrySp)) {
                PopTo(stackbase);
                if (raiseerror && !_errorNotified) CallErrorHandler(_lasterror);
                return false;
            }
            sp = entrySp;
            // Calling a generator function runs none of its body. The prepared frame is captured
            // in a new generator, which becomes the result, and the stack is popped back to
            // stackbase.
            if (closure->_function->_generator) {
                bool made = true;
                try {
                    ret = MakeGenerator(closure, base, sp);
                } catch (const std::bad_alloc&) {
                    // An allocation failure here is the call's error, and what RaiseOutOfMemory
                    // returns becomes the result.
                    made = RaiseOutOfMemory();
                }
                _top = sp - _stack;
                PopTo(stackbase);
                if (!made && raiseerror && !_errorNotified) CallErrorHandler(_lasterror);
                return made;
            }
            ip = closure->_function->_code.data();
        }
        // The index of this run's root frame. Traps with a depth at or above it belong to this
        // run, and an uncaught error unwinds back to it.
        entryDepth = _calls.size();
        SQCallInfo frame;
        frame.ip = ip;
        frame.base = base;
        frame.closure = closure;
        frame.generator = resume;
        // root marks the frame whose return or yield leaves Execute, instead of continuing in a
        // caller frame of the loop.
        frame.root = true;
        _calls.push_back(frame);
        ++_nestedcalls;
        ci = &_calls.back();
        // The call hook fires for fresh calls, not when a generator is resumed.
        if (!resume && HasDebugHook()) {
            _top = sp - _stack;
            CallDebugHook('c', closure, closure->_function->_declarationLine);
        }
    }

    // A wakeup flagged to throw goes to the exception block at once, at the point where the thread
    // suspended, instead of delivering a value.
    if (wakeUp && _wakeupThrow) {
        _wakeupThrow = false;
        goto exception;
    }
    // The handler sits outside the dispatch loop so that a wakeup can enter it directly.
    // An allocation that fails inside an instruction is the script error "Out of memory" there:
    // the handler unwinds from the loop's registers as after any error, and what the instruction
    // was building goes with the slots it drops.
    for (;;) {
        try {
        for (;;) {
            // ip moves past the instruction before it runs. Jump offsets therefore count from the
            // next instruction, and the labels below read the current instruction as ip[-1].
            const SQInstruction& i = *ip++;
            switch (i.op) {
            case OP_LOADNULL: FillNull(*sp++); continue;
            case OP_LOADINT: FillInteger(*sp++, i.arg); continue;
            case OP_LOADFLOAT: {
                SQFloat f;
                // The float's bits travel in arg; memcpy reinterprets them without breaking
                // aliasing rules.
                memcpy(&f, &i.arg, sizeof(f));
                (sp++)->SetFloat(f);
                continue;
            }
            case OP_LOADBOOL: (sp++)->SetBool(i.arg != 0); continue;
            case OP_LOADK: Fill(*sp++, Literal(ci, i.arg)); continue;
            case OP_GETLOCAL: Fill(*sp++, base[i.arg]); continue;
            case OP_SETLOCAL: base[i.arg] = sp[-1]; continue;
            case OP_STORELOCAL: base[i.arg] = std::move(*--sp); continue;
            case OP_GETOUTER: *sp++ = *_outer(ci->closure->_outers[(size_t)i.arg])->_valptr; continue;
            case OP_SETOUTER: *_outer(ci->closure->_outers[(size_t)i.arg])->_valptr = sp[-1]; continue;
            case OP_GETROOT: *sp++ = _roottable; continue;
            case OP_GETBASE:
                if (ci->closure->_base) {
                    *sp++ = SQObjectPtr(ci->closure->_base);
                } else {
                    (sp++)->Null();
                }
                continue;
            // Looks up a name in the frame's `this`. A table's own slot, or an instance member
            // found through the per-instruction cache, is pushed directly; delegates, metamethods
            // and misses go through Get.
            case OP_GETENV: {
                if (base[0]._type == OT_TABLE) {
                    if (SQObjectPtr* p = _table(base[0])->FindString(_string(Literal(ci, i.arg)))) {
                        *sp++ = sqRealValue(*p);
                        continue;
                    }
                } else if (base[0]._type == OT_INSTANCE) {
                    if (SQObjectPtr* p =
                            FindFromInstance(this, _instance(base[0]), _string(Literal(ci, i.arg)), CacheOf(ci, i))) {
                        *sp++ = sqRealValue(*p);
                        continue;
                    }
                }
                // _top is synced from sp before each slow call, because sp lives only in this loop
                // and the called code works on the stack from _top up. Without the sync, values
                // pushed there would overwrite live slots.
                _top = sp - _stack;
                if (!Get(base[0], Literal(ci, i.arg), tmp, false, true)) goto exception;
                *sp++ = std::move(tmp);
                continue;
            }
            case OP_SETENV:
                // Only a field is written in place. A method or an unknown name goes through Set,
                // so this path never overwrites a method.
                if (base[0]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(base[0]);
                    SQInteger h = CachedMember(inst->_class, _string(Literal(ci, i.arg)), CacheOf(ci, i));
                    if (h >= 0 && sqIsField(h)) {
                        // With i.a set, the assignment is a statement and its value is popped;
                        // otherwise the value stays as the expression's result.
                        if (i.a) {
                            inst->_values[sqMemberIndex(h)] = std::move(*--sp);
                        } else {
                            inst->_values[sqMemberIndex(h)] = sp[-1];
                        }
                        continue;
                    }
                }
                _top = sp - _stack;
                if (!Set(base[0], Literal(ci, i.arg), sp[-1], true)) goto exception;
                if (i.a) (--sp)->Null();
                continue;
            case OP_POP:
                // Popped slots are nulled so that they release what they referenced.
                for (int32_t n = i.arg; n > 0; --n) (--sp)->Null();
                continue;
            case OP_DUP:
                *sp = sp[-1];
                ++sp;
                continue;
            case OP_DUP2:
                sp[0] = sp[-2];
                sp[1] = sp[-1];
                sp += 2;
                continue;
            case OP_GET:
                // An integer index inside the array is read directly; an index out of range falls
                // through to Get, which reports it.
                if (sp[-2]._type == OT_ARRAY && sp[-1]._type == OT_INTEGER) {
                    SQArray* a = _array(sp[-2]);
                    SQInteger idx = _integer(sp[-1]);
                    if (idx >= 0 && idx < a->Size()) {
                        // The element goes to tmp before the container's slot is overwritten,
                        // since that overwrite may release the array holding it.
                        tmp = sqRealValue(a->_values[(size_t)idx]);
                        (--sp)->Null();
                        sp[-1] = std::move(tmp);
                        continue;
                    }
                } else if (sp[-2]._type == OT_TABLE) {
                    // A slot of the table itself; delegates and _get take the slow path.
                    if (SQObjectPtr* p = _table(sp[-2])->Find(sp[-1])) {
                        tmp = sqRealValue(*p);
                        (--sp)->Null();
                        sp[-1] = std::move(tmp);
                        continue;
                    }
                } else if (sp[-2]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(sp[-2]);
                    if (SQObjectPtr* h = inst->_class->_members->Find(sp[-1])) {
                        tmp = sqRealValue(inst->Member(*h));
                        (--sp)->Null();
                        sp[-1] = std::move(tmp);
                        continue;
                    }
                    // A _get metamethod runs as a frame of this loop. The stack [inst, key]
                    // becomes [key, _get, inst, key], so the callee sees inst as `this` and key as
                    // its argument. OP_RETURN puts the result in the first slot, and the exception
                    // block reads the key copy from there if _get throws null.
                    if (const SQObjectPtr* mm = LookupMetaMethod(this, inst, MT_GET, sp[-1])) {
                        // key copy, _get, instance, key
                        sp[0] = std::move(sp[-2]);
                        sp[-2] = sp[-1];
                        sp[1] = std::move(sp[-1]);
                        sp[-1] = *mm;
                        sp += 2;
                        _callArgs = 2;
                        _callResult = SQFrameResult::Get;
                        goto call_here;
                    }
                }
                _top = sp - _stack;
                if (!Get(sp[-2], sp[-1], tmp, false)) goto exception;
                (--sp)->Null();
                sp[-1] = std::move(tmp);
                continue;
            case OP_GETK:
                // Works like OP_GET with a string constant as the key; an instance member is found
                // through the per-instruction cache.
                if (sp[-1]._type == OT_TABLE) {
                    if (SQObjectPtr* p = _table(sp[-1])->FindString(_string(Literal(ci, i.arg)))) {
                        sp[-1] = sqRealValue(*p);
                        continue;
                    }
                } else if (sp[-1]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(sp[-1]);
                    SQInteger h = CachedMember(inst->_class, _string(Literal(ci, i.arg)), CacheOf(ci, i));
                    if (h >= 0) {
                        sp[-1] = sqRealValue(inst->Member(h));
                        continue;
                    }
                    // [inst] becomes [key, _get, inst, key], the same layout as OP_GET uses.
                    if (const SQObjectPtr* mm = LookupMetaMethod(this, inst, MT_GET, Literal(ci, i.arg))) {
                        // key copy, _get, instance, key
                        sp[1] = std::move(sp[-1]);
                        sp[-1] = Literal(ci, i.arg);
                        sp[0] = *mm;
                        sp[2] = Literal(ci, i.arg);
                        sp += 3;
                        _callArgs = 2;
                        _callResult = SQFrameResult::Get;
                        goto call_here;
                    }
                }
                _top = sp - _stack;
                if (!Get(sp[-1], Literal(ci, i.arg), tmp, false)) goto exception;
                sp[-1] = std::move(tmp);
                continue;
            case OP_SET:
                // An assignment's value is the assigned value. After the store it replaces the
                // container, and the key and value slots are popped.
                if (sp[-3]._type == OT_ARRAY && sp[-2]._type == OT_INTEGER) {
                    SQArray* a = _array(sp[-3]);
                    SQInteger idx = _integer(sp[-2]);
                    if (idx >= 0 && idx < a->Size()) {
                        a->_values[(size_t)idx] = sp[-1];
                        sp[-3] = std::move(sp[-1]);
                        (--sp)->Null();
                        (--sp)->Null();
                        continue;
                    }
                } else if (sp[-3]._type == OT_TABLE) {
                    // Only an existing slot is overwritten here; a new key goes through Set.
                    if (SQObjectPtr* p = _table(sp[-3])->Find(sp[-2])) {
                        *p = sp[-1];
                        sp[-3] = std::move(sp[-1]);
                        (--sp)->Null();
                        (--sp)->Null();
                        continue;
                    }
                } else if (sp[-3]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(sp[-3]);
                    SQObjectPtr* h = inst->_class->_members->Find(sp[-2]);
                    // Only fields are assigned in place. A method slot or an unknown key goes to
                    // the metamethod or to Set.
                    if (h && sqIsField(*h)) {
                        inst->_values[sqMemberIndex(*h)] = sp[-1];
                        sp[-3] = std::move(sp[-1]);
                        (--sp)->Null();
                        (--sp)->Null();
                        continue;
                    }
                    // [inst, key, value] becomes [value, key, _set, inst, key, value]. OP_RETURN
                    // for a Set frame pops down to the value copy, which becomes the assignment's
                    // value. The key copy serves the exception block, as it does for _get.
                    if (const SQObjectPtr* mm = LookupMetaMethod(this, inst, MT_SET, sp[-2])) {
                        // value copy, key copy, _set, instance, key, value
                        sp[2] = sp[-1];
                        sp[1] = sp[-2];
                        sp[0] = std::move(sp[-3]);
                        sp[-3] = std::move(sp[-1]);
                        sp[-1] = *mm;
                        sp += 3;
                        _callArgs = 3;
                        _callResult = SQFrameResult::Set;
                        goto call_here;
                    }
                }
                _top = sp - _stack;
                if (!Set(sp[-3], sp[-2], sp[-1])) goto exception;
                sp[-3] = std::move(sp[-1]);
                (--sp)->Null();
                (--sp)->Null();
                continue;
            case OP_NEWSLOT:
            case OP_NEWSLOTKEEP:
                // Without a delegate no _newslot can intercept; a refused slot takes the long way
                // for its error.
                if (sp[-3]._type != OT_TABLE || _table(sp[-3])->_delegate || sp[-2]._type == OT_NULL ||
                    !_table(sp[-3])->NewSlot(sp[-2], sp[-1])) {
                    _top = sp - _stack;
                    if (!NewSlot(sp[-3], sp[-2], sp[-1], false)) goto exception;
                }
                // OP_NEWSLOT leaves the value as its result; OP_NEWSLOTKEEP leaves the table on
                // the stack.
                if (i.op == OP_NEWSLOT) sp[-3] = std::move(sp[-1]);
                (--sp)->Null();
                (--sp)->Null();
                continue;
            // The stack is [class, attributes, key, value]. A _newmember metamethod receives the
            // key, the value, the attributes and the static flag from i.a, and then decides
            // everything. Otherwise the member is added and non-null attributes are recorded.
            // Three slots are popped, leaving the class for the next member.
            case OP_NEWMEMBER: {
                _top = sp - _stack;
                SQClass* c = _class(sp[-4]);
                const SQObjectPtr& mm = c->_metamethods[MT_NEWMEMBER];
                if (mm._type != OT_NULL) {
                    SQObjectPtr args[4] = {sp[-2], sp[-1], sp[-3], SQObjectPtr::Bool(i.a != 0)};
                    SQObjectPtr fn = mm;
                    if (!CallMetaMethod(fn, sp[-4], 4, args, tmp)) goto exception;
                } else {
                    if (!NewSlot(sp[-4], sp[-2], sp[-1], i.a != 0)) goto exception;
                    if (sp[-3]._type != OT_NULL) c->SetMemberAttributes(sp[-2], sp[-3]);
                }
                for (int n = 0; n < 3; ++n) (--sp)->Null();
                continue;
            }
            case OP_DELETE:
                // The removed value replaces the container.
                _top = sp - _stack;
                if (!DeleteSlot(sp[-2], sp[-1], tmp)) goto exception;
                (--sp)->Null();
                sp[-1] = std::move(tmp);
                continue;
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
            case OP_CMP3:
                // Two integers are handled by IntBinary when it accepts the operation, which
                // writes into the left slot. When it declines, the operator takes the general path
                // like any other operands.
                if (sp[-2]._type == OT_INTEGER && sp[-1]._type == OT_INTEGER &&
                    IntBinary(i.op, _integer(sp[-2]), _integer(sp[-1]), sp[-2])) {
                    --sp;
                    continue;
                }
                goto operator_slow;
            // The fused forms below handle two integers themselves; other operands are pushed
            // as a plain binary operator's would be, for the general path.
            case OP_ARITHK:
                // Computes top op constant. On a miss the constant is pushed as the right operand,
                // so operator_slow finds two operands as it would for a plain operator, and it
                // reads which operator from ip[-1].
                if (sp[-1]._type == OT_INTEGER && IntBinary(i.a, _integer(sp[-1]), i.arg, sp[-1])) continue;
                (sp++)->SetInteger(i.arg);
                goto operator_slow;
            // Computes local op constant, with the result pushed as a new value.
            case OP_ARITHLK: {
                const SQObjectPtr& l = base[i.c];
                if (l._type == OT_INTEGER && IntBinary(i.a, _integer(l), i.arg, *sp)) {
                    ++sp;
                    continue;
                }
                sp[0] = l;
                sp[1].SetInteger(i.arg);
                sp += 2;
                goto operator_slow;
            }
            case OP_ARITHLL: {
                const SQObjectPtr& l = base[i.c];
                const SQObjectPtr& r = base[i.arg];
                if (l._type == OT_INTEGER && r._type == OT_INTEGER &&
                    IntBinary(i.a, _integer(l), _integer(r), *sp)) {
                    ++sp;
                    continue;
                }
                sp[0] = l;
                sp[1] = r;
                sp += 2;
                goto operator_slow;
            }
            // Computes local op top. On a miss, [x] becomes [local, x], so the local is the left
            // operand.
            case OP_ARITHL: {
                const SQObjectPtr& l = base[i.c];
                if (l._type == OT_INTEGER && sp[-1]._type == OT_INTEGER &&
                    IntBinary(i.a, _integer(l), _integer(sp[-1]), sp[-1])) {
                    continue;
                }
                *sp = std::move(sp[-1]);
                sp[-1] = l;
                ++sp;
                goto operator_slow;
            }
            // The result is stored back into the local. An arg of 1 is the statement form, which
            // pops the operand; otherwise the new value stays on the stack. On a miss,
            // operator_done applies the same rule after the general path.
            case OP_LOCALARITH: {
                SQObjectPtr& l = base[i.c];
                if (l._type == OT_INTEGER && sp[-1]._type == OT_INTEGER &&
                    IntBinary(i.a, _integer(l), _integer(sp[-1]), l)) {
                    if (i.arg == 1) {
                        (--sp)->Null();
                    } else {
                        sp[-1] = l;
                    }
                    continue;
                }
                *sp = std::move(sp[-1]);
                sp[-1] = l;
                ++sp;
                goto operator_slow;
            }
            case OP_JCMP:
                if (sp[-2]._type == OT_INTEGER && sp[-1]._type == OT_INTEGER) {
                    // The low seven bits of a hold the comparison, kJumpWhenTrue says which
                    // outcome jumps, and arg2 is the offset. For i < 10 compiled to jump when
                    // false, i = 12 makes r false, so the jump is taken.
                    bool r = IntCompare(i.a & 0x7F, _integer(sp[-2]), _integer(sp[-1]));
                    sp -= 2;  // integers hold no reference
                    if (r == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                    continue;
                }
                goto operator_slow;
            case OP_JCMPK:
                if (sp[-1]._type == OT_INTEGER) {
                    bool r = IntCompare(i.a & 0x7F, _integer(sp[-1]), i.arg);
                    --sp;
                    if (r == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                    continue;
                }
                (sp++)->SetInteger(i.arg);
                goto operator_slow;
            case OP_JCMPLK: {
                const SQObjectPtr& l = base[i.c];
                if (l._type == OT_INTEGER) {
                    if (IntCompare(i.a & 0x7F, _integer(l), i.arg) == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                    continue;
                }
                sp[0] = l;
                sp[1].SetInteger(i.arg);
                sp += 2;
                goto operator_slow;
            }
            case OP_JCMPLL: {
                const SQObjectPtr& l = base[i.c];
                const SQObjectPtr& r = base[i.arg];
                if (l._type == OT_INTEGER && r._type == OT_INTEGER) {
                    if (IntCompare(i.a & 0x7F, _integer(l), _integer(r)) == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                    continue;
                }
                sp[0] = l;
                sp[1] = r;
                sp += 2;
                goto operator_slow;
            }
            case OP_JCMPL: {
                const SQObjectPtr& l = base[i.c];
                if (l._type == OT_INTEGER && sp[-1]._type == OT_INTEGER) {
                    bool r = IntCompare(i.a & 0x7F, _integer(l), _integer(sp[-1]));
                    --sp;
                    if (r == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                    continue;
                }
                *sp = std::move(sp[-1]);
                sp[-1] = l;
                ++sp;
                goto operator_slow;
            }
            // Steps a local by one (down when kStepDown is set), then compares it with the
            // constant and jumps as the other fused comparisons do; here the comparison uses only
            // the low six bits of a. A non-integer local is stepped through Arith and compared
            // through CompareOp.
            case OP_STEPJCMPLK: {
                SQObjectPtr& l = base[i.c];
                SQInteger step = (i.a & kStepDown) ? -1 : 1;
                bool r;
                if (l._type == OT_INTEGER) {
                    l._unVal.nInteger = (SQInteger)((uint32_t)_integer(l) + (uint32_t)step);
                    r = IntCompare(i.a & 0x3F, _integer(l), i.arg);
                } else {
                    _top = sp - _stack;
                    SQObjectPtr old = l;
                    if (!Arith(OP_ADD, old, SQObjectPtr(step), tmp)) goto exception;
                    base[i.c] = std::move(tmp);
                    bool slow = false;
                    if (!CompareOp(i.a & 0x3F, base[i.c], SQObjectPtr((SQInteger)i.arg), slow)) goto exception;
                    r = slow;
                }
                if (r == ((i.a & kJumpWhenTrue) != 0)) ip += i.arg2;
                continue;
            }
            case OP_IN: {
                // A table's own slot answers at once; a miss, or any other container, goes through
                // InKey.
                if (sp[-1]._type == OT_TABLE && _table(sp[-1])->Find(sp[-2])) {
                    (--sp)->Null();
                    sp[-1].SetBool(true);
                    continue;
                }
                bool found;
                _top = sp - _stack;
                if (!InKey(sp[-1], sp[-2], found)) goto exception;
                (--sp)->Null();
                sp[-1].SetBool(found);
                continue;
            }
            case OP_INSTANCEOF: {
                // The right operand must be a class; a left operand that is not an instance simply
                // gives false.
                if (sp[-1]._type != OT_CLASS) {
                    RaiseError("cannot apply instanceof between a %s and a %s", sqRawTypeName(sp[-2]),
                               sqRawTypeName(sp[-1]));
                    goto exception;
                }
                bool r = sp[-2]._type == OT_INSTANCE && _instance(sp[-2])->InstanceOf(_class(sp[-1]));
                (--sp)->Null();
                sp[-1].SetBool(r);
                continue;
            }
            case OP_UNM:
            case OP_NOT:
            case OP_BITNOT:
                _top = sp - _stack;
                if (!Unary((SQOpcode)i.op, sp[-1], tmp)) goto exception;
                sp[-1] = std::move(tmp);
                continue;
            case OP_TYPEOF:
                _top = sp - _stack;
                if (!TypeOf(sp[-1], tmp)) goto exception;
                sp[-1] = std::move(tmp);
                continue;
            case OP_CLONE:
                _top = sp - _stack;
                if (!Clone(sp[-1], tmp)) goto exception;
                sp[-1] = std::move(tmp);
                continue;
            case OP_JMP: ip += i.arg; continue;
            case OP_JZ:
                // The condition is popped whichever way the jump goes.
                if (IsFalse(*--sp)) ip += i.arg;
                sp->Null();
                continue;
            case OP_JNZ:
                if (!IsFalse(*--sp)) ip += i.arg;
                sp->Null();
                continue;
            case OP_AND:
                // Short circuit: when the left value decides, it stays as the result and the right
                // operand's code is skipped. Otherwise it is popped, and the right operand's code
                // leaves the result.
                if (IsFalse(sp[-1])) {
                    ip += i.arg;
                } else {
                    (--sp)->Null();
                }
                continue;
            case OP_OR:
                if (!IsFalse(sp[-1])) {
                    ip += i.arg;
                } else {
                    (--sp)->Null();
                }
                continue;
            // [obj, key] becomes [method, this], where this is obj or, when i.a is set, the
            // current frame's `this`.
            case OP_PREPCALL: {
                _top = sp - _stack;
                if (!Get(sp[-2], sp[-1], tmp, false)) goto exception;
                if (i.a) {
                    sp[-1] = base[0];
                } else {
                    sp[-1] = std::move(sp[-2]);
                }
                sp[-2] = std::move(tmp);
                continue;
            }
            case OP_PREPCALLK:
                // [obj] becomes [method, obj] for a method named by a constant. Fast paths cover
                // an instance member, a table's own slot and the default delegate of arrays and
                // strings.
                if (sp[-1]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(sp[-1]);
                    SQInteger h = CachedMember(inst->_class, _string(Literal(ci, i.arg)), CacheOf(ci, i));
                    if (h >= 0) {
                        sp[0] = std::move(sp[-1]);
                        sp[-1] = sqRealValue(inst->Member(h));
                        ++sp;
                        continue;
                    }
                } else if (sp[-1]._type == OT_TABLE) {
                    if (SQObjectPtr* m = _table(sp[-1])->FindString(_string(Literal(ci, i.arg)))) {
                        sp[0] = std::move(sp[-1]);
                        sp[-1] = sqRealValue(*m);
                        ++sp;
                        continue;
                    }
                } else if (sp[-1]._type == OT_ARRAY || sp[-1]._type == OT_STRING) {
                    // A name is never an index of these: it can only be a default-delegate method.
                    const SQObjectPtr& methods = sp[-1]._type == OT_ARRAY ? _ss->_arrayDelegate : _ss->_stringDelegate;
                    if (SQObjectPtr* m = _table(methods)->FindString(_string(Literal(ci, i.arg)))) {
                        sp[0] = std::move(sp[-1]);
                        sp[-1] = *m;
                        ++sp;
                        continue;
                    }
                }
                _top = sp - _stack;
                if (!Get(sp[-1], Literal(ci, i.arg), tmp, false)) goto exception;
                sp[0] = std::move(sp[-1]);
                sp[-1] = std::move(tmp);
                ++sp;
                continue;
            // Pushes the method found by name in the frame's `this`, followed by `this` itself,
            // ready for OP_CALL.
            case OP_PREPCALLENV: {
                SQObjectPtr* found = nullptr;
                if (base[0]._type == OT_TABLE) {
                    found = _table(base[0])->FindString(_string(Literal(ci, i.arg)));
                } else if (base[0]._type == OT_INSTANCE) {
                    found = FindFromInstance(this, _instance(base[0]), _string(Literal(ci, i.arg)), CacheOf(ci, i));
                }
                if (found) {
                    Fill(sp[0], sqRealValue(*found));
                    Fill(sp[1], base[0]);
                    sp += 2;
                    continue;
                }
                _top = sp - _stack;
                if (!Get(base[0], Literal(ci, i.arg), tmp, false, true)) goto exception;
                sp[0] = std::move(tmp);
                sp[1] = base[0];
                sp += 2;
                continue;
            }
            case OP_TAILCALL: {
                // The callee takes over this frame, so that state machines passing control
                // by `return next()` run in constant stack. Entry frames (whose callee slot
                // belongs to the caller), generators, constructors and metamethods (whose
                // result is used their own way), frames with a try block open, other callees
                // and debugging make an ordinary call.
                SQInteger nargs = i.arg + 1;
                // nargs counts `this`, and the callee sits just below the arguments: for return
                // f(a), nargs is 2 and func is sp - 3.
                SQObjectPtr* func = sp - nargs - 1;
                if (func->_type == OT_CLOSURE && !ci->root && !ci->generator && ci->result == SQFrameResult::Value &&
                    !_closure(*func)->_function->_generator && !HasDebugHook() &&
                    (_traps.empty() || _traps.back().depth + 1 < _calls.size())) {
                    SQClosure* c = _closure(*func);
                    // The callee's environment may be held only by this frame's locals.
                    SQObjectPtr keepEnv;
                    if (c->_env) keepEnv = c->_env->_obj;
                    // Closures that captured this frame's locals get their values before those
                    // slots are overwritten.
                    if (_openouters) CloseOuters(base);
                    // `i` may die here, with the caller's closure.
                    for (SQInteger k = 0; k <= nargs; ++k) base[k - 1] = std::move(func[k]);
                    // The callee, `this` and the arguments now occupy base - 1 upward, and
                    // leftovers of the old frame above them are nulled. With base B and return
                    // f(a), f goes to B - 1, `this` to B and a to B + 1, and sp becomes B + 2.
                    for (SQObjectPtr* end = base + nargs; sp > end;) (--sp)->Null();
                    sp = base + nargs;
                    // The frame keeps its root flag, generator and result kind; only the closure
                    // and ip change.
                    ci->closure = c;
                    ip = c->_function->_code.data();
                    _top = sp - _stack;
                    SQObjectPtr* newsp = sp;
                    if (!EnterFrame(c, base, nargs, newsp)) goto exception;
                    sp = newsp;
                    continue;
                }
            }
                [[fallthrough]];
            case OP_CALL: {
                // The caller's resume point is saved before anything can leave this frame.
                ci->ip = ip;
                // A script function that is no generator: its frame is entered here, without the
                // general call path.
                SQObjectPtr* func = sp - i.arg - 2;
                if (func->_type == OT_CLOSURE && !_closure(*func)->_function->_generator) {
                    SQClosure* c = _closure(*func);
                    SQObjectPtr* newsp;
                    _top = sp - _stack;
                    // The callee's frame starts at the `this` slot, just above the callee's slot,
                    // which later receives the result.
                    if (!EnterCalledFrame(this, c, func + 1, i.arg + 1, newsp)) goto exception;
                    ci = PushFrame(c, func + 1, SQFrameResult::Value);
                    base = func + 1;
                    sp = newsp;
                    ip = c->_function->_code.data();
                    if (HasDebugHook()) {
                        _top = sp - _stack;
                        CallDebugHook('c', c, c->_function->_declarationLine);
                    }
                    continue;
                }
                _callArgs = i.arg + 1;
                _callResult = SQFrameResult::Value;
                goto call;
            }
            // i.a says whether a value is returned; without one, the result is null.
            case OP_RETURN: {
                if (HasDebugHook()) {
                    _top = sp - _stack;
                    SQFunctionProto* f = ci->closure->_function;
                    CallDebugHook('r', ci->closure, f->LineAt(ip - f->_code.data() - 1));
                }
                SQFrameResult use = ci->result;
                if (use == SQFrameResult::Value && !ci->root && !ci->generator) {
                    // The common return, to a call of this loop: the frame is cleared below the
                    // returned value, which then replaces the callee, as the general path orders it.
                    DropTopFrameTraps();
                    if (_openouters) CloseOuters(base);
                    SQObjectPtr* value = i.a ? sp - 1 : sp;
                    while (value > base) (--value)->Null();
                    if (i.a) {
                        base[-1] = std::move(sp[-1]);
                    } else {
                        base[-1].Null();
                    }
                    _calls.pop_back();
                    ci = &_calls.back();
                    sp = base;
                    base = ci->base;
                    ip = ci->ip;
                    continue;
                }
                SQObjectPtr result;
                // A constructor frame's result is its instance, whatever the constructor returns.
                if (use == SQFrameResult::Instance) {
                    result = std::move(base[0]);
                } else if (i.a) {
                    result = std::move(sp[-1]);
                }
                DropTopFrameTraps();
                if (_openouters) CloseOuters(base);
                while (sp > base) (--sp)->Null();
                // A generator whose frame returns is finished.
                if (ci->generator) ci->generator->_state = SQGeneratorState::Dead;
                // For the run's root frame, Execute returns with the result, and the stack is
                // popped to the frame's base.
                if (ci->root) {
                    _calls.pop_back();
                    _top = base - _stack;
                    --_nestedcalls;
                    ret = std::move(result);
                    return true;
                }
                _calls.pop_back();
                ci = &_calls.back();
                if (use == SQFrameResult::Value) {
                    base[-1] = std::move(result);
                    sp = base;
                    base = ci->base;
                    ip = ci->ip;
                    continue;
                }
                // For a _get frame, the result replaces the key copy below the callee, which was
                // the container's slot, and the stack ends there.
                if (use == SQFrameResult::Get) {
                    base[-2] = std::move(result);
                    base[-1].Null();
                    sp = base - 1;
                } else if (use == SQFrameResult::Set) {
                    base[-1].Null();
                    base[-2].Null();
                    sp = base - 2;
                } else if (use == SQFrameResult::ForeachStep) {
                    // The generator's return ends the loop; the value it returns is dropped.
                    base[-1].Null();
                    sp = base - 1;
                    base = ci->base;
                    ip = ci->ip;
                    // ip[-1] is the OP_FOREACH that resumed the generator; its arg jumps past the
                    // loop.
                    ip += ip[-1].arg;
                    continue;
                } else if (use == SQFrameResult::Nexti) {
                    base[-1].Null();
                    sp = base - 1;
                    base = ci->base;
                    ip = ci->ip;
                    const SQInstruction& loop = ip[-1];
                    SQObjectPtr* s = base + loop.c;
                    if (result._type == OT_NULL) {
                        ip += loop.arg;
                        continue;
                    }
                    _top = sp - _stack;
                    if (!NextiValue(s[0], result, tmp)) goto exception;
                    s[3] = std::move(tmp);
                    s[1] = result;
                    s[2] = std::move(result);
                    continue;
                } else if (use == SQFrameResult::TextLeft || use == SQFrameResult::TextRight) {
                    base[-1].Null();
                    sp = base - 1;
                    SQObjectPtr* operand = use == SQFrameResult::TextLeft ? sp - 2 : sp - 1;
                    base = ci->base;
                    ip = ci->ip;
                    TextFromToString(*operand, result);
                    *operand = std::move(result);
                    goto operator_slow;
                } else {
                    base[-1] = std::move(result);
                    sp = base;
                }
                base = ci->base;
                ip = ci->ip;
                if (use == SQFrameResult::Compare) goto finish_compare;
                if (use == SQFrameResult::Metamethod) goto operator_done;
                continue;
            }
            case OP_NEWTABLE: *sp++ = SQObjectPtr(SQTable::Create(_ss, i.arg)); continue;
            case OP_NEWARRAY: {
                SQObjectPtr* first = sp - i.arg;
                // With i.a set, the arg values are appended to the array just below them;
                // otherwise they fill a new array that takes their place.
                if (i.a) {
                    SQArray* a = _array(first[-1]);
                    for (int32_t n = 0; n < i.arg; ++n) a->_values.push_back(std::move(first[n]));
                    sp = first;
                    continue;
                }
                SQArray* a = SQArray::Create(_ss, i.arg);
                for (int32_t n = 0; n < i.arg; ++n) a->_values[(size_t)n] = std::move(first[n]);
                sp = first;
                *sp++ = SQObjectPtr(a);
                continue;
            }
            case OP_CLOSURE: {
                SQFunctionProto* f = _funcproto(ci->closure->_function->_functions[(size_t)i.arg]);
                SQClosure* c = SQClosure::Create(_ss, f);
                tmp = SQObjectPtr(c);
                // Each outer either captures a local of this frame through FindOuter or shares one
                // of the enclosing closure's outers.
                for (const SQOuterInfo& o : f->_outers) {
                    if (o.fromParentLocal) {
                        c->_outers.push_back(SQObjectPtr(FindOuter(base + o.index)));
                    } else {
                        c->_outers.push_back(ci->closure->_outers[(size_t)o.index]);
                    }
                }
                // The i.c values on top are the default parameter values, taken in order.
                SQObjectPtr* first = sp - i.c;
                for (SQObjectPtr* p = first; p < sp; ++p) c->_defaultparams.push_back(std::move(*p));
                sp = first;
                // With i.a set, an environment sits below the defaults. It must be a table, class
                // or instance, and it is kept as a weak reference.
                if (i.a) {
                    const SQObjectPtr& env = sp[-1];
                    if (env._type != OT_TABLE && env._type != OT_CLASS && env._type != OT_INSTANCE) {
                        RaiseError("invalid environment");
                        goto exception;
                    }
                    c->SetEnv(_weakref(sqMakeWeakRef(env)));
                    (--sp)->Null();
                }
                *sp++ = std::move(tmp);
                continue;
            }
            case OP_NEWCLASS: {
                _top = sp - _stack;
                SQObjectPtr attrs, baseClass;
                // The attributes, pushed last, are popped first; then the base class is popped
                // when the low bit of i.a says there is one.
                if (i.a & 2) attrs = std::move(*--sp);
                if (i.a & 1) {
                    baseClass = std::move(*--sp);
                    if (baseClass._type != OT_CLASS) {
                        RaiseError("trying to inherit from a %s", sqRawTypeName(baseClass));
                        goto exception;
                    }
                }
                SQClass* c = SQClass::Create(_ss, baseClass._type == OT_CLASS ? _class(baseClass) : nullptr);
                SQObjectPtr cls(c);
                c->_attributes = attrs;
                *sp++ = cls;
                if (baseClass._type == OT_CLASS) {
                    // The base class's _inherited metamethod runs with the new class, already on
                    // the stack, as `this` and the attributes as its argument; its result is
                    // discarded.
                    const SQObjectPtr& inherited = _class(baseClass)->_metamethods[MT_INHERITED];
                    if (inherited._type != OT_NULL) {
                        _top = sp - _stack;
                        SQObjectPtr fn = inherited;
                        if (!CallMetaMethod(fn, cls, 1, &attrs, tmp)) goto exception;
                    }
                }
                continue;
            }
            case OP_INCLOCAL:
            case OP_INCOUTER: {
                // i.a chooses what is pushed: 0 pushes the new value, 1 the old value (postfix)
                // and 2 nothing.
                SQObjectPtr& v =
                    i.op == OP_INCLOCAL ? base[i.c] : *_outer(ci->closure->_outers[i.c])->_valptr;
                if (v._type == OT_INTEGER) {
                    SQInteger old = _integer(v);
                    v._unVal.nInteger = (SQInteger)((uint32_t)old + (uint32_t)i.arg);
                    if (i.a != 2) (sp++)->SetInteger(i.a ? old : _integer(v));
                    continue;
                }
                _top = sp - _stack;
                SQObjectPtr old = v;
                if (!Arith(OP_ADD, old, SQObjectPtr((SQInteger)i.arg), tmp)) goto exception;
                // The variable is looked up again after Arith, which may have run script code,
                // instead of being reached through v.
                SQObjectPtr& target =
                    i.op == OP_INCLOCAL ? base[i.c] : *_outer(ci->closure->_outers[i.c])->_valptr;
                target = tmp;
                if (i.a != 2) *sp++ = i.a ? old : tmp;
                continue;
            }
            case OP_INCENV: {
                // An integer field of the method's instance steps in place, as a local does.
                if (base[0]._type == OT_INSTANCE) {
                    SQInstance* inst = _instance(base[0]);
                    SQInteger h = CachedMember(inst->_class, _string(Literal(ci, i.c)), CacheOf(ci, i));
                    if (h >= 0 && sqIsField(h) && inst->_values[sqMemberIndex(h)]._type == OT_INTEGER) {
                        SQObjectPtr& v = inst->_values[sqMemberIndex(h)];
                        SQInteger old = _integer(v);
                        v._unVal.nInteger = (SQInteger)((uint32_t)old + (uint32_t)i.arg);
                        if (i.a != 2) (sp++)->SetInteger(i.a ? old : _integer(v));
                        continue;
                    }
                }
                _top = sp - _stack;
                SQObjectPtr old, res;
                // Other cases read, add and write back through the general paths, each of which
                // can fail.
                if (!Get(base[0], Literal(ci, i.c), old, false, true)) goto exception;
                if (!Arith(OP_ADD, old, SQObjectPtr((SQInteger)i.arg), res)) goto exception;
                if (!Set(base[0], Literal(ci, i.c), res, true)) goto exception;
                if (i.a != 2) *sp++ = i.a ? old : res;
                continue;
            }
            case OP_INCFIELD: {
                // [obj, key] becomes the old or the new value, according to i.a.
                _top = sp - _stack;
                SQObjectPtr old, res;
                if (!Get(sp[-2], sp[-1], old, false)) goto exception;
                if (!Arith(OP_ADD, old, SQObjectPtr((SQInteger)i.arg), res)) goto exception;
                if (!Set(sp[-2], sp[-1], res)) goto exception;
                (--sp)->Null();
                sp[-1] = i.a ? old : res;
                continue;
            }
            case OP_PUSHTRAP:
                // A trap records the frame index, the stack top to restore and the handler's ip.
                if (_traps.size() == _traps.capacity() && !MakeTrapRoom()) {
                    // No memory for the handler: the failure is the try's own, and its catch takes it.
                    if (_ss->_halted) goto exception;
                    if (_ss->_notifyallexceptions) {
                        ci->ip = ip;
                        _top = sp - _stack;
                        CallErrorHandler(_lasterror);
                    }
                    *sp++ = _lasterror;
                    ip += i.arg;
                    continue;
                }
                _traps.push_back({_calls.size() - 1, sp, ip + i.arg});
                continue;
            case OP_POPTRAP:
                for (int32_t n = i.arg; n > 0; --n) _traps.pop_back();
                continue;
            case OP_THROW:
                // The thrown value itself becomes the error.
                RaiseErrorObject(sp[-1]);
                (--sp)->Null();
                goto exception;
            case OP_FOREACH: {
                // s[0] is the container, s[1] the iteration state, s[2] the key and s[3] the
                // value. For an array, s[1] is the next index: with three elements, the fourth
                // step finds pos 3 and jumps past the loop by arg.
                SQObjectPtr* s = base + i.c;
                if (s[0]._type == OT_ARRAY) {
                    SQArray* a = _array(s[0]);
                    SQInteger pos = s[1]._type == OT_INTEGER ? _integer(s[1]) : 0;
                    if (pos >= a->Size()) {
                        ip += i.arg;
                        continue;
                    }
                    s[2].SetInteger(pos);
                    s[3] = sqRealValue(a->_values[(size_t)pos]);
                    s[1].SetInteger(pos + 1);
                    continue;
                }
                if (s[0]._type == OT_TABLE) {
                    SQInteger pos = s[1]._type == OT_INTEGER ? _integer(s[1]) : 0;
                    // Next returns the position after the pair it wrote, or a negative value when
                    // none is left.
                    SQInteger next = _table(s[0])->Next(pos, s[2], s[3]);
                    if (next < 0) {
                        ip += i.arg;
                    } else {
                        s[1].SetInteger(next);
                    }
                    continue;
                }
                if (s[0]._type == OT_INSTANCE) {
                    const SQObjectPtr& mm = _instance(s[0])->MetaMethod(MT_NEXTI);
                    // A script _nexti that is not a generator runs as a frame, with the instance
                    // and the current state; the Nexti result kind handles its return.
                    if (mm._type == OT_CLOSURE && !_closure(mm)->_function->_generator) {
                        sp[0] = mm;
                        sp[1] = s[0];
                        sp[2] = s[1];
                        sp += 3;
                        _callArgs = 2;
                        _callResult = SQFrameResult::Nexti;
                        goto call_here;
                    }
                } else if (s[0]._type == OT_GENERATOR) {
                    // The generator runs as a frame of this loop, above a copy of it, so that
                    // a suspend inside it suspends the thread running the loop.
                    SQGenerator* g = _generator(s[0]);
                    if (g->_state == SQGeneratorState::Dead) {
                        ip += i.arg;
                        continue;
                    }
                    if (!CanResume(g, sp + 1)) goto exception;
                    *sp++ = s[0];
                    ci->ip = ip;
                    base = sp;
                    sp = RestoreGenerator(g, base);
                    ci = PushFrame(_closure(g->_closure), base, SQFrameResult::ForeachStep);
                    ci->generator = g;
                    ip = ci->closure->_function->_code.data() + g->_pc;
                    continue;
                }
                bool done;
                _top = sp - _stack;
                // Other containers go through Next, which reports done instead of jumping itself.
                if (!Next(s[0], s[1], s[2], s[3], done)) goto exception;
                if (done) ip += i.arg;
                continue;
            }
            // Outers captured from base + arg upward are closed, as a scope's locals go away.
            case OP_CLOSE: CloseOuters(base + i.arg); continue;
            case OP_YIELD: {
                // The frame's generator records where to continue; a frame without one cannot
                // yield.
                SQGenerator* g = ci->generator;
                if (!g) {
                    RaiseError("internal error: yield outside a generator");
                    goto exception;
                }
                SQObjectPtr result;
                if (i.a) result = std::move(*--sp);
                // The frame's locals and ip are stored in the generator before the frame is
                // popped.
                SaveGenerator(g, base, sp, ip);
                bool root = ci->root;
                bool step = ci->result == SQFrameResult::ForeachStep;
                _calls.pop_back();
                // A generator resumed by a fresh Execute returns to that call.
                if (root) {
                    _top = base - _stack;
                    --_nestedcalls;
                    ret = std::move(result);
                    return true;
                }
                ci = &_calls.back();
                if (step) {
                    // The value is the loop's next one; its key counts the values so far.
                    base[-1].Null();
                    sp = base - 1;
                    base = ci->base;
                    ip = ci->ip;
                    SQObjectPtr* s = base + ip[-1].c;
                    // On the first yield, s[1] is 0, so the key is 0 and s[1] becomes 1.
                    SQInteger pos = s[1]._type == OT_INTEGER ? _integer(s[1]) : 0;
                    s[3] = std::move(result);
                    s[2].SetInteger(pos);
                    s[1].SetInteger(pos + 1);
                    continue;
                }
                // The value replaces the generator in the slot that resumed it.
                base[-1] = std::move(result);
                sp = base;
                base = ci->base;
                ip = ci->ip;
                continue;
            }
            case OP_RESUME: {
                // The generator runs as a frame of this loop, above the slot that holds it
                // (which keeps it alive and receives what it yields or returns).
                if (sp[-1]._type != OT_GENERATOR) {
                    RaiseError("trying to resume a '%s',only genenerator can be resumed",
                               sqRawTypeName(sp[-1]));
                    goto exception;
                }
                SQGenerator* g = _generator(sp[-1]);
                if (!CanResume(g, sp)) goto exception;
                SQClosure* c = _closure(g->_closure);
                ci->ip = ip;
                base = sp;
                sp = RestoreGenerator(g, base);
                // With its Value result kind, what it returns also lands in the generator's slot.
                ci = PushFrame(c, base, SQFrameResult::Value);
                ci->generator = g;
                ip = c->_function->_code.data() + g->_pc;
                continue;
            }
            case OP_LINE:
                if (HasDebugHook()) {
                    _top = sp - _stack;
                    ci->ip = ip;
                    CallDebugHook('l', ci->closure, i.arg);
                    // The debug hook can ask the script to stop; the stop becomes an error at the
                    // current line.
                    if (_stopRequest) {
                        _stopRequest = false;
                        RaiseError("the script was stopped by its host");
                        goto exception;
                    }
                }
                continue;
            // Code comes only from our compiler, whose opcodes all have a case above: the
            // dispatch then needs no range check.
            default: __builtin_unreachable();
            }

        // Calls the callee below the callArgs values at the top of the stack (`this` first);
        // its result replaces it there. A script callee runs as a frame of this loop.
        call : {
            // Copied into locals, because the constructor and _call cases below set the fields
            // again before jumping back here.
            SQInteger callArgs = _callArgs;
            SQFrameResult callResult = _callResult;
            SQObjectPtr* func = sp - callArgs - 1;
            switch (func->_type) {
            case OT_CLOSURE: {
                SQClosure* c = _closure(*func);
                SQObjectPtr* newbase = func + 1;
                SQObjectPtr* newsp;
                _top = sp - _stack;
                if (!EnterCalledFrame(this, c, newbase, callArgs, newsp)) goto exception;
                if (c->_function->_generator) {
                    tmp = MakeGenerator(c, newbase, newsp);
                    // Every slot from the callee's `this` upward, including those EnterCalledFrame
                    // filled beyond sp, is nulled before the generator replaces the callee.
                    for (SQObjectPtr* p = newsp > sp ? newsp : sp; p > newbase;) (--p)->Null();
                    *func = std::move(tmp);
                    sp = func + 1;
                    if (callResult == SQFrameResult::Compare) goto finish_compare;
                    if (callResult == SQFrameResult::Metamethod) goto operator_done;
                    continue;
                }
                ci = PushFrame(c, newbase, callResult);
                base = newbase;
                sp = newsp;
                ip = c->_function->_code.data();
                if (HasDebugHook()) {
                    _top = sp - _stack;
                    CallDebugHook('c', c, c->_function->_declarationLine);
                }
                continue;
            }
            case OT_NATIVECLOSURE: {
                SQIntrinsic intrinsic = _nativeclosure(*func)->_intrinsic;
                // An intrinsic that succeeds gives its result directly; one that declines falls
                // back to the ordinary native call.
                if (intrinsic != SQIntrinsic::None && RunIntrinsic(intrinsic, func + 1, callArgs, tmp)) {
                    while (sp > func + 1) (--sp)->Null();
                    *func = std::move(tmp);
                    if (callResult == SQFrameResult::Compare) goto finish_compare;
                    if (callResult == SQFrameResult::Metamethod) goto operator_done;
                    continue;
                }
                _top = sp - _stack;
                // The result lands in the callee's slot; the copy keeps the callee alive until the call ends.
                SQObjectPtr fn = *func;
                // Suspending is allowed only from a thread's outermost run and for a plain value
                // result, since the wakeup delivers its value into the callee's slot as this
                // call's result.
                bool allowSuspend = _isThread && _nestedcalls == 1 && callResult == SQFrameResult::Value;
                if (!CallNative(_nativeclosure(fn), callArgs, func + 1, *func, allowSuspend)) goto exception;
                sp = func + 1;
                if (_suspendRequest) {
                    // The wakeup value will land in the callee's slot, as this call's result.
                    _suspendRequest = false;
                    // The state needed to continue is kept: the stack top, and the entry depth
                    // that a wakeup restores as entryDepth.
                    _suspended = true;
                    _suspendedTop = sp - _stack;
                    _suspendedEntry = entryDepth;
                    _top = sp - _stack;
                    --_nestedcalls;
                    ret = std::move(_suspendValue);
                    _suspendValue.Null();
                    return true;
                }
                if (callResult == SQFrameResult::Compare) goto finish_compare;
                if (callResult == SQFrameResult::Metamethod) goto operator_done;
                continue;
            }
            case OT_CLASS: {
                // A script constructor runs as a frame of this loop with the new instance as
                // `this` (which a script cannot reassign), and the instance is the result.
                SQClass* cls = _class(*func);
                const SQObjectPtr& ctor = cls->_constructor;
                // Only a script constructor that has no bound environment and is not a generator,
                // called for its value, takes this route; the others go through
                // CreateClassInstance.
                if (callResult == SQFrameResult::Value && ctor._type == OT_CLOSURE && !_closure(ctor)->_env &&
                    !_closure(ctor)->_function->_generator) {
                    // The instance overwrites the call's `this` slot and the constructor
                    // overwrites the class; the call is then made again with the Instance result
                    // kind.
                    func[1] = SQObjectPtr(SQInstance::Create(_ss, cls));
                    *func = ctor;
                    _callArgs = callArgs;
                    _callResult = SQFrameResult::Instance;
                    goto call;
                }
                _top = sp - _stack;
                // keep holds the class during CreateClassInstance and while its slot is
                // overwritten.
                SQObjectPtr keep = *func;
                if (!CreateClassInstance(cls, callArgs, func + 1 - _stack, tmp)) goto exception;
                *func = std::move(tmp);
                sp = func + 1;
                if (callResult == SQFrameResult::Compare) goto finish_compare;
                if (callResult == SQFrameResult::Metamethod) goto operator_done;
                continue;
            }
            case OT_TABLE:
            case OT_INSTANCE:
            case OT_USERDATA: {
                SQObjectPtr mm;
                // With a _call metamethod, the object becomes `this` and the original `this`
                // becomes the first argument. [obj, this, a] turns into [_call, obj, this, a], and
                // the argument count grows by one.
                if (GetMetaMethod(*func, MT_CALL, mm)) {
                    for (SQObjectPtr* p = sp; p > func + 1; --p) *p = std::move(p[-1]);
                    func[1] = std::move(*func);
                    *func = std::move(mm);
                    ++sp;
                    _callArgs = callArgs + 1;
                    goto call;
                }
                RaiseError("attempt to call '%s'", sqRawTypeName(*func));
                goto exception;
            }
            default: RaiseError("attempt to call '%s'", sqRawTypeName(*func)); goto exception;
            }
        }

        // The general path of the operator instruction before ip, its operands at sp[-2] and
        // sp[-1]: numbers with a float, an instance's metamethod (run as a frame), the rest.
        operator_slow : {
            uint8_t op = OperatorOf(ip[-1]);
            if (op == OP_ADD && sp[-2]._type == OT_STRING && sp[-1]._type == OT_STRING) {
                _top = sp - _stack;
                if (!JoinStrings(sp[-2], sp[-1], tmp)) goto exception;
                (--sp)->Null();
                sp[-1] = std::move(tmp);
                goto operator_done;
            }
            // FloatBinary writes into the left slot when it handles the operands.
            if (FloatBinary(op, sp[-2], sp[-1], sp[-2])) {
                (--sp)->Null();
                goto operator_done;
            }
            // The stack [l, r] becomes [mm, l, r], so the left operand is `this` and the right
            // operand is the argument.
            if (const SQObjectPtr* mm = OperatorMetaMethod(op, sp[-2], sp[-1]._type)) {
                _callResult = OperatorResult(op);
                *sp = std::move(sp[-1]);
                sp[-1] = std::move(sp[-2]);
                sp[-2] = *mm;
                ++sp;
                goto operator_call;
            }
            if (op == OP_ADD) {
                // For + with an instance on one side, the metamethod found for it is called on
                // that operand alone. TextLeft or TextRight tells OP_RETURN which operand to
                // replace.
                if (const SQObjectPtr* mm = TextMetaMethod(sp[-2], sp[-1])) {
                    bool right = sp[-1]._type == OT_INSTANCE;
                    sp[1] = right ? sp[-1] : sp[-2];
                    sp[0] = *mm;
                    sp += 2;
                    _callArgs = 1;
                    _callResult = right ? SQFrameResult::TextRight : SQFrameResult::TextLeft;
                    goto call_here;
                }
            }
            // Anything else is left to BinaryOp, whose result replaces both operands before
            // falling into operator_done.
            _top = sp - _stack;
            if (!BinaryOp(op, sp[-2], sp[-1], tmp)) goto exception;
            (--sp)->Null();
            sp[-1] = std::move(tmp);
        }
        // The operator's value is at sp[-1]: a fused instruction finishes with it.
        operator_done : {
            const SQInstruction& c = ip[-1];
            switch (c.op) {
            // Mirrors the fast path of OP_LOCALARITH.
            case OP_LOCALARITH:
                base[c.c] = sp[-1];
                if (c.arg == 1) (--sp)->Null();
                continue;
            case OP_JCMP:
            case OP_JCMPK:
            case OP_JCMPLK:
            case OP_JCMPLL:
            case OP_JCMPL: {
                // The comparison's value decides the jump, as in the fast paths.
                bool holds = !sqIsFalse(sp[-1]);
                (--sp)->Null();
                if (holds == ((c.a & kJumpWhenTrue) != 0)) ip += c.arg2;
                continue;
            }
            default: continue;
            }
        }

        // A metamethod of an operator, with its instance and operand at the top of the stack.
        operator_call:
            _callArgs = 2;
        // A call made by the instruction before ip, which the caller's frame resumes after.
        call_here:
            // The caller resumes at ip, after the instruction that made the call.
            ci->ip = ip;
            goto call;

        // A _cmp's result at sp[-1] becomes the comparison's value.
        finish_compare : {
            SQObjectPtr* slot = sp - 1;
            if (slot->_type != OT_INTEGER) {
                RaiseError("_cmp must return an integer");
                goto exception;
            }
            SQInteger r = _integer(*slot);
            // The sign of _cmp's result becomes the operator's bool: a result of -1 makes a < b
            // true and a >= b false.
            switch (OperatorOf(ip[-1])) {
            case OP_LT: slot->SetBool(r < 0); break;
            case OP_LE: slot->SetBool(r <= 0); break;
            case OP_GT: slot->SetBool(r > 0); break;
            case OP_GE: slot->SetBool(r >= 0); break;
            default: break;  // <=> keeps the integer
            }
            goto operator_done;
        }
        }
        } catch (const std::bad_alloc&) {
            // Falls through to the exception block with the error raised.
            RaiseOutOfMemory();
        }

    exception: {
        // A halted machine unwinds every frame of this run: their traps go with them.
        if (_ss->_halted) {
            while (!_traps.empty() && _traps.back().depth >= entryDepth) _traps.pop_back();
        }
        // An error is caught when the newest trap belongs to a frame of this run.
        bool caught = !_traps.empty() && _traps.back().depth >= entryDepth;
        // Null thrown out of a _get or _set frame (a try inside it would have caught it
        // first) is a clean miss: the instruction that called it fails with an index error.
        if (_lasterror._type == OT_NULL) {
            size_t lowest = caught ? _traps.back().depth + 1 : entryDepth;
            // Frames are searched from the innermost down to the frame the catching trap belongs
            // to, or down to the entry frame.
            for (size_t d = _calls.size(); d-- > lowest;) {
                if (_calls[d].result != SQFrameResult::Get && _calls[d].result != SQFrameResult::Set) continue;
                SQObjectPtr* frameBase = _calls[d].base;
                // This is the key copy left under the callee by OP_GET, OP_GETK or OP_SET.
                SQObjectPtr key = frameBase[-2];
                DropFrames(d);
                CloseOuters(frameBase - 1);
                while (sp > frameBase - 2) (--sp)->Null();
                ci = &_calls.back();
                base = ci->base;
                ip = ci->ip;
                _top = sp - _stack;
                RaiseIndexError(key);
                goto exception;
            }
        }
        SQObjectPtr error = _lasterror;
        if (!caught) {
            ci->ip = ip;
            _top = sp - _stack;
            // A try of an outer call does not hide this one's error from the handler: a call made
            // with raiseerror reports every error that leaves it.
            if (raiseerror && !_errorNotified) CallErrorHandler(error);
            // Every frame of this run is dropped, and the stack is cleared back to stackbase.
            SQObjectPtr* bottom = _stack + stackbase;
            DropFrames(entryDepth);
            CloseOuters(bottom);
            while (sp > bottom) (--sp)->Null();
            _top = stackbase;
            --_nestedcalls;
            // The error is set again after the handler and the unwinding, which may have run code
            // that changed _lasterror.
            _lasterror = error;
            return false;
        }
        // When all exceptions are to be notified, even a caught error reaches the handler.
        if (_ss->_notifyallexceptions && !_errorNotified) {
            ci->ip = ip;
            _top = sp - _stack;
            CallErrorHandler(error);
        }
        SQExceptionTrap trap = _traps.back();
        _traps.pop_back();
        // Frames above the trap's frame are dropped, the stack returns to its height at the try,
        // and the error is pushed for the catch.
        DropFrames(trap.depth + 1);
        CloseOuters(trap.sp);
        while (sp > trap.sp) (--sp)->Null();
        ci = &_calls.back();
        base = ci->base;
        ip = trap.ip;
        *sp++ = std::move(error);
        continue;
    }
    }
}
