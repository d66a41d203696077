/*
 * Creates, copies and tears down compiled function prototypes, script and native closures,
 * captured-variable cells and generators, and parses the type masks of native parameters. Each
 * Create links the new object into its shared state's chain. Traverse reports to the collector the
 * counted references an object holds, and Finalize drops them so that cycles can be broken. A
 * closure holds its prototype by a count. A generator closes the outers that still point into its
 * saved stack before that stack is freed.
 */
#include "squirrel/sqfunction.h"

#include "squirrel/sqclass.h"
#include "squirrel/sqgc.h"

#include <cstring>
#include <memory>

SQFunctionProto* SQFunctionProto::Create(SQSharedState* ss) {
    SQFunctionProto* p = new SQFunctionProto();
    p->LinkInto(ss);
    return p;
}

// Keeps the line of the last entry whose pc is not past pc, so it relies on _lineinfos being in
// ascending pc order. With entries (0,1), (4,3), (9,7), a pc of 6 gives 3, and a pc before the
// first entry gives 0.
SQInteger SQFunctionProto::LineAt(SQInteger pc) const {
    SQInteger line = 0;
    for (const SQLineInfo& li : _lineinfos) {
        if (li.pc > pc) break;
        line = li.line;
    }
    return line;
}

// Swapping with empty vectors frees their storage rather than only clearing it; the vectors left
// alone hold no counted values.
void SQFunctionProto::Finalize() {
    std::vector<SQObjectPtr>().swap(_literals);
    std::vector<SQObjectPtr>().swap(_functions);
    std::vector<SQOuterInfo>().swap(_outers);
    std::vector<SQObjectPtr>().swap(_parameters);
    std::vector<SQLocalVarInfo>().swap(_localvarinfos);
    _name.Null();
    _sourcename.Null();
}

void SQFunctionProto::Traverse(SQCollector& gc) {
    for (const SQObjectPtr& f : _functions) gc.Edge(f);
    for (const SQObjectPtr& l : _literals) gc.Edge(l);
}

void SQOuter::Traverse(SQCollector& gc) {
    gc.Edge(_value);
    // An open outer points at a slot of another stack, so that slot goes to Follow rather than
    // Edge; a closed one points at _value, which is already reported.
    if (_valptr && _valptr != &_value) gc.Follow(*_valptr);
}

void SQClosure::Traverse(SQCollector& gc) {
    gc.Edge(_function);
    for (const SQObjectPtr& o : _outers) gc.Edge(o);
    for (const SQObjectPtr& o : _defaultparams) gc.Edge(o);
    gc.Edge(_base);
}

void SQNativeClosure::Traverse(SQCollector& gc) {
    for (const SQObjectPtr& o : _outers) gc.Edge(o);
}

void SQGenerator::Traverse(SQCollector& gc) {
    gc.Edge(_closure);
    for (const SQObjectPtr& o : _stack) gc.Edge(o);
    for (SQOuter* o : _outers) gc.Edge(o);
}

// The prototype's count is raised by hand because _function is a raw pointer; Finalize releases
// it.
SQClosure* SQClosure::Create(SQSharedState* ss, SQFunctionProto* proto) {
    SQClosure* c = new SQClosure();
    c->LinkInto(ss);
    c->_function = proto;
    ++proto->_uiRef;
    return c;
}

SQClosure::~SQClosure() { Finalize(); }

void SQClosure::Finalize() {
    SQVector<SQObjectPtr>().swap(_outers);
    SQVector<SQObjectPtr>().swap(_defaultparams);
    sqRelease(_env);
    _env = nullptr;
    sqRelease(_base);
    _base = nullptr;
    sqRelease(_function);
    _function = nullptr;
}

// The new environment is counted before the old one is released, so passing the one already held
// never drops its count to zero in between.
void SQClosure::SetEnv(SQWeakRef* env) {
    if (env) ++env->_uiRef;
    sqRelease(_env);
    _env = env;
}

// What may fail is copied before the clone exists.
SQClosure* SQClosure::Clone() {
    SQVector<SQObjectPtr> outers = _outers, defaults = _defaultparams;
    SQClosure* c = Create(_sharedState, _function);
    c->_outers = std::move(outers);
    c->_defaultparams = std::move(defaults);
    c->SetEnv(_env);
    // _base is a raw pointer, so the clone counts it by hand.
    c->_base = _base;
    if (_base) ++_base->_uiRef;
    return c;
}

