#pragma once

// The set stamp: the mark that ties a table's DBF and FPT to one save. Every save writes the same generation (a
// counter and a random id) into both files, and records in the FPT the DBF's record count and update date and the
// FPT's own next free block as they were then. Files copied one at a time by a sync program then show when they
// come from different saves, and a write by another xBase program shows because the recorded figures no longer
// match. The bytes are those other readers leave alone (docs/formats/dbf.md, fpt.md); the CDX is not stamped.

#include "xbase/Status.h"

#include <array>
#include <cstdint>
#include <string>

namespace xbase::stamp {

struct Generation
{
    std::uint32_t counter = 0;
    std::array<unsigned char, 8> id{};
    bool operator==(const Generation&) const = default;
};

// What the DBF's header holds: its stamp, when it has one, and the figures the FPT records of it.
struct DbfStamp
{
    bool present = false;
    Generation generation;
    std::uint32_t count = 0;          // the header's record count
    int year = 0, month = 0, day = 0; // the header's update date
};

struct FptStamp
{
    bool present = false;
    Generation generation;
    std::uint32_t recordedCount = 0;
    int recordedYear = 0, recordedMonth = 0, recordedDay = 0;
    std::uint32_t recordedNextFree = 0;
    Generation previous;        // the DBF's stamp that this one replaced (zero when it had none)
    std::uint32_t nextFree = 0; // the header's next free block now
};

// The stamps of the files; Corrupt for a file too short for its header.
Result<DbfStamp> ReadDbf(const std::string& path);
Result<FptStamp> ReadFpt(const std::string& path);
// Stamps both files with generation (the FPT first), recording the DBF's count and date, the FPT's
// next free block and the DBF's stamp that it replaces, as they are on disk now. The stamp is not synced: the save
// synced its data already, and a stamp lost to a power cut leaves figures that differ (checked as damage is) or an
// FPT one stamp ahead (finished at the next open); only the loss of the FPT's stamp alone shows a mixed set.
Status Write(const std::string& dbfPath, const std::string& fptPath, const Generation& generation);

// Where the stamp lies (exposed for tests that craft files).
constexpr int kDbfMarkOffset = 12;    // 'Q' 'S'
constexpr int kDbfCounterOffset = 16; // LE32
constexpr int kDbfIdOffset = 20;      // 8 bytes
constexpr int kDbfCheckOffset = 30;   // Fletcher-16 of bytes 12-13 and 16-27
constexpr int kFptStampOffset = 20;   // 'Q' 'S' 1 0, then the fields below, big-endian
constexpr int kFptStampSize = 42;     // bytes 20-61; 62-511 stay zero

} // namespace xbase::stamp
