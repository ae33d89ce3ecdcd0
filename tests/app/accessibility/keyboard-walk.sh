#!/usr/bin/env bash
# A keyboard-only walk through the program under a display of its own: a new journal, an entry written, Locate,
# a bookmark, printing to a PDF file and a backup, each checked by the files it leaves. No mouse event is sent.
# Usage: keyboard-walk.sh QUILLORA QUILLORA_CLI DATA_DIR
set -uo pipefail
program=$1 cli=$2 data=$3
skip=77

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed"
    exit $skip
fi
for tool in xdotool openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps installs it)"
        exit 1
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work" 2>/dev/null
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || {
    echo "FAIL: Xvfb did not start"
    exit 1
}
export DISPLAY=:$(head -n1 "$work/display")
mkdir -p "$work/home/run"
chmod 700 "$work/home/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/home/run XDG_CONFIG_HOME=$work/home/.config QUILLORA_DATA_DIR=$data
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5
"$program" --no-splash >"$work/program.log" 2>&1 &
program_pid=$!

failed=0
check() { # check DESCRIPTION TEST...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failed=1
    fi
}
keys() {
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.4
    done
}
typed() {
    xdotool type --delay 20 "$1"
    sleep 0.3
}
wait_for() { # wait_for FILE
    for _ in $(seq 50); do
        [ -e "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# The window manager may start after the program: give the main window the keyboard before typing.
for _ in 1 2 3; do
    timeout 20 xdotool search --sync --onlyvisible --name "^Quillora" windowactivate --sync windowfocus --sync \
        >/dev/null 2>&1
    xdotool getactivewindow getwindowname 2>/dev/null | grep -q "^Quillora" && break
    sleep 1
done
sleep 0.5
journal=$work/home/Walk
# New journal: title, then the file name.
keys ctrl+n
typed "Walk"
keys Return
sleep 1
typed "$journal.qlb"
keys Return
check "a new journal by keyboard" wait_for "$journal.QLB"
sleep 1
# Writing, saved at once.
typed "Walking by keyboard only"
keys ctrl+s
sleep 1
check "the entry written is in the journal" bash -c "'$cli' list '$journal.qlb' 2>/dev/null | grep -q 'Walking by keyboard only'"
# Locate: the results table, then Enter on the one result.
keys ctrl+l
typed "keyboard"
keys Return
sleep 1
check "Locate found the entry" bash -c "ls '$work/home' | grep -qi '^QRS.*\.dbf$'"
keys Return
# A bookmark for the current entry.
keys ctrl+m alt+a
typed "Walk mark"
keys Return Escape
check "the bookmark is in the bookmark file" bash -c "sleep 0.5; grep -q 'Walk mark' '$journal.BMK'"
# Print to a PDF file: the last choice of "Print to", then the file name.
keys ctrl+p alt+t End alt+p
sleep 1
typed "$work/home/walk.pdf"
keys Return
check "the entry printed to a PDF file" bash -c "sleep 2; head -c 5 '$work/home/walk.pdf' 2>/dev/null | grep -q '%PDF'"
# A backup into a folder of its own: the kind, then the archive's name.
mkdir -p "$work/home/backup"
keys alt+f b Return
sleep 1
keys ctrl+a
typed "$work/home/backup/Walk.zip"
keys Return
sleep 2
check "the backup archive holds the journal" bash -c "unzip -l '$work/home/backup/Walk.zip' 2>/dev/null | grep -qi 'Walk.FPT'"
kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=
exit $failed
