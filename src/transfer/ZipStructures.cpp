/*
 * Turns the records of a zip archive into structs and back into bytes. ReadDirectory searches
 * backwards for the end record, lets a ZIP64 end record replace its values, and then walks the
 * central directory, folding each member's ZIP64 values into the ordinary fields.
 * EncodeCentralEntry and EncodeEnd go the other way and choose the ZIP64 form from the values
 * alone, so callers can change offsets and disk numbers without caring about field widths. Numbers
 * are little-endian, and a range that cannot be read in full makes the reading fail.
 */
#include "transfer/ZipStructures.h"

#include <algorithm>
#include <cstring>

namespace splitzip {

namespace {

// The largest value of a field doubles as the mark that the real value is in a ZIP64 record, so a
// value equal to it must also be stored wide.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;
// The end record's comment is at most 65535 bytes, so the record lies within this many bytes of the end.
constexpr std::size_t kEndSearch = kEndSize + 65535;

// Lets the caller pass no error pointer.
bool Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// Takes the ZIP64 extra field out of extra and returns its values in the order of the fields that are saturated.
std::vector<std::uint64_t> TakeZip64Field(std::string& extra)
{
    std::vector<std::uint64_t> values;
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(extra.data() + at);
        const std::uint16_t tag = DecodeLE16(p);
        const std::uint16_t length = DecodeLE16(p + 2);
        if (at + 4 + length > extra.size())
            break; // a damaged extra area is kept as it is
        if (tag == kZip64ExtraTag) {
            // A length of 28 gives three 8-byte values here, and the 4 bytes left over are the
            // disk number, read below from offset 24 of the data.
            for (std::size_t i = 0; i + 8 <= length; i += 8)
                values.push_back(DecodeLE64(p + 4 + i));
            if (length % 8 == 4) // the disk number is the one 4-byte value
                values.push_back(DecodeLE32(p + 4 + length - 4));
            // The next field slides down to the same position, so the loop goes on without
            // advancing.
            extra.erase(at, 4 + length);
            continue;
        }
        at += 4 + length;
    }
    return values;
}

} // namespace

bool MemoryReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t length)
{
    // Checked in this order so that a huge offset or length cannot wrap past the test.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset)
        return false;
    std::memcpy(buffer, m_bytes.data() + offset, length);
    return true;
}

int StringSink::Write(const void* data, std::size_t length)
{
    bytes.append(static_cast<const char*>(data), length);
    return 0;
}

