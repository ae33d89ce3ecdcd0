#pragma once

#include <QString>

#include <optional>

// The one lookup of a journal's existing files above the engine: the extension is matched without regard to its
// case (diary.dbf as well as diary.DBF), the folder and base name exactly.

// The existing file that equals path except perhaps for the case of its extension; nullopt when there is none.
std::optional<QString> FindJournalFile(const QString& path);
// FindJournalFile(basePath + extension). extension includes the dot: ".FPT".
std::optional<QString> FindJournalFile(const QString& basePath, const char* extension);
// The file of basePath with extension as it exists, or with the extension as given when there is none: the name
// a rewrite goes to.
QString ExistingOrAsGiven(const QString& basePath, const char* extension);
