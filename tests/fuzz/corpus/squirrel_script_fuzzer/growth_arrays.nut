// Arrays grown by each way there is, up to a limit and past it; each refusal is caught.
local grown = [];
foreach (grow in [@(a) a.append(a.len()), @(a) a.push(a), @(a) a.insert(0, a.len()), @(a) a.extend([1, 2, 3]),
                  @(a) a.resize(a.len() * 2 + 1, a), @(a) a.extend(a)]) {
    local a = [];
    try { for (local i = 0; i < 1100; i++) grow(a); } catch (e) print(e + "\n");
    grown.append(a.len());
}
foreach (size in [1023, 1024, 1025, 4096]) {
    try { local a = array(size, size); a.map(@(x) x + 1); print(a.len() + "\n"); } catch (e) print(e + "\n");
}
print(grown.len() + "\n");
