/*
 * Defines the script class "regexp" over SQRex. The constructor compiles the pattern into the
 * instance's user pointer and sets a release hook that frees it when the instance goes away.
 * match, search and capture run the compiled expression over their string argument. search and
 * capture report positions as tables with begin and end. sqstdRegisterRegexpClass builds the class
 * from kRegexpMethods and stores it under "regexp" in the given table.
 */
#include "squirrel/sqstdstring_local.h"

#include "squirrel/sqstdregister.h"
#include "squirrel/sqstdrex.h"

namespace {

// Only the address is used, as the class's type tag.
int kRegexpTagAnchor;
const SQUserPointer kRegexpTag = &kRegexpTagAnchor;

SQRex* GetRex(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    // A null user pointer means an instance whose constructor has not yet compiled a pattern; the
    // constructor relies on this to tell a fresh instance from a built one.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kRegexpTag)) || !p) return nullptr;
    return static_cast<SQRex*>(p);
}

SQRex* Self(HSQUIRRELVM v) {
    SQRex* rex = GetRex(v);
    if (!rex) sq_throwerror(v, "invalid regexp object");
    return rex;
}

SQInteger ReleaseRex(SQUserPointer p, SQInteger) {
    sqstd_rex_free(static_cast<SQRex*>(p));
    return 1;
}

SQInteger RegexpConstructor(HSQUIRRELVM v) {
    // Refusing a second call means the stored SQRex is never overwritten while its release hook
    // still refers to it.
    if (GetRex(v)) return sq_throwerror(v, "the regexp is already constructed");
    const SQChar* pattern = "";
    sq_getstring(v, 2, &pattern);
    // This message stands if compilation fails without giving an error of its own.
    const SQChar* error = "invalid pattern";
    SQRex* rex = sqstd_rex_compile(pattern, &error);
    if (!rex) return sq_throwerror(v, error);
    sq_setinstanceup(v, 1, rex);
    // From here the instance owns the SQRex, and ReleaseRex frees it when the instance is
    // collected.
    sq_setreleasehook(v, 1, ReleaseRex);
    return 0;
}

struct Subject {
    const SQChar* text = "";
    SQInteger len = 0;
    SQInteger start = 0;
};

// False when the start lies outside the text: as in the language, nothing is found there.
bool GetSubject(HSQUIRRELVM v, Subject& s) {
    sq_getstringandsize(v, 2, &s.text, &s.len);
    // The start is optional and defaults to 0.
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &s.start);
    // A start equal to the length is allowed: for "abc", start 3 searches the empty tail, while
    // start 4 finds nothing.
    return s.start >= 0 && s.start <= s.len;
}

void SetInteger(HSQUIRRELVM v, const SQChar* name, SQInteger value) {
    sq_pushinteger(v, value);
    sqstdSetSlot(v, -2, name);
}

// A group that took no part in the match reports begin and end as -1.
void PushRange(HSQUIRRELVM v, const Subject& s, const SQChar* begin, const SQChar* end) {
    sq_newtable(v);
    bool set = begin && end;
    SetInteger(v, "begin", set ? (SQInteger)(begin - s.text) : -1);
    SetInteger(v, "end", set ? (SQInteger)(end - s.text) : -1);
}

// As in the language, the text seems to begin where the search starts: ^ and \b hold there,
// while the positions reported still count from the text's own start.
bool Search(SQRex* rex, const Subject& s) {
    return sqstdRexExecute(rex, s.text + s.start, s.text + s.start, s.text + s.len, false);
}

SQInteger RegexpMatch(HSQUIRRELVM v) {
    SQRex* rex = Self(v);
    if (!rex) return SQ_ERROR;
    Subject s;
    sq_getstringandsize(v, 2, &s.text, &s.len);
    // Unlike Search, this runs from the text's own start with the final flag set, and answers only
    // true or false.
    sq_pushbool(v, sqstdRexExecute(rex, s.text, s.text, s.text + s.len, true));
    return 1;
}

SQInteger RegexpSearch(HSQUIRRELVM v) {
    SQRex* rex = Self(v);
    if (!rex) return SQ_ERROR;
    Subject s;
    // A bad start and a failed search both return nothing, so the script sees null.
    if (!GetSubject(v, s) || !Search(rex, s)) return 0;
    // The first begin/end pair is the range that search reports.
    PushRange(v, s, rex->captures[0], rex->captures[1]);
    return 1;
}

SQInteger RegexpCapture(HSQUIRRELVM v) {
    SQRex* rex = Self(v);
    if (!rex) return SQ_ERROR;
    Subject s;
    if (!GetSubject(v, s) || !Search(rex, s)) return 0;
    sq_newarray(v, 0);
    // One table is built per group, each from its own begin/end pair in captures. The first table
    // is the same range that search reports.
    for (SQInteger i = 0; i < rex->groups; ++i) {
        PushRange(v, s, rex->captures[(size_t)i * 2], rex->captures[(size_t)i * 2 + 1]);
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger RegexpSubExpCount(HSQUIRRELVM v) {
    SQRex* rex = Self(v);
    if (!rex) return SQ_ERROR;
    sq_pushinteger(v, sqstd_rex_getsubexpcount(rex));
    return 1;
}

SQInteger RegexpTypeOf(HSQUIRRELVM v) {
    // Backs the _typeof entry, so that typeof on an instance reports "regexp".
    sq_pushstring(v, "regexp", -1);
    return 1;
}

const SQRegFunction kRegexpMethods[] = {
    {"constructor", RegexpConstructor, 2, "xs"},
    {"match", RegexpMatch, 2, "xs"},
    {"search", RegexpSearch, -2, "xsn"},
    {"capture", RegexpCapture, -2, "xsn"},
    {"subexpcount", RegexpSubExpCount, 1, "x"},
    {"_typeof", RegexpTypeOf, 1, "x"},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

SQRESULT sqstdRegisterRegexpClass(HSQUIRRELVM v, SQInteger idx) {
    // The index is made absolute before sqstdNewClass pushes the class, which would shift a
    // relative one.
    idx = sqstdAbsoluteIndex(v, idx);
    if (SQ_FAILED(sqstdNewClass(v, SQFalse, kRegexpTag, kRegexpMethods))) return SQ_ERROR;
    return sqstdSetSlot(v, idx, "regexp");
}
