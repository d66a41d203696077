/*
 * Supplies the native methods of the table delegate: length, raw deletion that bypasses delegates,
 * clearing, getting and setting the delegate, key and value lists, and filtering into a new table.
 * The functions defined here read the table at stack index 1, which the "t" type masks in
 * sqTableDelegate guarantee, and answer with one value pushed on top.
 */
#include "squirrel/sqdelegates.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

// The receiver of every function here; the "t" in each entry's type mask makes index 1 a table.
static SQTable* Self(HSQUIRRELVM v) { return _table(v->StackAt(1)); }

static SQInteger TableLen(HSQUIRRELVM v) {
    sq_pushinteger(v, Self(v)->Count());
    return 1;
}

// Removes the key without consulting delegates and returns the value it held, or null when the key
// was absent.
static SQInteger TableRawDelete(HSQUIRRELVM v) {
    SQObjectPtr old;
    SQTable* t = Self(v);
    if (t->Get(v->StackAt(2), old)) t->Remove(v->StackAt(2));
    v->Push(old);
    return 1;
}

static SQInteger TableClear(HSQUIRRELVM v) {
    Self(v)->Clear();
    // Returns the table itself, so calls can be chained.
    sq_push(v, 1);
    return 1;
}

static SQInteger TableSetDelegate(HSQUIRRELVM v) {
    // sq_setdelegate takes the delegate from the top of the stack, so argument 2 is pushed first;
    // the table is then returned.
    sq_push(v, 2);
    if (SQ_FAILED(sq_setdelegate(v, 1))) return SQ_ERROR;
    sq_push(v, 1);
    return 1;
}

static SQInteger TableGetDelegate(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getdelegate(v, 1)) ? 1 : SQ_ERROR; }

static SQInteger TableKeysOrValues(HSQUIRRELVM v, bool keys) {
    SQTable* t = Self(v);
    SQArray* a = SQArray::Create(v->_ss, 0);
    SQObjectPtr result(a);
    SQObjectPtr key, val;
    // Next takes a position and returns the following one, or a negative value once the table is
    // exhausted. Starting at 0 visits each slot once.
    for (SQInteger pos = 0; (pos = t->Next(pos, key, val)) >= 0;) a->_values.push_back(keys ? key : val);
    v->Push(result);
    return 1;
}

static SQInteger TableKeys(HSQUIRRELVM v) { return TableKeysOrValues(v, true); }
static SQInteger TableValues(HSQUIRRELVM v) { return TableKeysOrValues(v, false); }

// Calls fn with the table as `this` and each key and value. Pairs for which fn returns a true
// value are copied into a new table, and the original is left as it was. A failing call stops the
// filter with its error, and a refused slot raises the table's TooBig message.
static SQInteger TableFilter(HSQUIRRELVM v) {
    SQObjectPtr self = v->StackAt(1), fn = v->StackAt(2);
    SQTable* result = SQTable::Create(v->_ss);
    SQObjectPtr out(result);
    SQObjectPtr key, val;
    for (SQInteger pos = 0; (pos = _table(self)->Next(pos, key, val)) >= 0;) {
        SQObjectPtr keep;
        SQObjectPtr args[2] = {key, val};
        if (!v->CallMetaMethod(fn, self, 2, args, keep)) return SQ_ERROR;
        if (!sqIsFalse(keep) && !result->NewSlot(key, val)) return sq_throwerror(v, result->TooBig().c_str());
    }
    v->Push(out);
    return 1;
}

const SQRegFunction sqTableDelegate[] = {
    {"len", TableLen, 1, "t"},
    {"rawget", sqDelegateRawGet, 2, "t"},
    {"rawset", sqDelegateRawSet, 3, "t"},
    {"rawdelete", TableRawDelete, 2, "t"},
    {"rawin", sqDelegateRawIn, 2, "t"},
    {"weakref", sqDelegateWeakRef, 1, nullptr},
    {"tostring", sqDelegateToString, 1, "."},
    {"clear", TableClear, 1, "t"},
    {"setdelegate", TableSetDelegate, 2, "t t|o"},
    {"getdelegate", TableGetDelegate, 1, "t"},
    {"keys", TableKeys, 1, "t"},
    {"values", TableValues, 1, "t"},
    {"filter", TableFilter, 2, "tc"},
    {nullptr, nullptr, 0, nullptr}};
