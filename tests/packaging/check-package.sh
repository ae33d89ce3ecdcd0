#!/usr/bin/env bash
# Checks the Debian package as a user would meet it: its contents, lintian, the programs run from an unpacked
# root (finding their files beside them), the manual pages, the help they describe and the bash completion.
# Usage: check-package.sh PACKAGE.deb
set -uo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        failed=$((failed + 1))
    fi
}

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
has_files() {
    local f missing=0
    for f in ./usr/bin/quillora ./usr/bin/quillora-cli ./usr/share/quillora/tips.txt ./usr/share/quillora/help/quillora.html \
        './usr/share/quillora/{j}promp.dbf' './usr/share/quillora/{j}refle.FPT' './usr/share/quillora/{j}seasn.CDX' \
        ./usr/share/quillora/travel.tpt ./usr/share/applications/quillora.desktop ./usr/share/mime/packages/quillora.xml \
        ./usr/share/metainfo/io.github.vantrel.Quillora.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/quillora.svg \
        ./usr/share/man/man1/quillora.1.gz ./usr/share/man/man1/quillora-cli.1.gz \
        ./usr/share/bash-completion/completions/quillora-cli ./usr/share/doc/quillora/copyright \
        ./usr/share/doc/quillora/changelog.Debian.gz; do
        grep -qxF -- "$f" <<<"$contents" || { echo "  missing $f"; missing=1; }
    done
    return $missing
}
check "the package holds the programs, their files, pages and completion" has_files

no_lintian_errors() {
    local out
    out=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges')
    [ -n "$out" ] && echo "$out" | sed 's/^/  /'
    ! grep -q '^E:' <<<"$out" && ! grep -q 'hardening' <<<"$out"
}
check "lintian --pedantic reports no errors and no hardening tag" no_lintian_errors

dpkg-deb -x "$deb" "$root"
run_unpacked() {
    env -u QUILLORA_DATA_DIR QT_QPA_PLATFORM=offscreen "$root/usr/bin/$@"
}
check "quillora --version" bash -c "$(declare -f run_unpacked); root=$root; run_unpacked quillora --version | grep -qx 'Quillora 3.01'"
check "quillora-cli --help" bash -c "$(declare -f run_unpacked); root=$root; run_unpacked quillora-cli --help | grep -q '^Commands:'"
themes_found() {
    local out
    out=$(run_unpacked quillora-cli themes)
    [ "$out" = $'Reflections\nSeasons\nWriting prompts' ] || { echo "  got: $out"; return 1; }
}
check "quillora-cli themes finds the installed themes" themes_found

pages_render() {
    local page err status=0
    for page in "$root"/usr/share/man/man1/*.1.gz; do
        err=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$err" ] || { echo "  $page: $err"; status=1; }
    done
    return $status
}
check "the manual pages render without warnings" pages_render
check "the manual page and --help agree" python3 "$here/man_matches_help.py" "$root/usr/bin/quillora-cli" \
    "$here/../../docs/man/quillora-cli.1.md"
check "bash completion" env PATH="$root/usr/bin:$PATH" bash "$here/completion_test.sh" \
    "$root/usr/share/bash-completion/completions/quillora-cli"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
