#pragma once

#include "xbase/Status.h"

#include <QString>

#include <functional>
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

// Removes the entries table's files of basePath (.DBF, .CDX, .FPT, whatever the case of their extensions).
void RemoveTableFiles(const QString& basePath);

// Puts the entries table staged under stagingBase in place of basePath's: each of its files still there is
// renamed over the name of basePath's that exists (or the name as created), then the renames are made durable.
// afterEach runs after each rename; when it returns false the rest is left as it is, to be finished by calling
// this again. The failed rename's status, if one failed.
xbase::Status PutStagedTableInPlace(const QString& stagingBase, const QString& basePath,
                                    const std::function<bool()>& afterEach = {});
