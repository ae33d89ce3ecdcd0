#pragma once

#include <QByteArray>
#include <QString>

// Files that import and export read and write outside the journal.

// The largest file an import reads.
inline constexpr qint64 kMaxImportFileBytes = 64ll * 1024 * 1024;

// Reads a whole file of at most limit bytes. False with *reason set when it cannot be opened or read, or is larger.
[[nodiscard]] bool ReadTransferFile(const QString& path, QByteArray* bytes, QString* reason,
                                    qint64 limit = kMaxImportFileBytes);

// Writes bytes to path: a name nothing has is created and written directly; for one that exists the bytes go to a
// new temporary file in path's folder, renamed over path, so that whatever has that name (a file, a symbolic link)
// is replaced and never followed or written into. A new file is readable and writable by the user only. False
// with *error (errno) and *reason set when any step fails; path is then as it was (a file begun is removed).
[[nodiscard]] bool WriteTransferFile(const QString& path, const QByteArray& bytes, int* error, QString* reason);

// True for the errors that mean no file can be written in the folder at all (no access, read-only, full).
bool IsFolderFailure(int error);
