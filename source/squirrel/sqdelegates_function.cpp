/*
 * Provides the native methods that closures, generators, threads, classes, instances and weak
 * references get through their delegate tables, each table a list of SQRegFunction entries ended
 * by an all-null entry. The functions defined here find their receiver at stack index 1 and its
 * arguments above it, and return 1 when a result is on top, 0 when they leave none, or SQ_ERROR.
 * Closure calls copy their arguments to the top of the stack and run them through SQVM::Call.
 * Thread runs go through RunThread, which bounds their nesting with a counter on the shared state
 * and raises a thread's error in the calling VM.
 */
#include "squirrel/sqdelegates.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqbaselib.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

// Calls the closure at index 1 with `this` and arguments taken from the stack (from index 2).
static SQInteger CallWith(HSQUIRRELVM v, bool raiseerror) {
    // The receiver is the closure itself, at index 1. Whatever follows it, starting with the value
    // to use as `this`, is copied to the top of the stack, so the callee gets a fresh frame and
    // the caller's arguments stay where they are.
    SQObjectPtr fn = v->StackAt(1), ret;
    // Counts `this` as an argument: for f.call(obj, 5) the top is 3, so nargs is 2 and obj and 5
    // are copied.
    SQInteger nargs = sq_gettop(v) - 1;
    // The callee's frame starts at the current top, where the copies are about to go.
    SQInteger base = v->_top;
    for (SQInteger i = 0; i < nargs; ++i) v->Push(v->StackAt(2 + i));
    // raiseerror is passed straight through; pcall differs from call only in passing false.
    if (!v->Call(fn, nargs, base, ret, raiseerror)) return SQ_ERROR;
    v->Push(ret);
    return 1;
}

static SQInteger ClosureCall(HSQUIRRELVM v) { return CallWith(v, true); }
static SQInteger ClosurePCall(HSQUIRRELVM v) { return CallWith(v, false); }

// Like CallWith, but the call's `this` and arguments come from the array at index 2, and its first
// element serves as `this`. For example, acall([obj, 1, 2]) pushes three values and calls with
// nargs 3.
static SQInteger ArrayCall(HSQUIRRELVM v, bool raiseerror) {
    SQObjectPtr fn = v->StackAt(1), args = v->StackAt(2), ret;
    auto& values = _array(args)->_values;
    // An empty array would leave the call without a `this`, so it is refused before anything is
    // pushed.
    if (values.empty()) return sq_throwerror(v, "wrong number of parameters");
    // Room for every element, and two slots beyond, is checked before the pushes, since the
    // array's length is not limited by the delegate's parameter check.
    if (!v->HasRoom((SQInteger)values.size() + 2)) return sq_throwerror(v, "stack overflow");
    SQInteger base = v->_top;
    for (const SQObjectPtr& a : values) v->Push(a);
    if (!v->Call(fn, (SQInteger)values.size(), base, ret, raiseerror)) return SQ_ERROR;
    v->Push(ret);
    return 1;
}

static SQInteger ClosureACall(HSQUIRRELVM v) { return ArrayCall(v, true); }
static SQInteger ClosurePACall(HSQUIRRELVM v) { return ArrayCall(v, false); }

// On success, the value sq_bindenv has left on top of the stack is the method's result.
static SQInteger ClosureBindEnv(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_bindenv(v, 1)) ? 1 : SQ_ERROR; }

// Interns the key through the shared state's string table before adding it as a new slot of t.
static void SetSlot(HSQUIRRELVM v, SQTable* t, const char* key, const SQObject& value) {
    t->NewSlot(SQObjectPtr(v->_ss->String(key)), value);
}

// Builds a table that describes the receiver. A script closure reports its name, its source, its
// parameter names (with "..." appended when it takes varargs), its default parameter values and a
// 0/1 varargs flag. Anything else is read as a native closure and reports its name, its parameter
// count check and its type masks as integers. The native slot tells the two shapes apart.
static SQInteger ClosureGetInfos(HSQUIRRELVM v) {
    SQObjectPtr fn = v->StackAt(1);
    SQTable* t = SQTable::Create(v->_ss);
    // From here on the table is held by result, so it has an owner while the arrays below are
    // allocated.
    SQObjectPtr result(t);
    if (fn._type == OT_CLOSURE) {
        SQFunctionProto* f = _closure(fn)->_function;
        SQArray* params = SQArray::Create(v->_ss, 0);
        SQObjectPtr paramsObj(params);
        for (const SQObjectPtr& p : f->_parameters) params->_values.push_back(p);
        if (f->_varparams) params->_values.push_back(SQObjectPtr(v->_ss->String("...")));
        SQArray* defaults = SQArray::Create(v->_ss, 0);
        SQObjectPtr defaultsObj(defaults);
        defaults->_values = _closure(fn)->_defaultparams;
        SetSlot(v, t, "native", SQObjectPtr::Bool(false));
        SetSlot(v, t, "name", f->_name);
        SetSlot(v, t, "src", f->_sourcename);
        SetSlot(v, t, "parameters", paramsObj);
        SetSlot(v, t, "defparams", defaultsObj);
        SetSlot(v, t, "varargs", SQObjectPtr((SQInteger)(f->_varparams ? 1 : 0)));
    } else {
        SQNativeClosure* nc = _nativeclosure(fn);
        SQArray* masks = SQArray::Create(v->_ss, 0);
        SQObjectPtr masksObj(masks);
        for (SQInteger m : nc->_typecheck) masks->_values.push_back(SQObjectPtr(m));
        SetSlot(v, t, "native", SQObjectPtr::Bool(true));
        SetSlot(v, t, "name", nc->_name);
        SetSlot(v, t, "paramscheck", SQObjectPtr(nc->_nparamscheck));
        SetSlot(v, t, "typecheck", masksObj);
    }
    v->Push(result);
    return 1;
}

