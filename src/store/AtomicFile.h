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
