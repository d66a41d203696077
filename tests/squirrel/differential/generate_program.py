#!/usr/bin/env python3
"""Makes valid, terminating Squirrel programs from a seed, for a differential run.

`python3 generate_program.py SEED` prints the program of that seed. The same seed gives the same
program (under the same Python 3 minor version), so a failing program is made again from its seed.

Each program is a prelude of printing helpers and a list of units. A unit exercises one area of the
language or its libraries (arithmetic at the integer and float limits, strings, closures, foreach,
classes and metamethods, delegates, exceptions, threads, generators, weak references, the array,
table, string, blob and math libraries) and prints what it computes, each line tagged with the
unit's number. A unit may run as it is, inside a function, a loop, a try block, a generator that
yields between its statements, or a thread that suspends between them; several threads interleave.

What the two interpreters are allowed to do differently is kept out of what is printed:
- integers are 32-bit here and 64-bit there: every integer result that may overflow passes through
  `R`, which reduces it to 32 bits in both; literals stay within 32 bits; shifts by 0..31;
- tables iterate in another order: their contents are printed sorted, and sums over them are
  order-free;
- only the kind of a runtime error is printed, never its text; addresses are never printed.
Loops and recursion have small constant bounds, so every program ends and stays small.
"""

import contextlib
import random
import sys

INT_MIN = "(-0x7fffffff - 1)"
INT_LITERALS = [
    "0", "1", "-1", "2", "3", "-3", "7", "-7", "10", "13", "-13", "100", "255", "256", "1000",
    "65535", "65536", "-65536", "46341", "12345", "-12345", "0x7fffffff", "-0x7fffffff", INT_MIN,
    "0x40000000", "0x12345678", "'a'", "'Z'",
]
FLOAT_LITERALS = [
    "0.0", "1.0", "-1.0", "0.5", "-0.5", "2.5", "-3.75", "0.1", "3.14159", "100000.0", "1.5e-3",
    "1e30", "-1e30", "65536.0", "16777216.0", "0.333", "1234.5678", "-2.0",
]
STRING_LITERALS = [
    '""', '"a"', '"hello"', '"A,b,,c"', '" pad "', '"12"', '"-7"', '"3.5"', '"x y z"',
    '"Mixed Case"', '"tab\\there"', '"q\\"uote"', '"0x1F"', '"abcabc"', '@"verbatim ""x"""',
]

# Integer operations, each kept within 32 bits on both interpreters and never raising: a result that
# may overflow passes through R, a divisor through NZ, a dividend through ND; shifts are by 0..31,
# and the bits a 64-bit unsigned shift brings in from above the low 32 are masked off.
INT_FORMS = [
    "R({a} + {b})", "R({a} - {b})", "R({a} * {b})", "(ND({a}) / NZ({b}))", "(ND({a}) % NZ({b}))", "({a} % {k})",
    "({a} & {b})", "({a} | {b})", "({a} ^ {b})", "(~{a})", "R(-({a}))", "R({a} << {n})", "({a} >> {n})",
    "(({a} >>> {m}) & R((1 << {rest}) - 1))", "({a} {cmp} {b} ? {a} : {b})",
    "Sign({a} <=> {b})",  # the manual promises only the sign
    "R(({a}).tointeger())", "R(Id({a}))", "R(Twice(@(x) R(x * 3 + 1), {a}))",
]

PRELUDE = r"""
::M32 <- 0x7fffffff * 2 + 1;
::H32 <- 0x40000000 * 2;
// Reduces an integer to 32 bits, the same on a 32-bit and a 64-bit interpreter.
function R(x) { return ((x & ::M32) ^ ::H32) - ::H32; }
// A divisor that is never 0, and a dividend that is never the lowest integer (its quotient by -1
// overflows).
function NZ(x) { return x == 0 ? 1 : x; }
function ND(x) { return x == (-0x7fffffff - 1) ? x + 1 : x; }
function KeyOrder(a, b) {
    local ta = typeof a, tb = typeof b;
    if (ta != tb) return ta < tb ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}
function SortedKeys(t) {
    local keys = [];
    foreach (k, v in t) keys.append(k);
    keys.sort(KeyOrder);
    return keys;
}
function Show(v, depth) {
    if (depth > 3) return "...";
    switch (typeof v) {
    case "null": return "null";
    case "integer": case "bool": case "float": return v.tostring();
    case "string": return "'" + v + "'";
    case "array": {
        local out = "[";
        foreach (i, x in v) out += (i > 0 ? "," : "") + Show(x, depth + 1);
        return out + "]";
    }
    case "table": {
        local out = "{";
        foreach (i, k in SortedKeys(v)) out += (i > 0 ? "," : "") + Show(k, depth + 1) + "=" + Show(v[k], depth + 1);
        return out + "}";
    }
    }
    return typeof v;
}
function P(tag, v) { print(tag + " " + Show(v, 0) + "\n"); }
function Id(x) { return x; }
function Sign(x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
function Twice(f, x) { return f(f(x)); }
"""


class Scope:
    """Variables a unit may read or change, with their kinds."""

    def __init__(self, parent=None):
        self.parent = parent
        self.vars = {}

    def add(self, name, kind, writable=True):
        self.vars[name] = (kind, writable)

    def of_kind(self, kind, writable=False):
        names = []
        scope = self
        while scope:
            names += [n for n, (k, w) in scope.vars.items() if k == kind and (w or not writable)]
            scope = scope.parent
        return sorted(set(names))


