/*
 * Moves a settings record between a flat byte array and typed fields, and edits the fields in
 * memory. FromBytes and ToBytes walk the same offset table, using the little-endian helpers for
 * numbers, raw copies for arrays and the font structs' own Decode and Encode for nested parts.
 * Text accessors go through one pair of field helpers, which convert with DecodeHeaderText and
 * EncodeHeaderText. The password block is not a separate field: its methods read and write the
 * start of the reserved array, so it travels with the record through ToBytes. A change to one
 * direction of the conversion needs the matching change in the other.
 */
#include "store/JournalHeader.h"

#include "store/HeaderText.h"

#include <algorithm>
#include <cstring>

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor alignment matters;
// several numbers sit at odd offsets, such as the version at 923. Bytes 34 12 (hex) give 0x1234.
std::uint16_t DecodeLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t DecodeLE32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift: a plain byte promotes to int, and a top
    // byte of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void EncodeLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void EncodeLE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// N counts elements but is used as a byte count, so T must be one byte wide. The caller guarantees
// N readable bytes at p.
template <std::size_t N, typename T> void CopyIn(std::array<T, N>& field, const std::uint8_t* p)
{
    std::memcpy(field.data(), p, N);
}

template <std::size_t N, typename T> void CopyOut(const std::array<T, N>& field, std::uint8_t* p)
{
    std::memcpy(p, field.data(), N);
}

// A zero-terminated text field: the bytes before the first zero (the whole field if there is none).
template <std::size_t N> QString FieldText(const std::array<char, N>& field)
{
    // The search stops at the array's end, so a field filled to its last byte without a zero is
    // still read within bounds.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return DecodeHeaderText(QByteArray(field.data(), static_cast<qsizetype>(end - field.begin())));
}

// Copies the text and its terminator in, leaving the bytes after the terminator as they were.
template <std::size_t N> bool SetFieldText(std::array<char, N>& field, const QString& text)
{
    const QByteArray bytes = EncodeHeaderText(text);
    // Both tests come before any write, so a refused text leaves the field intact. One byte is
    // kept for the terminator: the 81-byte name takes 80 encoded bytes and refuses 81. A zero
    // inside the text is refused because FieldText would stop there and return a shorter text.
    if (static_cast<std::size_t>(bytes.size()) >= N || bytes.contains('\0'))
        return false;
    std::memcpy(field.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Writing "Ab" over "Garden" leaves A, b, zero, d, e, n, which reads back as "Ab". The
    // defaulted comparison still sees the old tail, so two records with the same visible text can
    // compare unequal.
    field[static_cast<std::size_t>(bytes.size())] = '\0';
    return true;
}

// Password block in the reserved area: signature (4) block version (2) hash string, zero-terminated (128).
constexpr char kBlockSignature[4] = {'Q', 'L', 'P', 'H'};
constexpr std::uint16_t kBlockVersion = 1;
constexpr std::size_t kBlockHashOffset = 6;
constexpr std::size_t kBlockHashSize = 128;
// 6 + 128 = 134 bytes. JournalKey.cpp asserts that the key record starts at this distance into the
// reserved area, so the block cannot grow without overlapping it.
constexpr std::size_t kBlockSize = kBlockHashOffset + kBlockHashSize;

} // namespace

QString EntryFontSpec::Face() const
{
    return FieldText(face);
}

bool EntryFontSpec::SetFace(const QString& name)
{
    return SetFieldText(face, name);
}

// Reads exactly kSize bytes from p without a length check; FromBytes has checked the whole record
// beforehand. The face starts at 2 + 4 = 6 and the flags at 6 + 100 = 106.
void EntryFontSpec::Decode(const std::uint8_t* p)
{
    // The cast back to a signed type restores negative heights: 0xFF38 becomes -200.
    height = static_cast<std::int16_t>(DecodeLE16(p));
    colour = DecodeLE32(p + 2);
    CopyIn(face, p + 6);
    bold = p[106];
    italic = p[107];
    underline = p[108];
    strikeOut = p[109];
}

void EntryFontSpec::Encode(std::uint8_t* p) const
{
    EncodeLE16(p, static_cast<std::uint16_t>(height));
    EncodeLE32(p + 2, colour);
    CopyOut(face, p + 6);
    p[106] = bold;
    p[107] = italic;
    p[108] = underline;
    p[109] = strikeOut;
}

QString PrintFontSpec::Face() const
{
    return FieldText(face);
}

bool PrintFontSpec::SetFace(const QString& name)
{
    return SetFieldText(face, name);
}

// Unlike EntryFontSpec, the face comes first and each flag takes four bytes, so the two layouts
// cannot share a decoder. The last word is carried along only so that Encode can put it back.
void PrintFontSpec::Decode(const std::uint8_t* p)
{
    CopyIn(face, p);
    size = static_cast<std::int32_t>(DecodeLE32(p + 100));
    pitchAndFamily = static_cast<std::int32_t>(DecodeLE32(p + 104));
    italic = static_cast<std::int32_t>(DecodeLE32(p + 108));
    underline = static_cast<std::int32_t>(DecodeLE32(p + 112));
    bold = static_cast<std::int32_t>(DecodeLE32(p + 116));
    reserved = static_cast<std::int32_t>(DecodeLE32(p + 120));
}

