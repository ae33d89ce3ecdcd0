/*
 * Pins the byte layout of the 5914-byte journal header record and the text, password and memo
 * encodings used with it. Records are built as raw bytes or through NewJournal, passed through
 * FromBytes and ToBytes, and compared with bytes laid out by hand, so an error made the same way
 * in reading and writing still shows. ExpectedNewJournalRecord is the common baseline, which Put
 * and LE alter at fixed offsets. The tests share no state and can run in any order.
 */
#include "store/JournalHeader.h"
#include "store/ExpectedRecord.h"
#include "store/HeaderText.h"
#include "store/MemoScramble.h"
#include "store/PasswordHash.h"

#include <gtest/gtest.h>

#include <random>

TEST(JournalHeader, NewJournalRecordHasEveryFieldAtItsOffset)
{
    const QByteArray bytes = JournalHeader::NewJournal().ToBytes();
    // The size is asserted before the loop indexes the bytes, and the loop compares one byte at a
    // time so that a failure names the offset that differs.
    ASSERT_EQ(bytes.size(), 5914);
    const QByteArray expected = ExpectedNewJournalRecord();
    for (int i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i]) << "offset " << i;

    const JournalHeader h = JournalHeader::NewJournal();
    EXPECT_EQ(h.journalFont.Face(), "Times New Roman");
    EXPECT_FALSE(h.journalFont.IsBold());
    EXPECT_TRUE(h.topicFont.IsBold());
    EXPECT_EQ(h.HeaderText(), "Journal of ^N");
    EXPECT_EQ(h.footerFont.size, 10);
    EXPECT_EQ(h.PasswordBlockKind(), JournalHeader::PasswordBlock::None);
}

// Whatever a record holds (leftovers after terminators, flags of 2, negative margins, a full reserved area), an
// untouched record is written back byte for byte.
TEST(JournalHeader, AnyRecordReadsAndWritesBackUnchanged)
{
    // A fixed seed gives the same twenty records in every run, so a failing round can be repeated.
    std::mt19937 random(5914);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes(5914, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        const auto h = JournalHeader::FromBytes(bytes);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->ToBytes(), bytes);
    }
    // Input past byte 5914 is ignored: the eight extra bytes are accepted but do not come back
    // from ToBytes. One byte too few, or nothing, gives no header at all.
    QByteArray longer = ExpectedNewJournalRecord() + "trailing";
    ASSERT_TRUE(JournalHeader::FromBytes(longer).has_value());
    EXPECT_EQ(JournalHeader::FromBytes(longer)->ToBytes(), ExpectedNewJournalRecord());
    EXPECT_FALSE(JournalHeader::FromBytes(ExpectedNewJournalRecord().left(5913)).has_value());
    EXPECT_FALSE(JournalHeader::FromBytes({}).has_value());
}

TEST(JournalHeader, FieldsDecodeAsTheLayoutSays)
{
    QByteArray b = ExpectedNewJournalRecord();
    Put(b, 0, QByteArray("Family") + '\0' + "leftover");
    // Stored as FB FF FF FF, which must come back as a signed value and not as 4294967291.
    Put(b, 202, LE(static_cast<std::uint32_t>(-5), 4));
    Put(b, 94, LE(0x00FF8040, 4));
    Put(b, 106 + 92, "\x02"); // bold byte of the journal font: 2 is not set
    Put(b, 219, "\x02");
    Put(b, 428 + 108, LE(1, 4)); // italic of the header font
    // The version is a signed 16-bit field: FF FF reads as -1, not as 65535.
    Put(b, 923, LE(static_cast<std::uint16_t>(-1), 2));
    const auto h = JournalHeader::FromBytes(b);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->Name(), "Family");
    EXPECT_EQ(h->leftMargin, -5);
    EXPECT_EQ(h->journalFont.colour, 0x00FF8040u);
    EXPECT_FALSE(h->journalFont.IsBold());
    EXPECT_FALSE(h->PrintsFooter());
    EXPECT_TRUE(h->PrintsHeader());
    EXPECT_TRUE(h->headerFont.IsItalic());
    EXPECT_EQ(h->version, -1);
    // A flag of 2 reads as not set, yet the 2 itself is written back; decoding must not tidy up
    // the stored bytes.
    EXPECT_EQ(h->ToBytes(), b);
}

