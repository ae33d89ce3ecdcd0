#!/usr/bin/python3
"""The photo journal beside its baselines, every command run as the user runs it (quillora-cli as a process):

    bench/photo/photo_bench.py [--days 1500] [--runs 3] [--work DIR] [--cli PATH] [--base-cli PATH] [--zip64]

Makes DAYS days of text with a 1-2 MB JPEG each (photo_days), then, each beside its baseline in the same run:
  import of the .rtf files into a new journal      vs  cp -r of the files
  export of the journal                            vs  cp -r of the files
  backup of the journal                            vs  zip -r -6 of the journal's files
  locate of a word                                 vs  grep -l -i -F over the .rtf files
The files stay in the page cache (the machine has the memory for them); the median of RUNS runs is taken.
--base-cli runs an older quillora-cli beside ours, for the ratios before a change.
--zip64 also backs up a journal with a 4.5 GiB file of its base name (incompressible, so stored) into an archive
larger than 4 GiB and has unzip -t and 7zz t check it.
Not run by CI.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build", "default")


def run(args, check=True, **kw):
    subprocess.run(args, check=check, stdout=subprocess.DEVNULL, **kw)


def timed(args, before=None, cwd=None, check=True):
    if before:
        before()
    start = time.perf_counter()
    run(args, cwd=cwd, check=check)
    return time.perf_counter() - start


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    if os.path.exists(path):
        os.remove(path)


def median_of(runs, fn):
    return statistics.median(fn() for _ in range(runs))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--days", type=int, default=1500)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default="/tmp/quillora-photo-bench")
    ap.add_argument("--cli", default=os.path.join(BUILD, "src", "cli", "quillora-cli"))
    ap.add_argument("--base-cli")
    ap.add_argument("--zip64", action="store_true")
    a = ap.parse_args()
    w = a.work
    os.makedirs(w, exist_ok=True)
    days = os.path.join(w, "days")
    if not os.path.isdir(days) or len(os.listdir(days)) != a.days:
        fresh(days)
        run([os.path.join(BUILD, "bench", "photo", "photo_days"), days, str(a.days)])
    files = sorted(os.path.join(days, f) for f in os.listdir(days))
    size = sum(os.path.getsize(f) for f in files)
    print("%d photo days, %.2f GiB of RTF, %d cores" % (a.days, size / 2**30, os.cpu_count()))
    subprocess.run("cat %s/* > /dev/null" % days, shell=True, check=True)

    clis = [("ours", a.cli)] + ([("before", a.base_cli)] if a.base_cli else [])
    rows = []
    for label, cli in clis:
        journal = os.path.join(w, "j-" + label, "photos")

        def make_journal():
            fresh(os.path.dirname(journal))
            os.makedirs(os.path.dirname(journal))
            run([cli, "create", journal + ".qlb", "--name", "Photos"])

        def import_once():
            return timed([cli, "import", journal + ".qlb"] + files, make_journal)

        def cp_once():
            out = os.path.join(w, "cp")
            return timed(["cp", "-r", days, out], lambda: fresh(out))

        t_import = median_of(a.runs, import_once)
        t_cp = median_of(a.runs, cp_once)
        rows.append((label, "import of the .rtf files / cp -r", t_import, t_cp, 10.0))

        exported = os.path.join(w, "export")

        def export_once():
            def prepare():
                fresh(exported)
                os.makedirs(exported)
            return timed([cli, "export", journal + ".qlb", exported], prepare)

        rows.append((label, "export / cp -r", median_of(a.runs, export_once), median_of(a.runs, cp_once), 8.0))

        folder = os.path.dirname(journal)
        ours_zip, their_zip = os.path.join(w, "ours.zip"), os.path.join(w, "theirs.zip")
        names = sorted(f for f in os.listdir(folder) if f.startswith("photos."))
        subprocess.run("cat %s/photos.* > /dev/null" % folder, shell=True, check=True)
        t_backup = median_of(a.runs, lambda: timed([cli, "backup", journal + ".qlb", ours_zip],
                                                    lambda: fresh(ours_zip)))
        t_zip = median_of(a.runs, lambda: timed(["zip", "-r", "-6", "-q", their_zip] + names,
                                                lambda: fresh(their_zip), cwd=folder))
        rows.append((label, "backup / zip -r -6", t_backup, t_zip, 1.0))
        print("  archive %s: ours %.0f MB, zip's %.0f MB" % (label, os.path.getsize(ours_zip) / 1e6,
                                                             os.path.getsize(their_zip) / 1e6))

        # A word no entry holds: every byte of both is read (grep -l stops at a file's first match).
        t_locate = median_of(a.runs, lambda: timed([cli, "locate", journal + ".qlb", "--all", "Harbour"],
                                                    check=False))  # nothing found: exit status 1
        t_grep = median_of(a.runs, lambda: timed_grep(files))
        rows.append((label, "locate / grep -l -i -F", t_locate, t_grep, 1.5))

    for label, what, ours, theirs, target in rows:
        verdict = "ok" if ours <= target * theirs else "above %.1fx" % target
        print("%-7s %-38s %8.2f s %8.2f s  ratio %5.2f  %s" % (label, what, ours, theirs, ours / theirs, verdict))

    if a.zip64:
        zip64(a, w)


def timed_grep(files):
    start = time.perf_counter()
    # grep -l exits 1 when nothing matches: that is a full scan too
    subprocess.run(["grep", "-l", "-i", "-F", "Harbour"] + files, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def zip64(a, w):
    folder = os.path.join(w, "zip64")
    fresh(folder)
    os.makedirs(folder)
    journal = os.path.join(folder, "big")
    run([a.cli, "create", journal + ".qlb", "--name", "Big"])
    run([a.cli, "import", journal + ".qlb"] + sorted(os.path.join(w, "days", f)
                                                      for f in os.listdir(os.path.join(w, "days")))[:20])
    run(["dd", "if=/dev/urandom", "of=" + journal + ".RAW", "bs=16M", "count=288", "status=none"])  # 4.5 GiB
    archive = os.path.join(w, "big.zip")
    fresh(archive)
    start = time.perf_counter()
    run([a.cli, "backup", journal + ".qlb", archive])
    print("zip64: backup of %.2f GiB in %.1f s, archive %.2f GiB" % (
        sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)) / 2**30,
        time.perf_counter() - start, os.path.getsize(archive) / 2**30))
    for tool in (["unzip", "-tq", archive], ["7zz", "t", archive]):
        if shutil.which(tool[0]):
            ok = subprocess.run(tool, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
            print("zip64: %s %s" % (tool[0], "accepts it" if ok else "REFUSES IT"))
        else:
            print("zip64: %s not installed, not checked" % tool[0])
    fresh(folder)
    fresh(archive)


if __name__ == "__main__":
    sys.exit(main())
