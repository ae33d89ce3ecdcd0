#!/usr/bin/env bash
# The bash completion of quillora-cli, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the function run.
set -euo pipefail
script=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch diary.qlb Work.QLB notes.txt
mkdir sub
# shellcheck source=/dev/null
source "$script"

complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quillora_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failed=0
expect() {
    local want=$1 got=$2 what=$3
    if [[ "$got" != "$want" ]]; then
        echo "FAIL: $what: expected '$want', got '$got'"
        failed=$((failed + 1))
    else
        echo "ok: $what"
    fi
}

expect "create " "$(complete_line quillora-cli cr)" "a command"
expect "Work.QLB diary.qlb sub " "$(complete_line quillora-cli list '')" "journal files after list"
expect "--no-prompt " "$(complete_line quillora-cli list diary.qlb --n)" "an option of list"
expect "$(date +%Y%m%d) " "$(complete_line quillora-cli read diary.qlb '')" "today's key for DATE"
expect "blank formfeed line " "$(complete_line quillora-cli print diary.qlb --separator '')" "separator kinds"
expect "jrnl " "$(complete_line quillora-cli import --from j)" "a program to import from"
expect 'Writing\ prompts ' "$(complete_line quillora-cli thought --theme Wr)" "a theme name with a blank, quoted"
expect 'Writing\ prompts ' "$(complete_line quillora-cli thought --theme 'Writing\ p')" "a theme name typed in part"
expect 'Reflections Seasons Writing\ prompts ' "$(complete_line quillora-cli thought --theme '')" "every theme"
# The days of a journal's entries; a journal with a password is never asked about (no terminal, no wait).
quillora-cli create real.qlb --name Real >/dev/null
echo "Rain." | quillora-cli write real.qlb 19980304 >/dev/null
expect "19980304 " "$(complete_line quillora-cli read real.qlb 1998)" "the days of the journal's entries"
echo secret | quillora-cli create locked.qlb --name Locked --password-stdin >/dev/null
expect "" "$(timeout 10 bash -c "source '$script'; COMP_WORDS=(quillora-cli read locked.qlb 1998); COMP_CWORD=3; _quillora_cli </dev/null; echo \${COMPREPLY[*]}")" "a journal with a password is not asked about"
exit $((failed > 0))
