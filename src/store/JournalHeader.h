#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The journal's settings record, held in the header file (.QLB) as exactly 5914 bytes. Every field is kept as the
// bytes it was read from (texts keep whatever follows their terminator, flags keep values other than 0 and 1), so
// that reading and writing an untouched record gives the same bytes. docs/formats/journal-header.md has the layout.

// Default character format of entries and of topic headings, 110 bytes.
struct EntryFontSpec
{
    static constexpr std::size_t kSize = 110;
    // height (2) colour (4) face (100) bold, italic, underline, strike-out (1 each)
    std::int16_t height = 0;
    std::uint32_t colour = 0; // 0x00BBGGRR
    std::array<char, 100> face{};
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;

    QString Face() const;
    // Returns false and changes nothing when the encoded name does not fit the field.
    [[nodiscard]] bool SetFace(const QString& name);
    bool IsBold() const { return bold == 1; }
    bool IsItalic() const { return italic == 1; }
    bool IsUnderline() const { return underline == 1; }
    bool IsStrikeOut() const { return strikeOut == 1; }

    void Decode(const std::uint8_t* p);
    void Encode(std::uint8_t* p) const;
    bool operator==(const EntryFontSpec&) const = default;
};

// Font of the printed header, footer and entry dates, 124 bytes.
struct PrintFontSpec
{
    static constexpr std::size_t kSize = 124;
    // face (100) size (4) pitch and family (4) italic (4) underline (4) bold (4) reserved (4)
    std::array<char, 100> face{};
    std::int32_t size = 0; // whole points
    std::int32_t pitchAndFamily = 0;
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t bold = 0;
    std::int32_t reserved = 0;

    QString Face() const;
    [[nodiscard]] bool SetFace(const QString& name);
    bool IsItalic() const { return italic == 1; }
    bool IsUnderline() const { return underline == 1; }
    bool IsBold() const { return bold == 1; }

    void Decode(const std::uint8_t* p);
    void Encode(std::uint8_t* p) const;
    bool operator==(const PrintFontSpec&) const = default;
};

struct JournalHeader
{
    static constexpr std::size_t kSize = 5914;
    static constexpr std::int16_t kCurrentVersion = 3;
    static constexpr std::int16_t kReservedWordValue = 50;
    // What the user may type: a name of at most 80 characters that fills no more than its field's 80 bytes in
    // the stored form, and a password of at most 10 characters, as the legacy field had. An encrypted journal
    // uses no such field (its key record is the only check of the password), so its password may be longer.
    static constexpr int kNameBytes = 80;
    static constexpr int kMaxNameChars = 80;
    static constexpr int kMaxPasswordChars = 10;
    static constexpr int kMaxEncryptedPasswordChars = 128;

    // Offsets from the start of the record.
    static constexpr std::size_t kNameOffset = 0;              // 81, zero-terminated
    static constexpr std::size_t kPasswordOffset = 81;         // 11, legacy scrambled password
    static constexpr std::size_t kJournalFontOffset = 92;      // EntryFontSpec
    static constexpr std::size_t kMarginsOffset = 202;         // 4 x int32: left, top, right, bottom
    static constexpr std::size_t kPrintHeaderOffset = 218;     // flag
    static constexpr std::size_t kPrintFooterOffset = 219;     // flag
    static constexpr std::size_t kReserved3Offset = 220;       // 3
    static constexpr std::size_t kHeaderTextOffset = 223;      // 101
    static constexpr std::size_t kFooterTextOffset = 324;      // 101
    static constexpr std::size_t kPrintEntryDateOffset = 425;  // flag
    static constexpr std::size_t kEntryDateFormatOffset = 426; // 0 to 20
    static constexpr std::size_t kEntryDatePosOffset = 427;    // 0 centred, 1 left
    static constexpr std::size_t kHeaderFontOffset = 428;      // PrintFontSpec
    static constexpr std::size_t kFooterFontOffset = 552;      // PrintFontSpec
    static constexpr std::size_t kEntryDateFontOffset = 676;   // PrintFontSpec
    static constexpr std::size_t kTopicFontOffset = 800;       // EntryFontSpec
    static constexpr std::size_t kThemeOffset = 910;           // 13
    static constexpr std::size_t kVersionOffset = 923;         // int16
    static constexpr std::size_t kReservedWordOffset = 925;    // int16
    static constexpr std::size_t kReservedOffset = 927;        // 4987, holds the password block
    static constexpr std::size_t kReservedSize = kSize - kReservedOffset;

    std::array<char, 81> name{};
    std::array<std::uint8_t, 11> legacyPassword{}; // as stored: each byte lowered by the addend
    EntryFontSpec journalFont;
    std::int32_t leftMargin = 0;
    std::int32_t topMargin = 0;
    std::int32_t rightMargin = 0;
    std::int32_t bottomMargin = 0;
    std::uint8_t printHeader = 0;
    std::uint8_t printFooter = 0;
    std::array<std::uint8_t, 3> reserved3{};
    std::array<char, 101> headerText{};
    std::array<char, 101> footerText{};
    std::uint8_t printEntryDate = 0;
    std::uint8_t entryDateFormat = 0;
    std::uint8_t entryDatePosition = 0;
    PrintFontSpec headerFont;
    PrintFontSpec footerFont;
    PrintFontSpec entryDateFont;
    EntryFontSpec topicFont;
    std::array<char, 13> theme{};
    std::int16_t version = 0;
    std::int16_t reservedWord = 0;
    std::array<std::uint8_t, kReservedSize> reserved{};

    // The record of a new journal: name and password empty.
    static JournalHeader NewJournal();
    // Empty optional unless bytes holds at least kSize bytes; only the first kSize are used.
    static std::optional<JournalHeader> FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;

    QString Name() const;
    [[nodiscard]] bool SetName(const QString& text);
    QString HeaderText() const;
    [[nodiscard]] bool SetHeaderText(const QString& text);
    QString FooterText() const;
    [[nodiscard]] bool SetFooterText(const QString& text);
    QString Theme() const;
    [[nodiscard]] bool SetTheme(const QString& fileName);
    bool PrintsHeader() const { return printHeader == 1; }
    bool PrintsFooter() const { return printFooter == 1; }
    bool PrintsEntryDate() const { return printEntryDate == 1; }

    // The legacy password field, unscrambled; empty when the field is empty.
    QString LegacyPassword() const;
    void ClearLegacyPassword() { legacyPassword.fill(0); }

    // The Argon2id hash string kept in the reserved area while a password is set.
    enum class PasswordBlock
    {
        None,    // no block: the journal has no password, or only a legacy one
        Hash,    // a block this program understands
        Unknown, // marked as a password block, but of a kind this program cannot check
    };
    PasswordBlock PasswordBlockKind() const;
    QByteArray PasswordHash() const;
    // An empty hash removes the block and leaves the area zero.
    void SetPasswordHash(const QByteArray& hash);

    bool operator==(const JournalHeader&) const = default;
};

// Addend of the legacy password scramble: stored byte = plain byte - addend (mod 256).
inline constexpr std::uint8_t kPasswordAddend = 0x17;
