#pragma once

#include "transfer/ForeignImport.h"

// jrnl: its JSON export ({"tags": {...}, "entries": [{"title", "body", "date", "time", "starred", "tags"}]}) or its
// plain journal file ("[YYYY-MM-DD HH:MM] Title" lines, " *" at the end for a starred entry, or the older form
// without brackets). A starred entry gets the topic "Starred".

ForeignSource ReadJrnlFile(const QString& path);

// The tags of a text by jrnl's rule: a word that begins with one of symbols (followed by a letter, a digit or '_').
// The symbol is kept.
QStringList JrnlTags(const QString& text, const QString& symbols = QStringLiteral("@"));

// The line and column (from 1) of a character offset in bytes.
QString LineAndColumn(const QByteArray& bytes, qsizetype offset);
