#!/usr/bin/python3
"""Peak resident memory of one export and one import, each in a process of its own, for 365 and 36500 entries:

    bench/transfer/peak_rss.py build/default/bench/transfer/transfer_bench
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(bench, *args):
    out = subprocess.run([bench, "--peak-rss", *args], check=True, capture_output=True, text=True).stdout
    m = re.search(r"peak resident (\d+) KB, (\d+) KB before the run", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def main(bench):
    for n in (365, 36500):
        run(bench, "prepare", str(n))
    for mode in ("export", "import"):
        (small, small_before), (large, large_before) = run(bench, mode, "365"), run(bench, mode, "36500")
        ratio = large / small
        print("%-7s peak resident  365: %7d KB  36500: %7d KB  ratio %.2f%s"
              % (mode, small, large, ratio, "  ok" if ratio <= 1.2 else "  ABOVE TARGET 1.20"))
        # An import's input, the list of chosen paths, grows with the files; what the run adds should not.
        print("%-7s added by the run  365: %7d KB  36500: %7d KB"
              % (mode, small - small_before, large - large_before))
    for n in (365, 36500):
        shutil.rmtree(os.path.join(tempfile.gettempdir(), "quillora-transfer-rss-%d" % n), ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
