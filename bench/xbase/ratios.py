#!/usr/bin/python3
"""Ratios of the xBase engine's benchmark against SQLite, from Google Benchmark's JSON output:

    xbase_bench --benchmark_out=bench.json --benchmark_out_format=json
    bench/xbase/ratios.py bench.json
"""
import json
import sys


def main(path):
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    t = {b["name"]: b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]] for b in runs}
    heap = {b["name"]: b.get("heap_bytes") for b in runs}

    def row(label, ours, theirs, target=None):
        if ours in t and theirs in t:
            r = t[ours] / t[theirs]
            verdict = "" if target is None else ("  ok" if r <= target else "  ABOVE TARGET %.2f" % target)
            print("%-48s %10.2f us %10.2f us  ratio %.2f%s" % (label, t[ours], t[theirs], r, verdict))

    print("%-48s %13s %13s" % ("", "xbase", "sqlite"))
    for n in (1000, 10000, 100000, 1000000):
        row("seek + memo read, %d entries" % n, "BM_XbaseSeekMemo/%d" % n, "BM_SqliteSeekBlob/%d" % n, 1.0)
    for n in (1000, 10000, 100000, 1000000):
        row("seek alone, %d entries" % n, "BM_XbaseSeek/%d" % n, "BM_SqliteSeek/%d" % n)
    row("append 100000 x 2 KB (rollback journal)", "BM_XbaseAppend/iterations:3", "BM_SqliteAppend/0/iterations:3", 1.5)
    row("append 100000 x 2 KB (WAL)", "BM_XbaseAppend/iterations:3", "BM_SqliteAppend/1/iterations:3", 1.5)
    row("append as SaveEntry does (WAL)", "BM_XbaseAppendAsSaveEntry/iterations:3",
        "BM_SqliteAppend/1/iterations:3", 1.5)
    for n in (100000, 1000000):
        row("walk in date order, %d entries" % n, "BM_XbaseWalk/%d" % n, "BM_SqliteWalk/%d" % n)

    print()
    for name, label in (("SeekMemo", "seek + memo read"), ("Seek", "seek alone")):
        for engine in ("Xbase", "Sqlite"):
            key = "BM_%s%s" % (engine, name if engine == "Xbase" else {"SeekMemo": "SeekBlob", "Seek": "Seek"}[name])
            a, b = t.get(key + "/1000"), t.get(key + "/1000000")
            if a and b:
                target = "  (target 2.5)" if engine == "Xbase" else ""
                print("%-48s growth 1,000 -> 1,000,000: %.2fx%s" % ("%s, %s" % (label, engine.lower()), b / a, target))
    a, b = t.get("BM_RawReadsFloor/1000"), t.get("BM_RawReadsFloor/1000000")
    if a and b:
        print("%-48s growth 1,000 -> 1,000,000: %.2fx" % ("raw reads alone (index page, record, memo)", b / a))
        x = t.get("BM_XbaseSeekMemo/1000")
        if x:
            print("%-48s %.2fx the engine's whole seek + memo read at 1,000" % ("raw reads alone at 1,000,000:", b / x))
    for n in (1000, 10000, 100000, 1000000):
        h = heap.get("BM_XbaseSeekMemo/%d" % n)
        if h is not None:
            print("heap held by the open table, %8d entries: %8.0f bytes" % (n, h))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench.json")
