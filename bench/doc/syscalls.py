#!/usr/bin/python3
"""System calls and time of one save+load of a 20 KB entry through the document, beside a raw file round trip of
the same RTF bytes, in the same run:

    bench/doc/syscalls.py build/default/bench/doc/doc_bench [--rounds=R] [--no-times]

Each count runs doc_bench --count-calls under strace -f and counts the calls (of every thread) between the two
marker calls around the measured round trips; the journal's opening (its check and lock) and its making lie
outside them. Then, unless --no-times, the benchmarks run once more for the split of a round trip's time into
the RTF codec's part and the rest (the store and the document). Set TMPDIR to choose the file system (tmpfs:
TMPDIR=/dev/shm).
"""
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

BEGIN = "doc_bench-counted-begin"
END = "doc_bench-counted-end"
CALL = re.compile(r"^\d+\s+([a-z_0-9]+)\(")
TARGET_CALLS = 30


def count_calls(binary, kind, days, rounds):
    with tempfile.NamedTemporaryFile(prefix="doc_bench-trace-", suffix=".txt") as trace:
        args = ["strace", "-f", "-qq", "-o", trace.name, binary, "--count-calls=" + kind, "--rounds=%d" % rounds]
        if days:
            args.append("--days=%d" % days)
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        subprocess.run(args, check=True, env=env)
        calls = collections.Counter()
        inside = False
        with open(trace.name, errors="replace") as f:
            for line in f:
                if BEGIN in line:
                    inside = True
                    continue
                if END in line:
                    break
                if not inside or "resumed>" in line:
                    continue
                m = CALL.match(line)
                if m:
                    calls[m.group(1)] += 1
    return {name: n / rounds for name, n in calls.items()}


def times(binary):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, env=env, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {b["run_name"]: b["real_time"] * scale[b["time_unit"]] for b in runs if b.get("aggregate_name") == "median"}


def main(argv):
    binary = next((a for a in argv if not a.startswith("--")), "build/default/bench/doc/doc_bench")
    rounds = next((int(a[9:]) for a in argv if a.startswith("--rounds=")), 200)
    columns = [("save+load, 365 days", count_calls(binary, "doc", 365, rounds)),
               ("save+load, 36500 days", count_calls(binary, "doc", 36500, rounds)),
               ("raw file", count_calls(binary, "raw", 0, rounds))]
    names = sorted(set().union(*(c for _, c in columns)), key=lambda n: -columns[1][1].get(n, 0))
    print("System calls per round trip (%d round trips each, TMPDIR=%s)" % (rounds, os.environ.get("TMPDIR", "/tmp")))
    print("%-16s" % "" + "".join("%24s" % label for label, _ in columns))
    for name in names:
        print("%-16s" % name + "".join("%24.2f" % c.get(name, 0) for _, c in columns))
    totals = [sum(c.values()) for _, c in columns]
    print("%-16s" % "total" + "".join("%24.2f" % t for t in totals))
    verdict = "ok" if totals[1] <= TARGET_CALLS else "ABOVE TARGET"
    print("36500 days: %.2f calls per save+load against %.2f for the raw file (target %d: %s)"
          % (totals[1], totals[2], TARGET_CALLS, verdict))
    if "--no-times" in argv:
        return
    t = times(binary)
    codec = t.get("BM_CodecRoundTrip")
    raw = t.get("BM_RawFileRoundTrip")
    print()
    print("Time per round trip (medians of 5)")
    for days in (365, 36500):
        full = t.get("BM_SaveAndLoadEntry/%d" % days)
        if full is None or codec is None:
            continue
        store = full - codec
        verdict = "ok" if store <= codec else "ABOVE TARGET"
        print("%5d days: %8.1f us in all = codec %8.1f us + store and document %8.1f us (%.2fx the codec: %s); "
              "%.1fx the raw file's %.1f us" % (days, full, codec, store, store / codec, verdict, full / raw, raw))


if __name__ == "__main__":
    main(sys.argv[1:])
