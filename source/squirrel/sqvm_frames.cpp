#include "squirrel/sqvm.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqfunction.h"

#include <new>

// Frames of the script loop: entering one, and moving a generator's frame out of the stack and back.

// A frame whose slots end at `end` must leave room for the natives it calls within the stack's
// limit; the slots made now are those of _frameRoom.
bool SQVM::MakeFrameRoom(SQInteger end) {
    if (end + kNativeStackRoom + 1 > _stacklimit || _calls.size() >= (size_t)kMaxCallDepth) return false;
    return end + _frameRoom <= _stacksize || GrowStack(end + _frameRoom);
}

// Binds the arguments at base (`this` first) to the parameters: missing trailing ones take
// their defaults, extra ones go to `vargv` when the function takes varargs.
bool SQVM::EnterFrame(SQClosure* closure, SQObjectPtr* base, SQInteger nargs, SQObjectPtr*& sp) {
    SQFunctionProto* f = closure->_function;
    SQInteger nparams = f->NumParams();
    if (!MakeFrameRoom((base - _stack) + f->_stacksize)) return RaiseError("stack overflow");
    if (nargs != nparams && !f->Takes(nargs)) return RaiseError("wrong number of parameters");
    if (nargs < nparams) {
        SQInteger firstDefault = nparams - f->_ndefaults;
        for (SQInteger i = nargs; i < nparams; ++i) base[i] = closure->_defaultparams[(size_t)(i - firstDefault)];
    }
    if (f->_varparams) {
        SQInteger extra = nargs > nparams ? nargs - nparams : 0;
        SQArray* vargv;
        try {
            vargv = SQArray::Create(_ss, extra);
        } catch (const std::bad_alloc&) {
            return RaiseOutOfMemory();
        }
        for (SQInteger i = 0; i < extra; ++i) vargv->_values[(size_t)i] = std::move(base[nparams + i]);
        base[nparams] = SQObjectPtr(vargv);
        sp = base + nparams + 1;
    } else {
        sp = base + nparams;
    }
    // A bound environment that has died leaves `this` null.
    if (closure->_env) base[0] = closure->_env->_obj;
    return true;
}

// Moves the running generator's frame (slots base to sp, its traps and the outers on its slots)
// into the generator, which resumes at ip. The generator's room is made first: a failed
// allocation leaves the frame where it was.
void SQVM::SaveGenerator(SQGenerator* g, SQObjectPtr* base, SQObjectPtr* sp, const SQInstruction* ip) {
    size_t depth = _calls.size() - 1;
    const SQInstruction* code = _closure(g->_closure)->_function->_code.data();
    size_t firstTrap = _traps.size();
    while (firstTrap > 0 && _traps[firstTrap - 1].depth == depth) --firstTrap;
    size_t outers = 0;
    for (SQOuter* o = _openouters; o && o->_valptr >= base; o = o->_nextOpen) ++outers;
    g->_traps.reserve(_traps.size() - firstTrap);
    g->_stack.reserve((size_t)(sp - base));
    g->_outers.reserve(outers);
    for (size_t t = firstTrap; t < _traps.size(); ++t) {
        g->_traps.push_back({(SQInteger)(_traps[t].sp - base), (SQInteger)(_traps[t].ip - code)});
    }
    _traps.resize(firstTrap);
    for (SQObjectPtr* p = base; p < sp; ++p) g->_stack.push_back(std::move(*p));
    // Outers on the frame's slots follow them into the generator.
    while (_openouters && _openouters->_valptr >= base) {
        SQOuter* o = _openouters;
        _openouters = o->_nextOpen;
        o->_nextOpen = nullptr;
        o->_stackindex = o->_valptr - base;
        o->_valptr = &g->_stack[(size_t)o->_stackindex];
        g->_outers.push_back(o);
    }
    g->_pc = ip - code;
    g->_state = SQGeneratorState::Suspended;
}

// Checks that a generator can resume and makes room for its frame at base and for its try
// handlers, so that restoring it cannot fail; false after an error.
bool SQVM::CanResume(SQGenerator* g, SQObjectPtr* base) {
    if (g->_state == SQGeneratorState::Running) return RaiseError("resuming active generator");
    if (g->_state == SQGeneratorState::Dead) return RaiseError("resuming dead generator");
    if (!MakeFrameRoom((base - _stack) + (SQInteger)g->_stack.size() +
                       _closure(g->_closure)->_function->_stacksize)) {
        return RaiseError("stack overflow");
    }
    return _traps.size() + g->_traps.size() <= _traps.capacity() || MakeTrapRoom(g->_traps.size());
}

// Puts a suspended generator's frame back on the stack at base, for the frame about to be
// pushed; answers the frame's stack top.
SQObjectPtr* SQVM::RestoreGenerator(SQGenerator* g, SQObjectPtr* base) {
    SQObjectPtr* sp = base;
    for (SQObjectPtr& v : g->_stack) *sp++ = std::move(v);
    for (SQOuter* o : g->_outers) {
        o->_valptr = base + o->_stackindex;
        SQOuter** link = &_openouters;
        while (*link && (*link)->_valptr > o->_valptr) link = &(*link)->_nextOpen;
        o->_nextOpen = *link;
        *link = o;
    }
    g->_outers.clear();
    g->_stack.clear();
    const SQInstruction* code = _closure(g->_closure)->_function->_code.data();
    for (const SQSavedTrap& t : g->_traps) _traps.push_back({_calls.size(), base + t.sp, code + t.pc});
    g->_traps.clear();
    g->_state = SQGeneratorState::Running;
    return sp;
}

// Called before the frames' slots are cleared: a generator may live only in the slot below
// its frame.
void SQVM::DropFrames(size_t depth) {
    for (size_t d = _calls.size(); d > depth; --d) {
        if (_calls[d - 1].generator) _calls[d - 1].generator->_state = SQGeneratorState::Dead;
    }
    _calls.resize(depth);
}

SQObjectPtr SQVM::MakeGenerator(SQClosure* closure, SQObjectPtr* base, SQObjectPtr* sp) {
    SQGenerator* g = SQGenerator::Create(_ss, closure);
    SQObjectPtr result(g);
    g->_stack.reserve((size_t)(sp - base));
    for (SQObjectPtr* p = base; p < sp; ++p) g->_stack.push_back(std::move(*p));
    return result;
}
