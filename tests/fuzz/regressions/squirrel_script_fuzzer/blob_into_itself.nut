// A blob written into itself at its start, middle and end, and after a seek back.
local b = blob(0);
for (local i = 0; i < 16; ++i) b.writen(i, 'b');
foreach (at in [b.len(), 0, 5, b.len() - 1]) {
    b.seek(at);
    b.writeblob(b);
    print(b.len() + " " + b[0] + " " + b[b.len() - 1] + "\n");
}
local c = blob(1 << 10);
c.seek(c.len());
c.writeblob(c);
c.seek(3, 'b');
c.writeblob(c);
print(c.len() + " " + c.tell() + "\n");