SQNativeClosure* SQNativeClosure::Create(SQSharedState* ss, SQFUNCTION f, SQInteger nouters) {
    // If resize throws, the unique_ptr deletes the closure; LinkInto runs last so that a failure
    // never leaves an object in the chain.
    std::unique_ptr<SQNativeClosure> c(new SQNativeClosure());
    c->_function = f;
    c->_outers.resize((size_t)nouters);
    c->LinkInto(ss);
    return c.release();
}

SQNativeClosure::~SQNativeClosure() { Finalize(); }

void SQNativeClosure::Finalize() {
    std::vector<SQObjectPtr>().swap(_outers);
    _name.Null();
    sqRelease(_env);
    _env = nullptr;
}

void SQNativeClosure::SetEnv(SQWeakRef* env) {
    if (env) ++env->_uiRef;
    sqRelease(_env);
    _env = env;
}

// What may fail is copied before the clone exists.
SQNativeClosure* SQNativeClosure::Clone() {
    std::vector<SQObjectPtr> outers = _outers;
    std::vector<SQInteger> typecheck = _typecheck;
    // Zero outers are asked for because the copied vector replaces them.
    SQNativeClosure* c = Create(_sharedState, _function, 0);
    c->_outers = std::move(outers);
    c->_name = _name;
    c->_nparamscheck = _nparamscheck;
    c->_countErrorNamed = _countErrorNamed;
    c->_typecheck = std::move(typecheck);
    c->SetEnv(_env);
    return c;
}

SQGenerator* SQGenerator::Create(SQSharedState* ss, SQClosure* closure) {
    SQGenerator* g = new SQGenerator();
    g->LinkInto(ss);
    g->_closure = SQObjectPtr(closure);
    return g;
}

SQGenerator::~SQGenerator() {
    // Outers are closed with their values first, so captures that outlive the generator still read
    // the last values; Finalize then finds the list empty.
    CloseOuters(true);
    Finalize();
}

void SQGenerator::CloseOuters(bool keepValues) {
    for (SQOuter* o : _outers) {
        // The slot is copied into the outer before _valptr is moved onto the outer's own copy;
        // without keepValues, the outer keeps whatever _value already held.
        if (keepValues) o->_value = *o->_valptr;
        o->_valptr = &o->_value;
        sqRelease(o);
    }
    _outers.clear();
}

// At shutdown no new references may appear, so outers are detached without their values; the
// collector has detached them with their values before.
void SQGenerator::Finalize() {
    CloseOuters(false);
    _closure.Null();
    SQVector<SQObjectPtr>().swap(_stack);
    // Marked Dead so that a finalized generator is never resumed over its freed stack.
    _state = SQGeneratorState::Dead;
}

// A return of 0 marks an unknown letter, and -1 (every bit set) means that any type is accepted.
static SQInteger MaskOf(char c) {
    switch (c) {
    case 'o': return _RT_NULL;
    case 'i': return _RT_INTEGER;
    case 'f': return _RT_FLOAT;
    case 'n': return _RT_INTEGER | _RT_FLOAT;
    case 's': return _RT_STRING;
    case 't': return _RT_TABLE;
    case 'a': return _RT_ARRAY;
    case 'u': return _RT_USERDATA;
    case 'c': return _RT_CLOSURE | _RT_NATIVECLOSURE;
    case 'g': return _RT_GENERATOR;
    case 'p': return _RT_USERPOINTER;
    case 'v': return _RT_THREAD;
    case 'x': return _RT_INSTANCE;
    case 'y': return _RT_CLASS;
    case 'b': return _RT_BOOL;
    case 'r': return _RT_WEAKREF;
    case '.': return -1;
    default: return 0;
    }
}

// Spaces are skipped, and '|' ORs the next letter into the previous entry. "t|xs.n" gives four
// entries: table or instance, string, any, integer or float. A leading or trailing '|' and any
// unknown letter fail.
bool sqParseTypeMask(const SQChar* typemask, std::vector<SQInteger>& masks) {
    masks.clear();
    masks.reserve(strlen(typemask));
    bool alternative = false;
    for (const SQChar* p = typemask; *p; ++p) {
        if (*p == ' ') continue;
        if (*p == '|') {
            if (masks.empty()) return false;
            alternative = true;
            continue;
        }
        SQInteger m = MaskOf(*p);
        if (m == 0) return false;
        if (alternative) {
            // Once an entry is "any" it stays -1 rather than gaining bits.
            masks.back() = masks.back() == -1 || m == -1 ? -1 : masks.back() | m;
            alternative = false;
        } else {
            masks.push_back(m);
        }
    }
    return !alternative;
}
