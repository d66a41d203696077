// Tables and a class grown slot by slot, by clone and through a delegate, up to a limit and past it.
local t = {};
try { for (local i = 0; i < 1100; i++) t[i] <- i; } catch (e) print(e + " at " + t.len() + "\n");
local copy = clone t;
try { for (local i = 0; i < 1100; i++) copy.rawset("k" + i, i); } catch (e) print(e + "\n");
local d = {}.setdelegate(t);
try { foreach (k, v in t) d[k + 2000] <- v; } catch (e) print(e + "\n");
local C = class {};
try { for (local i = 0; i < 1100; i++) C["m" + i] <- i; } catch (e) print(e + "\n");
print(t.len() + " " + copy.len() + " " + d.len() + "\n");
