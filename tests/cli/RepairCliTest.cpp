// Journals whose index or one record's date is damaged, on real files: readers say so in words and stop, a backup
// is still made and says so, and rebuild gives every entry back.

#include "CliRunner.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/StoreErrors.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "xbase/Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using clitest::Outcome;

Outcome Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

constexpr int kDays = 150; // enough for the DATE tag to hold two leaves under a root

// Months of 28 days make each result a real calendar date, and the dates rise with i, so the order
// of writing is also date order. Day(0) is 20240101, Day(40) is 20240213 (40 / 28 = 1, 40 % 28 =
// 12) and Day(149) is 20240610. This holds for i from 0 to 335; 336 would give month 13.
QString Day(int i)
{
    return QStringLiteral("2024%1%2").arg(1 + i / 28, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

QByteArray TextOf(int i)
{
    return "the entry of day " + QByteArray::number(i);
}

// A leaf of the DATE tag whose right sibling pointer a killed split left pointing nowhere.
bool BreakASiblingPointer(const QString& cdx)
{
    QByteArray bytes = testfiles::ReadAll(cdx);
    // The directory's header and leaf and the tag's header come first; the tag's pages follow them.
    for (qsizetype at = 1024 + 512 + 1024; at + 512 <= bytes.size(); at += 512) {
        auto* page = reinterpret_cast<unsigned char*>(bytes.data() + at);
        const unsigned attr = xbase::bytes::DecodeLE16(page);
        // The value 2 in the attributes marks a leaf, and 0xFFFFFFFF at offset 8 means no right
        // neighbour. The last leaf already holds that value, so the search takes the first leaf
        // that still has a neighbour to lose.
        if ((attr & 2) != 0 && xbase::bytes::DecodeLE32(page + 8) != 0xFFFFFFFFu) {
            xbase::bytes::EncodeLE32(page + 8, 0xFFFFFFFFu);
            return testfiles::WriteAll(cdx, bytes);
        }
    }
    // With a single leaf there is no pointer to break; false then fails the caller's assertion,
    // rather than letting the test run on a sound index.
    return false;
}

qsizetype Lines(const QByteArray& out)
{
    return out.count('\n');
}

class RepairCliTest : public ::testing::Test
{
protected:
    // Writes one entry per command in date order, which puts Day(i) in record i + 1; the record
    // arithmetic in the later tests relies on that.
    void SetUp() override
    {
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
        for (int i = 0; i < kDays; ++i)
            ASSERT_EQ(Cli({"write", Journal(), Day(i)}, TextOf(i)).code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
    QString Base() const { return m_dir.filePath("diary"); }
    QString Cdx() const { return m_dir.filePath("diary.CDX"); }

    // Compares the whole list of days in order, so a lost, doubled or misplaced entry fails it,
    // then reads the texts of days 0, 75 and 149. leftOut names a day expected to be missing; the
    // empty default matches no day.
    void ExpectEveryEntry(const QString& leftOut = {})
    {
        QStringList days;
        for (int i = 0; i < kDays; ++i)
            if (Day(i) != leftOut)
                days << Day(i);
        const Outcome listed = Cli({"list", Journal()});
        ASSERT_EQ(listed.code, 0) << listed.err.constData();
        QStringList seen;
        for (const QString& line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen << line.left(8);
        EXPECT_EQ(seen, days);
        for (int i : {0, kDays / 2, kDays - 1}) {
            if (Day(i) != leftOut) {
                EXPECT_EQ(Cli({"read", Journal(), Day(i)}).out, TextOf(i) + "\n");
            }
        }
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RepairCliTest, ADamagedIndexIsReportedBackedUpAndRebuiltFromTheRecords)
{
    const struct
    {
        const char* name;
        std::function<bool(const QString&)> damage;
        // Whether the rebuild is expected to leave the old index behind with .damaged added to its
        // name; a deleted index leaves nothing to keep.
        bool keptAside;
    } cases[] = {
        {"a zeroed page", [](const QString& cdx) { return testfiles::CorruptBytes(cdx, 2560, 512, '\0'); }, true},
        {"cut to 1024 bytes", [](const QString& cdx) { return testfiles::TruncateTo(cdx, 1024); }, true},
        {"deleted", [](const QString& cdx) { return QFile::remove(cdx); }, false},
        {"a killed leaf split", BreakASiblingPointer, true},
    };
    // An untouched copy, taken before the first damage. Each case starts from it, because the one
    // before ends with a rebuilt index and a changed entry.
    QTemporaryDir sound;
    ASSERT_TRUE(testfiles::CopyFiles(m_dir.path(), sound.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(name));
        ASSERT_TRUE(testfiles::CopyFiles(sound.path(), m_dir.path()));
        ASSERT_TRUE(c.damage(Cdx()));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("out")));

        const QByteArray sentence =
            "The index of " + QFile::encodeName(Cdx()) +
            " is damaged; open the journal in Quillora or run quillora-cli rebuild to repair it.";
        for (const QStringList& reader :
             {QStringList{"list", Journal()}, QStringList{"export", Journal(), m_dir.filePath("out")}}) {
            const Outcome read = Cli(reader);
            EXPECT_EQ(read.code, 1) << reader.first().toStdString();
            EXPECT_TRUE(read.err.contains(sentence)) << reader.first().toStdString() << ": " << read.err.constData();
        }
        // A seek that passes the damage gives the right entry; one that meets it stops with the same words.
        for (int i : {0, kDays - 1}) {
            // Which of these two days can still be found depends on the kind of damage, so both
            // outcomes are accepted; what may not happen is exit code 0 with the wrong text.
            const Outcome read = Cli({"read", Journal(), Day(i)});
            if (read.code == 0)
                EXPECT_EQ(read.out, TextOf(i) + "\n");
            else
                EXPECT_TRUE(read.err.contains(sentence)) << read.err.constData();
        }
        // A write is refused while the index is damaged; the same write succeeds at the end of the
        // loop, after the rebuild.
        const Outcome refused = Cli({"write", Journal(), Day(0)}, "changed");
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("(quillora-cli rebuild)")) << refused.err.constData();

        // A damaged index does not fail a backup: the exit code is 0, and the warning goes to
        // standard error.
        const Outcome backup = Cli({"backup", Journal(), m_dir.filePath("copy.zip")});
        EXPECT_EQ(backup.code, 0) << backup.err.constData();
        EXPECT_TRUE(QFile::exists(m_dir.filePath("copy.zip")));
        EXPECT_TRUE(backup.err.contains("The backup holds the journal with its damaged index. " + sentence))
            << backup.err.constData();
        QFile::remove(m_dir.filePath("copy.zip"));

        const Outcome rebuilt = Cli({"rebuild", Journal()});
        EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.constData();
        // Must come before the write below, which replaces the text of Day(0) that this check
        // reads.
        ExpectEveryEntry();
        EXPECT_EQ(QFile::exists(Cdx() + ".damaged"), c.keptAside);
        // The next rebuild, of a sound index, lets the old one go.
        EXPECT_EQ(Cli({"rebuild", Journal()}).code, 0);
        EXPECT_FALSE(QFile::exists(Cdx() + ".damaged"));
        EXPECT_EQ(Cli({"write", Journal(), Day(0)}, "changed").code, 0);
        EXPECT_EQ(Cli({"read", Journal(), Day(0)}).out, "changed\n");
    }
}

TEST_F(RepairCliTest, TheProgramsOpeningRepairsADamagedIndex)
{
    ASSERT_TRUE(testfiles::TruncateTo(Cdx(), 1024));
    ScriptedPrompts prompts;
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    {
        // The inner block ends the store's life before ExpectEveryEntry() runs commands on the
        // same files.
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Journal()), CJournalStore::OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        EXPECT_FALSE(store.WritesRefused());
    }
    ASSERT_FALSE(prompts.MessageTexts().isEmpty());
    EXPECT_TRUE(prompts.MessageTexts().first().contains("The index " + Cdx() + " is damaged"))
        << prompts.MessageTexts().first().toStdString();
    ExpectEveryEntry();
}

TEST_F(RepairCliTest, ARecordWhoseDateIsNoDayIsNamedAndGivenBack)
{
    const int damaged = 40; // record 41
    const QString day = Day(damaged);
    // One byte of the record's DATE flipped, as a bad sector leaves it.
    const auto flip = [&] {
        const QString dbf = m_dir.filePath("diary.DBF");
        QByteArray bytes = testfiles::ReadAll(dbf);
        const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
        // Header length at byte 8 and record length at byte 10 lead to record 41, index 40; 1
        // skips the deletion mark and 7 goes to the last digit of DATE, the first field. In
        // 20240213 the final 3 is what gets replaced.
        const qsizetype at = xbase::bytes::DecodeLE16(h + 8) + damaged * xbase::bytes::DecodeLE16(h + 10) + 1 + 7;
        bytes[at] = '\xcd';
        return testfiles::WriteAll(dbf, bytes);
    };
    QTemporaryDir sound;
    ASSERT_TRUE(testfiles::CopyFiles(m_dir.path(), sound.path()));
    ASSERT_TRUE(flip());

    // The write is for another, undamaged day: one bad date blocks it too. The message shows the
    // byte 0xCD as the character Í, which is C3 8D in UTF-8, after the seven digits 2024021 that
    // are left.
    const Outcome refused = Cli({"write", Journal(), Day(0)}, "changed");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("record 41 (\"" + day.left(7).toLatin1() + "\xc3\x8d\")"))
        << refused.err.constData();

    // The old index still knows the day: it comes back in place.
    Outcome rebuilt = Cli({"rebuild", Journal()});
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.constData();
    EXPECT_TRUE(rebuilt.err.contains("The date of record 41 was no day; it is ")) << rebuilt.err.constData();
    ExpectEveryEntry();

    // Without the old index the text goes to a file of its own, and every other day reads right.
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_dir.filePath(name));
    ASSERT_TRUE(testfiles::CopyFiles(sound.path(), m_dir.path()));
    ASSERT_TRUE(flip());
    ASSERT_TRUE(QFile::remove(Cdx()));
    rebuilt = Cli({"rebuild", Journal()});
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.constData();
    const QString recovered = Base() + ".recovered-41.rtf";
    EXPECT_TRUE(rebuilt.err.contains(QFile::encodeName(recovered))) << rebuilt.err.constData();
    // Qt can report the current user's rights beside the owner's, so those bits are masked out;
    // what remains must be read and write for the owner, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(recovered) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    ExpectEveryEntry(day);
    EXPECT_EQ(Cli({"read", Journal(), "--recovered", "41"}).out, TextOf(damaged) + "\n");
    EXPECT_EQ(Cli({"read", Journal(), "--recovered", "42"}).code, 1);
    // The journal is whole again: writes go through, and the file is the journal's.
    EXPECT_EQ(Cli({"write", Journal(), Day(0)}, "changed").code, 0);
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Journal()), CJournalStore::OpenResult::Opened);
    store.DeleteJournalFiles();
    EXPECT_FALSE(QFile::exists(recovered));
}