void AppendLE16(std::string& out, std::uint16_t v)
{
    // Low byte first: 0x1234 becomes the bytes 34 12. The wider versions build on this one, low
    // half first.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void AppendLE32(std::string& out, std::uint32_t v)
{
    AppendLE16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    AppendLE16(out, static_cast<std::uint16_t>(v >> 16));
}

void AppendLE64(std::string& out, std::uint64_t v)
{
    AppendLE32(out, static_cast<std::uint32_t>(v & kMax32));
    AppendLE32(out, static_cast<std::uint32_t>(v >> 32));
}

// The position callback maps a disk and an offset to a place in the reader; leave it empty for an
// archive in one piece. Returns nullopt with a reason in error when a record is missing, damaged
// or outside the archive.
std::optional<Directory> ReadDirectory(Reader& reader, const PositionOf& position, std::string* error,
                                       std::size_t maxEntries)
{
    const std::uint64_t size = reader.Size();
    if (size < kEndSize) {
        Fail(error, "too short for a zip archive");
        return std::nullopt;
    }
    // An archive shorter than the search range is read whole: 1000 bytes give a tail of 1000 that
    // starts at 0.
    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSearch));
    const std::uint64_t tailStart = size - tailLength;
    std::string tail(tailLength, '\0');
    if (!reader.ReadAt(tailStart, tail.data(), tailLength)) {
        Fail(error, "cannot read the end of the archive");
        return std::nullopt;
    }
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    std::optional<std::size_t> endAt;
    // Starts at the last place where a whole record fits and goes down to 0. A signature counts
    // only if the comment length behind it stays within the tail, which rules out many chance
    // matches; bytes after the comment are tolerated.
    for (std::size_t i = tailLength - kEndSize + 1; i-- > 0;) {
        if (DecodeLE32(t + i) == kEndSignature && i + kEndSize + DecodeLE16(t + i + 20) <= tailLength) {
            endAt = i;
            break;
        }
    }
    if (!endAt) {
        Fail(error, "no end of central directory record");
        return std::nullopt;
    }
    const unsigned char* e = t + *endAt;
    Directory dir;
    dir.lastDisk = DecodeLE16(e + 4);
    dir.directoryDisk = DecodeLE16(e + 6);
    // The total at offset 10, not the count for the last disk at offset 8, because the directory
    // may be spread over several parts.
    std::uint64_t entries = DecodeLE16(e + 10);
    dir.directorySize = DecodeLE32(e + 12);
    dir.directoryOffset = DecodeLE32(e + 16);
    dir.comment.assign(reinterpret_cast<const char*>(e + 22), DecodeLE16(e + 20));
    const std::uint64_t endPosition = tailStart + *endAt;

    // Without a callback there is only disk 0, and offsets are already positions in the reader.
    auto at = [&](std::uint32_t disk, std::uint64_t offset) -> std::optional<std::uint64_t> {
        if (position)
            return position(disk, offset);
        if (disk != 0)
            return std::nullopt;
        return offset;
    };

    // The ZIP64 locator, when present, sits right before the end record.
    if (endPosition >= kZip64LocatorSize) {
        unsigned char locator[kZip64LocatorSize];
        // No signature here simply means an archive without ZIP64 records. Once the locator is
        // found, though, its record must be readable, since the plain values may be mere marks.
        if (reader.ReadAt(endPosition - kZip64LocatorSize, locator, sizeof locator) &&
            DecodeLE32(locator) == kZip64LocatorSignature) {
            const auto recordAt = at(DecodeLE32(locator + 4), DecodeLE64(locator + 8));
            unsigned char record[kZip64EndSize];
            if (!recordAt || !reader.ReadAt(*recordAt, record, sizeof record) ||
                DecodeLE32(record) != kZip64EndSignature) {
                Fail(error, "damaged ZIP64 end record");
                return std::nullopt;
            }
            // The ZIP64 record replaces all these values, whether or not the plain ones were
            // saturated.
            dir.lastDisk = DecodeLE32(record + 16);
            dir.directoryDisk = DecodeLE32(record + 20);
            entries = DecodeLE64(record + 32);
            dir.directorySize = DecodeLE64(record + 40);
            dir.directoryOffset = DecodeLE64(record + 48);
        }
    }
    // Checked before the reserve below, so that a false count cannot ask for an enormous amount of
    // memory.
    if (entries > maxEntries) {
        Fail(error, "too many members");
        return std::nullopt;
    }
    const auto start = at(dir.directoryDisk, dir.directoryOffset);
    // The directory must end at or before the end record. Testing the start first keeps the
    // subtraction from wrapping.
    if (!start || *start > endPosition || dir.directorySize > endPosition - *start) {
        Fail(error, "central directory outside the archive");
        return std::nullopt;
    }
    const std::uint64_t end = *start + dir.directorySize;
    std::uint64_t pos = *start;
    dir.entries.reserve(static_cast<std::size_t>(entries));
    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char h[kCentralHeaderSize];
        // Headers are held to the directory's stated size, so a wrong count cannot run on into the
        // end records.
        if (pos + kCentralHeaderSize > end || !reader.ReadAt(pos, h, sizeof h) ||
            DecodeLE32(h) != kCentralHeaderSignature) {
            Fail(error, "damaged central directory");
            return std::nullopt;
        }
        CentralEntry entry;
        entry.versionMadeBy = DecodeLE16(h + 4);
        entry.versionNeeded = DecodeLE16(h + 6);
        entry.flags = DecodeLE16(h + 8);
        entry.method = DecodeLE16(h + 10);
        entry.modTime = DecodeLE16(h + 12);
        entry.modDate = DecodeLE16(h + 14);
        entry.crc = DecodeLE32(h + 16);
        entry.compressedSize = DecodeLE32(h + 20);
        entry.uncompressedSize = DecodeLE32(h + 24);
        const std::size_t nameLength = DecodeLE16(h + 28);
        const std::size_t extraLength = DecodeLE16(h + 30);
        const std::size_t commentLength = DecodeLE16(h + 32);
        entry.diskStart = DecodeLE16(h + 34);
        entry.internalAttributes = DecodeLE16(h + 36);
        entry.externalAttributes = DecodeLE32(h + 38);
        entry.localOffset = DecodeLE32(h + 42);
        // Name, extra area and comment follow the fixed header back to back. Lengths of 10, 28 and
        // 0 put the next header kCentralHeaderSize + 38 bytes further on.
        const std::uint64_t variable = nameLength + extraLength + commentLength;
        if (pos + kCentralHeaderSize + variable > end) {
            Fail(error, "damaged central directory");
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(variable), '\0');
        if (!reader.ReadAt(pos + kCentralHeaderSize, bytes.data(), bytes.size())) {
            Fail(error, "damaged central directory");
            return std::nullopt;
        }
        entry.name = bytes.substr(0, nameLength);
        entry.extra = bytes.substr(nameLength, extraLength);
        entry.comment = bytes.substr(nameLength + extraLength);
        // This also removes the field from entry.extra, so that EncodeCentralEntry can write a new
        // one without leaving two.
        const std::vector<std::uint64_t> wide = TakeZip64Field(entry.extra);
        std::size_t next = 0;
        // Takes the next wide value only for a saturated field; a field left saturated with no
        // value to take keeps what the header said.
        auto widen = [&](auto& field, std::uint64_t saturated) {
            if (field == saturated && next < wide.size())
                field = static_cast<std::remove_reference_t<decltype(field)>>(wide[next++]);
        };
        // The order of these calls is the order of the values in the ZIP64 field, where the
        // uncompressed size comes first although the header has it second. With a saturated
        // uncompressed size, a compressed size of 100 and a saturated offset, the first value goes
        // to the size and the second to the offset.
        widen(entry.uncompressedSize, kMax32);
        widen(entry.compressedSize, kMax32);
        widen(entry.localOffset, kMax32);
        widen(entry.diskStart, kMax16);
        dir.entries.push_back(std::move(entry));
        pos += kCentralHeaderSize + variable;
    }
    return dir;
}

