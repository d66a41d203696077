// A blob written into itself, at any position, receives the bytes it held before the write:
// at its end it doubles, at its start it is unchanged, in between the copy overlaps its source.
function bytesOf(b) {
    local text = "";
    foreach (x in b) text += format("%x", x);
    return text;
}
function counting(n) {
    local b = blob(0);
    for (local i = 0; i < n; ++i) b.writen(i, 'b');
    return b;
}
foreach (at in [8, 0, 3, 7, 1]) {
    local b = counting(8);
    b.seek(at);
    b.writeblob(b);
    print(at + ": " + b.len() + " " + bytesOf(b) + " at " + b.tell() + "\n");
}
// A blob with room to spare is written into itself without growing its storage.
local roomy = counting(6);
roomy.resize(12);
roomy.resize(6);
roomy.seek(2);
roomy.writeblob(roomy);
print(roomy.len() + " " + bytesOf(roomy) + "\n");
// A megabyte written at its end: two megabytes holding its bytes twice.
local big = blob(1 << 20);
big[0] = 7;
big[big.len() - 1] = 9;
big.seek(big.len());
big.writeblob(big);
print(big.len() + " " + big[0] + " " + big[(1 << 20) - 1] + " " + big[1 << 20] + " " + big[big.len() - 1] + "\n");
