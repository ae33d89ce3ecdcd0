#pragma once

// A file of the engine: positioned reads and writes with every return value checked, open-file-description
// locks, fsync. All writes of the engine go through File::Write.

#include "xbase/Access.h"
#include "xbase/Status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace xbase {

// A whole-file lock: shared by readers, exclusive for a writer.
enum class LockKind
{
    Shared,
    Exclusive
};

class File
{
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens an existing file; NotFound when it does not exist.
    static Result<File> Open(const std::string& path, Access access);
    // Creates a new file (fails with AlreadyExists if one exists) with the given mode (0600 by default).
    static Result<File> Create(const std::string& path, unsigned mode = 0600);

    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; } // as known to this handle (updated by its writes)
    Status RefreshSize();

    // Reads exactly n bytes at off; Corrupt ("truncated") when the file ends before.
    Status ReadExact(std::uint64_t off, void* buf, std::size_t n) const;
    // As ReadExact, but a read that continues the previous one of this kind (just after it, or just before it)
    // fills a small window ahead in that direction, and later reads inside the window take no syscall: a walk
    // over neighbouring records costs one read per window. Writes, truncation and Close through this handle
    // drop the window.
    Status ReadNear(std::uint64_t off, void* buf, std::size_t n) const;
    // Reads up to n bytes at off; returns the count read (less at the end of the file).
    Result<std::size_t> ReadSome(std::uint64_t off, void* buf, std::size_t n) const;
    // Writes n bytes at off: DiskFull on ENOSPC/EDQUOT/EFBIG, IoError otherwise.
    Status Write(std::uint64_t off, const void* buf, std::size_t n);
    Status Truncate(std::uint64_t size);
    // fsync, when this handle has written since it opened or last synced: a save syncs each file once.
    Status Sync();
    // Whole-file lock of this open file description; Locked if another open file description (this process or
    // another) holds a conflicting one.
    Status Lock(LockKind kind);
    void Close();

private:
    static constexpr std::size_t kWindowBytes = 8192;
    void DropWindow() const { m_windowLength = 0; }

    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_size = 0;
    bool m_unsynced = true; // until the first Sync: what came before this handle is not known to be on the disk
    mutable std::unique_ptr<char[]> m_window; // allocated by the first ReadNear that reads ahead
    mutable std::uint64_t m_windowOffset = 0;
    mutable std::size_t m_windowLength = 0;
    mutable std::uint64_t m_lastOffset = 0, m_lastEnd = 0; // the previous ReadNear
};

// fsync of a folder (after renames in it); a file system that cannot sync folders is no error.
Status SyncFolder(const std::string& folder);
// SyncFolder of the folder holding path.
Status SyncFolderOf(const std::string& path);
// rename(2) with a checked result.
Status RenameFile(const std::string& from, const std::string& to);
// unlink(2); a missing file is no error.
Status RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
// The file a symbolic link leads to (its full path), or path itself when it is no link or leads nowhere: rewrites
// of a table replace the file the link names, in that file's folder, and the link keeps pointing at it.
std::string ResolvedPath(const std::string& path);

} // namespace xbase
