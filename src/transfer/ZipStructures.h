#pragma once

// The zip structures that the backup reads and writes itself: the end records (with their ZIP64 forms), the
// central directory and the local header's fixed part, and the byte readers and sinks they are read from and
// written to. ZipWriter.h writes the whole archive with them, SplitZipSet.h cuts it into a split set (name.z01 ...
// name.zip) and joins such a set back, and RestoreChecks.h checks a directory before anything is extracted.
// Standard library only, so it can be fuzzed alone. docs/formats/split-zip.md describes the layout.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace splitzip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// First four bytes of the first part of a split set; PK00 marks a set that turned out to need one part only.
inline constexpr std::uint32_t kSplitSignature = 0x08074b50;
inline constexpr std::uint32_t kSingleSpanSignature = 0x30304b50;

inline constexpr std::size_t kLocalHeaderSize = 30;   // signature 4, version 2, flags 2, method 2, time 2, date 2,
                                                      // crc 4, sizes 4 + 4, name length 2, extra length 2
inline constexpr std::size_t kCentralHeaderSize = 46; // as above plus version made by 2, comment length 2, disk 2,
                                                      // internal attributes 2, external attributes 4, offset 4
inline constexpr std::size_t kEndSize = 22;           // signature 4, disk 2, directory disk 2, entries here 2,
                                                      // entries 2, directory size 4, offset 4, comment length 2
inline constexpr std::size_t kZip64EndSize = 56;      // signature 4, record size 8, versions 2 + 2, disks 4 + 4,
                                                      // entries 8 + 8, directory size 8, offset 8
inline constexpr std::size_t kZip64LocatorSize = 20;  // signature 4, disk 4, offset 8, disk count 4
inline constexpr std::uint16_t kZip64ExtraTag = 0x0001;
inline constexpr std::uint16_t kUtf8NameFlag = 0x0800; // general purpose flag bit 11
inline constexpr std::uint16_t kEncryptedFlag = 0x0001;

// Random access to bytes: one file, a part, or several parts seen as one.
class Reader
{
public:
    virtual ~Reader() = default;
    virtual std::uint64_t Size() const = 0;
    // False when the bytes cannot all be read (past the end included).
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
};

class MemoryReader : public Reader
{
public:
    explicit MemoryReader(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override;

private:
    std::string m_bytes;
};

// Where written bytes go. Write returns 0 on success or an errno value.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual int Write(const void* data, std::size_t length) = 0;
};

class StringSink : public Sink
{
public:
    int Write(const void* data, std::size_t length) override;
    std::string bytes;
};

struct CentralEntry
{
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t modTime = 0;
    std::uint16_t modDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::string name;  // the stored bytes
    std::string extra; // the extra fields except the ZIP64 one, which is written anew from the values here
    std::string comment;
    std::uint32_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localOffset = 0;
};

struct Directory
{
    std::vector<CentralEntry> entries;
    std::uint32_t lastDisk = 0;      // the number of the disk that holds the end record: parts - 1
    std::uint32_t directoryDisk = 0; // where the central directory starts
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::string comment;
};

// Turns a disk number and an offset on that disk into a position of the reader; nullopt when there is no such
// disk. Identity for one file.
using PositionOf = std::function<std::optional<std::uint64_t>(std::uint32_t disk, std::uint64_t offset)>;

// The directory of the archive that the reader holds, found from its end. A disk number other than 0 needs
// position (a whole archive has none). At most maxEntries entries are read; more is an error. nullopt, with why in
// *error, when the end record or an entry is missing, truncated, or points outside the reader.
std::optional<Directory> ReadDirectory(Reader& reader, const PositionOf& position, std::string* error,
                                       std::size_t maxEntries = 65535 * 16);

// The end records of a directory as this program writes them: the ZIP64 end record and its locator first when any
// value passes its 16- or 32-bit field (zip64EndPosition is then its offset on lastDisk).
struct EndValues
{
    std::uint32_t lastDisk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t entriesOnLastDisk = 0;
    std::uint64_t entries = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
    std::uint64_t zip64EndPosition = 0;
    std::string comment;
};
bool NeedsZip64End(const EndValues& values);
std::string EncodeEnd(const EndValues& values);
// One central header, with a ZIP64 extra field for any value that does not fit its field.
std::string EncodeCentralEntry(const CentralEntry& entry);

// The local header at a position: its length (fixed part, name and extra) and the stored name.
struct LocalHeader
{
    std::uint64_t headerLength = 0;
    std::string name;
};
std::optional<LocalHeader> ReadLocalHeader(Reader& reader, std::uint64_t position);

inline std::uint16_t DecodeLE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t DecodeLE32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t DecodeLE64(const unsigned char* p)
{
    return DecodeLE32(p) | (static_cast<std::uint64_t>(DecodeLE32(p + 4)) << 32);
}
void AppendLE16(std::string& out, std::uint16_t v);
void AppendLE32(std::string& out, std::uint32_t v);
void AppendLE64(std::string& out, std::uint64_t v);

} // namespace splitzip
