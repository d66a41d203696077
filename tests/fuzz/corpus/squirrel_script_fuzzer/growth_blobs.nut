// Blobs grown by writes, resize and readblob, up to a limit and past it.
local b = blob(0);
try { for (local i = 0; i < 300; i++) b.writen(i, 'i'); } catch (e) print(e + " at " + b.len() + "\n");
local c = blob(16);
try { c.resize(1025); } catch (e) print(e + "\n");
c.seek(0);
try { for (local i = 0; i < 100; i++) c.writeblob(b.readblob(16)); } catch (e) print(e + "\n");
print(b.len() + " " + c.len() + " " + c.tell() + "\n");
