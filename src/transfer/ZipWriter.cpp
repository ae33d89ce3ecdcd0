#include "transfer/ZipWriter.h"

#include "transfer/ZipStructures.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zipwrite {

namespace {

using splitzip::AppendLE16;
using splitzip::AppendLE32;
using splitzip::AppendLE64;

constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::size_t kWindow = 32768;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 63;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kStored = 0;

int WriteAll(int fd, const void* data, std::size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : -1;
        }
        p += n;
        length -= std::size_t(n);
    }
    return 0;
}

int WriteAt(int fd, std::uint64_t offset, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : -1;
        }
        done += std::size_t(n);
    }
    return 0;
}

// Reads exactly length bytes at offset; false on an error or a file that ends early.
bool ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::pread(fd, buffer, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

void DosTime(std::time_t t, std::uint16_t* time, std::uint16_t* date)
{
    std::tm local{};
    if (t == 0 || !::localtime_r(&t, &local) || local.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1; // 1 January 1980
        return;
    }
    *time = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = std::uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// One block's input (with the window before it) and, once done, its deflate output and CRC.
struct Block
{
    std::vector<char> bytes; // the window before the block, then the block
    std::size_t window = 0;  // how much of bytes is the window
    bool last = false;
    std::string out;
    std::uint32_t crc = 0;
    bool ok = false;
};

void Compress(Block& block, int level)
{
    const char* data = block.bytes.data() + block.window;
    const std::size_t size = block.bytes.size() - block.window;
    block.crc = std::uint32_t(crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), size));
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    if (block.window > 0)
        (void)deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(block.bytes.data()), uInt(block.window));
    block.out.resize(deflateBound(&z, uLong(size)) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(block.out.data());
    z.avail_out = uInt(block.out.size());
    // A sync flush ends the block on a byte boundary with the stream still open: the next block goes on from there.
    const int rc = deflate(&z, block.last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled the output to the brim may not be complete: only room left over proves it is.
    block.ok = block.last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    block.out.resize(block.out.size() - z.avail_out);
    deflateEnd(&z);
}

struct Written
{
    std::uint64_t compressedSize = 0;
    std::uint16_t method = kDeflated;
    bool shrinks = true; // false: deflate was given up early, the member is to be stored
};

// Past this much of a member, deflate that has not made it smaller is given up (photos, archives).
constexpr std::uint64_t kGiveUpAfter = std::uint64_t(16) << 20;

// Deflates the member from source into fd at its current end; blocks are compressed on up to threads threads while
// the output is written in order.
Result DeflateMember(int source, int fd, const Member& member, const Options& options, int threads,
                     std::uint64_t before, Written* out)
{
    const std::size_t blockSize = std::max<std::size_t>(options.blockSize, 1024);
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (member.size + blockSize - 1) / blockSize);
    std::deque<std::pair<std::unique_ptr<Block>, std::future<void>>> running;
    std::uint64_t next = 0;
    std::uint32_t crc = std::uint32_t(crc32(0, nullptr, 0));
    std::uint64_t compressed = 0, consumed = 0;
    std::vector<char> window; // the last 32 KiB of the block before
    const std::size_t inFlight = std::size_t(threads) * 2;
    auto wait = [&]() -> Result {
        auto& [block, done] = running.front();
        done.get();
        if (!block->ok)
            return {-1, "deflate failed on " + member.path};
        const std::size_t size = block->bytes.size() - block->window;
        crc = std::uint32_t(crc32_combine(crc, block->crc, z_off64_t(size)));
        if (const int e = WriteAll(fd, block->out.data(), block->out.size()); e != 0)
            return {e, "cannot write the archive"};
        compressed += block->out.size();
        consumed += size;
        running.pop_front();
        if (options.progress)
            options.progress(before + consumed);
        return {};
    };
    while (next < blocks) {
        auto block = std::make_unique<Block>();
        const std::uint64_t start = next * blockSize;
        const std::size_t size = std::size_t(std::min<std::uint64_t>(blockSize, member.size - start));
        block->window = window.size();
        block->bytes.resize(window.size() + size);
        std::copy(window.begin(), window.end(), block->bytes.begin());
        if (!ReadAt(source, start, block->bytes.data() + block->window, size))
            return {-1, "cannot read " + member.path};
        block->last = next + 1 == blocks;
        const std::size_t keep = std::min(kWindow, block->bytes.size());
        window.assign(block->bytes.end() - std::ptrdiff_t(keep), block->bytes.end());
        Block* b = block.get();
        const int level = options.level;
        std::future<void> done;
        if (threads > 1 && blocks > 1) {
            try {
                done = std::async(std::launch::async, [b, level] { Compress(*b, level); });
            } catch (const std::system_error&) {
                // no thread to be had: this block is compressed here when its turn comes
            }
        }
        if (!done.valid())
            done = std::async(std::launch::deferred, [b, level] { Compress(*b, level); });
        running.emplace_back(std::move(block), std::move(done));
        ++next;
        if (running.size() >= inFlight || threads <= 1) {
            if (Result r = wait(); r.error != 0)
                return r;
            // Decided at the same block whatever the threads, so the archive's bytes do not depend on them.
            if (consumed >= kGiveUpAfter && compressed >= consumed) {
                out->shrinks = false;
                return {};
            }
        }
    }
    while (!running.empty())
        if (Result r = wait(); r.error != 0)
            return r;
    if (crc != member.crc)
        return {-1, member.path + " changed while it was being backed up"};
    out->compressedSize = compressed;
    out->method = kDeflated;
    return {};
}

