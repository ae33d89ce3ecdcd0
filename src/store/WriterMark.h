#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What a journal's writer leaves in its lock file, so that the next writer can tell whether the journal is as the
// last one left it: whether it closed cleanly, each file's size, times and identity then, and the memo file's
// space. A writer marks the journal open when it takes it and closed at its clean close; a journal whose mark is
// missing, foreign, open, or whose files have changed since is checked whole. Layout in docs/formats/writer-mark.md.

// A file as the file system shows it: enough to tell that it has been written, replaced or copied since.
struct FileStamp
{
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampFile(const QString& path);

// The header, table, memo and index files, in that order.
inline constexpr int kStampedFiles = 4;
using JournalStamps = std::array<FileStamp, kStampedFiles>;

struct WriterMark
{
    bool closed = false; // false: a writer has the journal, or had it and never closed it
    JournalStamps files{};
    std::uint64_t memoFileBytes = 0; // the memo file's length and the bytes of it in use, at the close
    std::uint64_t memoLiveBytes = 0;
};

QByteArray FormatWriterMark(const WriterMark& mark);
// Nothing for anything but a whole mark of this program's.
std::optional<WriterMark> ParseWriterMark(QByteArrayView bytes);
