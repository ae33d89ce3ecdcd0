#pragma once

#include "transfer/ForeignImport.h"

// Day One's JSON export: a zip with one or more <Journal>.json ({"metadata": {...}, "entries": [...]}) and the
// photos as photos/<md5>.<type>. Every member name passes the restore's checks before anything is read; a zip with
// one that does not is refused whole. Days and times are local to each entry's time zone (UTC when it has none or
// an unknown one; the entry is then listed). HEIC photos are converted to PNG.

ForeignSource ReadDayOneZip(const QString& path);

// A HEIC picture as PNG bytes; nullopt when it does not decode (or the program was built without libheif).
std::optional<QByteArray> HeicToPng(const QByteArray& heic);
