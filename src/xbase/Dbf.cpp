/*
 * Turns the start of a DBF table into a Header and back. ReadHeader checks the fixed header, walks
 * the field descriptors up to the terminator and derives each field's offset from the widths
 * before it; EncodeHeader lays out the same bytes from the field list, again computing offsets and
 * lengths itself. EncodeDateAndCount is shared by the full encoding and by callers that refresh
 * only those seven bytes.
 */
#include "xbase/Dbf.h"

#include "xbase/Bytes.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace xbase::dbf {

using namespace xbase::bytes;

namespace {
constexpr std::uint64_t kHeadGuess = 1024; // bytes read at once for the header and its field descriptors
} // namespace

bool Header::hasMemo() const
{
    // Goes by the field types alone; the version byte is not consulted.
    for (const Field& f : fields)
        if (f.type == 'M' || f.type == 'G' || f.type == 'P')
            return true;
    return false;
}

void Today(int& year, int& month, int& day)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Gives the local date, not UTC; tm_year counts from 1900 and tm_mon from 0.
    localtime_r(&now, &tm);
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
}

// On failure out may be partly filled, so use it only after an Ok status.
Status ReadHeader(const File& file, Header& out)
{
    const std::string& where = file.path();
    auto corrupt = [&](const std::string& what) { return Status::Corrupt(where + ": " + what); };
    out = Header{};
    if (file.size() < kHeaderSize)
        return corrupt("truncated header");
    // One read for the header and, in all but tables of very many fields, the field descriptors after it.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kHeadGuess)), '\0');
    if (Status s = file.ReadExact(0, head.data(), head.size()); !s)
        return s;
    const auto* h = U(head.data());
    out.version = h[0];
    out.year = 1900 + h[1];
    out.month = h[2];
    out.day = h[3];
    out.count = DecodeLE32(h + 4);
    out.headerLength = DecodeLE16(h + 8);
    out.recordLength = DecodeLE16(h + 10);
    out.flags = h[kFlagsOffset];
    out.codePage = h[kCodePageOffset];
    switch (out.version) {
    case 0x02:
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0xFB:
        break;
    default:
        return Status::Corrupt(where + ": not a DBF (version byte " + std::to_string(out.version) + ")");
    }
    if (out.headerLength < kHeaderSize + 1 || out.headerLength > file.size())
        return corrupt("header length " + std::to_string(out.headerLength));
    if (out.recordLength < 1)
        return corrupt("record length 0");

    std::string desc;
    // With the 1024-byte first read, 30 fields (32 + 960 + 1 = 993 bytes) need no second read,
    // while 31 fields (1025 bytes) do.
    if (out.headerLength <= head.size()) {
        desc.assign(head, kHeaderSize, out.headerLength - kHeaderSize);
    } else {
        desc.assign(out.headerLength - kHeaderSize, '\0');
        if (Status s = file.ReadExact(kHeaderSize, desc.data(), desc.size()); !s)
            return s;
    }
    // Byte 0 of a record is the deleted flag. The displacement stored in the descriptor is
    // ignored; widths 10 and 8 give offsets 1 and 11.
    int offset = 1;
    bool terminated = false;
    for (std::size_t at = 0; at < desc.size(); at += kDescriptorSize) {
        const auto* d = U(desc.data() + at);
        // Tested before the full-descriptor check below, because the terminator may be the
        // header's last byte with no 32 bytes left.
        if (d[0] == kTerminator) {
            terminated = true;
            break;
        }
        if (at + kDescriptorSize > desc.size())
            break;
        Field f;
        std::size_t n = 0;
        // The name may fill all 11 bytes without a NUL, so the scan is bounded.
        while (n < 11 && d[n] != 0)
            ++n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        for (char& c : f.name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        f.type = static_cast<char>(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        f.offset = offset;
        // A zero first byte, such as padding where the terminator belongs, ends up here.
        if (f.name.empty())
            return corrupt("field without a name");
        if (f.width < 1)
            return corrupt("field " + f.name + " has width 0");
        offset += f.width;
        // offset is now the end of this field; equal to the record length is allowed, and so are
        // unused bytes after the last field.
        if (static_cast<std::uint32_t>(offset) > out.recordLength)
            return corrupt("fields wider than the record length " + std::to_string(out.recordLength));
        out.fields.push_back(std::move(f));
        if (out.fields.size() > 2048)
            return corrupt("too many fields");
    }
    if (!terminated && out.fields.empty())
        return corrupt("no field descriptors");
    if (out.fields.empty())
        return corrupt("no fields");
    // Computed in 64 bits, since count times record length can exceed 32. A missing end-of-file
    // byte is tolerated.
    const std::uint64_t need = out.headerLength + static_cast<std::uint64_t>(out.count) * out.recordLength;
    if (need > file.size())
        return corrupt("record count " + std::to_string(out.count) + " larger than the file holds");
    return Status::Ok();
}

// Updates h as well: field offsets, header length and record length are overwritten from the
// fields.
std::string EncodeHeader(Header& h)
{
    h.headerLength = static_cast<std::uint32_t>(kHeaderSize + kDescriptorSize * h.fields.size() + 1);
    std::uint32_t recLen = 1;
    for (Field& f : h.fields) {
        f.offset = static_cast<int>(recLen);
        recLen += static_cast<std::uint32_t>(f.width);
    }
    h.recordLength = recLen;
    std::string out(h.headerLength, '\0');
    auto* b = U(out.data());
    b[0] = h.version;
    EncodeDateAndCount(h, b + 1);
    EncodeLE16(b + 8, static_cast<std::uint16_t>(h.headerLength));
    EncodeLE16(b + 10, static_cast<std::uint16_t>(h.recordLength));
    b[kFlagsOffset] = h.flags;
    b[kCodePageOffset] = h.codePage;
    unsigned char* d = b + kHeaderSize;
    for (const Field& f : h.fields) {
        // At most 10 bytes are copied into the zeroed buffer, so byte 10 stays NUL and ends the
        // name.
        std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        EncodeLE32(d + 12, static_cast<std::uint32_t>(f.offset));
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        d += kDescriptorSize;
    }
    *d = kTerminator;
    return out;
}

void EncodeDateAndCount(const Header& h, unsigned char* out7)
{
    // Stored as years since 1900, so 2024 becomes 124, and ReadHeader adds the 1900 back.
    out7[0] = static_cast<unsigned char>(h.year - 1900);
    out7[1] = static_cast<unsigned char>(h.month);
    out7[2] = static_cast<unsigned char>(h.day);
    EncodeLE32(out7 + 3, h.count);
}

} // namespace xbase::dbf
