#!/usr/bin/python3
"""The commands a user runs, each as a process, beside its baseline in the same run: medians of alternating
pairs, and their ratio against the target.

    cmake --build --preset default --target quillora-cli make_bench_journal locate_floor
    bench/cli/user_commands.py [build/default]

Journals of 365 and 36,500 days (about 1.5 KB of RTF a day) are made in a temporary folder first.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 7
WORD = "zeppelin"  # in about one entry of two hundred

COMMON = ("the of and to in is was it for on with as at by this had not are but from or have an they which one "
          "you were her all she there would their we him been has when who will more no if out so said what up its "
          "about into than them can only other new some could time these two may then do first any my now such like "
          "our over man me even most made after also did many before must through back years where much your way "
          "well down should because each just those people how too little state good very make world still own see "
          "men work long get here between both life being under never day same another know while last might us "
          "great old year off come since against go came right used take three garden river letter morning").split()
MISSPELT = ["recieve", "wierd", "teh", "definately", "seperate", "occured", "untill", "goverment", "tommorow",
            "beleive", "accomodate", "neccessary"]


def timed(command, out=None, stdin=None):
    with open(out or os.devnull, "wb") as sink, open(stdin or os.devnull, "rb") as source:
        start = time.perf_counter()
        done = subprocess.run(command, stdout=sink, stderr=subprocess.DEVNULL, stdin=source)
        elapsed = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit("failed (%d): %s" % (done.returncode, " ".join(command)))
    return elapsed


def pairs(ours, theirs, before=None):
    a, b = [], []
    for _ in range(PAIRS):
        if before:
            before()
        a.append(ours())
        if before:
            before()
        b.append(theirs())
    return statistics.median(a), statistics.median(b)


def row(label, ours, theirs, target=None):
    ratio = ours / theirs
    verdict = "" if target is None else ("ok" if ratio <= target else "ABOVE TARGET %.2f" % target)
    print("%-66s %9.1f ms %9.1f ms  ratio %5.2f  %s" % (label, ours * 1e3, theirs * 1e3, ratio, verdict), flush=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    cli = os.path.join(build, "src/cli/quillora-cli")
    maker = os.path.join(build, "bench/cli/make_bench_journal")
    for tool in ("grep", "hunspell", "cp", "python3"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    work = tempfile.mkdtemp(prefix="user-commands-")
    env_note = "machine: %d cores, load %.1f" % (os.cpu_count(), os.getloadavg()[0])
    try:
        journals = {}
        for days in (365, 36500):
            folder = os.path.join(work, str(days))
            os.mkdir(folder)
            journal = os.path.join(folder, "diary.qlb")
            subprocess.run([cli, "create", journal, "--name", "Bench"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([maker, os.path.join(folder, "diary"), str(days), os.path.join(folder, "plain.txt"),
                            os.path.join(folder, "entries.sqlite")], check=True)
            # A first writer's open checks the new journal whole and leaves its mark.
            subprocess.run([cli, "write", journal, "20250102", "--text", "/dev/null"], check=True)
            journals[days] = folder
        print(env_note)
        big, small = journals[36500], journals[365]
        out = os.path.join(work, "out")

        # write of one 20 KB entry
        entry = os.path.join(work, "entry.txt")
        rng = random.Random(1)
        with open(entry, "w") as f:
            text = ""
            while len(text) < 20 * 1024:
                text += " ".join(rng.choice(COMMON) for _ in range(80)) + ".\n"
            f.write(text[:20 * 1024])
        write = lambda folder: timed([cli, "write", os.path.join(folder, "diary.qlb"), "20250101", "--text", entry])
        row("write of a 20 KB entry, 36,500 days / 365 days", *pairs(lambda: write(big), lambda: write(small)), 1.25)

        # locate, beside grep over the same plain text in one file, and beside its floor: the same walk reading,
        # unscrambling and scanning every memo, matching nothing
        locate = lambda: timed([cli, "locate", os.path.join(big, "diary.qlb"), "--all", WORD], out)
        grep = lambda: timed(["grep", "-c", "-i", "-F", WORD, os.path.join(big, "plain.txt")], out)
        floor = lambda: timed([os.path.join(build, "bench/cli/locate_floor"), os.path.join(big, "diary")], out)
        row("locate --all %s, 36,500 days / grep -c -i -F over the plain text" % WORD, *pairs(locate, grep), 1.5)
        row("locate --all %s, 36,500 days / its floor (no matching)" % WORD, *pairs(locate, floor), 1.2)
        row("the floor / grep -c -i -F", *pairs(floor, grep))

        # spell of a 20,000-word entry, about 1 % misspelt, a dozen distinct
        words = [rng.choice(COMMON) for _ in range(20000)]
        for i in rng.sample(range(len(words)), 200):
            words[i] = MISSPELT[i % len(MISSPELT)]
        spell_text = os.path.join(work, "spell.txt")
        with open(spell_text, "w") as f:
            for i in range(0, len(words), 100):
                f.write(" ".join(words[i:i + 100]) + "\n")
        subprocess.run([cli, "write", os.path.join(small, "diary.qlb"), "20250103", "--text", spell_text], check=True)
        spell = lambda: timed([cli, "spell", os.path.join(small, "diary.qlb"), "20250103"], out)
        ours, theirs = pairs(spell, lambda: timed(["hunspell", "-a", "-d", "en_US"], out, spell_text))
        row("spell of a 20,000-word entry / hunspell -a -d en_US", ours, theirs, 0.3)
        row("spell of a 20,000-word entry / hunspell -l -d en_US", *pairs(
            spell, lambda: timed(["hunspell", "-l", "-d", "en_US"], out, spell_text)))

        # export as RTF, into a folder that does not exist yet, beside cp -r of the same files
        exported = os.path.join(work, "exported")
        os.mkdir(exported)
        subprocess.run([cli, "export", os.path.join(big, "diary.qlb"), exported], check=True)
        target = os.path.join(work, "target")
        def clear():
            shutil.rmtree(target, ignore_errors=True)
            os.mkdir(target)
        row("export .rtf of 36,500 days / cp -r of the same files", *pairs(
            lambda: timed([cli, "export", os.path.join(big, "diary.qlb"), target]),
            lambda: timed(["cp", "-r", exported + "/.", target]), clear), 2.5)

        # list beside a Python program over SQLite
        lister = os.path.join(work, "list.py")
        with open(lister, "w") as f:
            f.write("import sqlite3, sys\n"
                    "db = sqlite3.connect(sys.argv[1])\n"
                    "with open(sys.argv[2], 'w') as out:\n"
                    "    for date, text in db.execute('SELECT date, text FROM entries ORDER BY date'):\n"
                    "        out.write(date + ' ' + text.split('\\n', 1)[0].split('\\r', 1)[0] + '\\n')\n")
        row("list, 36,500 days / Python walking SQLite in date order", *pairs(
            lambda: timed([cli, "list", os.path.join(big, "diary.qlb")], out),
            lambda: timed(["python3", lister, os.path.join(big, "entries.sqlite"), out])), 1.0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
