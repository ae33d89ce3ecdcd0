#pragma once

#include "xbase/Status.h"
#include "xbase/Table.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
// The same for a staged copy: its memo file is overwritten with zeros and synced first (best effort: a file
// system may keep the old blocks).
void WipeTableFiles(const QString& basePath);
// Whether any of the entries table's files of basePath exists.
bool AnyTableFile(const QString& basePath);

// Puts the entries table staged under stagingBase in place of basePath's: each of its files still there is
// renamed over the name of basePath's that exists (or the name as created), then the renames are made durable.
// afterEach runs after each rename; when it returns false the rest is left as it is, to be finished by calling
// this again. The failed rename's status, if one failed.
xbase::Status PutStagedTableInPlace(const QString& stagingBase, const QString& basePath,
                                    const std::function<bool()>& afterEach = {});

// One journal's files as they exist, found together by one reading of their folder: the store finds them when it
// takes a base path and again only when a lookup fails (a file gone, or an open that finds none), so that the
// opening of the entries table for each operation searches for nothing.
class JournalFileNames
{
public:
    // Finds the files of basePath: the header, the entries table's three files (links followed, with the leftovers
    // of a rewrite that never finished) and the journal's other files.
    void Find(const QString& basePath);
    // Forgets what was found (the journal's files are gone, or another journal's are to be found).
    void Clear();
    const QString& BasePath() const { return m_basePath; }

    // The file of the base path with that extension as found, or with the extension as given when none was; an
    // extension not among the journal's is looked for now.
    QString PathOf(const char* extension) const;
    // The entries table's files, for the engine's open.
    const xbase::TableFiles& Table() const { return m_table; }
    // A read-write open of the table has removed the leftovers.
    void LeftoversRemoved() { m_table.leftovers.clear(); }

private:
    QString m_basePath;
    std::vector<std::pair<QString, QString>> m_found; // extension in capitals, the file as it exists
    xbase::TableFiles m_table;
};
