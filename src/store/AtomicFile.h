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