void PrintFontSpec::Encode(std::uint8_t* p) const
{
    CopyOut(face, p);
    EncodeLE32(p + 100, static_cast<std::uint32_t>(size));
    EncodeLE32(p + 104, static_cast<std::uint32_t>(pitchAndFamily));
    EncodeLE32(p + 108, static_cast<std::uint32_t>(italic));
    EncodeLE32(p + 112, static_cast<std::uint32_t>(underline));
    EncodeLE32(p + 116, static_cast<std::uint32_t>(bold));
    EncodeLE32(p + 120, static_cast<std::uint32_t>(reserved));
}

// Starts from a zeroed struct, so whatever is not set here, such as colours, date format, theme
// and the reserved area, stays zero. The setters' results are dropped because these short literals
// fit their fields.
JournalHeader JournalHeader::NewJournal()
{
    JournalHeader h;
    auto entryFont = [](EntryFontSpec& f, bool bold) {
        f.height = 200;
        (void)f.SetFace(QStringLiteral("Times New Roman"));
        f.bold = bold ? 1 : 0;
    };
    auto printFont = [](PrintFontSpec& f, int points) {
        (void)f.SetFace(QStringLiteral("Arial"));
        f.size = points;
        f.pitchAndFamily = 34;
    };
    entryFont(h.journalFont, false);
    h.leftMargin = 1080;
    h.topMargin = 720;
    h.rightMargin = 720;
    h.bottomMargin = 720;
    h.printHeader = 1;
    h.printFooter = 1;
    (void)h.SetHeaderText(QStringLiteral("Journal of ^N"));
    (void)h.SetFooterText(QStringLiteral("|Page ^P"));
    h.printEntryDate = 1;
    printFont(h.headerFont, 14);
    printFont(h.footerFont, 10);
    printFont(h.entryDateFont, 12);
    entryFont(h.topicFont, true);
    h.version = kCurrentVersion;
    h.reservedWord = kReservedWordValue;
    return h;
}

