#pragma once

#include "xbase/Status.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Writes data to a temporary file in the target's folder, syncs it and renames it over the target, so a crash
// leaves either the old file or the new one, never a mixture. An existing file keeps its permission bits (and a
// symbolic link keeps pointing where it did); a new file is readable and writable by the user only.

// Stands in for the write of the data to the temporary file descriptor (tests make it fail or stop midway).
using AtomicWriteHook = std::function<bool(int fd, const QByteArray& data)>;

// How a file written whole reaches the disk.
enum class Durability
{
    Synced,   // journal files: the file is synced before it takes its name, then its folder
    Unsynced, // exported and other user files: left to the system's writeback (a sync per file would halve an export)
};

// How WriteWholeFile writes a file.
struct WholeFileWrite
{
    Durability durability = Durability::Synced;
    unsigned mode = 0600; // the new file's permission bits
    // A name nothing has is created and written in place (never through a link), with no temporary file; only an
    // existing name is replaced through one.
    bool createFreeNameDirectly = false;
    // False: an existing name of any kind, a link leading nowhere included, is refused with EEXIST; the name is
    // given with rename(RENAME_NOREPLACE), or link and unlink.
    bool replace = true;
    AtomicWriteHook hook;
};

// The one write of a whole file through a temporary name: data goes to a new file beside path, which is renamed to
// path, replacing what has that name (a file, or a symbolic link itself: it is not followed). A crash leaves the old
// file or the new one, never a mixture. Returns 0, or the errno of the step that failed with *step (when given)
// saying which; path is then as it was and the temporary file, or the file begun, is gone.
int WriteWholeFile(const QString& path, const QByteArray& data, const WholeFileWrite& how, QString* step = nullptr);

// Returns false and leaves the target untouched when any step fails; *failure then says which, with the code of
// the system's error (DiskFull for lack of space).
[[nodiscard]] bool WriteFileAtomically(const QString& path, const QByteArray& data, xbase::Status* failure = nullptr,
                                       const AtomicWriteHook& hook = {});

// Puts a new file (0600) with data at path, whole or not at all, and never in place of anything: an existing name
// of any kind, a link leading nowhere included, is refused (*exists set). The data is written and synced under a
// temporary name first, then given the name with rename(RENAME_NOREPLACE), or link and unlink.
[[nodiscard]] bool WriteNewFile(const QString& path, const QByteArray& data, xbase::Status* failure = nullptr,
                                bool* exists = nullptr, const AtomicWriteHook& hook = {});

// Makes the renames in folder durable (the engine's folder sync, for modules above the store).
xbase::Status SyncFolder(const QString& folder);
