#!/usr/bin/env python3
"""One journal on two computers: two real Syncthing instances on 127.0.0.1 keep a journal's folder in step while
quillora-cli writes on both sides; an edit of the same day on both makes Syncthing's conflict copies, and
`quillora-cli merge --conflicts` on one side brings every text written on either side into the journal.

Usage: syncthing_two_computers.py QUILLORA-CLI"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

CLI = sys.argv[1]
TIMEOUT = 120  # seconds for each wait: generous, a run takes about ten
FOLDER = "journal"


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                if entry.isdigit() and int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(entry)
        except (OSError, ValueError, IndexError):
            pass
    return found


def cli(*args, check=True):
    run = subprocess.run([CLI, *args], capture_output=True, text=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    if check and run.returncode != 0:
        fail(f"quillora-cli {' '.join(args)}: {run.returncode} {run.stderr}")
    return run


class Instance:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name + "-home")
        self.folder = os.path.join(root, name + "-folder")
        os.makedirs(self.folder)
        self.gui = free_port()
        self.listen = free_port()
        self.key = "key-" + name
        self.process = None
        subprocess.run(["syncthing", "generate", "--home=" + self.home, "--no-default-folder"], check=True,
                       capture_output=True)
        self.config = os.path.join(self.home, "config.xml")
        tree = ET.parse(self.config)
        root_el = tree.getroot()
        self.id = root_el.find("device").get("id")
        gui = root_el.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui}"
        gui.find("apikey").text = self.key
        options = root_el.find("options")
        # Nothing leaves this machine: no discovery, relays, NAT or usage reports.
        for tag, value in [("listenAddress", f"tcp://127.0.0.1:{self.listen}"), ("globalAnnounceEnabled", "false"),
                           ("localAnnounceEnabled", "false"), ("relaysEnabled", "false"), ("natEnabled", "false"),
                           ("urAccepted", "-1"), ("startBrowser", "false"), ("autoUpgradeIntervalH", "0"),
                           ("crashReportingEnabled", "false")]:
            el = options.find(tag)
            if el is None:
                el = ET.SubElement(options, tag)
            el.text = value
        tree.write(self.config)

    def start(self):
        env = {**os.environ, "STNOUPGRADE": "1", "STHASHING": "minio"}
        self.process = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.home, "--no-browser", f"--gui-address=127.0.0.1:{self.gui}",
             "--gui-apikey=" + self.key], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait(lambda: self.try_get("/rest/system/ping") is not None, f"{self.name}'s REST API")

    def stop(self):
        if self.process and self.process.poll() is None:
            # serve runs a monitor parent: stop it by its id and see that its child went too.
            children = children_of(self.process.pid)
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
            for child in children:
                for _ in range(100):
                    if not os.path.exists(f"/proc/{child}"):
                        break
                    time.sleep(0.1)
                else:
                    os.kill(int(child), signal.SIGKILL)

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(f"http://127.0.0.1:{self.gui}{path}", data=data, method=method,
                                     headers={"X-API-Key": self.key, "Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            text = r.read().decode()
            return json.loads(text) if text.strip() else {}

    def try_get(self, path):
        try:
            return self.request("GET", path)
        except Exception:
            return None

    def journal(self):
        return os.path.join(self.folder, "diary.QLB")

    def scan(self):
        self.request("POST", f"/rest/db/scan?folder={FOLDER}")

    def settled(self, other):
        status = self.try_get(f"/rest/db/status?folder={FOLDER}")
        completion = self.try_get(f"/rest/db/completion?folder={FOLDER}&device={other.id}")
        return (status and completion and status.get("state") == "idle" and status.get("needTotalItems", 1) == 0
                and completion.get("completion") == 100 and completion.get("needItems", 1) == 0)


def wait(condition, what):
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.2)
    fail(f"timed out waiting for {what}")


def write(instance, day, text):
    path = os.path.join(instance.home, "input.txt")
    with open(path, "w") as f:
        f.write(text)
    cli("write", instance.journal(), day, path)


def read(instance, day):
    return cli("read", instance.journal(), day, check=False).stdout


def main():
    if shutil.which("syncthing") is None:
        fail("syncthing is not installed (scripts/install-deps installs it)")
    root = tempfile.mkdtemp(prefix="quillora-sync-")
    a, b = Instance(root, "a"), Instance(root, "b")
    try:
        # B is started first and only A dials: B knows A as dynamic.
        b.start()
        a.start()
        a.request("POST", "/rest/config/devices", {"deviceID": b.id, "name": "b",
                                                  "addresses": [f"tcp://127.0.0.1:{b.listen}"]})
        b.request("POST", "/rest/config/devices", {"deviceID": a.id, "name": "a", "addresses": ["dynamic"]})
        for me, other in ((b, a), (a, b)):
            me.request("POST", "/rest/config/folders", {
                "id": FOLDER, "label": FOLDER, "path": me.folder, "type": "sendreceive", "rescanIntervalS": 3600,
                "fsWatcherEnabled": False, "devices": [{"deviceID": me.id}, {"deviceID": other.id}]})

        cli("create", a.journal(), "--name", "Family")
        write(a, "20240101", "written on A before")
        write(a, "20240102", "the day both change")
        a.scan()
        wait(lambda: read(b, "20240102") == "the day both change\n", "B to have A's entries")
        if read(b, "20240101") != "written on A before\n":
            fail("B reads another text of 20240101")
        wait(lambda: a.settled(b) and b.settled(a), "both sides in step")

        # Both computers change the journal while they do not see each other; B's save is the later one.
        for me in (a, b):
            me.request("POST", "/rest/system/pause")
        write(a, "20240102", "A's text of the day both change")
        write(a, "20240103", "only A wrote this day")
        time.sleep(1.2)
        write(b, "20240102", "B's text of the day both change")
        write(b, "20240104", "only B wrote this day")
        for me in (a, b):
            me.scan()
        for me in (b, a):
            me.request("POST", "/rest/system/resume")

        def conflicts_in_step():
            names = [n for n in os.listdir(a.folder) if ".sync-conflict-" in n]
            return (any(n.endswith(".DBF") for n in names) and any(n.endswith(".FPT") for n in names)
                    and a.settled(b) and b.settled(a))

        wait(conflicts_in_step, "Syncthing's conflict copies on A")
        info = cli("info", a.journal(), check=False).stdout
        if "Conflict copy:" not in info:
            fail("info names no conflict copy:\n" + info)
        merged = cli("merge", "--conflicts", a.journal())
        print(merged.stdout, end="")
        expected = {
            "20240101": ["written on A before"],
            "20240102": ["A's text of the day both change", "B's text of the day both change"],
            "20240103": ["only A wrote this day"],
            "20240104": ["only B wrote this day"],
        }
        for day, texts in expected.items():
            text = read(a, day)
            for t in texts:
                if t not in text:
                    fail(f"{day} lacks {t!r}: {text!r}")
        if not [n for n in os.listdir(a.folder) if n.startswith("diary.merged-")]:
            fail("the conflict copies were not set aside")
        print("1 passed, 0 failed")
    finally:
        a.stop()
        b.stop()
        shutil.rmtree(root, ignore_errors=True)


main()
