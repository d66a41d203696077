/*
 * The script-visible base library. Each native reads its first script argument at slot 2, calls
 * the public sq_* API, and returns 1 when it has pushed a result, 0 for none, or SQ_ERROR.
 * kBaseFunctions lists each function's name, native, argument count and type mask;
 * sqRegisterBaseLib turns the list into a table, copies every entry into the root table and adds
 * version and type-size constants.
 */
#include "squirrel/sqbaselib.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqdelegates.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqlimits.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

static SQInteger BasePrint(HSQUIRRELVM v) {
    const SQChar* text;
    // sq_tostring pushes the converted string, so it is read back at -1.
    if (SQ_FAILED(sq_tostring(v, 2))) return SQ_ERROR;
    sq_getstring(v, -1, &text);
    // With no print function installed the text is dropped, but the call still succeeds.
    if (SQPRINTFUNCTION pf = sq_getprintfunc(v)) pf(v, "%s", text);
    return 0;
}

static SQInteger BaseError(HSQUIRRELVM v) {
    const SQChar* text;
    if (SQ_FAILED(sq_tostring(v, 2))) return SQ_ERROR;
    sq_getstring(v, -1, &text);
    if (SQPRINTFUNCTION pf = sq_geterrorfunc(v)) pf(v, "%s", text);
    return 0;
}

static SQInteger BaseArray(HSQUIRRELVM v) {
    SQInteger size;
    sq_getinteger(v, 2, &size);
    // Both checks come before sq_newarray, so a negative or oversized count becomes a script error
    // instead of an allocation.
    if (size < 0) return sq_throwerror(v, "negative size");
    if (!sqMayGrowTo(size, kMaxArraySize, sizeof(SQObjectPtr))) {
        return sq_throwerror(v, SQArray::TooBigAt(size).c_str());
    }
    sq_newarray(v, size);
    // The new array is now on top: without a fill argument the top is 3, and with one it is 4.
    if (sq_gettop(v) > 3) {
        SQObjectPtr fill = v->StackAt(3);
        // Every slot gets the same fill value; a reference-counted fill is shared, not copied.
        for (SQObjectPtr& slot : _array(v->Top())->_values) slot = fill;
    }
    return 1;
}

static SQInteger BaseAssert(HSQUIRRELVM v) {
    SQBool b;
    sq_tobool(v, 2, &b);
    if (b) return 0;
    // The custom message is used only when the second argument is a string.
    if (sq_gettop(v) > 2 && sq_gettype(v, 3) == OT_STRING) {
        const SQChar* msg;
        sq_getstring(v, 3, &msg);
        return sq_throwerror(v, msg);
    }
    return sq_throwerror(v, "assertion failed");
}

static SQInteger BaseType(HSQUIRRELVM v) {
    sq_pushstring(v, sqTypeName(sq_gettype(v, 2)), -1);
    return 1;
}

static SQInteger BaseCallee(HSQUIRRELVM v) {
    // The last call record belongs to this native, so the script's caller is the one before it.
    if (v->_calls.size() < 2) return sq_throwerror(v, "no closure in the calls stack");
    const SQCallInfo& ci = v->_calls[v->_calls.size() - 2];
    if (ci.closure) {
        v->Push(SQObjectPtr(ci.closure));
    } else {
        v->Push(SQObjectPtr(ci.native));
    }
    return 1;
}

static SQInteger BaseCompileString(HSQUIRRELVM v) {
    const SQChar* src;
    SQInteger size;
    sq_getstringandsize(v, 2, &src, &size);
    const SQChar* name = "unnamedbuffer";
    if (sq_gettop(v) > 2) sq_getstring(v, 3, &name);
    // raiseerror is false, so the host's compiler error handler is not called and the message
    // stays in _lasterror.
    if (SQ_FAILED(sq_compilebuffer(v, src, size, name, SQFalse))) return SQ_ERROR;
    return 1;
}

static SQInteger BaseGetRootTable(HSQUIRRELVM v) {
    sq_pushroottable(v);
    return 1;
}

static SQInteger BaseSetRootTable(HSQUIRRELVM v) {
    // The old root table is pushed first; sq_setroottable pops the copied argument, so the old
    // table is left as the result.
    sq_pushroottable(v);
    sq_push(v, 2);
    sq_setroottable(v);
    return 1;
}

static SQInteger BaseGetConstTable(HSQUIRRELVM v) {
    sq_pushconsttable(v);
    return 1;
}

static SQInteger BaseSetConstTable(HSQUIRRELVM v) {
    // As with setroottable, the old const table is left on the stack as the result.
    sq_pushconsttable(v);
    sq_push(v, 2);
    sq_setconsttable(v);
    return 1;
}

static SQInteger BaseSetErrorHandler(HSQUIRRELVM v) {
    // The argument is copied to the top because the setter consumes the top.
    sq_push(v, 2);
    sq_seterrorhandler(v);
    return 0;
}

static SQInteger BaseSetDebugHook(HSQUIRRELVM v) {
    sq_push(v, 2);
    sq_setdebughook(v);
    return 0;
}

static SQInteger BaseEnableDebugInfo(HSQUIRRELVM v) {
    SQBool b;
    sq_tobool(v, 2, &b);
    sq_enabledebuginfo(v, b);
    return 0;
}

