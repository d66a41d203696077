// Arrays grown by push, extend and insert to their limit: the room an array has must never pass
// the limit, since a growth that fits in its room is not checked again.
local a = [];
try { for (local i = 0; i < 1100; i++) a.push(a); } catch (e) print(e + "\n");
local b = [];
try { for (local i = 0; i < 1100; i++) b.extend([1, 2, 3]); } catch (e) print(e + "\n");
local c = [];
try { for (local i = 0; i < 1100; i++) c.insert(0, 1); } catch (e) print(e + "\n");
local d = [1];
try { for (local i = 0; i < 1100; i++) d.extend(d); } catch (e) print(e + "\n");
print(a.len() + " " + b.len() + " " + c.len() + " " + d.len() + "\n");
