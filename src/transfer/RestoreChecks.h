#pragma once

// What a backup archive must be before anything of it is written: one journal header member, members named after
// it and nothing else, plain files only, each member's bytes inside the archive and apart from the others.
// Standard library only (fuzzed with the joiner).

#include "transfer/SplitZipFormat.h"

namespace splitzip {

inline constexpr std::size_t kMaxBackupMembers = 100;

struct BackupMember
{
    std::size_t index = 0;  // in the central directory (and in libzip)
    std::string name;       // UTF-8
    std::uint64_t size = 0; // as declared
    std::uint32_t crc = 0;
};

struct MemberCheck
{
    enum class Verdict
    {
        Ok,
        NotABackup, // no member named *.QLB (in any case)
        Refused,    // a member that is not restored; the archive is refused whole
    };
    Verdict verdict = Verdict::NotABackup;
    std::string offender;   // the member refused (Refused)
    std::string base;       // the header member's name without ".QLB" (Ok)
    std::string headerName; // the header member's name
    std::vector<BackupMember> members;
    std::uint64_t declaredTotal = 0;
};

// Checks every member of dir, whose positions the reader resolves through position (empty for one file).
MemberCheck CheckBackupMembers(Reader& archive, const Directory& dir, const PositionOf& position);

// True when name ends in ".qlb" in any letter case.
bool IsHeaderMemberName(const std::string& name);
// True for bytes that are well-formed UTF-8.
bool IsUtf8(const std::string& bytes);
// The checks a restored member's name and entry pass, for other archives read member by member: a plain file name
// (no folder part, drive or control character; UTF-8), and an entry that is a plain file (no link, device or folder).
bool IsPlainMemberName(const std::string& name);
bool IsPlainMemberEntry(const CentralEntry& entry);

} // namespace splitzip