// Builds a table of function name, source, line and visible locals for the call `level` frames
// below the innermost call of target. A bad level pushes nothing and returns 0, so the script
// receives null.
SQInteger sqPushStackInfos(HSQUIRRELVM v, HSQUIRRELVM target, SQInteger level) {
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(target, level, &si))) return 0;
    SQTable* t = SQTable::Create(v->_ss);
    SQObjectPtr result(t);
    SQSharedState* ss = v->_ss;
    t->NewSlot(SQObjectPtr(ss->String("func")), SQObjectPtr(ss->String(si.funcname)));
    t->NewSlot(SQObjectPtr(ss->String("src")), SQObjectPtr(ss->String(si.source)));
    t->NewSlot(SQObjectPtr(ss->String("line")), SQObjectPtr(si.line));
    SQTable* locals = SQTable::Create(ss);
    SQObjectPtr localsObj(locals);
    // Uses the same indexing as sq_stackinfos, which has already checked the level.
    const SQCallInfo& ci = target->_calls[target->_calls.size() - 1 - (size_t)level];
    if (ci.closure) {
        SQFunctionProto* f = ci.closure->_function;
        SQInteger pc = ci.ip ? (SQInteger)(ci.ip - f->_code.data()) - 1 : 0;
        for (const SQLocalVarInfo& lv : f->_localvarinfos) {
            // A local is listed only while pc lies in its live range; names starting with '@' are
            // skipped.
            if (pc >= lv.startpc && pc < lv.endpc && _string(lv.name)->_val[0] != '@') {
                locals->NewSlot(lv.name, ci.base[lv.slot]);
            }
        }
    }
    t->NewSlot(SQObjectPtr(ss->String("locals")), localsObj);
    v->Push(result);
    return 1;
}

static SQInteger BaseGetStackInfos(HSQUIRRELVM v) {
    SQInteger level;
    sq_getinteger(v, 2, &level);
    return sqPushStackInfos(v, v, level);
}

static SQInteger BaseCollectGarbage(HSQUIRRELVM v) {
    sq_pushinteger(v, sq_collectgarbage(v));
    return 1;
}

static SQInteger BaseResurrectUnreachable(HSQUIRRELVM v) {
    return SQ_SUCCEEDED(sq_resurrectunreachable(v)) ? 1 : SQ_ERROR;
}

static SQInteger BaseNewThread(HSQUIRRELVM v) {
    SQObjectPtr fn = v->StackAt(2);
    // sq_newthread pushes the thread onto v's stack, and that is the value returned; the function
    // goes onto the new thread's own stack.
    HSQUIRRELVM thread = sq_newthread(v, 1024);
    thread->Push(fn);
    return 1;
}

// The suspend flag is returned as the native's result.
static SQInteger BaseSuspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

// The null entry ends the list.
static const SQRegFunction kBaseFunctions[] = {
    {"print", BasePrint, 2, nullptr},
    {"error", BaseError, 2, nullptr},
    {"array", BaseArray, -2, ".n"},
    {"assert", BaseAssert, -2, nullptr},
    {"type", BaseType, 2, nullptr},
    {"callee", BaseCallee, 0, nullptr},
    {"compilestring", BaseCompileString, -2, ".ss"},
    {"getroottable", BaseGetRootTable, 1, nullptr},
    {"setroottable", BaseSetRootTable, 2, ".t"},
    {"getconsttable", BaseGetConstTable, 1, nullptr},
    {"setconsttable", BaseSetConstTable, 2, ".t"},
    {"seterrorhandler", BaseSetErrorHandler, 2, ".c|o"},
    {"setdebughook", BaseSetDebugHook, 2, ".c|o"},
    {"enabledebuginfo", BaseEnableDebugInfo, 2, nullptr},
    {"getstackinfos", BaseGetStackInfos, 2, ".n"},
    {"collectgarbage", BaseCollectGarbage, 0, nullptr},
    {"resurrectunreachable", BaseResurrectUnreachable, 0, nullptr},
    {"newthread", BaseNewThread, 2, ".c"},
    {"suspend", BaseSuspend, -1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

void sqRegisterBaseLib(HSQUIRRELVM v) {
    SQTable* functions = sqRegisterFunctions(v->_ss, kBaseFunctions);
    // Holds the function table alive while its entries are copied.
    SQObjectPtr keep(functions);
    SQTable* root = _table(v->_roottable);
    SQObjectPtr key, val;
    // Next returns the position after the entry it fills in, or a negative value at the end.
    for (SQInteger pos = 0; (pos = functions->Next(pos, key, val)) >= 0;) root->NewSlot(key, val);
    SQSharedState* ss = v->_ss;
    root->NewSlot(SQObjectPtr(ss->String("_version_")), SQObjectPtr(ss->String("Squirrel 3.0 (Kestrun)")));
    // Matches sq_getversion.
    root->NewSlot(SQObjectPtr(ss->String("_versionnumber_")), SQObjectPtr((SQInteger)300));
    root->NewSlot(SQObjectPtr(ss->String("_intsize_")), SQObjectPtr((SQInteger)sizeof(SQInteger)));
    root->NewSlot(SQObjectPtr(ss->String("_floatsize_")), SQObjectPtr((SQInteger)sizeof(SQFloat)));
    root->NewSlot(SQObjectPtr(ss->String("_charsize_")), SQObjectPtr((SQInteger)sizeof(SQChar)));
}
