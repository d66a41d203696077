// Threads suspended and woken in every shape of frame: each keeps the values of the loops, handlers,
// calls and closures it stopped in, also when it needs more room after the wakeup than before.
function Id(o) { return o; }

// Woken inside a foreach whose body calls deeper than the suspended frame used.
function Collector(xs) {
    while (true) {
        local out = [];
        foreach (x in xs) out.append({v = Id(x)});
        xs = suspend(out[0].v);
    }
}
local collector = newthread(Collector);
print("collector: " + collector.call([1]) + " " + collector.wakeup([2]) + " " + collector.wakeup([3]) + "\n");

// Suspended inside foreach over an array, a table, a string and a generator: the loop goes on
// with its key, its value and its position.
function Letters() { foreach (c in "xyz") yield c; }
function Walk(container) {
    local seen = "";
    foreach (k, v in container) {
        local got = suspend(k);
        seen += k + "=" + v + ":" + got + " ";
    }
    return seen;
}
foreach (row in [["array", [10, 20, 30]], ["table", {one = 1}], ["string", "ab"], ["generator", Letters()]]) {
    local name = row[0], container = row[1];
    local walker = newthread(Walk);
    local steps = [walker.call(container)];
    local n = 0;
    while (walker.getstatus() == "suspended") steps.append(walker.wakeup("w" + n++));
    local line = name + ":";
    foreach (s in steps) line += " " + s;
    print(line + "\n");
}

// Suspended inside try: the handler is still there after the wakeup, also for an error thrown
// by a call made after it.
function Fails(why) { throw "failed " + why; }
function Guarded() {
    local log = [];
    try {
        log.append(suspend("in try"));
        Fails(log[0]);
    } catch (e) {
        log.append(e);
    }
    try {
        try {
            log.append(suspend("in nested try"));
        } catch (e) {
            log.append("inner " + e);
        }
        throw log.top();
    } catch (e) {
        log.append("outer " + e);
    }
    return log.reduce(@(a, b) a + ", " + b);
}
local guarded = newthread(Guarded);
print("try: " + guarded.call() + " / " + guarded.wakeup("A") + " / " + guarded.wakeup("B") + "\n");

// Suspended three calls deep, each frame with a loop open; after the wakeup each frame declares
// more locals than it had before.
function Level3(n) {
    local got = suspend("level3 " + n);
    local a = got * 2, b = a + 1, c = b + 1, d = c + 1, e = d + 1, f = e + 1, g = f + 1, h = g + 1;
    local i = h + 1, j = i + 1, k = j + 1, l = k + 1, m = l + 1, o = m + 1, p = o + 1, q = p + 1;
    return [got, a, h, q].reduce(@(x, y) x + y);
}
function Level2(n) {
    local total = 0;
    for (local i = 0; i < 2; i++) total += Level3(n + i);
    local r1 = total + 1, r2 = r1 + 1, r3 = r2 + 1, r4 = r3 + 1, r5 = r4 + 1, r6 = r5 + 1;
    return [total, r6];
}
function Level1(n) {
    local results = [];
    foreach (i, v in [n, n + 10]) results.append(Level2(v)[i]);
    return results[0] + " " + results[1];
}
local deep = newthread(Level1);
local deepSteps = [deep.call(1)];
local wake = 1;
while (deep.getstatus() == "suspended") deepSteps.append(deep.wakeup(wake++));
print("nested: " + deepSteps.reduce(@(a, b) a + " | " + b) + "\n");

// Closures made in a loop capture its values; the thread is woken between them.
function Capture() {
    local fns = [];
    foreach (i, name in ["a", "b", "c"]) {
        local tag = name + i, upper = name.toupper();
        fns.append(@() tag + "/" + upper);
        suspend(tag);
        local later = i * 100;
        fns.append(@() later + tag);
    }
    local text = "";
    foreach (f in fns) text += f() + " ";
    return text;
}
local capture = newthread(Capture);
local captured = [capture.call()];
while (capture.getstatus() == "suspended") captured.append(capture.wakeup());
print("closures: " + captured.reduce(@(a, b) a + " | " + b) + "\n");

// A class's method and a constructor's object survive the wait.
class Counter {
    count = 0;
    function Run(limit) {
        for (local i = 0; i < limit; i++) {
            local step = suspend(count);
            count += step;
        }
        return "counted " + count;
    }
}
local counter = Counter();
local counting = newthread(counter.Run.bindenv(counter));
local counts = [counting.call(3)];
while (counting.getstatus() == "suspended") counts.append(counting.wakeup(counts.len() * 5));
print("method: " + counts.reduce(@(a, b) a + " " + b) + "\n");

// Fifty threads interleaved, each in a foreach of its own, woken in turns.
function Worker(id) {
    local sum = 0;
    foreach (i, v in array(id % 5 + 1, id)) {
        local got = suspend(id * 1000 + i);
        local scaled = got * (i + 1);
        sum += scaled + v;
    }
    return "done" + sum;
}
local workers = [], firsts = 0;
for (local id = 0; id < 50; id++) {
    local w = newthread(Worker);
    firsts += w.call(id);
    workers.append(w);
}
local finished = [], round = 0;
while (finished.len() < workers.len()) {
    foreach (id, w in workers) {
        if (w.getstatus() != "suspended") continue;
        local r = w.wakeup(round);
        if (typeof r == "string") finished.append(id + ":" + r);
    }
    round++;
}
print("interleaved: " + firsts + " " + round + " " + finished.len() + " " + finished[0] + " " + finished[17] + " " +
      finished[49] + "\n");
