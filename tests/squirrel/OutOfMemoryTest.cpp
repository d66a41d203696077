#include "SquirrelFixture.h"

#include "squirrel/sqmem.h"
#include "squirrel/sqstdblob.h"
#include "squirrel/sqstdmath.h"
#include "squirrel/sqstdstring.h"

#include <functional>
#include <string>

namespace {

// Each test makes every single allocation of a piece of work fail in turn (the first, the
// second, ...) until the work runs through without reaching the failing one. Each failure
// must end as the script error "Out of memory", with the machine still sound afterwards;
// the sanitizers see that nothing is freed twice or left behind.
class OutOfMemoryTest : public SquirrelFixture {
protected:
    void TearDown() override {
        sqFailAllocationAfter(-1);
        SquirrelFixture::TearDown();
    }

    // Compiles `source` (a function body) into the root slot `work`.
    void Define(const std::string& source) {
        ASSERT_TRUE(Run("work <- function() {\n" + source + "\n}")) << LastError();
    }

    // Calls `work` with the count-th allocation from now failing; false once no allocation failed.
    bool CallFailing(int count, bool& ok) {
        sq_pushroottable(v);
        sq_pushstring(v, "work", -1);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushroottable(v);
        sqFailAllocationAfter(count);
        ok = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse));
        bool failed = sqAllocationsBeforeFailure.load() == 0;
        sqFailAllocationAfter(-1);
        if (ok) {
            const SQChar* text = "";
            result = SQ_SUCCEEDED(sq_getstring(v, -1, &text)) ? text : "<not a string>";
            sq_pop(v, 1);
        }
        sq_pop(v, 2);
        return failed;
    }

    // Calls `work` with each of its allocations failing in turn, until a call reaches no failure;
    // answers how many failed. A script that catches the error answers it (`caught`), else the
    // call fails with it. `after` checks the machine after each failure.
    int FailEachAllocation(bool caught, const std::function<void()>& after = {}) {
        int failures = 0;
        for (int count = 0;; ++count) {
            bool ok = !caught;
            if (!CallFailing(count, ok)) return failures;
            ++failures;
            SCOPED_TRACE("allocation " + std::to_string(count));
            EXPECT_EQ(caught, ok);
            EXPECT_EQ("Out of memory", ok ? result : LastError());
            if (after) after();
            if (HasFailure()) return failures;
        }
    }

    std::string result;
};