// Each entry is a name, a function, a parameter count and a type mask. A negative count such as -2
// accepts that many arguments or more, the receiver included.
const SQRegFunction sqClosureDelegate[] = {
    {"call", ClosureCall, -2, "c"},
    {"pcall", ClosurePCall, -2, "c"},
    {"acall", ClosureACall, 2, "ca"},
    {"pacall", ClosurePACall, 2, "ca"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {"bindenv", ClosureBindEnv, 2, "c x|y|t"},
    {"getinfos", ClosureGetInfos, 1, "c"},
    {nullptr, nullptr, 0, nullptr}};

// Maps the generator's three states to the strings running, suspended and dead.
static SQInteger GeneratorGetStatus(HSQUIRRELVM v) {
    switch (_generator(v->StackAt(1))->_state) {
    case SQGeneratorState::Running: sq_pushstring(v, "running", -1); break;
    case SQGeneratorState::Suspended: sq_pushstring(v, "suspended", -1); break;
    case SQGeneratorState::Dead: sq_pushstring(v, "dead", -1); break;
    }
    return 1;
}

const SQRegFunction sqGeneratorDelegate[] = {
    {"getstatus", GeneratorGetStatus, 1, "g"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// Bounds RunThread nesting. The counter lives on the shared state, so threads that start threads
// all count against the same limit.
static const SQInteger kMaxThreadNesting = 64;

// Runs `run` on a thread and pushes what it returned or suspended with. Errors are raised
// in the calling VM, whose try blocks and error handler then apply.
template <typename Run>
static SQInteger RunThread(HSQUIRRELVM v, SQVM* thread, Run run) {
    // Checked before anything runs, so a chain of threads starting threads fails in the caller
    // with stack overflow once 64 runs are open.
    if (v->_ss->_threadNesting >= kMaxThreadNesting) return sq_throwerror(v, "stack overflow");
    ++v->_ss->_threadNesting;
    // keep holds a reference to the thread until the run and Settle are done, even if the script
    // drops its last one in the meantime.
    SQObjectPtr keep(thread), ret;
    bool ok = run(ret);
    thread->Settle();
    // The counter is lowered on both outcomes, before any error is forwarded.
    --v->_ss->_threadNesting;
    if (!ok) {
        // The thread's own error object is raised, not a message about it.
        v->RaiseErrorObject(thread->_lasterror);
        return SQ_ERROR;
    }
    v->Push(ret);
    return 1;
}

static SQInteger ThreadCall(HSQUIRRELVM v) {
    SQVM* thread = _thread(v->StackAt(1));
    // A thread that has frames and is not suspended is in the middle of running, so it cannot be
    // started again.
    if (!thread->_calls.empty() && !thread->_suspended) return sq_throwerror(v, "attempt to call 'thread'");
    if (thread->_suspended) return sq_throwerror(v, "wrong status");
    // The function to run is the one left at slot 0 of the thread's stack.
    SQObjectPtr fn = thread->_stack[0];
    if (thread->_top < 1 || (fn._type != OT_CLOSURE && fn._type != OT_NATIVECLOSURE)) {
        return sq_throwerror(v, "the thread has no function");
    }
    SQInteger nargs = sq_gettop(v) - 1;
    // Everything above the function is dropped; then the root table goes in as `this` and the
    // arguments follow. For t.call(1, 2) this leaves fn, root, 1, 2 and calls with nargs + 1 = 3
    // at base 1.
    thread->PopTo(1);
    thread->Push(thread->_roottable);
    for (SQInteger i = 0; i < nargs; ++i) thread->Push(v->StackAt(2 + i));
    // raiseerror is false, so the thread's error stays in its _lasterror for RunThread to raise in
    // the caller.
    return RunThread(v, thread, [&](SQObjectPtr& ret) { return thread->Call(fn, nargs + 1, 1, ret, false); });
}

static SQInteger ThreadWakeUp(HSQUIRRELVM v) {
    SQVM* thread = _thread(v->StackAt(1));
    // Only a suspended thread can be woken; the message tells an idle thread (no frames) from a
    // running one.
    if (!thread->_suspended) {
        return sq_throwerror(v, thread->_calls.empty() ? "cannot wakeup a idle thread"
                                                       : "cannot wakeup a running thread");
    }
    SQObjectPtr value;
    // Without an argument, the wakeup value is null.
    if (sq_gettop(v) > 1) value = v->StackAt(2);
    return RunThread(v, thread, [&](SQObjectPtr& ret) { return thread->WakeUp(value, ret, false); });
}

static SQInteger ThreadGetStatus(HSQUIRRELVM v) {
    SQVM* thread = _thread(v->StackAt(1));
    // Suspended takes precedence. Otherwise, a thread with frames is running and one without
    // frames is idle.
    const char* status = thread->_suspended ? "suspended" : (thread->_calls.empty() ? "idle" : "running");
    sq_pushstring(v, status, -1);
    return 1;
}

static SQInteger ThreadGetStackInfos(HSQUIRRELVM v) {
    SQInteger level = 0;
    // level keeps 0 if index 2 does not read as an integer.
    sq_getinteger(v, 2, &level);
    return sqPushStackInfos(v, _thread(v->StackAt(1)), level);
}

const SQRegFunction sqThreadDelegate[] = {
    {"call", ThreadCall, -1, "v"},
    {"wakeup", ThreadWakeUp, -1, "v"},
    {"getstatus", ThreadGetStatus, 1, "v"},
    {"getstackinfos", ThreadGetStackInfos, 2, "vn"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger ClassGetAttributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getattributes(v, 1)) ? 1 : SQ_ERROR; }
static SQInteger ClassSetAttributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_setattributes(v, 1)) ? 1 : SQ_ERROR; }

static SQInteger ClassInstance(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_createinstance(v, 1)) ? 1 : SQ_ERROR; }

