#pragma once

// The split-zip layer's reader and writer over files (POSIX descriptors): whole archives and the parts of a set.

#include "transfer/SplitZipSet.h"

#include <string>

namespace splitzip {

class FileReader : public Reader
{
public:
    // Opens path for reading; Ok() is false when that fails (errno kept in Error()).
    explicit FileReader(const std::string& path);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Ok() const { return m_fd >= 0; }
    int Error() const { return m_error; }
    std::uint64_t Size() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override;

private:
    int m_fd = -1;
    int m_error = 0;
    std::uint64_t m_size = 0;
};

// Writes to a descriptor it owns (0600, created with O_EXCL); Finish syncs and closes it.
class FileSink : public PartSink
{
public:
    // Creates path; Ok() is false when it exists or cannot be made (errno in Error()).
    explicit FileSink(const std::string& path);
    // Takes over an open descriptor (a temporary file made with mkstemp).
    explicit FileSink(int fd) : m_fd(fd) {}
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool Ok() const { return m_fd >= 0; }
    int Error() const { return m_error; }
    int Write(const void* data, std::size_t length) override;
    std::uint64_t Written() const override { return m_written; }
    int TruncateTo(std::uint64_t size) override;
    // fsync and close; 0 or the errno.
    int Finish();

private:
    int m_fd = -1;
    int m_error = 0;
    std::uint64_t m_written = 0;
};

// Syncs a file's data by path; 0 or the errno.
int SyncFile(const std::string& path);

} // namespace splitzip