// Growing containers and building texts in the script loop, caught by the script itself; what
// the failed instruction was adding is not left half-made in its table or array.
TEST_F(OutOfMemoryTest, ScriptLoopFailureIsACatchableError) {
    Define(R"nut(
        local t = null, a = null;
        local caught = "none";
        try {
            t = {};
            a = [];
            ::made = [t, a];
            for (local i = 0; i < 80; i++) {
                t[i] <- [i, "k" + i];
                a.append({n = i});
                t["s" + i] <- i.tostring() + "!";
            }
            local C = class { x = 1; constructor(v) { x = v; } };
            for (local i = 0; i < 20; i++) a.push(C(i));
            local f = function(n) { local g = @() n; return g; };
            a.push(f(3));
        } catch (e) {
            caught = e;
        }
        return caught;
    )nut");
    // Run without failures: what the failed work left must be whole.
    ASSERT_TRUE(Run(R"nut(
        made <- null;
        check <- function() {
            if (made == null) return;
            local t = made[0], a = made[1];
            foreach (k, v in t) {
                if (typeof k == "integer" && (v[0] != k || v[1] != "k" + k)) throw "bad entry " + k;
                if (typeof k == "string" && v != k.slice(1) + "!") throw "bad text " + k;
            }
            foreach (i, v in a) if (typeof v == "table" && v.n != i) throw "bad item " + i;
        }
    )nut"));
    EXPECT_GT(FailEachAllocation(true, [this] { EXPECT_TRUE(Run("check(); made = null;")) << LastError(); }), 300);
    bool ok = false;
    EXPECT_FALSE(CallFailing(1 << 30, ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ("none", result);
}

// A table or a class whose members cannot get the memory to grow keeps every slot it held: each is
// found by its key, the count matches a walk, and the growth works once memory is there again.
TEST_F(OutOfMemoryTest, AContainerThatCannotGrowKeepsWhatItHeld) {
    // Four slots each: the next one makes the member tables grow. The try run once makes the room
    // for its handler, so that the growth is the first allocation of the work.
    ASSERT_TRUE(Run(R"nut(
        try {} catch (e) {}
        t <- {name = "kept", a = 1, b = 2, c = 3};
        C <- class { name = "kept"; a = 1; b = 2; c = 3; };
        check <- function() {
            local walked = 0;
            foreach (k, v in t) {
                if (t[k] != v || !(k in t)) throw "lost table slot " + k;
                walked++;
            }
            if (walked != t.len() || t.name != "kept" || t.c != 3) throw "table " + walked + " of " + t.len();
            foreach (k, v in C) if (C[k] != v) throw "lost member " + k;
            if (C.name != "kept" || C.c != 3 || C.rawget("a") != 1) throw "class members lost";
        }
    )nut")) << LastError();
    Define(R"nut(
        try {
            t.grown <- "grown";
            C.grown <- 4;
            return "none";
        } catch (e) {
            return e;
        }
    )nut");
    EXPECT_GT(FailEachAllocation(true, [this] { EXPECT_TRUE(Run("check();")) << LastError(); }), 1);
    ASSERT_TRUE(Run("check(); print(t.len() + \" \" + t.grown + \" \" + C.grown);")) << LastError();
    EXPECT_EQ("5 grown 4", printed);
}

// Releasing objects needs no memory: a script drops what it holds right after an allocation failed.
TEST_F(OutOfMemoryTest, ReleasingNeedsNoMemory) {
    ASSERT_TRUE(Run(R"nut(
        class Item { text = null; constructor(t) { text = t; } }
        held <- [];
        for (local i = 0; i < 1000; i++) {
            local n = i;
            held.append(["s" + i, {n = i}, @() n, class { v = n; }, Item("i" + i), newthread(@() n)]);
        }
    )nut")) << LastError();
    Define("held = null; return \"dropped\";");
    bool ok = false;
    EXPECT_FALSE(CallFailing(0, ok)) << "releasing made an allocation";
    EXPECT_TRUE(ok) << LastError();
    EXPECT_EQ("dropped", result);
}

// Uncaught, the failure ends the call with the error.
TEST_F(OutOfMemoryTest, UncaughtFailureEndsTheCallWithTheError) {
    Define("local t = {}; for (local i = 0; i < 100; i++) t[i] <- i; return \"done\";");
    EXPECT_GT(FailEachAllocation(false), 5);
}

// Standard library functions, those that call back into scripts among them.
TEST_F(OutOfMemoryTest, LibraryFailureIsACatchableError) {
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_stringlib(v);
    sqstd_register_mathlib(v);
    sq_pop(v, 1);
    Define(R"nut(
        try {
            local parts = split("a,b,c,d,e,f,g,h", ",");
            local mapped = parts.map(@(p) p + p);
            mapped.sort(@(x, y) y <=> x);
            local joined = mapped.reduce(@(x, y) x + "|" + y);
            local text = format("%s=%d %.2f", joined, 42, 1.5);
            local found = regexp("(b+)\\|(a+)").capture(text);
            local b = blob(16);
            b.writestring(text);
            local filtered = [1, 2, 3, 4, 5, 6].filter(@(i, x) x % 2 == 0);
            local applied = (@(x, y) [x, y]).acall([null, text, found]);
            return "none";
        } catch (e) {
            return e;
        }
    )nut");
    EXPECT_GT(FailEachAllocation(true), 30);
}

// A failure while compiling is a compile error "Out of memory"; the machine compiles and runs
// the same text once memory is there again.
TEST_F(OutOfMemoryTest, CompilerFailureIsAnError) {
    const std::string source = R"nut(
        class Point { x = 0; y = 0; constructor(a, b) { x = a; y = b; } function len() { return x * x + y * y; } }
        local names = ["alpha", "beta", "gamma"];
        enum Colour { red = 1, green = 2 }
        function sum(list) { local s = 0; foreach (i, p in list) s += p.len() + Colour.green; return s; }
        result <- sum([Point(1, 2), Point(3, 4)]) + names.len();
    )nut";
    int failures = 0;
    for (int count = 0;; ++count) {
        SQInteger top = sq_gettop(v);
        sqFailAllocationAfter(count);
        SQRESULT r = sq_compilebuffer(v, source.data(), (SQInteger)source.size(), "test", SQFalse);
        bool failed = sqAllocationsBeforeFailure.load() == 0;
        sqFailAllocationAfter(-1);
        if (!failed) {
            ASSERT_TRUE(SQ_SUCCEEDED(r));
            break;
        }
        ++failures;
        ASSERT_FALSE(SQ_SUCCEEDED(r)) << "allocation " << count;
        ASSERT_EQ("Out of memory", LastError()) << "allocation " << count;
        ASSERT_EQ(top, sq_gettop(v));
    }
    EXPECT_GT(failures, 30);
    ASSERT_TRUE(Run(source)) << LastError();
    ASSERT_TRUE(Run("print(result)"));
    EXPECT_EQ("37", printed);
}

}  // namespace
