// Expressions, statements and functions nested 100,000 deep are a clean compile error each; a
// long else-if chain is no nesting.
function repeated(text, count) {
    local result = "";
    for (; count > 0; count = count >> 1, text += text) if (count & 1) result += text;
    return result;
}
foreach (shape in [["return ", "(", "1", ")"], ["return ", "[(", "1", ")]"], ["return ", "{a=", "1", "}"],
                   ["", "{", "", "}"], ["local c;", "if (c) ", "c = 1;", ""], ["", "function f() {", "", "}"],
                   ["return ", "@() ", "1", ""], ["return ", "function(){return ", "1", ";}"],
                   ["local c;", "if (c) c = 1; else ", "c = 2;", ""]]) {
    local text = shape[0] + repeated(shape[1], 100000) + shape[2] + repeated(shape[3], 100000);
    try { compilestring(text); } catch (e) print(e + "\n");
}
// Neither is a chain of one operator, however long.
foreach (link in [" && 1", " || 1", " && \"a\" in {a = 1}"]) compilestring("return 1" + repeated(link, 100000));
