"""Opens the main window, a journal window and the dialogs one after another by keyboard, walks the accessible
tree of each and fails on a showing control that a screen reader cannot name."""
import os
import re
import subprocess
import sys
import time

import pyatspi

# Roles that carry no meaning of their own: a name would only be noise.
QUIET_ROLES = {"unknown", "filler", "panel", "redundant object", "scroll bar", "separator"}

# What opens each dialog from the journal window, keys only (xdotool names); Thought of the Day is in the
# entry's context menu. The calendar is a popup, which Qt's
# bridge leaves out of the application's tree (its days are checked by the calendar's own tests).
DIALOGS = [
    ("Locate", ["ctrl+l"]),
    ("Search Results", ["ctrl+l", "TYPE:river", "Return"]),
    ("Jump to a date", ["ctrl+j"]),
    ("Bookmarks", ["ctrl+m"]),
    ("Find", ["ctrl+f"]),
    ("Replace", ["ctrl+h"]),
    ("Topic list", ["alt+v", "t"]),
    ("Journal overview", ["alt+v", "j"]),
    ("On this day", ["alt+v", "n"]),
    ("Thought of the Day", ["shift+F10", "d"]),
    ("Font", ["alt+o", "f"]),
    ("Default journal font", ["alt+o", "d"]),
    ("Information", ["alt+f", "i"]),
    ("Back up journal", ["alt+f", "b"]),
    ("Page setup", ["alt+f", "u"]),
    ("Name and password", ["alt+t", "n"]),
    ("Options", ["alt+t", "o"]),
    ("Import from another program", ["alt+t", "p"]),
    ("Tip of the Day", ["alt+h", "t"]),
    ("About", ["alt+h", "a"]),
]


def keys(*names):
    for name in names:
        if name.startswith("TYPE:"):
            subprocess.run(["xdotool", "type", name[5:]], check=False)
        else:
            subprocess.run(["xdotool", "key", name], check=False)
        time.sleep(0.3)


def activate_main_window():
    # The window manager may start after the program: give the main window the keyboard before typing.
    for _ in range(3):
        try:
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillora", "windowactivate",
                            "--sync", "windowfocus", "--sync"],
                           check=False, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], check=False, capture_output=True,
                                text=True).stdout
        if active.startswith("Quillora"):
            break
        time.sleep(1)
    time.sleep(0.3)


def find_app(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and "quillora" in app.name.lower():
                return app
        time.sleep(0.5)
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def top_windows(app):
    found = []
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and showing(child):
            found.append(child)
    return found


class Walk:
    def __init__(self):
        self.faults = []
        self.walked = 0
        self.editor_names = []

    @staticmethod
    def names_in(windows):
        return [n for w in windows for n in names(w)]

    def node(self, node, where, depth):
        try:
            role = node.getRoleName()
            name = node.name or ""
            relations = node.getRelationSet()
        except Exception:
            return
        if not showing(node):
            return
        self.walked += 1
        labelled = any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in relations)
        mark = ""
        if role not in QUIET_ROLES and not name.strip() and not labelled:
            mark = "  <-- no name"
            self.faults.append(f"{where}: {role} without a name")
        if name.startswith("Entry for "):
            self.editor_names.append(name)
        print("  " * depth + f"{role}: {name!r}{mark}")
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                self.node(child, where, depth + 1)


def names(node):
    try:
        found = [node.name or ""]
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                found += names(child)
        return found
    except Exception:
        return []


def wait_for(predicate, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.3)
    return None


def main():
    app = find_app()
    if app is None:
        print("FAIL: the program did not appear on the accessibility bus")
        return 1
    walk = Walk()
    main_windows = wait_for(lambda: top_windows(app))
    if not main_windows:
        print("FAIL: no window showing")
        return 1
    time.sleep(1)
    print("== main window with a journal window")
    before = {w.name for w in top_windows(app)}
    for window in top_windows(app):
        walk.node(window, "main window", 1)
    if not walk.editor_names:
        walk.faults.append("main window: no entry editor named 'Entry for DAY'")
    elif not all(re.search(r"\d{4}", n) for n in walk.editor_names):
        walk.faults.append(f"main window: the editor's name holds no day: {walk.editor_names}")

    for label, sequence in DIALOGS:
        print(f"== {label}")
        activate_main_window()
        keys(*sequence)
        opened = wait_for(lambda: [w for w in top_windows(app) if w.name not in before], timeout=20)
        if not opened:
            walk.faults.append(f"{label}: did not open by keyboard")
            keys("Escape")
            continue
        time.sleep(0.5)
        for window in opened:
            walk.node(window, label, 1)
        if label == "Search Results" and not any("river" in n for n in walk.names_in(opened)):
            walk.faults.append("Search Results: no row names the entry found")
        for _ in range(3):
            keys("Escape")
            if wait_for(lambda: not [w for w in top_windows(app) if w.name not in before], timeout=6):
                break
        else:
            walk.faults.append(f"{label}: Escape did not close it")
            return report(walk)
    return report(walk)


def report(walk):
    print(f"walked {walk.walked} showing objects")
    for fault in walk.faults:
        print("FAULT: " + fault)
    return 1 if walk.faults else 0


if __name__ == "__main__":
    sys.exit(main())
