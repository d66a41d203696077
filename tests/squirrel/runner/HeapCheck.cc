/*
 * Walks every reference-counted object on the shared state's chain and checks each table and class
 * it finds, then runs a collection and counts objects left with no references. CheckTable checks a
 * table's bucket and node arrays against each other: bucket count, chain bounds, lookups and
 * counts. CheckClass first runs CheckTable on the class's member table, then checks that each
 * member handle indexes into the field or method list it names. The structural checks run before
 * the collection, and the first problem found is returned as text.
 */
#include "runner/HeapCheck.h"

#include "squirrel/sqclass.h"
#include "squirrel/sqstate.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

#include <string>

namespace {

// Strings are quoted and integers written as digits, so key x gives 'x' and key 3 gives 3; any
// other key is shown by its type name only.
std::string Describe(const SQObject& key) {
    if (key._type == OT_STRING) return std::string("'") + _string(key)->_val + "'";
    if (key._type == OT_INTEGER) return std::to_string(_integer(key));
    return sqTypeName(key._type);
}

std::string CheckTable(SQTable* t) {
    size_t buckets = t->_buckets.size(), nodes = t->_nodes.size();
    // The bit test is zero only for powers of two: 16 & 15 is 0 and passes, while 12 & 11 is 8 and
    // fails; fewer than 4 buckets fails as well.
    if (buckets < 4 || (buckets & (buckets - 1)) != 0) return "a table with " + std::to_string(buckets) + " buckets";
    if (nodes > buckets) return "a table with more nodes than buckets";
    size_t chained = 0;
    for (int32_t head : t->_buckets) {
        size_t steps = 0;
        for (int32_t i = head; i >= 0; i = t->_nodes[(size_t)i].next) {
            // A chain cannot have more links than there are nodes without revisiting one, so the
            // step count turns a cycle into a report instead of an endless loop. The index is
            // bounded before it is used to index _nodes.
            if ((size_t)i >= nodes || ++steps > nodes) return "a table whose buckets lead outside its nodes";
            if (t->_nodes[(size_t)i].key._type == OT_NULL) return "a table that chains a removed slot";
            ++chained;
        }
    }
    SQInteger walked = 0;
    for (size_t i = 0; i < nodes; ++i) {
        const SQTable::Node& n = t->_nodes[i];
        if (n.key._type == OT_NULL) continue;
        ++walked;
        // Find must return this node's own value slot; if the same key also sat in an earlier
        // reachable node, Find would land there and the check fails.
        if (t->Find(n.key) != &t->_nodes[i].val) return "a table that does not find its key " + Describe(n.key);
    }
    // Three counts must agree: Count(), the live nodes met in array order, and the nodes reached
    // through the bucket chains. For example, a live node that no bucket leads to makes walked
    // exceed chained.
    if (walked != t->Count() || (size_t)walked != chained) {
        return "a table of length " + std::to_string(t->Count()) + " whose walk finds " + std::to_string(walked);
    }
    return {};
}

std::string CheckClass(SQClass* c) {
    if (!c->_members) return {};  // emptied by a collection
    if (std::string problem = CheckTable(c->_members); !problem.empty()) return "members of " + problem;
    SQObjectPtr key, handle;
    // Next returns the position to resume from, or a negative value once the table is exhausted,
    // so the loop starts at 0 and stops there.
    for (SQInteger at = 0; (at = c->_members->Next(at, key, handle)) >= 0;) {
        if (handle._type != OT_INTEGER) return "a class member " + Describe(key) + " without a handle";
        // The handle is an integer that both sqMemberIndex and sqIsField read, and the index must
        // be below the size of whichever list the handle names.
        size_t index = (size_t)sqMemberIndex(handle);
        if (index >= (sqIsField(handle) ? c->_fields.size() : c->_methods.size())) {
            return "a class member " + Describe(key) + " outside its member list";
        }
    }
    // Each member entry stands for exactly one field or method value, so the two totals must
    // match.
    if ((size_t)c->_members->Count() != c->_fields.size() + c->_methods.size()) {
        return "a class of " + std::to_string(c->_members->Count()) + " members holding " +
               std::to_string(c->_fields.size() + c->_methods.size()) + " values";
    }
    return {};
}

}  // namespace

std::string CheckLiveObjects(HSQUIRRELVM v) {
    SQSharedState* ss = v->_ss;
    // dynamic_cast chooses the checker for each object, and objects that are neither tables nor
    // classes are passed over.
    for (SQRefCounted* r = ss->_chain; r; r = r->_next) {
        std::string problem;
        if (auto* t = dynamic_cast<SQTable*>(r)) problem = CheckTable(t);
        if (auto* c = dynamic_cast<SQClass*>(r)) problem = CheckClass(c);
        if (!problem.empty()) return problem;
    }
    // After the collection, any object still on the chain with a reference count of 0 is counted.
    sq_collectgarbage(v);
    size_t unheld = 0;
    for (SQRefCounted* r = ss->_chain; r; r = r->_next) {
        if (r->_uiRef == 0) ++unheld;
    }
    if (unheld > 0) return std::to_string(unheld) + " objects that nothing holds";
    return {};
}