TEST_F(RepairCliTest, TheProgramsRepairPutsAGivenBackEntryOnADayTheUserTypes)
{
    const QString dbf = m_dir.filePath("diary.DBF");
    QByteArray bytes = testfiles::ReadAll(dbf);
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Offset 3 in the date is the last digit of the year: 20240213 becomes 202x0213.
    bytes[xbase::bytes::DecodeLE16(h + 8) + 40 * xbase::bytes::DecodeLE16(h + 10) + 1 + 3] = 'x'; // record 41
    ASSERT_TRUE(testfiles::WriteAll(dbf, bytes));
    // With the old index present the date could be taken from there, as in the test above, and the
    // user would not need to type a day.
    ASSERT_TRUE(QFile::remove(Cdx()));

    ScriptedPrompts prompts;
    prompts.PlanAnswer(CUserPrompts::Answer::Yes); // repair it now
    // The order of these texts matters: two that are turned down, each followed by a new question,
    // then a free day. 2024-01-02 is Day(1).
    prompts.PlanText(QStringLiteral("no day at all"));
    prompts.PlanText(QStringLiteral("2024-01-02")); // has an entry
    prompts.PlanText(QStringLiteral("2025-06-01"));
    {
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Journal()), CJournalStore::OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        EXPECT_FALSE(store.WritesRefused());
    }
    EXPECT_EQ(prompts.TextCaptions().size(), 3u);
    const QStringList messages = prompts.MessageTexts();
    EXPECT_EQ(messages.filter("is no day.").size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(messages.filter("has an entry already").size(), 1) << messages.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(Base() + ".recovered-41.rtf"));
    EXPECT_EQ(Cli({"read", Journal(), "20250601"}).out, TextOf(40) + "\n");
    EXPECT_EQ(Cli({"read", Journal(), Day(1)}).out, TextOf(1) + "\n");
    // Still 150 lines, 149 untouched days plus 20250601, so the entry was neither lost nor
    // doubled.
    EXPECT_EQ(Lines(Cli({"list", Journal()}).out), kDays);
}

TEST_F(RepairCliTest, TheProgramNamesTheDamagedIndexWhenTheRepairIsDeclined)
{
    ASSERT_TRUE(testfiles::TruncateTo(Cdx(), 1024));
    ScriptedPrompts prompts;
    prompts.PlanAnswer(CUserPrompts::Answer::No); // not now
    CJournalDoc doc(prompts);
    // Declining leaves the document unopened, and the last message must equal the text of
    // DamagedIndexText, not just contain the path.
    EXPECT_FALSE(doc.OnOpenDocument(Journal(), prompts));
    ASSERT_FALSE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(prompts.MessageTexts().back(), DamagedIndexText(Cdx())) << prompts.MessageTexts().join('|').toStdString();
}