// Copies the member as it is (for what deflate does not shrink), at offset in fd.
Result StoreMember(int source, int fd, const Member& member, std::uint64_t offset, const Options& options,
                   std::uint64_t before, Written* out)
{
    if (::ftruncate(fd, off_t(offset)) != 0 || ::lseek(fd, off_t(offset), SEEK_SET) < 0)
        return {errno != 0 ? errno : -1, "cannot write the archive"};
    std::vector<char> buffer(std::size_t(1) << 20);
    std::uint32_t crc = std::uint32_t(crc32(0, nullptr, 0));
    for (std::uint64_t done = 0; done < member.size;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(buffer.size(), member.size - done));
        if (!ReadAt(source, done, buffer.data(), n))
            return {-1, "cannot read " + member.path};
        crc = std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), n));
        if (const int e = WriteAll(fd, buffer.data(), n); e != 0)
            return {e, "cannot write the archive"};
        done += n;
        if (options.progress)
            options.progress(before + done);
    }
    if (crc != member.crc)
        return {-1, member.path + " changed while it was being backed up"};
    out->compressedSize = member.size;
    out->method = kStored;
    return {};
}

std::string LocalHeader(const Member& member, const splitzip::CentralEntry& entry, bool zip64)
{
    std::string h;
    AppendLE32(h, splitzip::kLocalHeaderSignature);
    AppendLE16(h, zip64 ? 45 : 20);
    AppendLE16(h, entry.flags);
    AppendLE16(h, entry.method);
    AppendLE16(h, entry.modTime);
    AppendLE16(h, entry.modDate);
    AppendLE32(h, entry.crc);
    AppendLE32(h, zip64 ? kMax32 : std::uint32_t(entry.compressedSize));
    AppendLE32(h, zip64 ? kMax32 : std::uint32_t(entry.uncompressedSize));
    AppendLE16(h, std::uint16_t(member.name.size()));
    AppendLE16(h, zip64 ? 20 : 0);
    h += member.name;
    if (zip64) {
        AppendLE16(h, splitzip::kZip64ExtraTag);
        AppendLE16(h, 16);
        AppendLE64(h, entry.uncompressedSize);
        AppendLE64(h, entry.compressedSize);
    }
    return h;
}

} // namespace

Result WriteArchive(int fd, const std::vector<Member>& members, const Options& options)
{
    int threads = options.threads;
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<splitzip::CentralEntry> entries;
    std::uint64_t offset = 0;
    std::uint64_t packed = 0; // bytes of the members before this one
    for (const Member& member : members) {
        if (member.name.size() > 0xFFFF)
            return {-1, "a name is too long for the archive: " + member.name};
        splitzip::CentralEntry entry;
        entry.versionMadeBy = kMadeByUnix;
        entry.flags = splitzip::kUtf8NameFlag;
        entry.method = kDeflated;
        DosTime(member.modified, &entry.modTime, &entry.modDate);
        entry.crc = member.crc;
        entry.uncompressedSize = member.size;
        entry.name = member.name;
        entry.externalAttributes = member.externalAttributes;
        entry.localOffset = offset;
        // What is written never exceeds the member's own size (it is stored otherwise): one test decides both.
        const bool zip64 = member.size >= kMax32;
        entry.versionNeeded = zip64 ? 45 : 20;

        const int source = ::open(member.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return {-1, "cannot read " + member.path};
        std::string header = LocalHeader(member, entry, zip64);
        Result r;
        if (const int e = WriteAll(fd, header.data(), header.size()); e != 0)
            r = {e, "cannot write the archive"};
        const std::uint64_t dataStart = offset + header.size();
        Written written;
        if (r.error == 0 && member.size == 0) {
            // Nothing to compress: stored, as zip tools write an empty file.
            written.method = kStored;
            if (member.crc != 0)
                r = {-1, member.path + " changed while it was being backed up"};
        } else if (r.error == 0) {
            r = DeflateMember(source, fd, member, options, threads, packed, &written);
            if (r.error == 0 && (!written.shrinks || written.compressedSize >= member.size))
                r = StoreMember(source, fd, member, dataStart, options, packed, &written);
        }
        ::close(source);
        if (r.error != 0)
            return r;
        entry.method = written.method;
        entry.compressedSize = written.compressedSize;
        header = LocalHeader(member, entry, zip64);
        if (const int e = WriteAt(fd, offset, header); e != 0)
            return {e, "cannot write the archive"};
        offset = dataStart + entry.compressedSize;
        packed += member.size;
        if (options.progress)
            options.progress(packed);
        entries.push_back(std::move(entry));
    }
    std::string directory;
    for (const splitzip::CentralEntry& entry : entries)
        directory += splitzip::EncodeCentralEntry(entry);
    splitzip::EndValues end;
    end.entriesOnLastDisk = end.entries = entries.size();
    end.directorySize = directory.size();
    end.directoryOffset = offset;
    end.zip64EndPosition = offset + directory.size();
    directory += splitzip::EncodeEnd(end);
    if (const int e = WriteAll(fd, directory.data(), directory.size()); e != 0)
        return {e, "cannot write the archive"};
    return {};
}

} // namespace zipwrite
