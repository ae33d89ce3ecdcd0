#!/usr/bin/python3
r"""The GUI as a user starts it, under Xvfb with openbox: the time from launch until the journal's window is up
(reported by a watch on the display, not by polling), 36,500 days beside 3,650; Locate from Enter to the Search Results beside quillora-cli locate; and the peak memory at the first window with 3,650 days (each program started as a user
starts it, its VmHWM read when its window appears and two seconds later, RedNotebook on the same entries), with a bare
Qt window as the floor, and beside it a window of quillora's kind (maximized, text in an MDI area) with none of
its work. Medians of alternating runs.

    cmake --build --preset default --target quillora quillora-cli make_bench_journal quillora_minimal_window \
        quillora_text_windows quillora_window_watch
    bench/app/setup-baselines        # RedNotebook, which the project itself does not need
    bench/app/first_window.py [build/default]
"""
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 3
# The timings swing by a few milliseconds from run to run: more runs for them than for the memory readings.
TIMED_RUNS = 9
DISPLAY = ":93"


def wait_for_window(pid, env, name=None, timeout=60):
    """Polls until a visible window of pid (with name in its title, when given) exists."""
    args = ["xdotool", "search", "--onlyvisible"] + (["--name", name] if name else ["--pid", str(pid)])
    end = time.perf_counter() + timeout
    while time.perf_counter() < end:
        if subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return True
        time.sleep(0.005)
    return False


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def launch(command, env, name=None, settle=0):
    """Starts the program, waits for its window; returns (seconds to the window, VmHWM then in KB), and with
    settle, VmHWM that many seconds later as a third value."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for_window(proc.pid, env, name):
            sys.exit("no window: %s" % " ".join(command))
        elapsed = time.perf_counter() - start
        at_window = peak_kb(proc.pid)
        if not settle:
            return elapsed, at_window
        time.sleep(settle)
        return elapsed, at_window, peak_kb(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    work = tempfile.mkdtemp(prefix="first-window-")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1600x1000x24"], stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    env = dict(os.environ, DISPLAY=DISPLAY, QT_QPA_PLATFORM="xcb")
    wm = subprocess.Popen(["openbox"], env=env, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    try:
        cli = os.path.join(build, "src/cli/quillora-cli")
        journals = {}
        for days in (3650, 36500):
            folder = os.path.join(work, str(days))
            os.mkdir(folder)
            journal = os.path.join(folder, "diary.qlb")
            subprocess.run([cli, "create", journal, "--name", "Bench"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([os.path.join(build, "bench/cli/make_bench_journal"), os.path.join(folder, "diary"),
                            str(days), os.path.join(folder, "plain.txt"), os.path.join(folder, "entries.sqlite")],
                           check=True)
            subprocess.run([cli, "write", journal, "20250102", "--text", "/dev/null"], check=True)
            config = os.path.join(folder, "config")
            os.makedirs(os.path.join(config, "Vantrel"))
            os.makedirs(os.path.join(folder, "run"), mode=0o700)
            with open(os.path.join(config, "Vantrel", "Quillora.conf"), "w") as f:
                f.write("[Startup]\nFile1=%s\n[Tip]\nStartUp=1\n" % journal)
            journals[days] = (folder, dict(env, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=os.path.join(folder, "run")))
        quillora = [os.path.join(build, "src/app/quillora")]

        watcher = os.path.join(build, "bench/app/quillora_window_watch")

        def watched(env, name, start):
            """Runs start() once the window watch listens; the seconds until the window named name is up."""
            watch = subprocess.Popen([watcher, name, "60"], env=env, stdout=subprocess.PIPE, text=True)
            try:
                if watch.stdout.readline().strip() != "ready":
                    sys.exit("the window watch did not start")
                begin = time.perf_counter()
                start()
                if watch.stdout.readline().strip() != "up":
                    sys.exit("no window named %s" % name)
                return time.perf_counter() - begin
            finally:
                watch.kill()
                watch.wait()

        def ours(days):
            env = journals[days][1]
            procs = []
            try:
                return watched(env, "Quillora - Bench", lambda: procs.append(
                    subprocess.Popen(quillora, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
            finally:
                for proc in procs:
                    proc.terminate()
                    proc.wait()

        big, small = [], []
        for _ in range(TIMED_RUNS):
            big.append(ours(36500))
            small.append(ours(3650))
        t_big = statistics.median(big)
        t_small = statistics.median(small)
        verdict = "ok" if t_big <= 1.1 * t_small else "ABOVE TARGET 1.10"
        print("open to window, 36,500 / 3,650 days        %7.1f ms %7.1f ms  ratio %.2f  %s"
              % (t_big * 1e3, t_small * 1e3, t_big / t_small, verdict))

        # Locate as the user runs it: Enter in the Locate dialog until the Search Results dialog is up, beside
        # quillora-cli locate on the same journal.
        word = "zeppelin"
        benv = journals[36500][1]

        def xdo(*args):
            subprocess.run(["xdotool"] + list(args), env=benv, check=True, stdout=subprocess.DEVNULL)

        def gui_locate():
            proc = subprocess.Popen(quillora, env=benv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                if not wait_for_window(proc.pid, benv, "Quillora - Bench"):
                    sys.exit("no window")
                time.sleep(0.5)
                xdo("search", "--sync", "--onlyvisible", "--name", "Quillora - Bench", "windowactivate", "--sync")
                xdo("key", "ctrl+l")
                if not wait_for_window(proc.pid, benv, "Locate text in journal"):
                    sys.exit("no Locate dialog")
                xdo("type", word)
                # The watch listens to the display and says the moment the window is up: polling would add its
                # interval to our side only.
                return watched(benv, "Search Results", lambda: xdo("key", "Return"))
            finally:
                proc.kill()
                proc.wait()

        def cli_locate():
            start = time.perf_counter()
            subprocess.run([cli, "locate", os.path.join(journals[36500][0], "diary.qlb"), "--all", word],
                           stdout=open(os.path.join(work, "out"), "wb"), stderr=subprocess.DEVNULL)
            return time.perf_counter() - start

        g, c = [], []
        for _ in range(TIMED_RUNS):
            g.append(gui_locate())
            c.append(cli_locate())
        g, c = statistics.median(g), statistics.median(c)
        print("Locate, Enter to Search Results / quillora-cli locate  %7.1f ms %7.1f ms  ratio %.2f  %s"
              % (g * 1e3, c * 1e3, g / c, "ok" if g <= 1.2 * c else "ABOVE TARGET 1.20"))

        # The same entries for RedNotebook: a month file of days, each with its text.
        folder = journals[3650][0]
        notes = os.path.join(folder, "rednotebook")
        os.mkdir(notes)
        months = {}
        for date, text in sqlite3.connect(os.path.join(folder, "entries.sqlite")).execute(
                "SELECT date, text FROM entries"):
            months.setdefault(date[:4] + "-" + date[4:6], []).append((int(date[6:]), text.replace("\r\n", "\n")))
        for month, days in months.items():
            with open(os.path.join(notes, month + ".txt"), "w") as f:
                for day, text in days:
                    f.write("%d: {text: %s}\n" % (day, json.dumps(text)))
        # Each program measured the same way: started as a user starts it, its peak (VmHWM) read as soon as its
        # window is visible, and again two seconds later, once what it does after its window has been done.
        def memory(command, env, name=None):
            runs = [launch(command, env, name, settle=2) for _ in range(RUNS)]
            return statistics.median(r[1] for r in runs), statistics.median(r[2] for r in runs)

        ours_kb, ours_settled = memory(quillora, journals[3650][1], "Quillora - Bench")
        floor_kb, floor_settled = memory([os.path.join(build, "bench/app/quillora_minimal_window"), "--stay"], env,
                                         "Bare Qt window")
        # A window of quillora's kind with none of its work: maximized, a menu bar, a status bar and an MDI area of
        # two rich-text editors. Its backing store for the whole screen and the fonts that text needs are the
        # toolkit's cost of what the first window shows.
        kind_kb, kind_settled = memory([os.path.join(build, "bench/app/quillora_text_windows"), "--stay"], env,
                                       "Qt text windows")
        if not shutil.which("rednotebook"):
            print("RedNotebook is not installed (bench/app/setup-baselines installs it): peak memory %d KB, a bare "
                  "Qt window %d KB, Qt text windows %d KB" % (ours_kb, floor_kb, kind_kb))
            return
        home = os.path.join(folder, "home")
        os.mkdir(home)
        red_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        red_kb, red_settled = memory(["rednotebook", notes], red_env)
        verdict = "ok" if ours_kb <= 0.2 * red_kb else "ABOVE TARGET 0.20"
        print("peak memory at the first window, 3,650 days: %d KB, RedNotebook %d KB  ratio %.3f  %s"
              % (ours_kb, red_kb, ours_kb / red_kb, verdict))
        print("two seconds later: %d KB, RedNotebook %d KB  ratio %.3f" % (ours_settled, red_settled,
                                                                          ours_settled / red_settled))
        print("a bare Qt window (the floor): %d KB, %d KB two seconds later  ratio to RedNotebook %.3f, %.3f"
              % (floor_kb, floor_settled, floor_kb / red_kb, floor_settled / red_settled))
        print("Qt text windows, maximized (the floor of a window of this kind): %d KB, %d KB two seconds later  "
              "ratio to RedNotebook %.3f, %.3f; ours to it %.2f"
              % (kind_kb, kind_settled, kind_kb / red_kb, kind_settled / red_settled, ours_settled / kind_settled))
    finally:
        wm.terminate()
        xvfb.terminate()
        wm.wait()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
