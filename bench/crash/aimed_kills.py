#!/usr/bin/env python3
"""Kills a real `quillora-cli write` at a random one of its writes, many times over, and counts what the day
holds afterwards (old text, new text, a mix) and how many journals a writer could no longer open.

    bench/crash/aimed_kills.py build/default/src/cli/quillora-cli [runs]

Needs strace (scripts/install-deps). Each run starts from a copy of one small journal; the kill is injected by
strace as SIGKILL at the n-th pwrite64 of the write, n chosen at random among the writes the write makes.
"""
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
DAYS = {"20240101": b"the first day", "20240102": b"b" * 3000 + b"\nend of b", "20240103": b"the third day"}
WRITES = [("new day", "20240110", b"n" * 9000), ("longer", "20240102", b"L" * 12000),
          ("shorter", "20240102", b"short"), ("new first day", "20231231", b"before all others")]


def cli(*args, data=None):
    return subprocess.run([CLI, *args], input=data, capture_output=True)


def snapshot(journal):
    days = {}
    listed = cli("list", journal)
    if listed.returncode != 0:
        return None
    for line in listed.stdout.decode().splitlines():
        key = line.split(" ", 1)[0]
        read = cli("read", journal, key, "--rtf")
        if read.returncode != 0:
            return None
        days[key] = read.stdout
    return days


def main():
    work = tempfile.mkdtemp(prefix="aimed-kills-")
    base = os.path.join(work, "base")
    os.mkdir(base)
    journal = os.path.join(base, "diary.qlb")
    assert cli("create", journal, "--name", "Kills").returncode == 0
    for key, text in DAYS.items():
        assert cli("write", journal, key, data=text).returncode == 0
    before = snapshot(journal)
    plans = []
    for name, key, text in WRITES:
        d = tempfile.mkdtemp(dir=work)
        for f in os.listdir(base):
            shutil.copy(os.path.join(base, f), d)
        log = os.path.join(d, "strace.log")
        j = os.path.join(d, "diary.qlb")
        subprocess.run(["strace", "-f", "-o", log, "-e", "trace=pwrite64", CLI, "write", j, key],
                       input=text, capture_output=True, check=True)
        writes = open(log).read().count("pwrite64(")
        after = snapshot(j)
        plans.append((name, key, text, writes, after))

    rng = random.Random(12)
    jobs = [(i, plans[rng.randrange(len(plans))]) for i in range(RUNS)]
    jobs = [(i, p, rng.randint(1, p[3])) for i, p in jobs]

    def run(job):
        i, (name, key, text, writes, after), n = job
        d = os.path.join(work, "run%d" % i)
        os.mkdir(d)
        for f in os.listdir(base):
            shutil.copy(os.path.join(base, f), d)
        j = os.path.join(d, "diary.qlb")
        subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                        "inject=pwrite64:signal=KILL:when=%d" % n, CLI, "write", j, key], input=text,
                       capture_output=True)
        # A writer opens it (repairing what the kill left), then everything is read back.
        opened = cli("write", j, "20250101", data=b"later") .returncode == 0
        seen = snapshot(j) if opened else None
        shutil.rmtree(d)
        if seen is None:
            return "unopenable"
        seen.pop("20250101", None)
        others = all(seen.get(k) == v for k, v in before.items() if k != key)
        extra = any(k not in before and k != key for k in seen)
        if not others or extra:
            return "others changed"
        day = seen.get(key)
        if day == before.get(key):
            return "old"
        if day == after.get(key):
            return "new"
        return "mixed"

    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for outcome in pool.map(run, jobs):
            counts[outcome] = counts.get(outcome, 0) + 1
    shutil.rmtree(work)
    print("runs %d: %s" % (RUNS, ", ".join("%s %d" % (k, counts.get(k, 0)) for k in
                                         ("old", "new", "mixed", "others changed", "unopenable"))))


if __name__ == "__main__":
    main()
