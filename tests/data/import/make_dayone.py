#!/usr/bin/python3
# Writes dayone/export.zip, a Day One JSON export: Journal.json with entries in three time zones (two of them move
# an entry across midnight, one is unknown), a PNG photo, a HEIC photo (blue.heic, made once with ImageMagick's
# HEIC writer), a photo missing from the zip and a video moment. Run once; the zip is checked in.
import hashlib
import json
import os
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
png = open(os.path.join(here, "sun.png"), "rb").read()
heic = open(os.path.join(here, "blue.heic"), "rb").read()
png_md5 = hashlib.md5(png).hexdigest()
heic_md5 = hashlib.md5(heic).hexdigest()

entries = [
    {
        "uuid": "A1",
        "creationDate": "2021-05-03T22:30:00Z",
        "timeZone": "Europe/Berlin",
        "text": "# Late in Berlin\n\nA **photo** of the sun:\n\n![](dayone-moment://P1)\n\nAnd one in HEIC:\n\n"
        "![](dayone-moment://P2)",
        "tags": ["travel", "Berlin"],
        "starred": True,
        "photos": [
            {"identifier": "P1", "md5": png_md5, "type": "png"},
            {"identifier": "P2", "md5": heic_md5, "type": "heic"},
        ],
    },
    {
        "uuid": "A2",
        "creationDate": "2021-05-04T03:10:00Z",
        "timeZone": "America/New_York",
        "text": "Evening in New York, *still* the 3rd.\n\n![](dayone-moment:/video/V1)\n\n![](dayone-moment://P3)",
        "tags": ["travel"],
        "starred": False,
        "photos": [{"identifier": "P3", "md5": "0123456789abcdef0123456789abcdef", "type": "jpeg"}],
        "videos": [{"identifier": "V1", "md5": "fedcba9876543210fedcba9876543210", "type": "mov"}],
    },
    {
        "uuid": "A3",
        "creationDate": "2021-05-03T09:00:00Z",
        "timeZone": "Mars/Olympus_Mons",
        "text": "Somewhere without a known zone.",
        "starred": False,
    },
]
journal = {"metadata": {"version": "1.0"}, "entries": entries}
os.makedirs(os.path.join(here, "dayone"), exist_ok=True)


def member(name, mode):
    info = zipfile.ZipInfo(name, (2021, 5, 5, 12, 0, 0))
    info.create_system = 3  # Unix, as the phone writes it
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


with zipfile.ZipFile(os.path.join(here, "dayone", "export.zip"), "w") as z:
    z.writestr(member("Journal.json", 0o100644), json.dumps(journal, indent=2))
    z.writestr(member("photos/", 0o40755), "")
    z.writestr(member("photos/%s.png" % png_md5, 0o100644), png)
    z.writestr(member("photos/%s.heic" % heic_md5, 0o100644), heic)
