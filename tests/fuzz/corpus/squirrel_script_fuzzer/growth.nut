// Containers grow by doubling until refused; each refusal is caught and the next kind tried.
local a = [1], t = {}, s = "ab", b = blob(1);
local steps = [
    function() { for (;;) a.extend(a); },
    function() { for (local i = 0; i < 100; ++i) { a.append(i); a.push(i); a.insert(i, i); } },
    function() { a.resize(1 << 27); },
    function() { array(1 << 27, 0); },
    function() { for (local i = 0; i < 300; ++i) { t[i] <- i; t.rawset("k" + i, i); } },
    function() { for (;;) s += s; },
    function() { for (;;) s = format("%s%s", s, s); },
    function() { for (local i = 0; i < 100; ++i) b.writen(i, 'i'); },
    function() { for (;;) b.writeblob(b); }];
foreach (step in steps) {
    try { step(); } catch (e) print(e + "\n");
}
print(a.len() + " " + t.len() + " " + s.len() + " " + b.len() + "\n");
