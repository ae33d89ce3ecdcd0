/*
 * Wraps POSIX descriptors in a movable owner that does positioned I/O and turns each reported
 * errno into a Status. Open and Create hand out a File whose destructor closes the descriptor.
 * Reads end in ReadSome, with ReadNear keeping a window of bytes in front of it, so whatever may
 * change the file or the descriptor drops that window first. Write also keeps the known size and
 * the unsynced flag that Sync consults, and it obeys a process-wide write budget set through the
 * fault functions. The free functions at the end handle folders, renames and links by path,
 * without a File.
 */
#include "xbase/File.h"

#include "xbase/FaultInjection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {

std::int64_t g_writeBudget = -1; // < 0: unlimited
constexpr std::uint64_t kFaultPage = 4096;
std::int64_t g_bytesWritten = 0;

Status ErrnoStatus(const std::string& what, const std::string& path, int err)
{
    return Status::Error(CodeOfErrno(err), path + ": " + what + ": " + std::strerror(err));
}

} // namespace

namespace fault {
void FailWritesAfter(std::int64_t bytes)
{
    // Negative means unlimited, so a negative request is clamped to 0, which fails the next
    // non-empty write.
    g_writeBudget = bytes < 0 ? 0 : bytes;
}
void ClearWriteFailure()
{
    g_writeBudget = -1;
}
std::int64_t BytesWritten()
{
    return g_bytesWritten;
}
} // namespace fault

// The read window stays behind, since the new object starts with an empty one. Setting the
// source's descriptor to -1 keeps its destructor from closing the one now owned here.
File::File(File&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_size(other.m_size), m_unsynced(other.m_unsynced)
{
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // Releases the descriptor held so far, and any lock on it that no duplicate descriptor
        // keeps alive, before taking over the other one.
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        m_unsynced = other.m_unsynced;
        other.m_fd = -1;
        DropWindow();
    }
    return *this;
}

File::~File()
{
    Close();
}

