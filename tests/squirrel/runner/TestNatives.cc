/*
 * Registers a native class NVec and three global functions in the root table. Each NVec instance
 * owns a heap NVec struct: the constructor attaches it, and the release hook prints a line and
 * deletes it, so scripts can see releases in their output. Every method reaches the struct through
 * Self, which checks the class's type tag. The masks passed to sq_setparamscheck fix how many
 * arguments each native gets and of which types before it runs.
 */
#include "runner/TestNatives.h"

#include "squirrel/sqmem.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct NVec {
    SQInteger x;
    SQInteger y;
};

// Only the address of this variable matters. It is the class's type tag, and Self checks it.
int kNVecTag;

SQInteger ReleaseNVec(SQUserPointer p, SQInteger) {
    NVec* vec = static_cast<NVec*>(p);
    printf("[released NVec(%d,%d)]\n", vec->x, vec->y);
    delete vec;
    return 1;
}

NVec* Self(HSQUIRRELVM v, SQInteger idx = 1) {
    SQUserPointer p = nullptr;
    // Because the tag is passed, sq_getinstanceup fails for an instance of any other class, and
    // Self then returns null.
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, &kNVecTag))) return nullptr;
    return static_cast<NVec*>(p);
}

SQInteger Construct(HSQUIRRELVM v) {
    // The mask "xii" guarantees two integer arguments. The release hook ties deletion of the
    // struct to the instance's lifetime.
    NVec* vec = new NVec{0, 0};
    sq_getinteger(v, 2, &vec->x);
    sq_getinteger(v, 3, &vec->y);
    sq_setinstanceup(v, 1, vec);
    sq_setreleasehook(v, 1, ReleaseNVec);
    return 0;
}

// Creates a new NVec instance through the class found in the root table.
SQInteger PushNew(HSQUIRRELVM v, SQInteger x, SQInteger y) {
    sq_pushroottable(v);
    sq_pushstring(v, "NVec", -1);
    // The class is looked up by name on every call, so whatever the root table's NVec currently
    // holds is what the + operator creates.
    if (SQ_FAILED(sq_get(v, -2))) return SQ_ERROR;
    sq_pushroottable(v);
    sq_pushinteger(v, x);
    sq_pushinteger(v, y);
    // The class is called with the root table as this plus x and y, which is three parameters. The
    // two removes that follow drop the class and the root table beneath the result, leaving the
    // new instance on top for the return of 1.
    if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) return SQ_ERROR;
    sq_remove(v, -2);
    sq_remove(v, -2);
    return 1;
}

SQInteger Add(HSQUIRRELVM v) {
    NVec* a = Self(v);
    NVec* b = Self(v, 2);
    if (!a || !b) return sq_throwerror(v, "NVec expected");
    // For example, NVec(1,2) + NVec(3,4) creates NVec(4,6).
    return PushNew(v, a->x + b->x, a->y + b->y);
}

SQInteger Get(HSQUIRRELVM v) {
    NVec* vec = Self(v);
    const SQChar* key;
    sq_getstring(v, 2, &key);
    if (strcmp(key, "x") == 0) {
        sq_pushinteger(v, vec->x);
    } else if (strcmp(key, "y") == 0) {
        sq_pushinteger(v, vec->y);
    } else {
        // For keys other than x and y, this throws a null object, whereas Set throws an error
        // message.
        sq_pushnull(v);
        return sq_throwobject(v);
    }
    return 1;
}

SQInteger Set(HSQUIRRELVM v) {
    NVec* vec = Self(v);
    const SQChar* key;
    sq_getstring(v, 2, &key);
    SQInteger value;
    sq_getinteger(v, 3, &value);
    if (strcmp(key, "x") == 0) {
        vec->x = value;
    } else if (strcmp(key, "y") == 0) {
        vec->y = value;
    } else {
        return sq_throwerror(v, "NVec has only x and y");
    }
    return 0;
}

SQInteger Compare(HSQUIRRELVM v) {
    NVec* a = Self(v);
    NVec* b = Self(v, 2);
    if (!b) return sq_throwerror(v, "NVec expected");
    // Vectors are ordered by squared length. (3,4) and (5,0) both give 25, so the result is 0;
    // (1,1) gives 2 against 25, so the result is -1.
    SQInteger la = a->x * a->x + a->y * a->y, lb = b->x * b->x + b->y * b->y;
    sq_pushinteger(v, la < lb ? -1 : (la > lb ? 1 : 0));
    return 1;
}

SQInteger ToString(HSQUIRRELVM v) {
    NVec* vec = Self(v);
    char text[64];
    // Output is bounded to 64 characters, including the terminator.
    snprintf(text, sizeof(text), "NVec(%d,%d)", vec->x, vec->y);
    sq_pushstring(v, text, -1);
    return 1;
}

SQInteger Dot(HSQUIRRELVM v) {
    NVec* a = Self(v);
    NVec* b = Self(v, 2);
    if (!b) return sq_throwerror(v, "NVec expected");
    sq_pushinteger(v, a->x * b->x + a->y * b->y);
    return 1;
}

SQInteger MaskedAdd(HSQUIRRELVM v) {
    SQInteger a, b;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}

// Live bytes of the script objects, for scripts that check a collection gives memory back.
SQInteger LiveBytes(HSQUIRRELVM v) {
    int64_t bytes = sqLiveBytes();
    // A count above INT32_MAX is pushed as INT32_MAX.
    sq_pushinteger(v, bytes > INT32_MAX ? INT32_MAX : (SQInteger)bytes);
    return 1;
}

// Bounds what scripts may hold from now on to `bytes` more than they hold (0: no bound), as a
// host running untrusted scripts does.
SQInteger LimitLiveBytes(HSQUIRRELVM v) {
    SQInteger bytes = 0;
    sq_getinteger(v, 2, &bytes);
    // The limit is stored as an absolute figure: with 1000 bytes live and an argument of 500,
    // scripts are capped at 1500. A negative argument clears the bound, just as 0 does.
    sqSetLiveBytesLimit(bytes > 0 ? sqLiveBytes() + bytes : 0);
    return 0;
}

// The target table or class must be on top of the stack on entry. After the name and the closure
// are pushed it sits at -3, and sq_newslot pops both into it.
void AddMethod(HSQUIRRELVM v, const SQChar* name, SQFUNCTION f, SQInteger nparams, const SQChar* mask) {
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    sq_setparamscheck(v, nparams, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
}

}  // namespace

void RegisterTestNatives(HSQUIRRELVM v) {
    sq_pushroottable(v);
    sq_pushstring(v, "NVec", -1);
    // The class is created with no base and sits above the name and the root table, so the
    // AddMethod calls that follow fill the class.
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &kNVecTag);
    AddMethod(v, "constructor", Construct, 3, "xii");
    AddMethod(v, "_add", Add, 2, "xx");
    AddMethod(v, "_get", Get, 2, "xs");
    AddMethod(v, "_set", Set, 3, "xsi");
    AddMethod(v, "_cmp", Compare, 2, "xx");
    AddMethod(v, "_tostring", ToString, 1, "x");
    AddMethod(v, "dot", Dot, 2, "xx");
    // This slots the finished class into the root table as NVec. The root table is then on top
    // again, so the three functions after this line become globals.
    sq_newslot(v, -3, SQFalse);
    AddMethod(v, "maskedAdd", MaskedAdd, 3, ".ii");
    AddMethod(v, "liveBytes", LiveBytes, 1, ".");
    AddMethod(v, "limitLiveBytes", LimitLiveBytes, 2, ".i");
    sq_pop(v, 1);
}
