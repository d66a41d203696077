// Threads suspended with little in use and woken inside loops whose bodies need more: over arrays,
// tables, strings and generators, in nested calls, inside try, many at once.
function Id(o) { return o; }
function Worker(xs) { while (true) { local out = []; foreach (x in xs) out.append({v = Id(x)}); xs = suspend(out[0].v); } }
local th = newthread(Worker);
print(th.call([1]) + " " + th.wakeup([2]) + " " + th.wakeup([3]) + "\n");
function Deep(n) { return n == 0 ? suspend(n) : Id(Deep(n - 1)) + 1; }
local kinds = [[1, 2, 3], {a = 1, b = 2}, "abc", (function() { yield 1; yield 2; })()];
local threads = [];
foreach (kind in kinds) {
    threads.append(newthread(function(source) {
        local total = 0;
        foreach (k, v in source) {
            try { total += Id(suspend(v)) + Deep(2); } catch (e) { total = e; }
        }
        return total;
    }));
}
local results = threads.map(@(t) t.call(kinds[threads.find(t)]));
for (local round = 0; round < 8; round++)
    foreach (i, t in threads) if (t.getstatus() == "suspended") results[i] = t.wakeup(round);
print(results.len() + "\n");
