#!/usr/bin/python3
# Writes the RedNotebook fixture with RedNotebook's own storage code (Debian package rednotebook), so that the
# month files are exactly what that program saves. Run once; its output is checked in beside this script.
import os
import shutil
import sys

sys.path.insert(0, "/usr/share/rednotebook")
from rednotebook import storage  # noqa: E402
from rednotebook.data import Month  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "rednotebook")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(os.path.join(out, "pictures"))
shutil.copy(os.path.join(here, "sun.png"), os.path.join(out, "pictures", "sun.png"))

may = Month(2021, 5)
may.get_day(3).content = {
    "text": "= Morning =\n"
    "Woke early, **bold coffee** and //slow// reading, __underlined__, --struck--, ``mono``.\n"
    "This line continues the paragraph.\n\n"
    "A new paragraph\\\\\nwith a forced break.\n"
    "% a comment line that is dropped\n"
    "- first bullet\n- second bullet\n\n"
    "+ step one\n+ step two\n\n"
    "== Links ==\n"
    'See [the site ""https://example.org/page""] and [2021-06-01].\n\n'
    "=== Table ===\n"
    "|| Name | Count |\n| apples | 3 |\n\n"
    'A picture: [""pictures/sun"".png]\n'
    'A lost one: [""file:///nowhere/lost"".jpg?200]\n\n'
    "Tagged #garden and #walk, not #include or #FF00AA or #123.",
    "Work": {"Called the bank": None, "Wrote the report": None},
    "Cinema": None,
}
june = Month(2021, 6)
june.get_day(1).content = {"text": "June begins.\nSame paragraph, café and €."}
june.get_day(30).content = {"text": "Last day of June.", "Reading": {"A novel": None}}

storage.save_months_to_disk({"2021-05": may, "2021-06": june}, out, saveas=True)