std::string EncodeCentralEntry(const CentralEntry& entry)
{
    std::string zip64;
    // Each flag decides two things that must agree: whether the value goes into the ZIP64 field
    // and whether the header gets the mark in its place.
    const bool wideUncompressed = entry.uncompressedSize >= kMax32;
    const bool wideCompressed = entry.compressedSize >= kMax32;
    const bool wideOffset = entry.localOffset >= kMax32;
    const bool wideDisk = entry.diskStart >= kMax16;
    // Same order as the widen calls in ReadDirectory; a reader tells the values apart by order
    // alone.
    if (wideUncompressed)
        AppendLE64(zip64, entry.uncompressedSize);
    if (wideCompressed)
        AppendLE64(zip64, entry.compressedSize);
    if (wideOffset)
        AppendLE64(zip64, entry.localOffset);
    if (wideDisk)
        AppendLE32(zip64, entry.diskStart);
    std::string extra;
    if (!zip64.empty()) {
        AppendLE16(extra, kZip64ExtraTag);
        AppendLE16(extra, static_cast<std::uint16_t>(zip64.size()));
        extra += zip64;
    }
    // entry.extra must not hold a ZIP64 field of its own; entries from ReadDirectory have had it
    // taken out.
    extra += entry.extra;

    std::string out;
    AppendLE32(out, kCentralHeaderSignature);
    AppendLE16(out, entry.versionMadeBy);
    // ZIP64 needs version 4.5, written as 45. A higher version already in the entry is kept.
    AppendLE16(out, zip64.empty() ? entry.versionNeeded : std::max<std::uint16_t>(entry.versionNeeded, 45));
    AppendLE16(out, entry.flags);
    AppendLE16(out, entry.method);
    AppendLE16(out, entry.modTime);
    AppendLE16(out, entry.modDate);
    AppendLE32(out, entry.crc);
    AppendLE32(out, wideCompressed ? kMax32 : static_cast<std::uint32_t>(entry.compressedSize));
    AppendLE32(out, wideUncompressed ? kMax32 : static_cast<std::uint32_t>(entry.uncompressedSize));
    AppendLE16(out, static_cast<std::uint16_t>(entry.name.size()));
    AppendLE16(out, static_cast<std::uint16_t>(extra.size()));
    AppendLE16(out, static_cast<std::uint16_t>(entry.comment.size()));
    AppendLE16(out, wideDisk ? kMax16 : static_cast<std::uint16_t>(entry.diskStart));
    AppendLE16(out, entry.internalAttributes);
    AppendLE32(out, entry.externalAttributes);
    AppendLE32(out, wideOffset ? kMax32 : static_cast<std::uint32_t>(entry.localOffset));
    out += entry.name;
    out += extra;
    out += entry.comment;
    return out;
}

