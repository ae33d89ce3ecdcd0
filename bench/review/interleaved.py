#!/usr/bin/env python3
"""quillora-cli stats beside quillora-cli locate for one word, run in turns over the same journal, so that a busy
machine slows both alike: the median wall time of each and their ratio.

    REVIEW_BENCH_KEEP=1 build/default/bench/review/review_bench --benchmark_filter=BM_CliStats$ 2>&1 | grep journal
    bench/review/interleaved.py build/default/src/cli/quillora-cli /tmp/review_bench-XXXXXX/century.qlb
"""
import statistics
import subprocess
import sys
import time

cli, journal = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
runs = {
    "locate one word": [cli, "locate", journal, "--all", "zeppelin"],
    "stats": [cli, "stats", journal, "--today", "2024-12-31"],
    "stats --json": [cli, "stats", journal, "--json", "--today", "2024-12-31"],
}
times = {name: [] for name in runs}
for _ in range(rounds):
    for name, args in runs.items():
        start = time.perf_counter()
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - start)
base = statistics.median(times["locate one word"])
for name, values in times.items():
    median = statistics.median(values)
    print(f"{name:16} {median * 1000:8.1f} ms  {median / base:5.2f}x")
