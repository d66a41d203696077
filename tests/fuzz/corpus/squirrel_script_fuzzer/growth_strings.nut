// Texts grown by concatenation, format and escape, up to a limit and past it.
local s = "ab";
try { while (true) s += s; } catch (e) print(e + " at " + s.len() + "\n");
local parts = [];
try { for (local i = 0; i < 600; i++) parts.append(format("%s%d", "x", i)); } catch (e) print(e + "\n");
local joined = "";
try { foreach (p in parts) joined = joined + p + ","; } catch (e) print(e + "\n");
try { print(escape(joined).len() + "\n"); } catch (e) print(e + "\n");
try { print(format("%1000d|%s", 5, joined).len() + "\n"); } catch (e) print(e + "\n");
print(split(joined, ",").len() + "\n");
