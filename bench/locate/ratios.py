#!/usr/bin/python3
"""Ratios of the Locate benchmarks, from Google Benchmark's JSON output:

    build/default/bench/locate/locate_bench --benchmark_out=locate.json --benchmark_out_format=json
    bench/locate/ratios.py locate.json
"""
import json
import os
import sys


def main(path):
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    t = {b["name"]: b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]] for b in runs}

    def row(label, ours, theirs, target):
        verdict = "ok" if ours <= target * theirs else "ABOVE TARGET %.1f" % target
        print("%-58s %9.1f ms %9.1f ms  ratio %5.2f  %s" % (label, ours, theirs, ours / theirs, verdict))

    parts = ["BM_PartWalkReadingMemos", "BM_PartUnscramble", "BM_PartPlainText", "BM_PartMatch"]
    single = "BM_Locate/1/real_time"
    threaded = [n for n in t if n.startswith("BM_Locate/") and n != single]
    if single in t and all(p in t for p in parts):
        row("Locate one word, one thread / sum of its parts", t[single], sum(t[p] for p in parts), 1.5)
    for name in threaded if "BM_GrepCount" in t else []:
        row("Locate one word, %s workers / grep -c -i -F (%d cores)" % (name.split("/")[1], os.cpu_count()),
            t[name], t["BM_GrepCount"], 5.0)
    if single in t and "BM_GrepCount" in t:
        print("%-58s %9.1f ms %9.1f ms  ratio %5.2f" % ("Locate one word, one thread / grep -c -i -F", t[single],
                                                      t["BM_GrepCount"], t[single] / t["BM_GrepCount"]))
    if "BM_PartPlainText" in t and "BM_ReaderPlainText" in t:
        row("quick plain-text scan / the reader's plain-text path", t["BM_PartPlainText"], t["BM_ReaderPlainText"], 1.0)
    if "BM_ResultList/1000000" in t and "BM_ResultList/100" in t:
        row("result list open, End, PgUp, PgDn, Home: 1,000,000 / 100 rows", t["BM_ResultList/1000000"],
            t["BM_ResultList/100"], 2.0)
    if "BM_XbaseWalkDateAndMemo" in t and "BM_SqliteWalkDateAndMemo" in t:
        row("walk of 100,000 by date with memo / SQLite ORDER BY", t["BM_XbaseWalkDateAndMemo"],
            t["BM_SqliteWalkDateAndMemo"], 1.5)
    mb = 1e-6
    for name in ("BM_PartPlainText", "BM_ReaderPlainText", "BM_GrepCount"):
        b = next((r for r in runs if r["name"] == name), None)
        if b and "bytes_per_second" in b:
            # bytes over real time (grep's own work is not in this process's CPU time)
            total = b["bytes_per_second"] * b["cpu_time"] / b["real_time"] * mb
            print("%-58s %9.0f MB/s" % (name, total))


if __name__ == "__main__":
    main(sys.argv[1])
