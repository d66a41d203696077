#!/usr/bin/env python3
"""Runs generated Squirrel programs on our runner and on a reference interpreter and compares them.

    run_differential.py --ours build/tests/squirrel/sqrun [--reference PATH] [--first 0] [--count 2000]
                        [--jobs N] [--seconds S] [--keep DIR]

The reference's path comes from --reference or the SQUIRREL_REFERENCE environment variable; without
either the run is skipped with one line (exit 77, which CTest reports as a skip). For each seed, the
program of generate_program.py runs on both; what each prints on standard output and whether an
error stopped it must agree, unless the difference is one of known_differences.py. Our runner must
never crash, hang or report a sanitizer finding, whatever the reference does. --seconds runs seeds
from --first on until that much time has passed (--count then bounds nothing). Each failing program
is written to --keep (a temporary folder by default) with both outputs; the exit status is 1 when
any failed.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import re
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_program  # noqa: E402
import known_differences  # noqa: E402

SKIPPED = 77
# Programs run by one process of our runner (see run_ours_together).
BATCH = 20
RECORD_SEPARATOR = "\x1e"
# A generated program runs in a few milliseconds; these bound a fault that hangs one.
OURS_TIMEOUT = 20.0
REFERENCE_TIMEOUT = 10.0
# What the address, leak and undefined-behaviour sanitizers print (the last as "file:line:col:
# runtime error:", which our runner's own "[!] runtime error:" lines do not match).
SANITIZER_REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|:\d+:\d+: runtime error:")


class Outcome:
    def __init__(self, stdout, stderr, status, timed_out):
        self.stdout = stdout
        self.stderr = stderr
        self.status = status
        self.timed_out = timed_out


def run(command, paths, timeout):
    try:
        done = subprocess.run([command] + paths, capture_output=True, timeout=timeout)
        return Outcome(done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace"),
                       done.returncode, False)
    except subprocess.TimeoutExpired as expired:
        out = (expired.stdout or b"").decode("utf-8", "replace")
        err = (expired.stderr or b"").decode("utf-8", "replace")
        return Outcome(out, err, None, True)


def run_ours_together(ours_path, paths):
    """Our runner runs several programs in one process (each in a machine of its own), ending the
    output of each with a record separator and its status. None when the process as a whole did not
    end well (a crash, a hang, a sanitizer report): then each runs alone, so that the one at fault
    is named."""
    together = run(ours_path, paths, OURS_TIMEOUT * len(paths))
    if ours_broke(together):
        return None
    records = together.stdout.split(RECORD_SEPARATOR)
    if len(records) != len(paths) + 1:
        return None
    outcomes = []
    for i in range(len(paths)):
        printed = records[i] if i == 0 else records[i].split("\n", 1)[1]
        status = int(records[i + 1][:1])
        outcomes.append(Outcome(printed, "", status, False))
    return outcomes


def ours_stopped(outcome):
    """Our runner exits 1 after a compile or runtime error, 0 otherwise."""
    return outcome.status == 1


def ours_broke(outcome):
    """A crash, a hang, an abort or a sanitizer report: a fault whatever the reference does."""
    if outcome.timed_out:
        return "timed out"
    if outcome.status not in (0, 1):
        return "exit status %s" % outcome.status
    if SANITIZER_REPORT.search(outcome.stderr):
        return "sanitizer report"
    return None


def reference_stopped(outcome):
    """The reference exits 0 after an uncaught runtime error (saying so on standard error) and 254
    after a compile error; generated programs never write to standard error themselves."""
    return outcome.status != 0 or outcome.stderr.strip() != ""


def verdict_of(source, ours, reference):
    """None when the two agree (or differ as a known difference allows), else what is wrong; and
    the name of the known difference when one applied."""
    broke = ours_broke(ours)
    if broke:
        return "ours: " + broke, None
    if reference.timed_out or reference.status not in (0, 254):
        return "reference: %s" % ("timed out" if reference.timed_out else "exit status %s" % reference.status), None
    if ours.stdout == reference.stdout and ours_stopped(ours) == reference_stopped(reference):
        return None, None
    known = known_differences.explain(ours.stdout, reference.stdout, reference_stopped(reference), reference.stderr)
    return (None, known) if known else ("outputs differ", None)


def compare_batch(seeds, ours_path, reference_path, workdir):
    """Each seed's program on both interpreters: (seed, verdict, known, source, ours, reference)."""
    sources = [generate_program.generate(seed) for seed in seeds]
    paths = [os.path.join(workdir, "seed_%d.nut" % seed) for seed in seeds]
    for path, source in zip(paths, sources):
        with open(path, "w") as f:
            f.write(source)
    ours_all = run_ours_together(ours_path, paths)
    results = []
    for i, seed in enumerate(seeds):
        ours = ours_all[i] if ours_all else run(ours_path, [paths[i]], OURS_TIMEOUT)
        reference = run(reference_path, [paths[i]], REFERENCE_TIMEOUT)
        verdict, known = verdict_of(sources[i], ours, reference)
        results.append((seed, verdict, known, sources[i], ours, reference))
        os.unlink(paths[i])
    return results


