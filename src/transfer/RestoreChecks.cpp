#include "transfer/RestoreChecks.h"

#include <algorithm>
#include <set>

namespace splitzip {

namespace {

constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMac = 19;
constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kDosDirectory = 0x10;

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
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool IsPlainFileEntry(const CentralEntry& e)
{
    const unsigned host = e.versionMadeBy >> 8;
    if (host == kHostUnix || host == kHostMac) {
        const std::uint32_t mode = e.externalAttributes >> 16;
        if (mode != 0 && (mode & kModeTypeMask) != kModeRegular)
            return false;
    }
    return (e.externalAttributes & kDosDirectory) == 0;
}

} // namespace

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
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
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
    auto refuse = [&](const std::string& name) {
        check.verdict = MemberCheck::Verdict::Refused;
        check.offender = name;
        check.members.clear();
        return check;
    };
    auto at = [&](std::uint32_t disk, std::uint64_t offset) -> std::optional<std::uint64_t> {
        if (position)
            return position(disk, offset);
        if (disk != 0)
            return std::nullopt;
        return offset;
    };

    // The header member names the journal; there must be exactly one.
    const CentralEntry* header = nullptr;
    for (const CentralEntry& e : dir.entries) {
        if (!IsHeaderMemberName(e.name))
            continue;
        if (header)
            return refuse(e.name);
        header = &e;
    }
    if (!header)
        return check;
    if (dir.entries.size() > kMaxBackupMembers)
        return refuse(dir.entries[kMaxBackupMembers].name);
    if (!IsPlainFileName(header->name) || header->name.size() == 4)
        return refuse(header->name);
    check.headerName = header->name;
    check.base = header->name.substr(0, header->name.size() - 4);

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
        const std::string& name = e.name;
        if (!IsPlainFileName(name) || name.size() < check.base.size() + 2 ||
            name.compare(0, check.base.size() + 1, check.base + ".") != 0)
            return refuse(name);
        if (!seen.insert(Lower(name)).second || !IsPlainFileEntry(e) || (e.flags & kEncryptedFlag) != 0 ||
            (e.method != 0 && e.method != 8))
            return refuse(name);
        if (e.method == 0 && e.compressedSize != e.uncompressedSize)
            return refuse(name);
        // The member's bytes: its local header (naming it the same) and its data, before the directory.
        const std::optional<std::uint64_t> begin = at(e.diskStart, e.localOffset);
        if (!begin || *begin >= *directoryStart)
            return refuse(name);
        const std::optional<LocalHeader> local = ReadLocalHeader(archive, *begin);
        if (!local || local->name != name)
            return refuse(name);
        const std::uint64_t dataStart = *begin + local->headerLength;
        if (dataStart > *directoryStart || e.compressedSize > *directoryStart - dataStart)
            return refuse(name);
        extents.push_back({*begin, dataStart + e.compressedSize, i});
        check.members.push_back({i, name, e.uncompressedSize, e.crc});
        if (e.uncompressedSize > UINT64_MAX - check.declaredTotal)
            return refuse(name);
        check.declaredTotal += e.uncompressedSize;
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (std::size_t k = 1; k < extents.size(); ++k)
        if (extents[k].begin < extents[k - 1].end)
            return refuse(dir.entries[extents[k].entry].name);
    check.verdict = MemberCheck::Verdict::Ok;
    return check;
}

bool IsPlainMemberName(const std::string& name)
{
    return IsPlainFileName(name);
}

bool IsPlainMemberEntry(const CentralEntry& entry)
{
    return IsPlainFileEntry(entry);
}

} // namespace splitzip
