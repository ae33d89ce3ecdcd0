#!/usr/bin/python3
"""System calls and time of one save+load of a 20 KB entry through the document, beside a raw file round trip of
the same RTF bytes, in the same run:

    bench/doc/syscalls.py build/default/bench/doc/doc_bench [--rounds=R] [--no-times]

Each count runs doc_bench --count-calls under strace -f and counts the calls (of every thread) between the
marker calls around the measured round trips, split at the marker between a save and its load (a write and its
read); the journal's making and its opening (with the check and the lock taken then) lie outside them. Then,
unless --no-times, the benchmarks run once more for the time of a round trip's two parts, each alone: the store
(the same bytes saved and loaded through the entries table) and the RTF codec (the entry written and read back). TMPDIR chooses the file system (tmpfs: TMPDIR=/dev/shm).
"""
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

BEGIN = "doc_bench-counted-begin"
ROUND = "doc_bench-counted-round"
HALFWAY = "doc_bench-counted-halfway"
END = "doc_bench-counted-end"
CALL = re.compile(r"^\d+\s+([a-z_0-9]+)\(")
TARGET_CALLS = 30


def env():
    return dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))


def count_calls(binary, kind, days, rounds):
    """Calls per round trip by name, and the calls of its two halves (save and load, or write and read)."""
    with tempfile.NamedTemporaryFile(prefix="doc_bench-trace-", suffix=".txt") as trace:
        args = ["strace", "-f", "-qq", "-o", trace.name, binary, "--count-calls=" + kind, "--rounds=%d" % rounds]
        if days:
            args.append("--days=%d" % days)
        subprocess.run(args, check=True, env=env())
        calls = collections.Counter()
        halves = [0, 0]
        half = None
        with open(trace.name, errors="replace") as f:
            for line in f:
                if BEGIN in line:
                    continue
                if ROUND in line:
                    half = 0
                    continue
                if HALFWAY in line:
                    half = 1
                    continue
                if END in line:
                    break
                if half is None or "resumed>" in line:
                    continue
                m = CALL.match(line)
                if m:
                    calls[m.group(1)] += 1
                    halves[half] += 1
    return {name: n / rounds for name, n in calls.items()}, [n / rounds for n in halves]


def times(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, env=env(), capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {b["run_name"]: b["real_time"] * scale[b["time_unit"]] for b in runs if b.get("aggregate_name") == "median"}


def main(argv):
    binary = next((a for a in argv if not a.startswith("--")), "build/default/bench/doc/doc_bench")
    rounds = next((int(a[9:]) for a in argv if a.startswith("--rounds=")), 200)
    columns = [("save+load, 365 days",) + count_calls(binary, "doc", 365, rounds),
               ("save+load, 36500 days",) + count_calls(binary, "doc", 36500, rounds),
               ("raw file",) + count_calls(binary, "raw", 0, rounds),
               ("floor, table per op",) + count_calls(binary, "floor", 0, rounds)]
    names = sorted(set().union(*(c for _, c, _ in columns)), key=lambda n: (-columns[1][1].get(n, 0), n))
    print("System calls per round trip (%d round trips each, TMPDIR=%s)" % (rounds, os.environ.get("TMPDIR", "/tmp")))
    print("%-16s" % "" + "".join("%24s" % label for label, _, _ in columns))
    for name in names:
        print("%-16s" % name + "".join("%24.2f" % c.get(name, 0) for _, c, _ in columns))
    print("%-16s" % "in all" + "".join("%24.2f" % sum(c.values()) for _, c, _ in columns))
    print("%-16s" % "save (write)" + "".join("%24.2f" % h[0] for _, _, h in columns))
    print("%-16s" % "load (read)" + "".join("%24.2f" % h[1] for _, _, h in columns))
    save, load = columns[1][2]
    total = sum(columns[1][1].values())
    floor = sum(columns[3][1].values())
    print("36500 days: %.2f calls per save and %.2f per load, %.2f per save+load (target %d: %s) against %.2f for "
          "the raw file and %.2f at the floor of a table opened for each operation" %
          (save, load, total, TARGET_CALLS, "ok" if total <= TARGET_CALLS else "ABOVE TARGET",
           sum(columns[2][1].values()), floor))
    if "--no-times" in argv:
        return
    t = times(binary)
    codec = t.get("BM_CodecRoundTrip")
    raw = t.get("BM_RawFileRoundTrip")
    if codec is None or raw is None:
        return
    print()
    print("Time per round trip (medians of 5): the store alone against the codec alone")
    for days in (365, 36500):
        full = t.get("BM_SaveAndLoadEntry/%d" % days)
        store = t.get("BM_StoreRoundTrip/%d" % days)
        if full is None or store is None:
            continue
        verdict = "ok" if store <= codec else "ABOVE TARGET"
        print("%5d days: store %7.1f us, codec %7.1f us: %.2fx the codec (%s); the whole save+load %7.1f us, "
              "%.1fx the raw file's %.1f us" % (days, store, codec, store / codec, verdict, full, full / raw, raw))

if __name__ == "__main__":
    main(sys.argv[1:])