// One value at its limit is enough: 65534 entries still fit the plain record, 65535 do not,
// because that number is the mark.
bool NeedsZip64End(const EndValues& v)
{
    return v.lastDisk >= kMax16 || v.directoryDisk >= kMax16 || v.entriesOnLastDisk >= kMax16 || v.entries >= kMax16 ||
           v.directorySize >= kMax32 || v.directoryOffset >= kMax32;
}

// Gives the end records as one run of bytes: ZIP64 record, locator and plain record when the wide
// form is needed, otherwise the plain record alone. ReadDirectory relies on the locator standing
// directly before the plain record.
std::string EncodeEnd(const EndValues& v)
{
    std::string out;
    if (NeedsZip64End(v)) {
        AppendLE32(out, kZip64EndSignature);
        AppendLE64(out, kZip64EndSize - 12); // the record's size counts what follows this field
        AppendLE16(out, 45);
        AppendLE16(out, 45);
        AppendLE32(out, v.lastDisk);
        AppendLE32(out, v.directoryDisk);
        AppendLE64(out, v.entriesOnLastDisk);
        AppendLE64(out, v.entries);
        AppendLE64(out, v.directorySize);
        AppendLE64(out, v.directoryOffset);
        AppendLE32(out, kZip64LocatorSignature);
        // The disk that holds the ZIP64 record, so that record must lie in the last part, at the
        // offset the caller puts in zip64EndPosition.
        AppendLE32(out, v.lastDisk);
        AppendLE64(out, v.zip64EndPosition);
        // The number of disks, not the last one's number: a last disk of 2 means 3 disks.
        AppendLE32(out, v.lastDisk + 1);
    }
    // Values too large become the mark: 70000 entries are written as 65535 here and in full in the
    // ZIP64 record.
    auto narrow16 = [](std::uint64_t x) { return x >= kMax16 ? kMax16 : static_cast<std::uint16_t>(x); };
    auto narrow32 = [](std::uint64_t x) { return x >= kMax32 ? kMax32 : static_cast<std::uint32_t>(x); };
    AppendLE32(out, kEndSignature);
    AppendLE16(out, narrow16(v.lastDisk));
    AppendLE16(out, narrow16(v.directoryDisk));
    AppendLE16(out, narrow16(v.entriesOnLastDisk));
    AppendLE16(out, narrow16(v.entries));
    AppendLE32(out, narrow32(v.directorySize));
    AppendLE32(out, narrow32(v.directoryOffset));
    // The length and the text are cut at the same limit, so the record stays consistent with a
    // comment that is too long.
    AppendLE16(out, static_cast<std::uint16_t>(std::min<std::size_t>(v.comment.size(), kMax16)));
    out += v.comment.substr(0, kMax16);
    return out;
}

std::optional<LocalHeader> ReadLocalHeader(Reader& reader, std::uint64_t position)
{
    unsigned char h[kLocalHeaderSize];
    if (!reader.ReadAt(position, h, sizeof h) || DecodeLE32(h) != kLocalHeaderSignature)
        return std::nullopt;
    LocalHeader local;
    const std::size_t nameLength = DecodeLE16(h + 26);
    // The name and extra lengths are the local header's own, which may differ from those in the
    // central directory. The sum is the distance from the header to the member's data.
    local.headerLength = kLocalHeaderSize + nameLength + DecodeLE16(h + 28);
    local.name.resize(nameLength);
    if (!reader.ReadAt(position + kLocalHeaderSize, local.name.data(), nameLength))
        return std::nullopt;
    // The extra area is skipped without being read, so its end has to be checked against the
    // reader's size here.
    if (position + local.headerLength > reader.Size())
        return std::nullopt;
    return local;
}

} // namespace splitzip
