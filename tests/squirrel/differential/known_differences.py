"""Where our Squirrel and the reference may print differently.

A program whose outputs differ passes only when an entry of ENTRIES explains the difference. Each
entry names the row of docs/decisions.md (in ../shared/docs) behind it and recognises its case
narrowly, so that it cannot hide anything else: what the two printed before the point where they
part must still agree.

Kept out of the generated programs instead, since a program can avoid them:
- Integers past 32 bits ("SQInteger is 32 bit ... integer overflow wraps; division and modulo by
  zero, and INT_MIN / -1, raise 'division by zero'"): every result that may overflow passes through
  `R`, dividends through `ND`, shifts are by 0..31, `>>>` is masked to the bits both have, texts
  turned into integers hold at most 32 bits (ours saturates a longer one), `abs` and `swap4` results
  are reduced.
- The order tables iterate in ("Table iteration in insertion order"): tables are printed sorted, and
  what a loop over a table does inside is order-free and shows no partial result.
- What `rand` answers ("`rand()` has `RAND_MAX` 32767 from a generator of our own").
- `suspend` outside a thread ("`suspend()` in the VM made by `sq_open` answers null").
- A closure that reads a generator's local after the generator yielded: ours reads the variable,
  as the manual's closures do; the reference closes the capture at each yield and keeps the value
  of that moment (proposed row: "A closure keeps reading a generator's local across its yields").
- A capture group that takes no part in a match ("an unmatched capture group reports begin and end
  -1"; the reference reports 0 and 0).
- A regular expression matching at the very end of the text (an empty match, `$`): ours finds it;
  the reference's search stops before the end (proposed row: "A regular expression may match at the
  end of the text").
- Error texts, addresses, `_version_` and `_intsize_`; the magnitude of `<=>` (the manual promises
  its sign) and the order `sort` leaves equal elements in (it promises none).
- Faults of the reference: `array(-1)` crashes it; a blob written into itself past its start reads
  the released buffer there (only such a blob's size is compared); it orders -0.0 and 0.0 each above
  the other (floats are compared with zeros made positive); its lexer takes a second '.' into a
  number, so `1.5.weakref()` is written `(1.5).weakref()`; a regular expression searched from far
  past the end of its text reads beyond it.
"""


def _printed_the_same_until_the_reference_stopped(ours_out, ref_out, ref_stopped):
    return ref_stopped and ours_out.startswith(ref_out)


# "A thread starts small and grows to the main machine's limits." (the row on a script's growth).
# The reference cannot grow a thread's stack while a metamethod runs in it and stops with this error;
# ours grows it and goes on.
def _thread_stack_in_metamethod(ours_out, ref_out, ref_stopped, ref_err):
    return ("cannot resize stack while in a metamethod" in ref_err
            and _printed_the_same_until_the_reference_stopped(ours_out, ref_out, ref_stopped))


ENTRIES = [
    ("a thread's stack grows inside a metamethod", _thread_stack_in_metamethod),
]


def explain(ours_out, ref_out, ref_stopped, ref_err):
    """The name of the entry that explains a difference, or None."""
    for name, matches in ENTRIES:
        if matches(ours_out, ref_out, ref_stopped, ref_err):
            return name
    return None
