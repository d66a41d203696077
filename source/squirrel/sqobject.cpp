/*
 * Implements the reference-counted base: the typed constructors of the owning value, linking
 * objects into and out of the shared state's chain, destruction when a count reaches zero, weak
 * references, type names and float parsing. sqDestroy queues the objects freed during another
 * destruction and destroys them in a loop. Destroy clears an object's weak reference before it
 * unlinks and deletes the object; strings leave the shared string table instead.
 */
#include "squirrel/sqobject.h"

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/squserdata.h"
#include "squirrel/sqvm.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Each constructor passes its type tag to the tagged constructor, which adds one reference.
SQObjectPtr::SQObjectPtr(SQString* p) : SQObjectPtr(OT_STRING, p) {}
SQObjectPtr::SQObjectPtr(SQTable* p) : SQObjectPtr(OT_TABLE, p) {}
SQObjectPtr::SQObjectPtr(SQArray* p) : SQObjectPtr(OT_ARRAY, p) {}
SQObjectPtr::SQObjectPtr(SQClosure* p) : SQObjectPtr(OT_CLOSURE, p) {}
SQObjectPtr::SQObjectPtr(SQNativeClosure* p) : SQObjectPtr(OT_NATIVECLOSURE, p) {}
SQObjectPtr::SQObjectPtr(SQClass* p) : SQObjectPtr(OT_CLASS, p) {}
SQObjectPtr::SQObjectPtr(SQInstance* p) : SQObjectPtr(OT_INSTANCE, p) {}
SQObjectPtr::SQObjectPtr(SQUserData* p) : SQObjectPtr(OT_USERDATA, p) {}
SQObjectPtr::SQObjectPtr(SQFunctionProto* p) : SQObjectPtr(OT_FUNCPROTO, p) {}
SQObjectPtr::SQObjectPtr(SQWeakRef* p) : SQObjectPtr(OT_WEAKREF, p) {}
SQObjectPtr::SQObjectPtr(SQOuter* p) : SQObjectPtr(OT_OUTER, p) {}
SQObjectPtr::SQObjectPtr(SQGenerator* p) : SQObjectPtr(OT_GENERATOR, p) {}
SQObjectPtr::SQObjectPtr(SQVM* p) : SQObjectPtr(OT_THREAD, p) {}

SQRefCounted::~SQRefCounted() = default;

// Objects whose count reaches zero while another is being destroyed wait in a list threaded
// through their own chain link: they leave the chain first, which nothing walks while they wait.
// So releasing never needs memory (it often runs right after an allocation failed, as a failed
// operation drops what it was building), and a long chain of objects does not recurse once per link.
void sqDestroy(SQRefCounted* r) {
    // Thread-local, so each thread drains its own queue.
    thread_local SQRefCounted* pending = nullptr;
    thread_local bool draining = false;
    if (draining) {
        r->Unlink();
        r->_next = pending;
        pending = r;
        return;
    }
    draining = true;
    // Destroying r may drop other counts to zero, and those objects land in pending instead of
    // recursing.
    r->Destroy();
    while (pending) {
        SQRefCounted* next = pending;
        pending = next->_next;
        // Destroy calls Unlink again, which would otherwise write through a stale _next into the
        // next waiting object.
        next->_next = nullptr;
        next->Destroy();
    }
    draining = false;
}

// Pushes the object at the head of the chain, which takes constant time.
void SQRefCounted::LinkInto(SQSharedState* ss) {
    _sharedState = ss;
    _next = ss->_chain;
    if (_next) _next->_prev = this;
    ss->_chain = this;
}

// The weak reference itself lives on under its own count; its holders now read null.
void SQRefCounted::ClearWeakRef() {
    if (_weakref) {
        _weakref->_obj._type = OT_NULL;
        _weakref->_obj._unVal.raw = 0;
        _weakref = nullptr;
    }
}

void SQRefCounted::Destroy() {
    ClearWeakRef();
    Unlink();
    delete this;
}

void SQWeakRef::Destroy() {
    // Detaching from the target lets the target's later ClearWeakRef skip freed memory and lets
    // sqGetWeakRef make a fresh weak reference.
    if (ISREFCOUNTED(_obj._type)) _obj._unVal.pRefCounted->_weakref = nullptr;
    delete this;
}

// Objects never linked have no shared state and are skipped; an object with no _prev that is not
// the head is already out of the chain.
void SQRefCounted::Unlink() {
    if (_sharedState) {
        if (_prev) {
            _prev->_next = _next;
        } else if (_sharedState->_chain == this) {
            _sharedState->_chain = _next;
        }
        if (_next) _next->_prev = _prev;
        _prev = _next = nullptr;
    }
}

void SQString::Destroy() {
    ClearWeakRef();
    // At shutdown, the string is left for the string table to free.
    if (_sharedState->_closing) return;  // the string table frees what remains at shutdown
    _sharedState->_strings.Remove(this);
    sqFreeString(this);
}

const SQChar* sqTypeName(SQObjectType t) {
    switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    // Closures, native closures and prototypes all report "function".
    case OT_CLOSURE: return "function";
    case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
    case OT_OUTER: return "outer";
    }
    return "unknown";
}

SQWeakRef* sqGetWeakRef(SQRefCounted* r, SQObjectType t) {
    // One weak reference per object, made on the first request and reused after that.
    if (!r->_weakref) {
        SQWeakRef* w = new SQWeakRef();
        w->_obj._type = t;
        w->_obj._unVal.raw = 0;
        w->_obj._unVal.pRefCounted = r;
        r->_weakref = w;
    }
    return r->_weakref;
}

// Weak references to values that are not reference counted are the values themselves.
SQObjectPtr sqMakeWeakRef(const SQObject& o) {
    if (!ISREFCOUNTED(o._type)) return SQObjectPtr(o);
    // A weak reference to a weak reference is the same weak reference.
    if (o._type == OT_WEAKREF) return SQObjectPtr(o);
    return SQObjectPtr(sqGetWeakRef(o._unVal.pRefCounted, o._type));
}

const char* sqParseFloat(const char* begin, const char* end, SQFloat& value, bool& ok) {
    auto r = std::from_chars(begin, end, value);
    ok = r.ec == std::errc();
    // Any failure other than out-of-range is returned as from_chars left it, with ok false.
    if (r.ec != std::errc::result_out_of_range) return r.ptr;
    ok = true;
    double wide = 0;
    // If the value fits a double, the cast narrows it. Otherwise the exponent's sign decides:
    // "1e-999" gives 0 and "1e999" gives infinity.
    if (std::from_chars(begin, end, wide).ec == std::errc()) {
        value = (SQFloat)wide;
    } else {
        // The search for the exponent covers only what the parser consumed.
        const char* e = static_cast<const char*>(memchr(begin, 'e', (size_t)(r.ptr - begin)));
        if (!e) e = static_cast<const char*>(memchr(begin, 'E', (size_t)(r.ptr - begin)));
        bool tiny = e && e + 1 < r.ptr && e[1] == '-';
        value = tiny ? 0.0f : HUGE_VALF;
    }
    // The fallback values carry no sign, so a leading '-' is applied again: "-1e999" gives
    // negative infinity.
    if (*begin == '-') value = -std::fabs(value);
    return r.ptr;
}
