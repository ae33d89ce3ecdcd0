#!/bin/sh
# Remakes the RTF fixtures that other programs wrote, so that the tests read them without those programs.
# Run in this folder with LibreOffice (soffice) and pandoc installed:
#   sh make-fixtures.sh
# quillora-rich.rtf is our own writer's RTF of the test document (rtftest::MakeRichDocument); the other inputs
# are interop-source.html and that file.
set -eu
profile=$(mktemp -d)
out=$(mktemp -d)
lo() { soffice -env:UserInstallation="file://$profile" --headless "$@" >/dev/null 2>&1; }

# LibreOffice Writer: an HTML page it reads as a text document, written as RTF.
lo --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$out" interop-source.html
mv "$out/interop-source.rtf" libreoffice-from-html.rtf
# LibreOffice reading our RTF and writing its own.
lo --convert-to rtf --outdir "$out" quillora-rich.rtf
mv "$out/quillora-rich.rtf" libreoffice-from-quillora.rtf
# pandoc, from the same HTML page.
pandoc -f html -t rtf -s interop-source.html -o pandoc-from-html.rtf
# A table: a shaded header row, a cell over two columns, double borders.
lo --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$out" table-source.html
mv "$out/table-source.rtf" libreoffice-table.rtf
pandoc -f html -t rtf -s table-source.html -o pandoc-table.rtf
rm -rf "$profile" "$out"
