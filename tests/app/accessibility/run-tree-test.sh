#!/usr/bin/env bash
# Starts the program under a display of its own with the desktop's accessibility bus, then lets walk_tree.py open
# the windows and dialogs one after another and walk what a screen reader sees.
# Usage: run-tree-test.sh QUILLORA QUILLORA_CLI DATA_DIR
set -uo pipefail
program=$1 cli=$2 data=$3
here=$(cd "$(dirname "$0")" && pwd)
skip=77

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed"
    exit $skip
fi
for tool in dbus-run-session xdotool openbox /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps installs it)"
        exit 1
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "FAIL: the system's python3 has no pyatspi (scripts/install-deps installs python3-pyatspi)"
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by the server itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=:$(head -n1 "$work/display")

mkdir -p "$work/home/run"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/home/run XDG_CONFIG_HOME=$work/home/.config
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# One entry a week ago, for Locate to find.
if ! "$cli" create "$work/Diary.qlb" --name Diary >/dev/null ||
    ! echo "A walk along the river" | "$cli" write "$work/Diary.qlb" "$(date -d '7 days ago' +%Y%m%d)" >/dev/null; then
    echo "FAIL: quillora-cli create and write"
    exit 1
fi

export QUILLORA_DATA_DIR=$data QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
export QUILLORA_A11Y_PROGRAM=$program QUILLORA_A11Y_JOURNAL=$work/Diary.qlb
dbus-run-session -- bash -c '
    openbox >/dev/null 2>&1 &
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    "$QUILLORA_A11Y_PROGRAM" --no-splash --open "$QUILLORA_A11Y_JOURNAL" >"$HOME/program.log" 2>&1 &
    program_pid=$!
    /usr/bin/python3 "$0"
    rc=$?
    kill $program_pid 2>/dev/null
    exit $rc
' "$here/walk_tree.py"
