#pragma once

// What a backup archive must be before anything of it is written: one journal header member, plain files only,
// no name that leads out of the folder, each member's bytes inside the archive and apart from the others, no zip
// password. Archives of the journal's folder (every member in one common folder) are read without that folder;
// members not named after the header are passed over. Standard library only (fuzzed with the joiner).

#include "transfer/ZipStructures.h"

namespace splitzip {

inline constexpr std::size_t kMaxBackupMembers = 100;

struct BackupMember
{
    std::size_t index = 0;  // in the central directory (and in libzip)
    std::string name;       // UTF-8, without the common folder
    std::string stored;     // as stored
    std::uint64_t size = 0; // as declared
    std::uint32_t crc = 0;
    std::optional<std::int64_t> modified; // seconds since 1970 (UTC), from the extra fields or the DOS time
};

struct MemberCheck
{
    enum class Verdict
    {
        Ok,
        NotABackup, // no member named *.QLB (in any case)
        Refused,    // a member that is not restored; the archive is refused whole
        Encrypted,  // a member is encrypted with a zip password
    };
    Verdict verdict = Verdict::NotABackup;
    std::string offender;   // the member refused (Refused)
    std::string base;       // the header member's name without ".QLB" (Ok)
    std::string headerName; // the header member's name
    std::vector<BackupMember> members;
    std::vector<std::string> skipped; // files of the archive that are not the journal's, as stored
    std::uint64_t declaredTotal = 0;
};

// Checks every member of dir, whose positions the reader resolves through position (empty for one file).
MemberCheck CheckBackupMembers(Reader& archive, const Directory& dir, const PositionOf& position);

// True when name ends in ".qlb" in any letter case.
bool IsHeaderMemberName(const std::string& name);
// True for bytes that are well-formed UTF-8.
bool IsUtf8(const std::string& bytes);
// The checks a restored member's name and entry pass, for other archives read member by member: a stored name that
// stays inside the folder it is unpacked into, an entry that is a plain file (no link, device or folder), and a
// folder entry.
bool MemberStaysInside(const std::string& name);
bool IsPlainMemberEntry(const CentralEntry& entry);
bool IsFolderMemberEntry(const CentralEntry& entry);
// The modification time an entry records: its Unix extra field, else its NTFS one, else its DOS date and time
// (local time). nullopt when none is valid.
std::optional<std::int64_t> ModificationTime(const CentralEntry& entry);

} // namespace splitzip