static SQInteger ClassGetBase(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getbase(v, 1)) ? 1 : SQ_ERROR; }

// Adds a member to the class at index 1, with the key, the value, optional attributes at index 4
// and an optional static flag at index 5 (any value that is not false). Unless raw is set, a
// _newmember metamethod of the class takes over entirely and receives the key, value, attributes
// and flag as a bool. Neither path returns a value.
static SQInteger NewMember(HSQUIRRELVM v, bool raw) {
    SQObjectPtr self = v->StackAt(1), key = v->StackAt(2), val = v->StackAt(3), attrs;
    SQInteger top = sq_gettop(v);
    if (top > 3) attrs = v->StackAt(4);
    bool isStatic = top > 4 && !sqIsFalse(v->StackAt(5));
    SQClass* c = _class(self);
    const SQObjectPtr& mm = c->_metamethods[MT_NEWMEMBER];
    if (!raw && mm._type != OT_NULL) {
        SQObjectPtr args[4] = {key, val, attrs, SQObjectPtr::Bool(isStatic)}, dummy;
        // The metamethod is held in its own SQObjectPtr for the call, rather than as a reference
        // into _metamethods.
        SQObjectPtr fn = mm;
        return v->CallMetaMethod(fn, self, 4, args, dummy) ? 0 : SQ_ERROR;
    }
    // Attributes are stored only after the slot exists, and only when some were given; null
    // attributes leave any earlier ones as they were.
    if (!v->NewSlot(self, key, val, isStatic)) return SQ_ERROR;
    if (attrs._type != OT_NULL) c->SetMemberAttributes(key, attrs);
    return 0;
}

static SQInteger ClassNewMember(HSQUIRRELVM v) { return NewMember(v, false); }
static SQInteger ClassRawNewMember(HSQUIRRELVM v) { return NewMember(v, true); }

// Class methods. The y mask limits the receiver to classes, and newmember's -3 admits the optional
// attributes and static flag.
const SQRegFunction sqClassDelegate[] = {
    {"getattributes", ClassGetAttributes, 2, "y."},
    {"setattributes", ClassSetAttributes, 3, "y.."},
    {"rawin", sqDelegateRawIn, 2, "y"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {"rawget", sqDelegateRawGet, 2, "y"},
    {"rawset", sqDelegateRawSet, 3, "y"},
    {"instance", ClassInstance, 1, "y"},
    {"getbase", ClassGetBase, 1, "y"},
    {"newmember", ClassNewMember, -3, "y"},
    {"rawnewmember", ClassRawNewMember, -3, "y"},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger InstanceGetClass(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR; }

const SQRegFunction sqInstanceDelegate[] = {
    {"getclass", InstanceGetClass, 1, "x"},
    {"rawin", sqDelegateRawIn, 2, "x"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {"rawget", sqDelegateRawGet, 2, "x"},
    {"rawset", sqDelegateRawSet, 3, "x"},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger WeakRefRef(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR; }

const SQRegFunction sqWeakRefDelegate[] = {
    {"ref", WeakRefRef, 1, "r"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