TEST(JournalHeader, TextSettersKeepTheFieldWidthAndTheBytesAfterTheTerminator)
{
    JournalHeader h = JournalHeader::NewJournal();
    // Eighty bytes is the longest name, since byte 80 is needed for the terminator. The limit
    // counts encoded bytes, not characters, so 80 letters fit while 41 omegas do not.
    ASSERT_TRUE(h.SetName(QString(80, QLatin1Char('n'))));
    EXPECT_EQ(h.Name().size(), 80);
    EXPECT_EQ(h.name[80], '\0');
    EXPECT_FALSE(h.SetName(QString(81, QLatin1Char('x'))));
    EXPECT_FALSE(h.SetName(QString(41, QChar(0x3A9)))); // 82 bytes in UTF-8
    EXPECT_EQ(h.Name().size(), 80);                     // refused texts change nothing

    ASSERT_TRUE(h.SetName(QStringLiteral("Short")));
    EXPECT_EQ(h.Name(), "Short");
    // "Short" takes bytes 0 to 4 and its terminator byte 5, so byte 6 must still hold the earlier
    // name. Zeroing the rest of the field would fail here.
    EXPECT_EQ(h.name[6], 'n'); // as the old text left it
    // The theme field takes 12 bytes of text: this name has 13, the next one exactly 12.
    EXPECT_FALSE(h.SetTheme(QStringLiteral("thirteen.dbfx")));
    EXPECT_TRUE(h.SetTheme(QStringLiteral("{j}faith.dbf")));
}

TEST(HeaderText, WindowsCodePageWhenPossibleElseUtf8)
{
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Plain"), "Plain"},
        {QStringLiteral("Caf\u00e9"), "Caf\xe9"},
        {QStringLiteral("\u20ac 5 \u2014 \u0178"), "\x80 5 \x97 \x9f"},
        {QStringLiteral("\u03a9mega"), "\xce\xa9mega"},
        {QStringLiteral("\u00e9\u4e2d"), "\xc3\xa9\xe4\xb8\xad"},
    };
    // One character outside Windows-1252 turns the whole text into UTF-8: in the last case the e
    // acute becomes C3 A9 instead of E9 because of its neighbour. Nothing marks which encoding was
    // used, so decoding relies on a lone E9 not being valid UTF-8.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeHeaderText(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(DecodeHeaderText(c.bytes), c.text) << c.text.toStdString();
    }
    // Bytes that are not UTF-8 read as Windows-1252; every byte reads back as itself.
    EXPECT_EQ(DecodeHeaderText("\xe9t\xe9"), QStringLiteral("\u00e9t\u00e9"));
    // Windows-1252 assigns no character to a few values, such as 0x81; these must survive both
    // directions too.
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        all.append(static_cast<char>(i));
    QByteArray again;
    ASSERT_TRUE(EncodeWindows1252(DecodeWindows1252(all), &again));
    EXPECT_EQ(again, all);
}