class Context:
    """What the code being written may do where it stands."""

    def __init__(self, kind, suspend_value=None):
        self.kind = kind  # "main", "function", "thread", "generator"
        self.tries = 0  # try blocks open around the code: a generator cannot yield inside one
        self.suspend_value = suspend_value


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.lines = []
        self.indent = 0
        self.names = 0
        self.tags = 0
        self.scope = Scope()
        self.contexts = [Context("main")]
        self.classes = []  # (name, base or None, fields, methods)
        self.prints = 0

    # Writing -------------------------------------------------------------------------------

    def emit(self, line):
        self.lines.append("    " * self.indent + line)

    def stmt(self, line):
        """A statement; inside a thread or a generator it may be preceded by a suspension."""
        ctx = self.contexts[-1]
        may_suspend = ctx.kind == "thread" or (ctx.kind == "generator" and ctx.tries == 0)
        if may_suspend and self.rng.random() < 0.3:
            value = self.int_expr(1)
            if ctx.kind == "thread":
                woken = self.fresh("w")
                self.emit("local %s = suspend(%s);" % (woken, value))
                self.scope.add(woken, "any", False)
            else:
                self.emit("yield %s;" % value)
        self.emit(line)

    def open_block(self, header):
        self.emit(header + " {")
        self.indent += 1
        self.scope = Scope(self.scope)

    def open_try(self):
        self.open_block("try")
        self.contexts[-1].tries += 1

    def close_try(self):
        self.contexts[-1].tries -= 1
        self.close_block()

    def close_block(self, trailer=""):
        self.indent -= 1
        self.scope = self.scope.parent
        self.emit("}" + trailer)

    def fresh(self, prefix="v"):
        self.names += 1
        return "%s%d" % (prefix, self.names)

    def tag(self):
        self.tags += 1
        return '"t%d"' % self.tags

    def show(self, expr):
        self.prints += 1
        self.stmt("P(%s, %s);" % (self.tag(), expr))

    @contextlib.contextmanager
    def quiet(self):
        """Code written inside suspends and yields nowhere: a generator's yield leaves what its
        closures captured as it was there (see known_differences.py)."""
        self.contexts.append(Context("quiet" if self.contexts[-1].kind == "generator" else self.contexts[-1].kind))
        try:
            yield
        finally:
            self.contexts.pop()

    def chance(self, p):
        return self.rng.random() < p

    def pick(self, items):
        return self.rng.choice(items)

    def in_suspendable(self):
        return self.contexts[-1].kind in ("thread", "generator")

    # Expressions ---------------------------------------------------------------------------

    def int_leaf(self):
        names = self.scope.of_kind("int")
        if names and self.chance(0.5):
            return self.pick(names)
        if self.chance(0.15):
            strs = self.scope.of_kind("str")
            arrays = self.scope.of_kind("array")
            if strs and self.chance(0.5):
                return "%s.len()" % self.pick(strs)
            if arrays:
                return "%s.len()" % self.pick(arrays)
        if self.chance(0.3):
            return str(self.rng.randint(-50, 50))
        return self.pick(INT_LITERALS)

    def int_expr(self, depth=2):
        """An integer within 32 bits on both interpreters; never raises."""
        if depth <= 0 or self.chance(0.25):
            return self.int_leaf()
        form = self.pick(INT_FORMS)
        shift = self.rng.randint(1, 31)
        return form.format(a=self.int_expr(depth - 1), b=self.int_expr(depth - 1), n=self.rng.randint(0, 31),
                           m=shift, rest=32 - shift, cmp=self.pick(["<", "<=", ">", ">=", "==", "!="]),
                           k=self.pick(["3", "-3", "7", "-7", "2", "-2", "10", "1"]))

    def float_expr(self, depth=2):
        """A float whose value prints the same in both; never raises."""
        if depth <= 0 or self.chance(0.3):
            names = self.scope.of_kind("float")
            if names and self.chance(0.4):
                return self.pick(names)
            if self.chance(0.3):
                return "(%s).tofloat()" % self.int_expr(1)
            return self.pick(FLOAT_LITERALS)
        a = self.float_expr(depth - 1)
        b = self.float_expr(depth - 1)
        kind = self.rng.randrange(10)
        if kind <= 1:
            return "(%s + %s)" % (a, b)
        if kind == 2:
            return "(%s - %s)" % (a, b)
        if kind == 3:
            return "(%s * %s)" % (a, b)
        if kind == 4:
            return "(%s / (%s == 0.0 ? 1.0 : %s))" % (a, b, b)
        if kind == 5:
            return "(-(%s))" % a
        if kind == 6:
            return "%s(%s)" % (self.pick(["floor", "ceil", "fabs"]), a)
        if kind == 7:
            return "sqrt(fabs(%s))" % a
        if kind == 8:
            return "(%s + %s)" % (a, self.int_expr(1))
        return "(%s %s %s ? %s : %s)" % (zero_made_positive(a), self.pick(["<", ">", "<=", ">="]), zero_made_positive(b), a, b)

    def str_expr(self, depth=2):
        """A string of bounded length; never raises."""
        if depth <= 0 or self.chance(0.3):
            names = self.scope.of_kind("str")
            if names and self.chance(0.5):
                return self.pick(names)
            return self.pick(STRING_LITERALS)
        a = self.str_expr(depth - 1)
        kind = self.rng.randrange(11)
        if kind <= 1:
            return "(%s + %s)" % (a, self.str_expr(depth - 1))
        if kind == 2:
            return "(%s + %s)" % (a, self.int_expr(1))
        if kind == 3:
            return "%s.toupper()" % a
        if kind == 4:
            return "%s.tolower()" % a
        if kind == 5:
            return "strip(%s)" % a
        if kind == 6:
            return "(%s).tostring()" % self.int_expr(1)
        if kind == 7:
            # slice bounds within the text, counted from either end
            return "Cut(%s, %d, %d)" % (a, self.rng.randint(-4, 4), self.rng.randint(-4, 6))
        if kind == 8:
            return 'format("%%d:%%s", %s, %s)' % (self.int_expr(1), a)
        if kind == 9:
            return "(%s).tochar()" % self.rng.randint(32, 126)
        return "%s(%s)" % (self.pick(["lstrip", "rstrip"]), a)

    def bool_expr(self):
        kind = self.rng.randrange(6)
        if kind == 0:
            return "(%s %s %s)" % (self.int_expr(1), self.pick(["<", "<=", "==", "!=", ">", ">="]), self.int_expr(1))
        if kind == 1:
            return "(%s %s %s)" % (self.str_expr(1), self.pick(["<", "==", "!=", ">"]), self.str_expr(1))
        if kind == 2:
            return "(%s && %s)" % (self.bool_expr_leaf(), self.bool_expr_leaf())
        if kind == 3:
            return "(%s || !%s)" % (self.bool_expr_leaf(), self.bool_expr_leaf())
        if kind == 4:
            return "(%s %s %s)" % (zero_made_positive(self.float_expr(1)), self.pick(["<", ">", "==", "!="]), zero_made_positive(self.float_expr(1)))
        return self.bool_expr_leaf()

    def bool_expr_leaf(self):
        return "(%s %s %s)" % (self.int_expr(1), self.pick(["<", ">", "==", "!="]), self.int_expr(0))

    def any_expr(self):
        kind = self.rng.randrange(6)
        if kind <= 1:
            return self.int_expr()
        if kind == 2:
            return self.float_expr()
        if kind == 3:
            return self.str_expr()
        if kind == 4:
            return self.bool_expr()
        return "[%s, %s]" % (self.int_expr(1), self.str_expr(1))

    def new_local(self, kind, expr, prefix="v"):
        name = self.fresh(prefix)
        self.stmt("local %s = %s;" % (name, expr))
        self.scope.add(name, kind)
        return name

    def small_int_array(self):
        return "[%s]" % ", ".join(self.int_expr(1) for _ in range(self.rng.randint(0, 6)))

    # Units -----------------------------------------------------------------------------------

    def unit_int_arith(self):
        x = self.new_local("int", self.int_expr(3))
        for _ in range(self.rng.randint(1, 3)):
            self.show(self.int_expr(3))
        op = self.pick(["+=", "-=", "*=", "/=", "%=", "++", "--"])
        if op in ("+=", "-=", "*="):
            self.stmt("%s = R(%s %s %s);" % (x, x, op[0], self.int_expr(2)))
            self.stmt("%s %s %s; %s = R(%s);" % (x, op, self.int_leaf(), x, x))
        elif op in ("/=", "%="):
            self.stmt("%s = ND(%s); %s %s NZ(%s);" % (x, x, x, op, self.int_expr(2)))
        else:
            self.stmt("%s = R(%s%s);" % (x, op, x))
            self.stmt("%s%s; %s = R(%s);" % (x, op, x, x))
        self.show(x)
        self.show("[%s, %s, %s]" % (self.bool_expr(), self.bool_expr(), "%s.tofloat()" % x))

    def unit_float_arith(self):
        f = self.new_local("float", self.float_expr(3))
        self.show(f)
        self.show(self.float_expr(3))
        self.show("[%s, %s]" % (self.float_expr(2), "FI(%s)" % self.float_expr(2)))
        self.show("(%s + %s)" % (self.str_expr(0), self.float_expr(1)))
        self.show("[%s(%s), %s(%s)]" % (self.pick(["sin", "cos", "atan", "exp"]), self.pick(["0.5", "1.0", "-0.25", "2.0"]),
                                          self.pick(["pow", "atan2"]), self.pick(["2.0, 10.0", "1.5, 0.5", "-1.0, 2.0", "3, 4"])))

    def unit_strings(self):
        s = self.new_local("str", self.str_expr(3), "s")
        self.show(s)
        self.show("[%s.len(), %s.find(%s), %s]" % (s, s, self.pick(['"a"', '"b"', '","', '""', '"z"']), self.str_expr(2)))
        self.show("Cut(%s, %d, %d)" % (s, self.rng.randint(-3, 3), self.rng.randint(-2, 8)))
        kind = self.rng.randrange(6)
        if kind == 0:
            self.show('split(%s, %s)' % (s, self.pick(['","', '" "', '",a"', '"x"'])))
        elif kind == 1:
            self.show('format("%%5d|%%-4s|%%x|%%c|%%.2f|%%%%", %s, %s, %s, %d, %s)' % (
                self.int_expr(1), self.str_expr(1), "(%s & 0xffff)" % self.int_expr(1), self.rng.randint(65, 90), self.float_expr(1)))
        elif kind == 2:
            self.show("[startswith(%s, %s), endswith(%s, %s)]" % (s, self.str_expr(0), s, self.str_expr(0)))
        elif kind == 3:
            # (a longer text of digits may pass 32 bits)
            self.show("StrInt(%s)" % self.pick(['"12"', '"-7"', '"0x1F"', '"abc"', '"3.5"', '" 4"', '"2147483647"', '"-2147483648"']))
        elif kind == 4:
            self.emit("local %s = [];" % (a := self.fresh("a")))
            self.open_block("foreach (i, c in %s)" % s)
            self.stmt("if (i < 12) %s.append(c);" % a)
            self.close_block()
            self.show(a)
        else:
            self.show("%s.slice(0, %s.len() > 3 ? 3 : %s.len())" % (s, s, s))
        if self.chance(0.3):
            self.show("Caught(@() %s.slice(%d, %d))" % (s, self.rng.randint(-20, 20), self.rng.randint(-20, 20)))
        if self.chance(0.3):
            self.show("[%s < %s, %s == %s]" % (s, self.str_expr(1), s, self.str_expr(1)))

    def unit_loops(self):
        acc = self.new_local("int", self.int_expr(1))
        n = self.rng.randint(0, 9)
        kind = self.rng.randrange(4)
        if kind == 0:
            self.open_block("for (local i = 0; i < %d; i++)" % n)
        elif kind == 1:
            i = self.fresh("i")
            self.emit("local %s = %d;" % (i, n))
            self.open_block("while (%s-- > 0)" % i)
            self.scope.add("i", "int", False)
            self.emit("local i = %s;" % i)
        elif kind == 2:
            i = self.fresh("i")
            self.emit("local %s = 0;" % i)
            self.open_block("do")
            self.emit("local i = %s++;" % i)
        else:
            self.open_block("foreach (i, x in %s)" % self.small_int_array())
            self.scope.add("x", "int", False)
        self.scope.add("i", "int", False)
        if self.chance(0.3):
            self.stmt("if (i == %d) continue;" % self.rng.randint(0, 5))
        if self.chance(0.3):
            self.stmt("if (%s) break;" % self.bool_expr_leaf())
        self.stmt("%s = R(%s * 31 + %s);" % (acc, acc, self.int_expr(2)))
        if self.chance(0.4):
            self.nested_unit()
        if kind == 2:
            self.close_block(" while (%s < %d);" % (i, n))
        else:
            self.close_block()
        self.show(acc)

    def unit_closures(self):
        with self.quiet():
            self.closures()

    def closures(self):
        fs = self.fresh("fs")
        self.emit("local %s = [];" % fs)
        n = self.rng.randint(1, 5)
        self.open_block("for (local i = 0; i < %d; i++)" % n)
        j = self.fresh("j")
        self.emit("local %s = R(i * %s);" % (j, self.int_leaf()))
        self.scope.add("i", "int", False)
        self.scope.add(j, "int")
        body = self.pick(["R(i * 100 + %s)" % j, "R(%s + k)" % j, "[i, %s, k]" % j])
        self.stmt("%s.append(function(k) { return %s; });" % (fs, body))
        if self.chance(0.5):
            self.stmt("%s = R(%s + 1);" % (j, j))
        self.close_block()
        self.emit("local %s = [];" % (out := self.fresh("o")))
        self.open_block("foreach (f in %s)" % fs)
        self.stmt("%s.append(f(%s));" % (out, self.int_leaf()))
        self.close_block()
        self.show(out)
        # a counter made by a closure that keeps its own state
        counter = self.fresh("counter")
        self.emit("local %s = (function() { local n = %s; return function() { n = R(n * 3 + 1); return n; }; })();" % (counter, self.int_leaf()))
        self.show("[%s(), %s(), %s()]" % (counter, counter, counter))
        if self.chance(0.5):
            self.show("%s.map(@(f) f(2)).len()" % fs)

    def unit_foreach(self):
        kind = self.rng.randrange(4)
        total = self.new_local("int", "0", "sum")
        if kind == 0:
            src = self.small_int_array()
            self.open_block("foreach (i, x in %s)" % src)
            self.scope.add("x", "int", False)
            self.scope.add("i", "int", False)
            self.stmt("%s = R(%s * 7 + x * (i + 1));" % (total, total))
        elif kind == 1:
            src = "{%s}" % ", ".join("k%d = %s" % (k, self.int_expr(1)) for k in range(self.rng.randint(0, 6)))
            # Tables iterate in another order there: only order-free work inside, and no
            # suspension that would show a partial sum.
            self.open_block("foreach (k, x in %s)" % src)
            self.emit("%s = R(%s + x * x + k.len());" % (total, total))
            self.close_block()
            self.show(total)
            return
        elif kind == 2:
            self.open_block("foreach (i, c in %s)" % self.str_expr(2))
            self.scope.add("c", "int", False)
            self.stmt("%s = R(%s * 3 + c + i);" % (total, total))
        else:
            gen = self.fresh("gen")
            self.emit("local %s = function(n) { for (local i = 0; i < n; i++) yield R(i * %s); return 99; };" % (gen, self.int_leaf()))
            # what the generator captures must not change at a yield of the code around it
            self.contexts.append(Context("quiet" if self.contexts[-1].kind == "generator" else self.contexts[-1].kind))
            self.open_block("foreach (i, x in %s(%d))" % (gen, self.rng.randint(0, 6)))
            self.scope.add("x", "int", False)
            self.stmt("%s = R(%s * 5 + x + i);" % (total, total))
        if self.chance(0.5):
            self.stmt("%s = R(%s + Id(%s));" % (total, total, self.int_leaf()))
        if self.chance(0.3):
            self.nested_unit()
        self.close_block()
        if kind == 3:
            self.contexts.pop()
        self.show(total)

    def unit_classes(self):
        cls = self.define_class()
        obj = self.fresh("obj")
        self.emit("local %s = %s(%s, %s);" % (obj, cls[0], self.int_expr(1), self.str_expr(1)))
        self.show("%s.Describe()" % obj)
        self.show("%s.Step(%s)" % (obj, self.int_expr(1)))
        self.show("[%s.a, %s.b, %s instanceof %s, typeof %s]" % (obj, obj, obj, cls[0], obj))
        if cls[1]:
            self.show("[%s instanceof %s, %s.Base()]" % (obj, cls[1], obj))
        if self.chance(0.5):
            copy = self.fresh("copy")
            self.emit("local %s = clone %s;" % (copy, obj))
            self.stmt("%s.a = R(%s.a + 1);" % (copy, copy))
            self.show("[%s.a, %s.a]" % (obj, copy))
        if self.chance(0.4):
            self.show("Caught(@() %s.missing)" % obj)
        if self.chance(0.4):
            self.show("[%s.count, %s.rawin(\"a\"), %s.rawin(\"zz\")]" % (cls[0], cls[0], obj))
        if self.chance(0.3):
            # a class is locked once it has instances
            self.stmt("Caught(@() %s.count = R(%s.count + 1));" % (cls[0], cls[0]))
            self.show("%s.count" % cls[0])
        if self.chance(0.3) and "_nexti" not in cls[2]:
            self.show("Caught(@() SortedKeys(%s))" % obj)

    def define_class(self):
        """A class made at the top of the program (a class statement in a method would make a
        slot of its instance)."""
        base = self.pick(self.classes) if self.classes and self.chance(0.6) else None
        name = "C%d" % (len(self.classes) + 1)
        lines = []
        lines.append("class %s%s {" % (name, " extends " + base[0] if base else ""))
        lines.append("    a = 0; b = null; static count = %s;" % self.rng.randint(0, 9))
        lines.append("    constructor(x, y) { %sa = R(x + %d); b = y; }" % (
            "base.constructor(x, y); " if base else "", self.rng.randint(-5, 5)))
        mult = self.rng.randint(-9, 9)
        lines.append("    function Step(n) { a = R(a * %d + n); return a; }" % mult)
        lines.append('    function Describe() { return "%s:" + a + ":" + b; }' % name)
        if base:
            lines.append("    function Base() { return base.Describe(); }")
        else:
            lines.append("    function Base() { return null; }")
        meta = self.rng.sample(["_add", "_cmp", "_tostring", "_get", "_set", "_call", "_typeof", "_unm", "_mul", "_nexti"], 3)
        if "_add" in meta:
            lines.append("    function _add(o) { return %s(R(a + o.a), b); }" % name)
        if "_mul" in meta:
            lines.append("    function _mul(o) { return R(a * (typeof o == \"integer\" ? o : o.a)); }")
        if "_cmp" in meta:
            lines.append("    function _cmp(o) { return a < o.a ? -1 : (a > o.a ? 1 : 0); }")
        if "_tostring" in meta:
            lines.append('    function _tostring() { return "<" + a + ">"; }')
        if "_get" in meta:
            lines.append('    function _get(k) { if (k == "virt") return R(a * 2); throw null; }')
        if "_set" in meta:
            lines.append('    function _set(k, v) { if (k == "virt") { a = R(v * 3); return v; } throw null; }')
        if "_call" in meta:
            lines.append("    function _call(self, x) { return R(a + x); }")
        if "_typeof" in meta:
            lines.append('    function _typeof() { return "%s"; }' % name.lower())
        if "_unm" in meta:
            lines.append("    function _unm() { return R(-a); }")
        if "_nexti" in meta:
            lines.append("    function _nexti(k) { if (k == null) return 0; return k < 2 ? k + 1 : null; }")
        lines.append("}")
        # the metamethods its instances answer to, its base's included
        cls = (name, base[0] if base else None, meta + (base[2] if base else []))
        self.classes.append(cls)
        self.class_lines.extend(lines)
        return cls

    def unit_metamethods(self):
        cls = self.define_class()
        name, _, meta = cls
        x = self.fresh("m")
        y = self.fresh("m")
        self.emit("local %s = %s(%s, \"x\"), %s = %s(%s, \"y\");" % (x, name, self.int_expr(1), y, name, self.int_expr(1)))
        if "_add" in meta:
            self.show("(%s + %s).a" % (x, y))
        if "_mul" in meta:
            self.show("[%s * %s, %s * 3]" % (x, y, x))
        if "_cmp" in meta:
            self.show("[%s < %s, %s > %s, %s <= %s]" % (x, y, x, y, x, x))
            self.show("[%s, %s, %s].sort().map(@(o) o.a)" % (x, y, x))
        if "_tostring" in meta:
            self.show("%s.tostring() + \" \" + %s" % (x, y))
        if "_get" in meta:
            self.show("%s.virt" % x)
            self.show("Caught(@() %s.nothing)" % x)
        if "_set" in meta:
            self.stmt("%s.virt = %s;" % (x, self.int_expr(1)))
            self.show("[%s.a, Caught(function() { %s.other = 1; return %s.a; })]" % (x, x, x))
        if "_call" in meta:
            self.show("%s(%s)" % (x, self.int_expr(1)))
        if "_typeof" in meta:
            self.show("typeof %s" % x)
        if "_unm" in meta:
            self.show("(-%s)" % x)
        if "_nexti" in meta and "_get" not in meta:
            self.show("Caught(function() { local o = []; foreach (k, v in %s) o.append(k); return o; })" % x)

    def unit_delegates(self):
        proto = self.fresh("proto")
        self.emit("local %s = {" % proto)
        self.emit("    scale = %s," % self.int_expr(1))
        self.emit("    function Get(k) { return R(this[k] * scale); }")
        self.emit('    function _get(k) { if (typeof k == "string" && k.len() == 1 && k >= "q") return k + "!"; throw null; }')
        self.emit('    function _set(k, v) { if (k == "w") return this.rawset(k, R(v + 1)); throw null; }')
        self.emit("};")
        t = self.fresh("t")
        self.emit("local %s = {x = %s, y = %s}.setdelegate(%s);" % (t, self.int_expr(1), self.int_expr(1), proto))
        self.show("%s.Get(\"x\")" % t)
        self.show("[%s.q, %s.rawin(\"scale\"), \"scale\" in %s, %s.getdelegate() == %s]" % (t, t, t, t, proto))
        self.show("Caught(@() %s.missing)" % t)
        self.show("[Caught(@() %s.w = %s), Caught(@() %s.nope = 1), Caught(@() %s.x = 5)]" % (t, self.int_expr(1), t, t))
        self.stmt("%s.scale = %s;" % (proto, self.int_expr(1)))
        self.show("%s.Get(\"y\")" % t)
        if self.chance(0.4):
            self.stmt("%s.setdelegate(null);" % t)
            self.show("Caught(@() %s.q)" % t)
        self.show(t)

    def unit_exceptions(self):
        kind = self.rng.randrange(5)
        self.open_try()
        if kind == 0:
            self.stmt("throw %s;" % self.any_expr())
        elif kind == 1:
            self.stmt("local z = %s;" % self.pick(["null.x", "[1][5]", "{}.nope", "1 / 0", "\"a\" + null", "(null)()", "[] < {}", "Id(1, 2, 3)"]))
        elif kind == 2:
            f = self.fresh("f")
            self.emit("local %s = function(n) { if (n <= 0) throw \"deep \" + n; return %s(n - 1) + 1; };" % (f, f))
            self.stmt("%s(%d);" % (f, self.rng.randint(0, 8)))
        elif kind == 3:
            self.open_try()
            self.stmt("throw %s;" % self.int_expr(1))
            self.close_try()
            self.open_block("catch (inner)")
            self.show("inner")
            self.stmt("throw [inner, %s];" % self.str_expr(1))
            self.close_block()
        else:
            self.stmt("%s;" % self.pick(["\"abc\".slice(5)", "[].pop()", "[].top()", "[1].remove(3)",
                                        "blob(4).readn('i')", "format(\"%d\", \"x\")", "[1,2].insert(9, 0)"]))
        self.close_try()
        self.open_block("catch (e)")
        self.show("typeof e == \"string\" ? \"error\" : e")
        self.close_block()

    def unit_recursion(self):
        f = self.fresh("rec")
        body = self.pick([
            "n < 2 ? n : R(%s(n - 1) + %s(n - 2))",
            "n == 0 ? 1 : R(n * %s(n - 1))",
            "n <= 0 ? [] : [n].extend(%s(n - 1))",
        ])
        self.emit("local %s = null;" % f)
        self.stmt("%s = function(n) { return %s; };" % (f, body.replace("%s", f)))
        self.show("%s(%d)" % (f, self.rng.randint(0, 12)))

    def unit_calls(self):
        f = self.fresh("fn")
        self.emit("local %s = function(a, b = %s, c = %s) { return [a, b, c]; };" % (f, self.int_leaf(), self.str_expr(0)))
        va = self.fresh("va")
        self.emit("local %s = function(a, ...) { return [a, vargv.len(), vargv.len() > 0 ? vargv[0] : null]; };" % va)
        self.show("%s(%s, %s, %s)" % (va, self.int_expr(1), self.str_expr(1), self.int_expr(1)))
        self.show("%s.acall([this, %s])" % (va, self.int_expr(1)))
        self.show("%s(%s)" % (f, self.int_expr(1)))
        self.show("%s(%s, %s)" % (f, self.int_expr(1), self.str_expr(1)))
        self.show("%s.acall([this, %s, %s, %s])" % (f, self.int_expr(1), self.int_expr(1), self.int_expr(1)))
        self.show("Caught(@() %s(1, 2, 3, 4))" % f)
        self.show("%s.call(this, %s)" % (f, self.str_expr(1)))
        self.show("%s.pcall(this, %s, 1)" % (f, self.int_expr(1)))
        env = self.fresh("env")
        self.emit("local %s = {k = %s};" % (env, self.int_expr(1)))
        self.show("(function() { return this.k; }).bindenv(%s)()" % env)
        self.show("Caught(@() %s())" % f)

    def unit_switch(self):
        v = self.int_expr(1)
        out = self.new_local("array", "[]", "sw")
        self.open_block("foreach (x in [%s, %s, %s])" % (v, self.int_leaf(), self.rng.randint(-2, 4)))
        self.open_block("switch (x)")
        for case in self.rng.sample(range(-2, 5), 3):
            self.emit("case %d:" % case)
            self.emit("    %s.append(%d);" % (out, case * 10))
            if self.chance(0.6):
                self.emit("    break;")
        self.emit("default:")
        self.emit("    %s.append(\"d\");" % out)
        self.close_block()
        self.close_block()
        self.show(out)

    def unit_generators(self):
        g = self.fresh("g")
        n = self.rng.randint(0, 5)
        self.emit("local %s = (function(n) { local acc = %s; for (local i = 0; i < n; i++) { acc = R(acc * 3 + i); yield acc; } return \"end\"; })(%d);" % (
            g, self.int_leaf(), n))
        self.show("%s.getstatus()" % g)
        out = self.fresh("o")
        self.emit("local %s = [];" % out)
        self.open_block("for (local i = 0; i < %d; i++)" % (n + self.rng.randint(0, 2)))
        self.stmt("%s.append(Caught(@() resume %s));" % (out, g))
        self.close_block()
        self.show(out)
        self.show("%s.getstatus()" % g)

    def unit_weakrefs(self):
        t = self.fresh("held")
        self.emit("local %s = %s;" % (t, self.pick(["{a = 1}", "[1, 2]", "Id", "{b = {c = 3}}"])))
        w = self.fresh("w")
        self.emit("local %s = %s.weakref();" % (w, t))
        self.show("[typeof %s, %s.ref() == %s]" % (w, w, t))
        self.stmt("%s = null;" % t)
        self.show("%s.ref() == null" % w)
        self.show("[(%s).weakref(), \"s\".weakref(), (1.5).weakref()]" % self.int_expr(1))
        holder = self.fresh("holder")
        self.emit("local %s = {};" % holder)
        self.emit("%s.self <- %s.weakref();" % (holder, holder))
        # a weak reference read from a container slot reads as its target
        self.show("%s.self == %s" % (holder, holder))
        gone = self.fresh("gone")
        self.emit("local %s = [1];" % gone)
        self.emit("%s.other <- %s.weakref();" % (holder, gone))
        self.stmt("%s = null;" % gone)
        self.show("%s.other" % holder)

    def unit_array_lib(self):
        a = self.new_local("array", self.small_int_array(), "arr")
        ops = [
            "%s.append(%s)" % (a, self.int_expr(1)),
            "%s.push(%s)" % (a, self.int_expr(1)),
            "%s.extend(%s)" % (a, self.small_int_array()),
            "%s.insert(%s.len() / 2, %s)" % (a, a, self.int_expr(1)),
            "%s.resize(%d, %s)" % (a, self.rng.randint(0, 8), self.int_leaf()),
            "%s.reverse()" % a,
            "%s.sort()" % a,
            "%s.sort(@(x, y) y <=> x)" % a,
            # ties broken, since the sort need not keep the order of equal elements
            "%s.sort(function(x, y) { return (x & 3) != (y & 3) ? (x & 3) - (y & 3) : (x <=> y); })" % a,
        ]
        for op in self.rng.sample(ops, self.rng.randint(1, 4)):
            self.stmt("%s;" % op)
        self.show(a)
        probes = [
            "%s.len()" % a,
            "Caught(@() %s.pop())" % a,
            "Caught(@() %s.top())" % a,
            "%s.find(%s)" % (a, self.int_leaf()),
            "%s.map(@(x) R(x * 2))" % a,
            "%s.filter(@(i, x) x > 0)" % a,
            "Caught(@() %s.reduce(@(p, c) R(p + c)))" % a,
            "Caught(@() %s.remove(%d))" % (a, self.rng.randint(-1, 6)),
            "Caught(@() %s.slice(%d, %d))" % (a, self.rng.randint(-4, 4), self.rng.randint(-4, 8)),
            "Caught(@() %s[%d])" % (a, self.rng.randint(-2, 6)),
            "Caught(@() %s.insert(%d, 0))" % (a, self.rng.randint(-2, 9)),
            "Caught(@() %s.resize(%d))" % (a, self.rng.choice([-1, 0, 3, 20])),
            "array(%d, %s)" % (self.rng.randint(0, 5), self.any_expr()),
            "%s.apply(@(x) R(x + 1))" % a,
            "(clone %s).extend(%s)" % (a, a),
        ]
        for p in self.rng.sample(probes, self.rng.randint(2, 5)):
            self.show(p)
        self.show(a)

    def unit_table_lib(self):
        t = self.new_local("table", "{%s}" % ", ".join("[%s] = %s" % (self.pick(['"k%d"' % k, str(k)]), self.int_expr(1))
                                                       for k in range(self.rng.randint(0, 6))), "tab")
        ops = [
            "%s[%s] <- %s" % (t, self.pick(['"n"', "7", '"k1"']), self.int_expr(1)),
            "%s.rawset(%s, %s)" % (t, self.pick(['"r"', "3"]), self.int_expr(1)),
            "%s.rawdelete(%s)" % (t, self.pick(['"k0"', "1", '"none"'])),
            "delete %s[%s]" % (t, self.pick(['"k1"', "2"])) if self.chance(0.5) else "%s.len()" % t,
            "%s.clear()" % t if self.chance(0.2) else "%s.len()" % t,
        ]
        for op in self.rng.sample(ops, self.rng.randint(1, 4)):
            self.stmt("Caught(@() %s);" % op)
        self.show(t)
        self.show("[%s.len(), %s.rawin(\"k1\"), \"n\" in %s, Caught(@() %s.k4), %s]" % (t, t, t, t, "Caught(@() %s.rawget(\"k2\"))" % t))
        total = self.new_local("int", "0", "sum")
        self.open_block("foreach (k, x in %s)" % t)
        self.emit("%s = R(%s + x);" % (total, total))  # order-free, and no partial sum shown
        self.close_block()
        self.show(total)
        if self.chance(0.5):
            self.show("SortedKeys(clone %s)" % t)

    def unit_blob_lib(self):
        b = self.fresh("blob")
        self.emit("local %s = blob(%d);" % (b, self.rng.randint(0, 8)))
        # A blob written into itself past its start grows while it copies: the reference reads its
        # released buffer then, so only the size of such a blob is compared.
        grown_into_itself = False
        for _ in range(self.rng.randint(1, 5)):
            kind = self.rng.randrange(8)
            if kind == 0:
                self.stmt("%s.writen(%s, %s);" % (b, self.int_expr(1), self.pick(["'i'", "'s'", "'w'", "'c'", "'b'"])))
            elif kind == 1:
                self.stmt("%s.writen(%s, 'f');" % (b, self.float_expr(1)))
            elif kind == 2:
                self.stmt("Caught(@() %s.seek(%d));" % (b, self.rng.randint(0, 4)))
            elif kind == 3:
                self.stmt("%s.writeblob(blob(%d));" % (b, self.rng.randint(0, 5)))
            elif kind == 4:
                self.stmt("%s.seek(0); %s.writeblob(%s);" % (b, b, b))
            elif kind == 5:
                self.stmt("%s.writeblob(%s);" % (b, b))
                grown_into_itself = True
            elif kind == 6:
                # Growing a blob by resize keeps its length there (only its room grows).
                n = self.rng.randint(0, 8)
                self.stmt("%s.resize(%s.len() > %d ? %d : %s.len());" % (b, b, n, n, b))
            else:
                self.stmt("if (%s.len() > 1) %s[%d %% %s.len()] = %s;" % (b, b, self.rng.randint(0, 9), b, self.int_leaf()))
        self.show("[%s.len(), %s.tell(), %s.eos()]" % (b, b, b))
        if not grown_into_itself:
            self.show("BlobBytes(%s)" % b)
            self.stmt("%s.seek(0);" % b)
            self.show("Caught(@() %s.readn(%s))" % (b, self.pick(["'i'", "'s'", "'w'", "'c'", "'b'", "'f'"])))
            self.show("Caught(@() BlobBytes(%s.readblob(%d)))" % (b, self.rng.randint(1, 6)))
            if self.chance(0.3):
                self.show("Caught(@() %s[%d])" % (b, self.rng.randint(-2, 12)))
        if self.chance(0.4):
            self.show("[swap2(%s), R(swap4(%s)), casti2f(castf2i(%s))]" % (self.int_expr(1), self.int_expr(1), self.pick(FLOAT_LITERALS)))

    def unit_regexp(self):
        # No group that may take no part in a match, and nothing that matches at the end of the
        # text: see known_differences.py.
        pattern = self.pick(['"a+b"', '"[a-c]+"', '"(a)(b)"', '"x*y"', '"^h"', '"c$"', '"(\\\\d+)"', '"[^,]+"', '"a|b"', '"(a|z)(b)"'])
        text = self.pick(STRING_LITERALS[1:] + ['"aab aaab"', '"12 345"', '"zabc,abc"'])
        r = self.fresh("re")
        self.emit("local %s = regexp(%s);" % (r, pattern))
        self.show("[%s.match(%s), %s.search(%s), %s.subexpcount()]" % (r, text, r, text, r))
        self.show("%s.capture(%s)" % (r, text))
        # (past the end of the text the reference reads beyond it)
        start = self.rng.randint(0, 6)
        self.show("%s.search(%s, %d <= %s.len() ? %d : 0)" % (r, text, start, text, start))
        if self.chance(0.3):
            self.show("Caught(@() regexp(%s))" % self.pick(['"("', '"[a"', '"a**"', '"\\\\"', '"a{2}"']))

    def unit_math_lib(self):
        self.show("[R(abs(%s)), %s(%s)]" % (self.int_expr(1), self.pick(["floor", "ceil"]), self.float_expr(1)))
        self.show("[sqrt(%s), log(%s), log10(%s), exp(%s)]" % (
            self.pick(["2.0", "16", "0.25", "1e6"]), self.pick(["1.0", "2.718", "10"]), self.pick(["1000.0", "2"]), self.pick(["0.0", "1.0", "-2.0"])))
        self.show("[%s(%s), %s(%s)]" % (self.pick(["sin", "cos", "tan"]), self.pick(["0.0", "0.5", "PI / 4"]),
                                        self.pick(["asin", "acos", "atan"]), self.pick(["0.0", "0.5", "-1.0", "1"])))
        self.show("[pow(%s, %s), atan2(%s, %s)]" % (self.pick(["2", "2.0", "-3.0", "10"]), self.pick(["0", "3", "0.5", "-1"]),
                                                   self.pick(["1.0", "-1.0", "0.0"]), self.pick(["1.0", "2.0", "-3.0"])))
        self.show("(function() { local r = rand(); return r >= 0 && r <= RAND_MAX; })()")

    # Composition ----------------------------------------------------------------------------

    UNITS = [
        ("unit_int_arith", 6), ("unit_float_arith", 2), ("unit_strings", 4), ("unit_loops", 4),
        ("unit_closures", 3), ("unit_foreach", 4), ("unit_classes", 3), ("unit_metamethods", 3),
        ("unit_delegates", 2), ("unit_exceptions", 3), ("unit_recursion", 2), ("unit_calls", 2),
        ("unit_switch", 2), ("unit_generators", 2), ("unit_weakrefs", 1), ("unit_array_lib", 4),
        ("unit_table_lib", 3), ("unit_blob_lib", 3), ("unit_math_lib", 1), ("unit_regexp", 1),
    ]

    def pick_unit(self):
        names = [n for n, _ in self.UNITS]
        weights = [w for _, w in self.UNITS]
        return self.rng.choices(names, weights)[0]

    def nested_unit(self):
        if self.indent > 5:
            return
        getattr(self, self.pick_unit())()

    def function_of_arg(self, header, kind, units, last_statement, ending, closing):
        """A function of one argument `arg`, its body `units` nested units written in a context of
        `kind`, then `last_statement` (where it may still suspend) and `ending`."""
        self.emit(header)
        self.indent += 1
        saved = self.scope
        self.scope = Scope(saved)
        self.scope.add("arg", "int", False)
        self.contexts.append(Context(kind))
        for _ in range(units):
            self.nested_unit()
        if last_statement:
            self.stmt(last_statement)
        self.contexts.pop()
        self.emit(ending)
        self.scope = saved
        self.indent -= 1
        self.emit(closing)

    def unit_in_function(self):
        f = self.fresh("fun")
        # Called at once where it is made: inside a thread it may suspend from a deeper frame.
        kind = "thread" if self.contexts[-1].kind == "thread" else "function"
        self.function_of_arg("local %s = function(arg) {" % f, kind, 1, None, "return arg;", "};")
        self.show("%s(%s)" % (f, self.int_expr(1)))

    def unit_in_try(self):
        self.open_try()
        self.nested_unit()
        if self.chance(0.3):
            self.stmt("throw %s;" % self.int_expr(1))
        self.close_try()
        self.open_block("catch (e)")
        self.show("typeof e == \"string\" ? \"error\" : e")
        self.close_block()

    def unit_in_generator(self):
        g = self.fresh("gen")
        self.function_of_arg("local %s = function(arg) {" % g, "generator", 1, "yield arg;", "return \"done\";", "};")
        self.emit("foreach (i, y in %s(%s)) P(%s, [i, y]);" % (g, self.int_expr(1), self.tag()))

    def thread_body(self, name):
        self.function_of_arg("local %s = newthread(function(arg) {" % name, "thread", self.rng.randint(1, 2),
                             "local last = suspend(arg);", "return [arg, last];", "});")

    def unit_in_threads(self):
        """Threads that suspend between their statements, woken in turn until all are done."""
        names = [self.fresh("th") for _ in range(self.rng.randint(1, 3))]
        for name in names:
            self.thread_body(name)
        results = self.fresh("res")
        self.emit("local %s = [%s];" % (results, ", ".join("%s.call(%s)" % (n, self.int_expr(1)) for n in names)))
        self.emit("P(%s, %s.map(@(r) r));" % (self.tag(), results))
        self.open_block("for (local round = 0; round < 200; round++)")
        self.emit("local any = false;")
        for k, name in enumerate(names):
            self.emit("if (%s.getstatus() == \"suspended\") { any = true; %s[%d] = %s.wakeup(R(round * %d + %d)); P(%s, %s[%d]); }" % (
                name, results, k, name, self.rng.randint(1, 9), k, self.tag(), results, k))
        self.emit("if (!any) break;")
        self.close_block()
        self.show("[%s]" % ", ".join("%s.getstatus()" % n for n in names))

    def unit_thread_patterns(self):
        """Threads woken inside loops whose bodies need more stack than the suspension held."""
        worker = self.fresh("worker")
        kind = self.rng.randrange(3)
        if kind == 0:
            src = "xs"
        elif kind == 1:
            src = "{a = xs[0], b = 2}"
        else:
            src = "\"ab\" + xs[0]"
        self.emit("local %s = function(xs) {" % worker)
        self.emit("    for (local n = 0; n < %d; n++) {" % self.rng.randint(1, 4))
        self.emit("        local out = [];")
        self.emit("        foreach (k, x in %s) { out.append({v = Id(x)}); %s }" % (
            src, self.pick(["", "local z = Twice(@(q) q, x);", "if (k == 0) out.append({v = suspend(x)});"])))
        # a table's values come in another order there
        self.emit("        xs = suspend(out.map(@(o) o.v)%s);" % (".sort()" if kind == 1 else ""))
        self.emit("        if (typeof xs != \"array\" || xs.len() == 0) xs = [n];")
        self.emit("    }")
        self.emit("    return \"worker done\";")
        self.emit("};")
        th = self.fresh("th")
        self.emit("local %s = newthread(%s);" % (th, worker))
        self.show("%s.call(%s)" % (th, self.small_int_array() if kind == 0 else "[%s]" % self.int_expr(1)))
        self.open_block("for (local i = 0; i < 8 && %s.getstatus() == \"suspended\"; i++)" % th)
        self.stmt("P(%s, %s.wakeup([i, %s]));" % (self.tag(), th, self.int_expr(1)))
        self.close_block()
        self.show("%s.getstatus()" % th)

    TOP_UNITS = [("nested_unit", 12), ("unit_in_function", 3), ("unit_in_try", 2), ("unit_in_generator", 2),
                 ("unit_in_threads", 3), ("unit_thread_patterns", 1)]

    def program(self):
        self.class_lines = []
        body_start = len(self.lines)
        for _ in range(self.rng.randint(4, 10)):
            names = [n for n, _ in self.TOP_UNITS]
            weights = [w for _, w in self.TOP_UNITS]
            getattr(self, self.rng.choices(names, weights)[0])()
        if self.chance(0.05):
            self.emit(self.pick(["throw \"the end\";", "null.stop();", "local stop = [][1];"]))
            self.emit("print(\"not reached\\n\");")
        body = self.lines[body_start:]
        helpers = HELPERS.strip("\n").split("\n")
        return "\n".join(PRELUDE.strip("\n").split("\n") + helpers + self.class_lines + body) + "\n"


HELPERS = r"""
function Caught(f) { try { return f(); } catch (e) { return typeof e == "string" ? "error" : ["thrown", e]; } }
function Cut(s, a, b) {
    local n = s.len();
    if (a < 0) a = a + n < 0 ? 0 : a + n;
    if (b < 0) b = b + n < 0 ? 0 : b + n;
    if (a > n) a = n;
    if (b > n) b = n;
    return b < a ? "" : s.slice(a, b);
}
function FI(f) { return f > -2e9 && f < 2e9 ? f.tointeger() : 0; }
function StrInt(s) { try { return s.tointeger(); } catch (e) { return "error"; } }
function BlobBytes(b) {
    local out = [], at = b.tell();
    for (local i = 0; i < b.len() && i < 24; i++) out.append(b[i]);
    b.seek(at);
    return out;
}
"""


def zero_made_positive(float_expr):
    """A float compared: the reference orders -0.0 and 0.0 each above the other, so a zero is
    made positive first (x + 0.0 is +0.0 for either zero, and x for any other value)."""
    return "(%s + 0.0)" % float_expr


def generate(seed):
    return Generator(seed).program()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: generate_program.py SEED")
    sys.stdout.write(generate(int(sys.argv[1])))
