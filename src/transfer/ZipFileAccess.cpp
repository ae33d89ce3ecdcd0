/*
 * Reads and writes archive files through POSIX descriptors for the split-zip code. A reader takes
 * the file's size once at opening and then serves exact ranges by position. A sink appends, counts
 * what has arrived so that a failed write can be cut back, and is completed by Finish; its
 * destructor only closes the descriptor. Failures travel as errno values, except in ReadAt, which
 * just returns false.
 */
#include "transfer/ZipFileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace splitzip {

FileReader::FileReader(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // Only a regular file is accepted, since the size taken here is the bound for each later
    // ReadAt.
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = errno != 0 ? errno : EINVAL;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t length)
{
    // The subtraction comes after the offset check, so neither side can wrap: with size 100 and
    // offset 90, a length of 11 is refused.
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t n = ::pread(m_fd, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file has become shorter than it was at opening; the range cannot be
        // filled, so this fails too.
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

FileSink::FileSink(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        m_error = errno;
}

FileSink::~FileSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileSink::Write(const void* data, std::size_t length)
{
    const auto* in = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(m_fd, in, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes from earlier rounds stay in the file and in m_written, so after a failure
        // Written() can lie between two whole pieces until TruncateTo is called.
        if (n < 0)
            return errno;
        // No progress without an error would loop forever; it is reported as a full medium, which
        // IsSpaceError recognises.
        if (n == 0)
            return ENOSPC;
        in += n;
        length -= static_cast<std::size_t>(n);
        m_written += static_cast<std::uint64_t>(n);
    }
    return 0;
}

int FileSink::TruncateTo(std::uint64_t size)
{
    // ftruncate leaves the file position where it was, so without the seek the next write would
    // leave a gap of zero bytes.
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0)
        return errno;
    m_written = size;
    return 0;
}

int FileSink::Finish()
{
    if (m_fd < 0)
        return EBADF;
    int error = 0;
    // The descriptor is closed even when the sync fails, and the first error is the one returned.
    if (::fsync(m_fd) != 0)
        error = errno;
    if (::close(m_fd) != 0 && error == 0)
        error = errno;
    // Cleared even after a failed close, so that the destructor cannot close a number that may by
    // then belong to another file. Ok() is false from here on.
    m_fd = -1;
    return error;
}

int SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is taken before close, which could overwrite it.
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace splitzip