TEST(PasswordBlock, HashLivesInTheReservedAreaOnlyWhileSet)
{
    JournalHeader h = JournalHeader::NewJournal();
    const QByteArray hash = HashPassword(QStringLiteral("Secret"));
    ASSERT_TRUE(hash.startsWith("$argon2id$"));
    h.SetPasswordHash(hash);
    EXPECT_EQ(h.PasswordBlockKind(), JournalHeader::PasswordBlock::Hash);
    EXPECT_EQ(h.PasswordHash(), hash);
    // Four mark bytes open the reserved area. The byte after them is the version of the block,
    // which the end of this test sets to 9.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.reserved.data()), 4), "QLPH");

    const auto reread = JournalHeader::FromBytes(h.ToBytes());
    ASSERT_TRUE(reread.has_value());
    EXPECT_TRUE(VerifyPassword(reread->PasswordHash(), QStringLiteral("Secret")));
    EXPECT_FALSE(VerifyPassword(reread->PasswordHash(), QStringLiteral("secret")));
    EXPECT_FALSE(VerifyPassword(reread->PasswordHash(), QString()));

    // An empty hash removes the whole block, mark included, so the record equals that of a new
    // journal again.
    h.SetPasswordHash({});
    EXPECT_EQ(h.ToBytes(), ExpectedNewJournalRecord());

    // A marked block of another version cannot be checked and is not mistaken for "no password".
    h.SetPasswordHash(hash);
    h.reserved[4] = 9;
    EXPECT_EQ(h.PasswordBlockKind(), JournalHeader::PasswordBlock::Unknown);
    EXPECT_TRUE(h.PasswordHash().isEmpty());
}

TEST(PasswordBlock, LegacyFieldIsLoweredByTheAddend)
{
    JournalHeader h = JournalHeader::NewJournal();
    const QByteArray plain = "Pass\xe9";
    // The subtraction is done in int, and the outer cast wraps it back to one byte. Index 5 stays
    // zero and ends the password.
    for (int i = 0; i < plain.size(); ++i)
        h.legacyPassword[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) - kPasswordAddend);
    h.legacyPassword[6] = 0x41; // after the terminator: not part of the password
    EXPECT_EQ(h.LegacyPassword(), QStringLiteral("Pass\u00e9"));
    h.ClearLegacyPassword();
    EXPECT_TRUE(h.LegacyPassword().isEmpty());
}

TEST(MemoScramble, ChangesEveryByteAndUndoesItself)
{
    // The same function scrambles and unscrambles, so applying it twice must restore each of the
    // 256 values.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_NE(ScrambleMemoByte(byte), byte);
        EXPECT_EQ(ScrambleMemoByte(ScrambleMemoByte(byte)), byte);
    }
    const QByteArray rtf = "{\\rtf1\\ansi Caf\\'e9}";
    EXPECT_EQ(ScrambleMemo(ScrambleMemo(rtf)), rtf);
    // Words at a time over long memos: the same as byte by byte at every length and start.
    QByteArray memo(100, '\0');
    // As 37 is odd, the 100 bytes all differ, and a byte taken from the wrong place shows up.
    for (int i = 0; i < memo.size(); ++i)
        memo[i] = static_cast<char>(i * 37);
    // The lengths lie on both sides of 32 and 64, so whole blocks and remainders are both met. The
    // largest pair, start 5 and length 95, ends exactly at byte 100. Bytes outside the range must
    // stay as they were.
    for (int start : {0, 1, 5})
        for (int length : {0, 1, 31, 32, 33, 63, 64, 95}) {
            QByteArray wide = memo;
            ScrambleMemo(wide.data() + start, static_cast<std::size_t>(length));
            for (int i = 0; i < memo.size(); ++i) {
                const bool inside = i >= start && i < start + length;
                ASSERT_EQ(static_cast<std::uint8_t>(wide[i]), inside
                                                                  ? ScrambleMemoByte(static_cast<std::uint8_t>(memo[i]))
                                                                  : static_cast<std::uint8_t>(memo[i]))
                    << start << " " << length << " " << i;
            }
        }
    // The old scheme adds a constant, which does not undo itself, so it needs a separate inverse.
    EXPECT_EQ(UnscrambleOldMemo(ScrambleOldMemo(rtf)), rtf);
    EXPECT_EQ(static_cast<std::uint8_t>(ScrambleOldMemo("A")[0]), 'A' + kOldMemoAddend);
}