std::optional<JournalHeader> JournalHeader::FromBytes(const QByteArray& bytes)
{
    // This single check covers every read below: the last field starts at 927 and runs 4987 bytes,
    // ending exactly at 5914. The values themselves are not judged, so an unexpected version or
    // flag is loaded as it stands.
    if (static_cast<std::size_t>(bytes.size()) < kSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    JournalHeader h;
    CopyIn(h.name, p + kNameOffset);
    CopyIn(h.legacyPassword, p + kPasswordOffset);
    h.journalFont.Decode(p + kJournalFontOffset);
    h.leftMargin = static_cast<std::int32_t>(DecodeLE32(p + kMarginsOffset));
    h.topMargin = static_cast<std::int32_t>(DecodeLE32(p + kMarginsOffset + 4));
    h.rightMargin = static_cast<std::int32_t>(DecodeLE32(p + kMarginsOffset + 8));
    h.bottomMargin = static_cast<std::int32_t>(DecodeLE32(p + kMarginsOffset + 12));
    h.printHeader = p[kPrintHeaderOffset];
    h.printFooter = p[kPrintFooterOffset];
    CopyIn(h.reserved3, p + kReserved3Offset);
    CopyIn(h.headerText, p + kHeaderTextOffset);
    CopyIn(h.footerText, p + kFooterTextOffset);
    h.printEntryDate = p[kPrintEntryDateOffset];
    h.entryDateFormat = p[kEntryDateFormatOffset];
    h.entryDatePosition = p[kEntryDatePosOffset];
    h.headerFont.Decode(p + kHeaderFontOffset);
    h.footerFont.Decode(p + kFooterFontOffset);
    h.entryDateFont.Decode(p + kEntryDateFontOffset);
    h.topicFont.Decode(p + kTopicFontOffset);
    CopyIn(h.theme, p + kThemeOffset);
    h.version = static_cast<std::int16_t>(DecodeLE16(p + kVersionOffset));
    h.reservedWord = static_cast<std::int16_t>(DecodeLE16(p + kReservedWordOffset));
    // Taken whole, so the password block, the key record and any other bytes in the area survive a
    // load and save.
    CopyIn(h.reserved, p + kReservedOffset);
    return h;
}

// The fields adjoin without gaps from 0 to 5914, so each zero of the initial fill is overwritten.
// A field added or resized must keep that true, or bytes from the source record would be lost.
QByteArray JournalHeader::ToBytes() const
{
    QByteArray bytes(static_cast<qsizetype>(kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    CopyOut(name, p + kNameOffset);
    CopyOut(legacyPassword, p + kPasswordOffset);
    journalFont.Encode(p + kJournalFontOffset);
    EncodeLE32(p + kMarginsOffset, static_cast<std::uint32_t>(leftMargin));
    EncodeLE32(p + kMarginsOffset + 4, static_cast<std::uint32_t>(topMargin));
    EncodeLE32(p + kMarginsOffset + 8, static_cast<std::uint32_t>(rightMargin));
    EncodeLE32(p + kMarginsOffset + 12, static_cast<std::uint32_t>(bottomMargin));
    p[kPrintHeaderOffset] = printHeader;
    p[kPrintFooterOffset] = printFooter;
    CopyOut(reserved3, p + kReserved3Offset);
    CopyOut(headerText, p + kHeaderTextOffset);
    CopyOut(footerText, p + kFooterTextOffset);
    p[kPrintEntryDateOffset] = printEntryDate;
    p[kEntryDateFormatOffset] = entryDateFormat;
    p[kEntryDatePosOffset] = entryDatePosition;
    headerFont.Encode(p + kHeaderFontOffset);
    footerFont.Encode(p + kFooterFontOffset);
    entryDateFont.Encode(p + kEntryDateFontOffset);
    topicFont.Encode(p + kTopicFontOffset);
    CopyOut(theme, p + kThemeOffset);
    EncodeLE16(p + kVersionOffset, static_cast<std::uint16_t>(version));
    EncodeLE16(p + kReservedWordOffset, static_cast<std::uint16_t>(reservedWord));
    CopyOut(reserved, p + kReservedOffset);
    return bytes;
}

QString JournalHeader::Name() const
{
    return FieldText(name);
}

// Only the encoded length is tested here; the character limit kMaxNameChars is left to the caller.
bool JournalHeader::SetName(const QString& text)
{
    return SetFieldText(name, text);
}

QString JournalHeader::HeaderText() const
{
    return FieldText(headerText);
}

bool JournalHeader::SetHeaderText(const QString& text)
{
    return SetFieldText(headerText, text);
}

QString JournalHeader::FooterText() const
{
    return FieldText(footerText);
}

bool JournalHeader::SetFooterText(const QString& text)
{
    return SetFieldText(footerText, text);
}

QString JournalHeader::Theme() const
{
    return FieldText(theme);
}

// The field has 13 bytes, so at most 12 encoded bytes fit before the terminator.
bool JournalHeader::SetTheme(const QString& fileName)
{
    return SetFieldText(theme, fileName);
}

QString JournalHeader::LegacyPassword() const
{
    QByteArray plain;
    for (std::uint8_t b : legacyPassword) {
        // The end is tested on the stored byte, before the addend is applied. With no zero
        // present, all 11 bytes are taken.
        if (b == 0)
            break;
        // The inner cast keeps the sum modulo 256. Stored 0x2A gives 0x41, and stored 0xF9 gives
        // 0x110, cut to 0x10.
        plain.append(static_cast<char>(static_cast<std::uint8_t>(b + kPasswordAddend)));
    }
    return DecodeHeaderText(plain);
}

// The signature decides whether there is a block at all; past that point every failed test gives
// Unknown rather than None, so a block that cannot be read is not mistaken for a missing password.
JournalHeader::PasswordBlock JournalHeader::PasswordBlockKind() const
{
    if (std::memcmp(reserved.data(), kBlockSignature, sizeof kBlockSignature) != 0)
        return PasswordBlock::None;
    if (DecodeLE16(reserved.data() + 4) != kBlockVersion)
        return PasswordBlock::Unknown;
    const auto* hash = reserved.data() + kBlockHashOffset;
    const auto* end = std::find(hash, hash + kBlockHashSize, std::uint8_t{0});
    // The hash must have at least one byte and a zero within its 128 bytes. PasswordHash depends
    // on the second condition.
    if (end == hash || end == hash + kBlockHashSize)
        return PasswordBlock::Unknown;
    return PasswordBlock::Hash;
}

QByteArray JournalHeader::PasswordHash() const
{
    if (PasswordBlockKind() != PasswordBlock::Hash)
        return {};
    // This constructor reads up to the first zero, which the Hash result has shown to lie inside
    // the block.
    return QByteArray(reinterpret_cast<const char*>(reserved.data() + kBlockHashOffset));
}

void JournalHeader::SetPasswordHash(const QByteArray& hash)
{
    // Clears just the block's 134 bytes, leaving the key record behind it alone. It also removes
    // the tail of a longer earlier hash and supplies the terminator for the copy below.
    std::fill(reserved.begin(), reserved.begin() + kBlockSize, std::uint8_t{0});
    if (hash.isEmpty())
        return;
    std::memcpy(reserved.data(), kBlockSignature, sizeof kBlockSignature);
    EncodeLE16(reserved.data() + 4, kBlockVersion);
    // At most 127 bytes are copied, so the last byte of the hash area stays zero and
    // PasswordBlockKind finds a terminator.
    const auto n = std::min(static_cast<std::size_t>(hash.size()), kBlockHashSize - 1);
    std::memcpy(reserved.data() + kBlockHashOffset, hash.constData(), n);
}
