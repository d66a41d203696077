// Every way an array, a table, a text or a blob grows is checked before it grows. Past its
// limit, or past the bound a host sets on live bytes, the script gets "size too big" naming what
// was refused, can catch it, and keeps what it held.
function refusal(grow, held) {
    try {
        grow();
        return "no error";
    } catch (e) {
        local count = e.find(" of ") == null ? -1 : e.slice(e.find(" of ") + 4).tointeger();
        return e.slice(0, e.find(" of ")) + (count > held() ? ", more than held" : ", NOT more than held");
    }
}
// Sizes past the limits, asked for at once, need no bound.
local a = [1, 2, 3], b = blob(4);
foreach (grow in [@() a.resize((1 << 26) + 1), @() array(1e12), @() a.resize(1e12), @() blob((1 << 28) + 1),
                  @() b.resize((1 << 28) + 1)]) {
    try { grow(); print("no error\n"); } catch (e) print(e + "\n");
}
print(a.len() + " " + b.len() + "\n");
// Growing step by step, each refused at the bound with what it held kept whole.
limitLiveBytes(1 << 20);
// A thousand items, spread over the whole.
function allOf(items, expected) {
    local n = items.len(), step = n / 1000 + 1;
    for (local i = 0; i < n; i += step) {
        if (items[i] != expected(i)) return "item " + i + " lost";
    }
    return items[n - 1] == expected(n - 1) && n > 1000 ? "all kept" : "too few";
}
local pattern = blob(0);
for (local i = 0; i < 1024; ++i) pattern.writen(i, 'b');
local growths = [
    ["append", @() [], @(a) a.append(a.len()), @(a) allOf(a, @(i) i)],
    ["push", @() [], @(a) a.push(a.len()), @(a) allOf(a, @(i) i)],
    ["insert", @() [], @(a) a.insert(a.len(), a.len()), @(a) allOf(a, @(i) i)],
    ["extend", @() [0], @(a) a.extend(a), @(a) allOf(a, @(i) 0)],
    ["resize", @() [], @(a) a.resize(a.len() * 2 + 1, 7), @(a) allOf(a, @(i) 7)],
    ["array", @() [[]], function(h) { h[0] = array(h[0].len() * 2 + 1, 7); }, @(h) allOf(h[0], @(i) 7)],
    ["new slot", @() {}, function(t) { t[t.len()] <- t.len(); }, @(t) allOf(t, @(k) k)],
    ["rawset", @() {}, @(t) t.rawset(t.len(), t.len()), @(t) allOf(t, @(k) k)],
    ["concatenation", @() ["x"], function(h) { h[0] += h[0]; }, @(h) allOf(h[0], @(i) 'x')],
    ["format", @() ["x"], function(h) { h[0] = format("%s%s", h[0], h[0]); }, @(h) allOf(h[0], @(i) 'x')],
    ["escape", @() ["\x01"], function(h) { h[0] = escape(h[0]); }, @(h) allOf(h[0], @(i) h[0][i])],
    ["writen", @() blob(0), @(b) b.writen(0x07070707, 'i'), @(b) allOf(b, @(i) 7)],
    ["writeblob", @() blob(0), @(b) b.writeblob(pattern), @(b) allOf(b, @(i) i & 255)],
    ["writeblob of itself", function() { local b = blob(0); b.writeblob(pattern); return b; },
     function(b) { b.seek(b.len()); b.writeblob(b); }, @(b) allOf(b, @(i) i & 255)]];
foreach (growth in growths) {
    local held = growth[1]();
    try {
        for (;;) growth[2](held);
    } catch (e) {
        print(growth[0] + ": " + e.slice(0, e.find(" of ")) + ", " + growth[3](held) + "\n");
    }
}
// A class's members, added by `<-` or by rawnewmember, are refused at the bound as a table's slots
// are, and the class keeps every member it held.
limitLiveBytes(1 << 20);
foreach (row in [["new member", function(c, k) { c[k] <- k; }], ["rawnewmember", @(c, k) c.rawnewmember(k, k)]]) {
    local c = class {}, added = 0;
    try {
        for (; added < 100000; added++) row[1](c, added);
        print(row[0] + ": no error\n");
    } catch (e) {
        local walked = 0, kept = true;
        foreach (k, v in c) {
            walked++;
            kept = kept && v == k && c[k] == k;
        }
        local whole = kept && walked == added && added > 1000;
        print(row[0] + ": " + e.slice(0, e.find(" of ")) + ", " + (whole ? "all kept" : "lost") + "\n");
    }
}
// The bound is the host's: without it the same growth goes on.
limitLiveBytes(0);
local list = array(300000);
list.extend(list);
print(list.len() + "\n");