def first_difference(source, a, b):
    """The first line where the outputs part, with the statement that printed it."""
    la, lb = a.split("\n"), b.split("\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else "<end>"
        y = lb[i] if i < len(lb) else "<end>"
        if x != y:
            tag = (x if x != "<end>" else y).split(" ")[0]
            printed_by = [line.strip() for line in source.split("\n") if '"%s"' % tag in line]
            return "line %d: ours %r, reference %r%s" % (
                i + 1, x[:300], y[:300], "\n     printed by: " + printed_by[0][:300] if printed_by else "")
    return "the same output; only one was stopped by an error"


def keep_failure(keep, seed, verdict, source, ours, reference):
    base = os.path.join(keep, "seed_%d" % seed)
    with open(base + ".nut", "w") as f:
        f.write(source)
    with open(base + ".ours.txt", "w") as f:
        f.write(ours.stdout + "\n--- stderr (status %s) ---\n" % ours.status + ours.stderr)
    with open(base + ".reference.txt", "w") as f:
        f.write(reference.stdout + "\n--- stderr (status %s) ---\n" % reference.status + reference.stderr)
    return base + ".nut"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ours", required=True)
    parser.add_argument("--reference", default=os.environ.get("SQUIRREL_REFERENCE", ""))
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seconds", type=float, default=0)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--keep", default="")
    args = parser.parse_args()

    if not args.reference or not os.path.isfile(args.reference):
        print("skipped: no reference interpreter (set SQUIRREL_REFERENCE or --reference)")
        return SKIPPED
    keep = args.keep or tempfile.mkdtemp(prefix="squirrel_differential_")
    os.makedirs(keep, exist_ok=True)

    started = time.monotonic()
    deadline = started + args.seconds if args.seconds > 0 else None
    compared = failed = 0
    known_counts = {}
    with tempfile.TemporaryDirectory() as workdir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        seeds = iter(range(args.first, 1 << 62) if deadline else range(args.first, args.first + args.count))
        pending = set()
        while True:
            while len(pending) < args.jobs * 2 and (deadline is None or time.monotonic() < deadline):
                batch = [seed for _, seed in zip(range(BATCH), seeds)]
                if not batch:
                    break
                pending.add(pool.submit(compare_batch, batch, args.ours, args.reference, workdir))
            if not pending:
                break
            done, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                for seed, verdict, known, source, ours, reference in future.result():
                    compared += 1
                    if known:
                        known_counts[known] = known_counts.get(known, 0) + 1
                    if verdict:
                        failed += 1
                        kept = keep_failure(keep, seed, verdict, source, ours, reference)
                        detail = first_difference(source, ours.stdout, reference.stdout) \
                            if verdict == "outputs differ" else \
                            (ours.stderr if verdict.startswith("ours") else reference.stderr).strip()[-600:]
                        print("FAIL seed %d (%.1f s): %s; %s\n     %s" % (
                            seed, time.monotonic() - started, verdict, detail, kept), flush=True)
    elapsed = time.monotonic() - started
    print("%d programs compared in %.1f s (%.1f a second, %d jobs), %d failed" % (
        compared, elapsed, compared / elapsed if elapsed > 0 else 0, args.jobs, failed))
    for known, count in sorted(known_counts.items()):
        print("  known difference '%s': %d programs" % (known, count))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
