#pragma once

// Writes a whole zip archive of files, compressing a large member on several threads into one deflate stream:
// the member is cut into blocks, each compressed on its own (primed with the 32 KiB before it, so the ratio stays
// that of one stream) and ended with a sync flush on a byte boundary, the last one finished; laid end to end they
// are one valid stream. The blocks' CRCs are combined into the member's. A member that does not shrink is stored.
// ZIP64 fields where a size or offset needs them. Standard library and zlib only.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zipwrite {

struct Member
{
    std::string path;                     // the file to read
    std::string name;                     // its name in the archive (UTF-8)
    std::uint64_t size = 0;               // what it holds
    std::uint32_t crc = 0;                // its CRC-32, known beforehand; the bytes read must give it
    std::uint32_t externalAttributes = 0; // Unix mode in the high half
    std::time_t modified = 0;
};

struct Options
{
    int level = 6;
    int threads = 0;                              // 0: one a core, up to 8
    std::size_t blockSize = std::size_t(1) << 20; // the piece one thread compresses (tests make it small)
    // Told, on the calling thread, how many bytes of the members have gone into the archive so far.
    std::function<void(std::uint64_t done)> progress;
};

struct Result
{
    int error = 0;    // 0, an errno value of a failed write, or -1 for anything else
    std::string what; // what failed
};

// Writes the archive to the open, empty, seekable file fd (positioned at 0), members in order.
Result WriteArchive(int fd, const std::vector<Member>& members, const Options& options = {});

} // namespace zipwrite
