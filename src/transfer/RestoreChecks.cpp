/*
 * Judges a backup archive by its central directory and local headers, before anything is unpacked.
 * CheckBackupMembers first finds the one header member, whose name gives the base that the other
 * members are matched against. It then walks the entries in directory order and stops at the first
 * one it refuses or finds encrypted. Members that pass are collected with their index, size and
 * time, and their byte ranges are compared for overlap at the end. The helpers keep no state
 * between calls.
 */
#include "transfer/RestoreChecks.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace splitzip {

namespace {

constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMac = 19;
constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kModeFolder = 0040000;
constexpr std::uint32_t kDosDirectory = 0x10;

// Folds A to Z and nothing else, so the bytes of multi-byte UTF-8 characters stay as they are and
// no locale plays in. Names that differ in the case of an accented letter count as different.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// No folder part, no drive, no control character: a name that stays in the folder it is written to.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || !IsUtf8(name))
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps non-ASCII names acceptable.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

// A file, not a link, device or folder. A Unix mode without a file type (mode 0, as some tools write) is a file.
bool IsPlainFileEntry(const CentralEntry& e)
{
    // The upper byte of versionMadeBy names the host system. The upper half of externalAttributes
    // is read as a Unix mode for these two hosts alone, since other hosts need not store one
    // there.
    const unsigned host = e.versionMadeBy >> 8;
    if (host == kHostUnix || host == kHostMac) {
        const std::uint32_t mode = e.externalAttributes >> 16;
        if ((mode & kModeTypeMask) != 0 && (mode & kModeTypeMask) != kModeRegular)
            return false;
    }
    return (e.externalAttributes & kDosDirectory) == 0;
}

// A folder entry: its name ends with a slash and it is no link or device.
bool IsFolderEntry(const CentralEntry& e)
{
    // The closing slash decides, not the DOS directory bit: an entry with that bit but no slash is
    // neither a folder nor a plain file, so CheckBackupMembers refuses it.
    if (e.name.empty() || e.name.back() != '/')
        return false;
    const unsigned host = e.versionMadeBy >> 8;
    const std::uint32_t type = (e.externalAttributes >> 16) & kModeTypeMask;
    return !((host == kHostUnix || host == kHostMac) && type != 0 && type != kModeFolder);
}

// A stored name that stays inside the folder it is unpacked into: relative, no "." or ".." step, no empty step
// (but a folder's closing slash), no backslash, drive or control character.
bool StaysInside(const std::string& name)
{
    if (name.empty() || name.front() == '/' || !IsUtf8(name))
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    // "a/b/" gives the steps "a" and "b" and the loop ends at the closing slash; "a//b" gives an
    // empty step and fails.
    std::size_t from = 0;
    while (from < name.size()) {
        const std::size_t slash = name.find('/', from);
        const std::string step = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return true;
}

// The folder every member lies in ("MyJournal/"), when there is one; empty otherwise.
std::string CommonFolder(const Directory& dir)
{
    std::string folder;
    // The names are not checked yet at this point, so "../" can come out as the common folder.
    // That is harmless to the result because CheckBackupMembers runs StaysInside on the full
    // stored names, not on the shortened ones.
    for (const CentralEntry& e : dir.entries) {
        const std::size_t slash = e.name.find('/');
        if (slash == std::string::npos || slash == 0)
            return {};
        const std::string first = e.name.substr(0, slash + 1);
        if (folder.empty())
            folder = first;
        else if (first != folder)
            return {};
    }
    return folder;
}

} // namespace

std::optional<std::int64_t> ModificationTime(const CentralEntry& entry)
{
    constexpr std::uint16_t kUnixTimeTag = 0x5455;
    constexpr std::uint16_t kNtfsTag = 0x000a;
    constexpr std::int64_t kFileTimeTo1970 = 11644473600;
    const auto* p = reinterpret_cast<const unsigned char*>(entry.extra.data());
    const std::size_t size = entry.extra.size();
    std::optional<std::int64_t> ntfs;
    // Each extra field is a 2-byte tag, a 2-byte length and that many bytes of data. A field that
    // claims more than is left ends the walk, and what was found before it still counts.
    for (std::size_t at = 0; at + 4 <= size;) {
        const std::uint16_t tag = DecodeLE16(p + at);
        const std::size_t length = DecodeLE16(p + at + 2);
        const unsigned char* data = p + at + 4;
        if (at + 4 + length > size)
            break;
        // Bit 0 of the flags byte says that a modification time follows, as a signed 32-bit count
        // of seconds, so times before 1970 come out negative.
        if (tag == kUnixTimeTag && length >= 5 && (data[0] & 1) != 0)
            return static_cast<std::int64_t>(static_cast<std::int32_t>(DecodeLE32(data + 1)));
        // The NTFS time is remembered rather than returned, since a Unix field may still follow
        // and goes first. The 32 bytes asked for cover 4 reserved bytes, the inner tag and size,
        // and three 8-byte times, of which the first is the modification time.
        if (tag == kNtfsTag && length >= 32 && DecodeLE16(data + 4) == 1 && DecodeLE16(data + 6) >= 24) {
            const std::uint64_t ticks = DecodeLE64(data + 8);
            // Ticks are 100 ns steps since 1601: 116444736000000000 of them give 11644473600
            // seconds and so 0, the start of 1970.
            if (ticks != 0)
                ntfs = static_cast<std::int64_t>(ticks / 10000000) - kFileTimeTo1970;
        }
        at += 4 + length;
    }
    if (ntfs)
        return ntfs;
    // The DOS fields are packed bits: modDate 0x5A21 is day 1, month 1, year 45 after 1980, and
    // modTime 0x6C8F is 13:36:30, the seconds being stored halved.
    const unsigned day = entry.modDate & 0x1F, month = (entry.modDate >> 5) & 0x0F;
    const unsigned hour = entry.modTime >> 11, minute = (entry.modTime >> 5) & 0x3F,
                   second = (entry.modTime & 0x1F) * 2;
    if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // DOS times are the local time of whoever packed the archive: read as local time here.
    std::tm local{};
    local.tm_year = 80 + (entry.modDate >> 9);
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = static_cast<int>(day);
    local.tm_hour = static_cast<int>(hour);
    local.tm_min = static_cast<int>(minute);
    local.tm_sec = static_cast<int>(second);
    // Lets mktime find out whether summer time applied on that date; a fixed 0 would shift summer
    // times by an hour.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

bool IsHeaderMemberName(const std::string& name)
{
    return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".qlb";
}

bool IsUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must still lie inside the
        // string before the loop below reads it.
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past the end of Unicode. The bytes C0 AF,
        // for one, decode to 0x2F, a slash that the byte-wise name checks would not have seen.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

MemberCheck CheckBackupMembers(Reader& archive, const Directory& dir, const PositionOf& position)
{
    MemberCheck check;
    // A refusal empties both lists, so a caller cannot go on with the members that passed before
    // the offender.
    auto refuse = [&](const std::string& name) {
        check.verdict = MemberCheck::Verdict::Refused;
        check.offender = name;
        check.members.clear();
        check.skipped.clear();
        return check;
    };
    // Without a position function there is a single file, so an entry that claims another disk
    // than 0 has no position.
    auto at = [&](std::uint32_t disk, std::uint64_t offset) -> std::optional<std::uint64_t> {
        if (position)
            return position(disk, offset);
        if (disk != 0)
            return std::nullopt;
        return offset;
    };

    // An archive of the journal's folder is read as if its members lay beside each other.
    const std::string folder = CommonFolder(dir);
    auto inFolder = [&](const std::string& name) { return name.substr(folder.size()); };

    // The header member names the journal; there must be exactly one.
    const CentralEntry* header = nullptr;
    // The whole directory is searched before any entry is judged, because the base must be known
    // to tell members from files to skip. A second header counts wherever it lies, also in a
    // subfolder.
    for (const CentralEntry& e : dir.entries) {
        if (!IsHeaderMemberName(e.name))
            continue;
        if (header)
            return refuse(e.name);
        header = &e;
    }
    if (!header)
        return check;
    const std::string headerName = inFolder(header->name);
    // A length of 4 means the name is just the extension, which would leave the base empty.
    if (!StaysInside(header->name) || !IsPlainFileName(headerName) || headerName.size() == 4)
        return refuse(header->name);
    check.headerName = headerName;
    check.base = headerName.substr(0, headerName.size() - 4);

    const std::optional<std::uint64_t> directoryStart = at(dir.directoryDisk, dir.directoryOffset);
    if (!directoryStart)
        return refuse(header->name);
    std::set<std::string> seen;
    struct Extent
    {
        std::uint64_t begin, end;
        std::size_t entry;
    };
    std::vector<Extent> extents;
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const CentralEntry& e = dir.entries[i];
        const std::string& stored = e.name;
        // Comes before the folder and skip cases, so one bad name refuses the archive even if
        // nothing would be unpacked from that entry.
        if (!StaysInside(stored))
            return refuse(stored);
        if (IsFolderEntry(e))
            continue; // nothing is unpacked from a folder entry
        if (!IsPlainFileEntry(e))
            return refuse(stored);
        if ((e.flags & kEncryptedFlag) != 0) {
            check = MemberCheck();
            check.verdict = MemberCheck::Verdict::Encrypted;
            return check;
        }
        const std::string name = inFolder(stored);
        // The name must be the base, a dot and at least one more character, in the same case. With
        // base "Diary", "Diary.DBF" is a member, while "Diary2.DBF" and "diary.dbf" are skipped.
        if (!IsPlainFileName(name) || name.size() < check.base.size() + 2 ||
            name.compare(0, check.base.size() + 1, check.base + ".") != 0) {
            check.skipped.push_back(stored);
            continue;
        }
        if (check.members.size() == kMaxBackupMembers)
            return refuse(stored);
        // Names that differ only in ASCII case count as duplicates, since they would meet in one
        // file on a file system that ignores case. Methods 0 and 8 are stored and deflated.
        if (!seen.insert(Lower(name)).second || (e.method != 0 && e.method != 8))
            return refuse(stored);
        if (e.method == 0 && e.compressedSize != e.uncompressedSize)
            return refuse(stored);
        // The member's bytes: its local header (naming it the same) and its data, before the directory.
        const std::optional<std::uint64_t> begin = at(e.diskStart, e.localOffset);
        if (!begin || *begin >= *directoryStart)
            return refuse(stored);
        const std::optional<LocalHeader> local = ReadLocalHeader(archive, *begin);
        if (!local || local->name != stored)
            return refuse(stored);
        const std::uint64_t dataStart = *begin + local->headerLength;
        // The first test keeps the subtraction from wrapping, and comparing with the difference
        // avoids a sum that could overflow for a huge declared size.
        if (dataStart > *directoryStart || e.compressedSize > *directoryStart - dataStart)
            return refuse(stored);
        extents.push_back({*begin, dataStart + e.compressedSize, i});
        check.members.push_back({i, name, stored, e.uncompressedSize, e.crc, ModificationTime(e)});
        if (e.uncompressedSize > UINT64_MAX - check.declaredTotal)
            return refuse(stored);
        check.declaredTotal += e.uncompressedSize;
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. The end is
    // exclusive, so a member may begin right where the one before it ends.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (std::size_t k = 1; k < extents.size(); ++k)
        if (extents[k].begin < extents[k - 1].end)
            return refuse(dir.entries[extents[k].entry].name);
    check.verdict = MemberCheck::Verdict::Ok;
    return check;
}

bool MemberStaysInside(const std::string& name)
{
    return StaysInside(name);
}

bool IsPlainMemberEntry(const CentralEntry& entry)
{
    return IsPlainFileEntry(entry);
}

bool IsFolderMemberEntry(const CentralEntry& entry)
{
    return IsFolderEntry(entry);
}

} // namespace splitzip
