// Sizes and positions given by scripts are checked: a script error, never a wrapped length.
local a = [1, 2, 3];
foreach (f in [@() a.slice(-2147483647), @() a.slice(0, 1e10), @() a.insert(-1, 0),
               @() a.resize(1e12), @() array(-1), @() "abc".slice(-2147483647),
               @() "abc".slice(1, 1e10)]) {
    try { f(); print("no error\n"); } catch (e) print(e + "\n");
}
// Array literals of any length, those longer than a frame's stack too, keep every element in order.
function literalOf(n) {
    local text = "return [";
    for (local i = 0; i < n; i++) text += i + ",";
    return compilestring(text + "];")();
}
foreach (n in [0, 1, 63, 64, 65, 128, 129, 200000]) {
    local built = literalOf(n), inOrder = true;
    foreach (i, v in built) inOrder = inOrder && i == v;
    print(n + ":" + built.len() + (inOrder ? "" : " out of order") + " ");
}
print("\n");
local s = "x", doublings = 0;
try {
    for (;;) { s += s; ++doublings; }
} catch (e) print(e + "\n");
print(doublings + " " + s.len() + "\n");

// Nesting: 250 levels of parentheses, table literals and function literals compile; far deeper
// nesting is a clean compile error.
function repeated(text, count) {
    local result = "";
    for (; count > 0; count = count >> 1, text += text) {
        if (count & 1) result += text;
    }
    return result;
}
function nested(open, middle, close, depth) { return repeated(open, depth) + middle + repeated(close, depth); }
function depthOf(value, step) {
    local depth = 0;
    for (; typeof value != "integer"; ++depth) value = step(value);
    return depth + ":" + value;
}
print(compilestring("return " + nested("(", "7", ")", 250))() + " ");
print(depthOf(compilestring("return " + nested("{a=", "8", "}", 250))(), @(t) t.a) + " ");
print(depthOf(compilestring("return " + nested("[", "9", "]", 250))(), @(a) a[0]) + " ");
print(depthOf(compilestring("return " + nested("function(){return ", "10", ";}", 250))(), @(f) f()) + "\n");
foreach (text in [nested("(", "1", ")", 1100), nested("{a=", "1", "}", 1100), nested("!", "1", "", 1100),
                  nested("function(){return ", "1", ";}", 600)]) {
    try { compilestring("return " + text); print("compiled\n"); } catch (e) print(e + "\n");
}
// Only real nesting counts: an `else if` chain of ten thousand branches (braced or not) is one
// level, and so is a block that is the body of a statement or function; functions nested 200 deep
// compile in the usual shapes.
local chain = "local x = 9998, k = 0, r = -1;\nif (k == x) r = k;\n" + repeated("else if (++k == x) r = k;\n", 5000)
              + repeated("else if (++k == x) { r = k; }\n", 5000) + "else r = -2;\nreturn r;";
print(compilestring(chain)() + " ");
local expressions = nested("(function(v) { if (v > 0) { local inner = ", "@(w) w",
                           "; return inner(v) + 1; } return 0; })", 200);
print(compilestring("return " + expressions + "(1);")() + " ");
local statements = nested("local function f() { if (true) { for (local i = 0; i < 1; ++i) {\n", "return 200;",
                          "\nreturn f(); } } return 0; }\n", 200);
print(compilestring(statements + "return f();")() + "\n");
// A chain of one operator is no nesting, however long: 100,000 terms compile.
foreach (link in [" && 1", " || 1", " + 1", " && \"a\" in {a = 1}"])
    print(compilestring("return 1" + repeated(link, 100000))() + " ");
print("\n");
// Nesting 100,000 deep, of any construct, is a clean compile error.
foreach (shape in [["(", "1", ")"], ["[", "1", "]"], ["{a=", "1", "}"], ["@() ", "1", ""], ["f(", "1", ")"],
                   ["function(){return ", "1", ";}"], ["class { x = ", "1", " }"], ["!", "1", ""], ["c ? 1 : ", "2", ""],
                   ["a = ", "1", ""], ["typeof ", "1", ""]]) {
    try { compilestring("return " + nested(shape[0], shape[1], shape[2], 100000)); print("compiled; "); }
    catch (e) print(e + "; ");
}
print("\n");
foreach (shape in [["{", "", "}"], ["if (c) ", "c = 1;", ""], ["if (c) {", "", "}"], ["while (c) ", "c = 1;", ""],
                   ["for (;;) {", "", "}"], ["try {", "", "} catch (e) {}"], ["function f() {", "", "}"],
                   ["switch (c) { case 1: ", "", "}"], ["do {", "", "} while (c)"]]) {
    try { compilestring("local c;\n" + nested(shape[0], shape[1], shape[2], 100000)); print("compiled; "); }
    catch (e) print(e + "; ");
}
print("\n");
