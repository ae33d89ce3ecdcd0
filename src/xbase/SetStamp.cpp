/*
 * Reads and writes the small checked marks by which a DBF and its FPT show that they belong to the
 * same save. Reading returns a stamp as present when its marks and checksum agree, and as absent
 * otherwise; the plain header figures are filled in either way, so a caller can compare them with
 * the recorded ones. Writing goes to the FPT first, with a note of the DBF's former stamp, and
 * then to the DBF. DBF numbers are little-endian and FPT numbers big-endian, so figures are
 * converted on the way across.
 */
#include "xbase/SetStamp.h"

#include "xbase/Bytes.h"
#include "xbase/File.h"

#include <cstring>

namespace xbase::stamp {

using namespace xbase::bytes;

namespace {

constexpr unsigned char kMark0 = 'Q';
constexpr unsigned char kMark1 = 'S';
// ReadFpt treats a stamp with another value here as absent, so a change to the field positions
// below needs a new value.
constexpr unsigned char kFptLayout = 1;

// start carries both running sums over from an earlier range, so two separate ranges are summed as
// if joined. For the bytes 'Q' 'S' (81, 83), a goes 81, 164 and b goes 81, 245, giving 0xF5A4.
std::uint16_t Fletcher16(const unsigned char* p, std::size_t n, std::uint16_t start = 0)
{
    std::uint32_t a = start & 0xFF, b = start >> 8;
    for (std::size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 255;
        b = (b + a) % 255;
    }
    return static_cast<std::uint16_t>((b << 8) | a);
}

std::uint16_t DbfCheck(const unsigned char* h)
{
    // Covers the marks, then the counter and id as one run of 12 bytes. Header bytes outside
    // these, such as the record count, can change without making the stamp invalid.
    return Fletcher16(h + kDbfCounterOffset, 12, Fletcher16(h + kDbfMarkOffset, 2));
}

// FPT stamp fields, relative to kFptStampOffset.
constexpr int kCounter = 4, kId = 8, kCount = 16, kDate = 20, kNextFree = 24, kPreviousCounter = 28, kPreviousId = 32,
              kCheck = 40;

} // namespace

Result<DbfStamp> ReadDbf(const std::string& path)
{
    auto file = File::Open(path, Access::ReadOnly);
    if (!file)
        return file.status();
    unsigned char h[32];
    if (file->size() < sizeof h)
        return Status::Corrupt(path + ": truncated header");
    if (Status s = file->ReadExact(0, h, sizeof h); !s)
        return s;
    DbfStamp out;
    out.count = DecodeLE32(h + 4);
    // The header keeps the year as an offset from 1900: 126 means 2026.
    out.year = 1900 + h[1];
    out.month = h[2];
    out.day = h[3];
    out.present = h[kDbfMarkOffset] == kMark0 && h[kDbfMarkOffset + 1] == kMark1 &&
                  DecodeLE16(h + kDbfCheckOffset) == DbfCheck(h);
    if (out.present) {
        out.generation.counter = DecodeLE32(h + kDbfCounterOffset);
        std::memcpy(out.generation.id.data(), h + kDbfIdOffset, 8);
    }
    return out;
}

Result<FptStamp> ReadFpt(const std::string& path)
{
    auto file = File::Open(path, Access::ReadOnly);
    if (!file)
        return file.status();
    unsigned char h[kFptStampOffset + kFptStampSize];
    if (file->size() < 512)
        return Status::Corrupt(path + ": truncated header");
    if (Status s = file->ReadExact(0, h, sizeof h); !s)
        return s;
    FptStamp out;
    out.nextFree = DecodeBE32(h);
    const unsigned char* s = h + kFptStampOffset;
    // The checksum covers the 40 bytes before it, marks and layout included, so a partly written
    // stamp reads as absent and not as an error.
    out.present =
        s[0] == kMark0 && s[1] == kMark1 && s[2] == kFptLayout && DecodeBE16(s + kCheck) == Fletcher16(s, kCheck);
    if (out.present) {
        out.generation.counter = DecodeBE32(s + kCounter);
        std::memcpy(out.generation.id.data(), s + kId, 8);
        out.recordedCount = DecodeBE32(s + kCount);
        out.recordedYear = 1900 + s[kDate];
        out.recordedMonth = s[kDate + 1];
        out.recordedDay = s[kDate + 2];
        out.recordedNextFree = DecodeBE32(s + kNextFree);
        out.previous.counter = DecodeBE32(s + kPreviousCounter);
        std::memcpy(out.previous.id.data(), s + kPreviousId, 8);
    }
    return out;
}

Status Write(const std::string& dbfPath, const std::string& fptPath, const Generation& generation)
{
    // Both files are opened and both headers read before the first write, so a failure up to there
    // leaves the pair as it was.
    auto dbf = File::Open(dbfPath, Access::ReadWrite);
    if (!dbf)
        return dbf.status();
    auto fpt = File::Open(fptPath, Access::ReadWrite);
    if (!fpt)
        return fpt.status();
    unsigned char h[32];
    unsigned char f[4];
    if (dbf->size() < sizeof h || fpt->size() < 512)
        return Status::Corrupt(dbfPath + ": truncated header");
    if (Status s = dbf->ReadExact(0, h, sizeof h); !s)
        return s;
    if (Status s = fpt->ReadExact(0, f, sizeof f); !s)
        return s;

    // Starting from zeros gives the unused bytes a fixed value for the checksum, and leaves the
    // previous stamp zero when the DBF has none.
    unsigned char s[kFptStampSize] = {};
    s[0] = kMark0;
    s[1] = kMark1;
    s[2] = kFptLayout;
    EncodeBE32(s + kCounter, generation.counter);
    std::memcpy(s + kId, generation.id.data(), 8);
    EncodeBE32(s + kCount, DecodeLE32(h + 4));
    s[kDate] = h[1];
    s[kDate + 1] = h[2];
    s[kDate + 2] = h[3];
    EncodeBE32(s + kNextFree, DecodeBE32(f));
    // The DBF's stamp now, so that a stop before the DBF is stamped can be told from files of two saves.
    if (h[kDbfMarkOffset] == kMark0 && h[kDbfMarkOffset + 1] == kMark1 &&
        DecodeLE16(h + kDbfCheckOffset) == DbfCheck(h)) {
        EncodeBE32(s + kPreviousCounter, DecodeLE32(h + kDbfCounterOffset));
        std::memcpy(s + kPreviousId, h + kDbfIdOffset, 8);
    }
    // Comes after all the other fields are set, since it sums them.
    EncodeBE16(s + kCheck, Fletcher16(s, kCheck));
    if (Status st = fpt->Write(kFptStampOffset, s, sizeof s); !st)
        return st;

    h[kDbfMarkOffset] = kMark0;
    h[kDbfMarkOffset + 1] = kMark1;
    EncodeLE32(h + kDbfCounterOffset, generation.counter);
    std::memcpy(h + kDbfIdOffset, generation.id.data(), 8);
    // Computed over the new marks, counter and id already placed in h, so it must follow them.
    EncodeLE16(h + kDbfCheckOffset, DbfCheck(h));
    // Three writes, because the header bytes between these ranges are not part of the stamp and
    // are left alone. The checksum goes last: until it is there, the new counter and id do not
    // normally pass the test in ReadDbf.
    if (Status st = dbf->Write(kDbfMarkOffset, h + kDbfMarkOffset, 2); !st)
        return st;
    if (Status st = dbf->Write(kDbfCounterOffset, h + kDbfCounterOffset, 12); !st)
        return st;
    return dbf->Write(kDbfCheckOffset, h + kDbfCheckOffset, 2);
}

} // namespace xbase::stamp