void File::Close()
{
    DropWindow();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Result<File> File::Open(const std::string& path, Access access)
{
    // From here on an early return closes the descriptor through the destructor of f.
    File f;
    f.m_path = path;
    do {
        f.m_fd = ::open(path.c_str(), (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    } while (f.m_fd < 0 && errno == EINTR);
    if (f.m_fd < 0)
        return ErrnoStatus("open", path, errno);
    struct stat st
    {
    };
    if (::fstat(f.m_fd, &st) != 0)
        return ErrnoStatus("fstat", path, errno);
    if (!S_ISREG(st.st_mode))
        return Status::InvalidArgument(path + ": not a regular file");
    f.m_size = static_cast<std::uint64_t>(st.st_size);
    return f;
}

Result<File> File::Create(const std::string& path, unsigned mode)
{
    File f;
    f.m_path = path;
    do {
        // O_EXCL makes the existence check and the creation one atomic step, so two creators
        // cannot both succeed.
        f.m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (f.m_fd < 0 && errno == EINTR);
    if (f.m_fd < 0) {
        if (errno == EEXIST)
            return Status::AlreadyExists(path + ": exists");
        return ErrnoStatus("create", path, errno);
    }
    f.m_size = 0;
    return f;
}

Status File::RefreshSize()
{
    DropWindow();
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return ErrnoStatus("fstat", m_path, errno);
    m_size = static_cast<std::uint64_t>(st.st_size);
    return Status::Ok();
}

Result<std::size_t> File::ReadSome(std::uint64_t off, void* buf, std::size_t n) const
{
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    // pread may return fewer bytes than asked, so the loop goes on until n bytes are in or a read
    // returns 0, the end of the file.
    while (done < n) {
        const ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoStatus("read", m_path, errno);
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

Status File::ReadExact(std::uint64_t off, void* buf, std::size_t n) const
{
    Result<std::size_t> got = ReadSome(off, buf, n);
    if (!got)
        return got.status();
    if (*got != n)
        return Status::Corrupt(m_path + ": truncated (wanted " + std::to_string(n) + " bytes at " +
                               std::to_string(off) + ")");
    return Status::Ok();
}

Status File::ReadNear(std::uint64_t off, void* buf, std::size_t n) const
{
    // A hit needs the whole range inside the window; a partial overlap goes on to the file. Hits
    // also record their position, so the walk is still recognised as sequential when it leaves the
    // window.
    if (m_windowLength > 0 && off >= m_windowOffset && off + n <= m_windowOffset + m_windowLength) {
        std::memcpy(buf, m_window.get() + (off - m_windowOffset), n);
        m_lastOffset = off;
        m_lastEnd = off + n;
        return Status::Ok();
    }
    // m_lastEnd is 0 before the first read, so a first read at offset 0 does not count as a
    // continuation.
    const bool forward = m_lastEnd != 0 && off == m_lastEnd;
    const bool backward = off + n == m_lastOffset;
    m_lastOffset = off;
    m_lastEnd = off + n;
    if ((!forward && !backward) || n > kWindowBytes / 2)
        return ReadExact(off, buf, n);
    // Going backward the window ends where this record ends: off 20000 and n 100 give start 11908,
    // so the window covers 11908 to 20100. Near the start of the file it begins at 0.
    const std::uint64_t start = forward ? off : (off + n > kWindowBytes ? off + n - kWindowBytes : 0);
    if (!m_window)
        m_window = std::make_unique<char[]>(kWindowBytes);
    // The buffer is about to be overwritten. With the length at 0, a failed or too short fill
    // cannot leave old bounds describing new bytes.
    DropWindow();
    Result<std::size_t> got = ReadSome(start, m_window.get(), kWindowBytes);
    if (!got)
        return got.status();
    if (off + n > start + *got)
        return ReadExact(off, buf, n); // the file ends inside the record: ReadExact says so
    m_windowOffset = start;
    m_windowLength = *got;
    std::memcpy(buf, m_window.get() + (off - start), n);
    return Status::Ok();
}

Status File::Write(std::uint64_t off, const void* buf, std::size_t n)
{
    DropWindow();
    m_unsynced = true;
    const auto* p = static_cast<const char*>(buf);
    std::size_t allowed = n;
    bool injected = false;
    // Example: off 4000, n 10000 and budget 5000 give end 8192, so 4192 bytes are written. With
    // off 5000 and budget 1000 the boundary, 4096, lies before off and nothing is written.
    if (g_writeBudget >= 0 && static_cast<std::int64_t>(n) > g_writeBudget) {
        // As a killed process or a full disk leaves it: the write stops at a page boundary of the file.
        const std::uint64_t end = (off + static_cast<std::uint64_t>(g_writeBudget)) / kFaultPage * kFaultPage;
        allowed = end > off ? static_cast<std::size_t>(end - off) : 0;
        injected = true;
    }
    std::size_t done = 0;
    while (done < allowed) {
        const ssize_t r = ::pwrite(m_fd, p + done, allowed - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            // Bytes stored before the error may already have extended the file, so the known size
            // follows them.
            if (off + done > m_size)
                m_size = off + done;
            return ErrnoStatus("write", m_path, err);
        }
        done += static_cast<std::size_t>(r);
    }
    g_bytesWritten += static_cast<std::int64_t>(done);
    // The unused rest of the budget is discarded, otherwise a smaller later write could still
    // succeed.
    if (injected)
        g_writeBudget = 0;
    else if (g_writeBudget >= 0)
        g_writeBudget -= static_cast<std::int64_t>(done);
    if (off + done > m_size)
        m_size = off + done;
    if (injected)
        return ErrnoStatus("write", m_path, ENOSPC);
    return Status::Ok();
}

Status File::Truncate(std::uint64_t size)
{
    DropWindow();
    m_unsynced = true;
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        return ErrnoStatus("truncate", m_path, errno);
    m_size = size;
    return Status::Ok();
}

Status File::Sync()
{
    // A file opened and never written is still synced once, because the flag starts out true.
    if (!m_unsynced)
        return Status::Ok();
    if (::fsync(m_fd) != 0)
        return ErrnoStatus("fsync", m_path, errno);
    m_unsynced = false;
    return Status::Ok();
}

Status File::Lock(LockKind kind)
{
    // Zeroed because OFD lock commands require l_pid to be 0. The descriptor must be open for
    // writing to take an exclusive lock, and for reading to take a shared one.
    struct flock fl
    {
    };
    fl.l_type = static_cast<short>(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // the whole file, also as it grows
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
        return Status::Ok();
    int err = errno;
    if (err == EINVAL) { // kernel without OFD locks: flock(2) also conflicts between descriptions
        if (::flock(m_fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return Status::Ok();
        err = errno;
    }
    // Neither call waits, so a conflict shows up at once as one of these codes.
    if (err == EAGAIN || err == EACCES || err == EWOULDBLOCK)
        return Status::Locked(m_path + ": in use by another open of the table");
    return ErrnoStatus("lock", m_path, err);
}

Status SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "a.dbf" gives ".", "/a.dbf" gives "/", and "/x/a.dbf" gives "/x".
    return SyncFolder(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
}

Status SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ErrnoStatus("open folder", folder, errno);
    const int r = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (r != 0 && err != EINVAL)
        return ErrnoStatus("fsync folder", folder, err);
    return Status::Ok();
}

Status RenameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return ErrnoStatus("rename to " + to, from, errno);
    return Status::Ok();
}

Status RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return ErrnoStatus("remove", path, errno);
    return Status::Ok();
}

std::string ResolvedPath(const std::string& path)
{
    struct stat st
    {
    };
    // lstat looks at the link itself, where stat would follow it and never report one.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    // realpath allocated the buffer with malloc, since it was passed a null one.
    std::free(real);
    return out;
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    // A dangling symbolic link counts as existing, and so does a folder.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace xbase
