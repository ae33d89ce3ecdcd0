/*
 * Searches two journals with the same 60 entries, one plain and one encrypted, and expects the
 * same hits from both, on one thread and on several. The plain journal's results serve as the
 * expected values, adjusted where a test has damaged a memo. Further tests follow the result
 * table: it lies beside a plain journal but in the user's private runtime folder for an encrypted
 * one, and without such a folder an encrypted journal is not searched. The fixture points
 * XDG_RUNTIME_DIR at a folder of its own, so the tests never write to the real one.
 */
#include "dates/DateText.h"
#include "locate/LocateSearch.h"
#include "locate/LocateTestJournal.h"
#include "store/CJournalStore.h"
#include "store/MemoCipher.h"
#include "support/ScopedEnv.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using locatetest::ResultRows;
using locatetest::TestJournal;

namespace {

// Gives the permission bits without the file type, or 0 if the file cannot be examined, which no
// expected mode here equals.
mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

LocateCriteria AllWords(const QString& words)
{
    LocateCriteria c;
    c.allWords = words;
    return c;
}

// What one scan found, in a form that can be compared as a whole. The hits are compared in their
// order too, so several workers must deliver them just as one does.
struct Scanned
{
    QStringList hits;
    long long searched = 0;
    long long unreadable = 0;
    long long damaged = 0;
    QString firstDamaged;
    bool operator==(const Scanned&) const = default;
};

// Runs one scan and flattens its counts. If the table cannot be opened, the test is marked as
// failed and an empty result comes back, so the caller need not check.
Scanned Scan(CJournalStore& store, const LocateCriteria& criteria, int workers)
{
    Scanned out;
    auto table = store.OpenEntriesForReading();
    EXPECT_TRUE(table.ok());
    if (!table.ok())
        return out;
    const LocateScanCounts counts = ScanEntries(
        **table, LocateMatcher(criteria), RangeOf(criteria), {},
        [&](const QString& key, const QString& text) {
            // Key and text together, such as "20100106|Rain and wind, day 5", so a text under the
            // wrong day would not compare equal.
            out.hits << key + QLatin1Char('|') + text;
            return true;
        },
        workers, 7);
    (void)(*table)->Close();
    out.searched = counts.searched;
    out.unreadable = counts.unreadable;
    out.damaged = counts.damaged.count;
    out.firstDamaged = counts.damaged.firstKey;
    return out;
}

// Two journals of the same entries, one of them encrypted; the runtime folder is a private one of the test's.
class EncryptedLocateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // Only the owner may enter the folder; Qt does not accept a runtime folder with wider
        // permissions.
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        std::vector<std::pair<QString, QString>> entries;
        const JournalDate first(2010, 1, 1);
        // Days 0 to 59 run from January 1 to March 1, 2010. Every fifth is a day of rain and wind,
        // 12 in all. The other 48 also contain the word rain, on a second line, so "rain" finds
        // all 60 and "wind" only 12.
        for (int i = 0; i < 60; ++i)
            entries.emplace_back(FormatDateKey(first + i), i % 5 == 0 ? QStringLiteral("Rain and wind, day %1").arg(i)
                                                                      : QStringLiteral("Quiet day %1\nno rain").arg(i));
        for (TestJournal* j : {&plain, &encrypted})
            ASSERT_TRUE(j->Write(entries));
        ASSERT_TRUE(encrypted.Encrypt(QStringLiteral("secret")));
        ASSERT_TRUE(encrypted.Doc().Store().IsEncrypted());
        encrypted.Prompts().Clear();
    }

    sealed::CheapKeys m_cheap;
    QTemporaryDir m_runtime;
    // Needs the path of the folder declared above it. Members are destroyed in reverse, so the
    // variable is still set while the journals close, and the folder is still there.
    testfiles::ScopedEnv m_env{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())};
    TestJournal plain;
    TestJournal encrypted;
};

TEST_F(EncryptedLocateTest, FindsWhatThePlainJournalGivesOnOneThreadAndOnMany)
{
    // Without this the comparison would prove little: an encrypted journal with plain memos would
    // give equal results as well.
    for (const auto& [key, raw] : sealed::RawMemos(encrypted.Base()))
        ASSERT_TRUE(IsEncryptedMemo(raw)) << key.toStdString();
    LocateCriteria range;
    range.range = 1;
    range.startDate = JournalDate(2010, 1, 10);
    range.endDate = JournalDate(2010, 2, 10);
    LocateCriteria phrase;
    phrase.phrase = QStringLiteral("wind, day 5");
    for (const LocateCriteria& c : {AllWords("rain"), AllWords("Rain wind"), range, phrase, LocateCriteria{}}) {
        const Scanned expected = Scan(plain.Doc().Store(), c, 1);
        // Two empty results would be equal too, so every criterion has to find something.
        ASSERT_FALSE(expected.hits.isEmpty());
        EXPECT_EQ(Scan(encrypted.Doc().Store(), c, 1), expected);
        EXPECT_EQ(Scan(encrypted.Doc().Store(), c, 4), expected);
        EXPECT_EQ(expected.damaged, 0);
    }

    // The whole search writes the same rows, and tells nothing.
    ASSERT_TRUE(SearchJournal(plain.Doc(), AllWords("wind"), plain.Prompts()));
    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("wind"), encrypted.Prompts()));
    EXPECT_EQ(ResultRows(encrypted.Doc().ResultTableName()), ResultRows(plain.Doc().ResultTableName()));
    // The 12 days of wind: 60 entries, every fifth.
    EXPECT_EQ(ResultRows(plain.Doc().ResultTableName()).size(), 12);
    EXPECT_TRUE(encrypted.Prompts().MessageTexts().isEmpty());
}

TEST_F(EncryptedLocateTest, DamagedEntriesArePassedOverAndToldOnceWithTheFirstDay)
{
    // One memo altered, one moved to another day: both damaged, the others found as before.
    ASSERT_TRUE(sealed::AlterMemo(encrypted.Base(), "20100121"));
    // The memo of January 1 is put on January 11. It was sealed for another day, so it counts as
    // damaged there, while January 1 itself can still be read.
    ASSERT_TRUE(sealed::MoveMemo(encrypted.Base(), "20100101", "20100111"));
    Scanned expected = Scan(plain.Doc().Store(), AllWords("rain"), 1);
    // Only the hits of the two damaged days are taken out. The number searched stays that of the
    // plain journal, so a damaged entry still counts as searched.
    expected.hits.removeIf([](const QString& hit) { return hit.startsWith("20100121") || hit.startsWith("20100111"); });
    expected.damaged = 2;
    // The first by date, not by the order in which the damage was done or a worker came upon it.
    expected.firstDamaged = "20100111";
    for (int workers : {1, 4})
        EXPECT_EQ(Scan(encrypted.Doc().Store(), AllWords("rain"), workers), expected) << workers;

    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("wind"), encrypted.Prompts()));
    // Both damaged days had wind, so 10 of the 12 remain.
    EXPECT_EQ(ResultRows(encrypted.Doc().ResultTableName()).size(), 10);
    EXPECT_EQ(encrypted.Prompts().MessageTexts(),
              QStringList{"2 entries are damaged and could not be read; the first is Monday January 11, 2010."});

    // One damaged entry is named as such.
    ASSERT_TRUE(encrypted.Write({{"20100111", "Rain and wind, day 10"}})); // written afresh, sealed for its day
    // The message of the first search would otherwise still be in the list compared below.
    encrypted.Prompts().Clear();
    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("wind"), encrypted.Prompts()));
    EXPECT_EQ(encrypted.Prompts().MessageTexts(),
              QStringList{"1 entry is damaged and could not be read: Thursday January 21, 2010."});
}

TEST_F(EncryptedLocateTest, ASealedMemoInAPlainJournalIsDamagedNeverText)
{
    // A sealed memo under a plain journal's scramble would read as gibberish; it is not searched as text.
    const QByteArray sealedMemo = sealed::RawMemos(encrypted.Base())["20100106"];
    // January 6 gets the encrypted journal's memo for the same day, so the day is right and only
    // the kind of journal is wrong.
    ASSERT_TRUE(sealed::PutRawMemo(plain.Base(), "20100106", sealedMemo));
    for (int workers : {1, 4}) {
        const Scanned found = Scan(plain.Doc().Store(), LocateCriteria{}, workers);
        EXPECT_EQ(found.searched, 60);
        // Empty criteria match every readable entry, so 59 hits out of 60 searched leave out just
        // the sealed one.
        EXPECT_EQ(found.hits.size(), 59);
        EXPECT_EQ(found.damaged, 1);
        EXPECT_EQ(found.firstDamaged, "20100106");
    }
}

TEST_F(EncryptedLocateTest, TheResultTableOfAnEncryptedJournalIsInTheRuntimeFolder)
{
    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("rain"), encrypted.Prompts()));
    const QString table = encrypted.Doc().ResultTableName();
    EXPECT_EQ(QFileInfo(table).absolutePath(), QFileInfo(m_runtime.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(table).fileName(), "QRS}{1.dbf");
    // The rows hold text from the encrypted entries, so only the owner may read or write the
    // table.
    EXPECT_EQ(ModeOf(table), 0600u);
    EXPECT_EQ(ResultRows(table).size(), 60);
    // Nothing may be left beside the encrypted journal, not even under another number.
    EXPECT_TRUE(QDir(encrypted.Folder()).entryList({"QRS*"}, QDir::Files).isEmpty());
    // The plain journal keeps its table beside it.
    ASSERT_TRUE(SearchJournal(plain.Doc(), AllWords("rain"), plain.Prompts()));
    EXPECT_EQ(QFileInfo(plain.Doc().ResultTableName()).absolutePath(), QFileInfo(plain.Folder()).absoluteFilePath());

    // Encryption turned off: the next search moves the table beside the journal, the private one goes.
    ASSERT_TRUE(encrypted.Doc().Store().SwitchEncryption(false, QStringLiteral("secret")));
    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("wind"), encrypted.Prompts()));
    // The place is chosen anew at each search, and the table of the search before must not stay
    // behind in the old one.
    EXPECT_FALSE(QFile::exists(table));
    EXPECT_EQ(QFileInfo(encrypted.Doc().ResultTableName()).absolutePath(),
              QFileInfo(encrypted.Folder()).absoluteFilePath());
    EXPECT_EQ(ResultRows(encrypted.Doc().ResultTableName()).size(), 12);

    // And on again: back into the private folder, the one beside the journal gone.
    const QString beside = encrypted.Doc().ResultTableName();
    ASSERT_TRUE(encrypted.Doc().Store().SwitchEncryption(true, QStringLiteral("secret")));
    ASSERT_TRUE(SearchJournal(encrypted.Doc(), AllWords("wind"), encrypted.Prompts()));
    // A table left beside the journal would keep readable text of entries that are now encrypted.
    EXPECT_FALSE(QFile::exists(beside));
    EXPECT_EQ(QFileInfo(encrypted.Doc().ResultTableName()).absolutePath(),
              QFileInfo(m_runtime.path()).absoluteFilePath());

    // Closing the document has to remove its result table, which leaves the runtime folder empty.
    encrypted.CloseDoc();
    EXPECT_TRUE(QDir(m_runtime.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(EncryptedLocateTest, WithoutAPrivateFolderNothingIsSearchedOrWritten)
{
    // A runtime folder others may read is none; nor is Qt's fallback under the temporary folder when a file holds
    // its name.
    QTemporaryDir open;
    QTemporaryDir temp;
    // Others may read and enter this folder, which is enough to rule it out as a runtime folder.
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // Without a runtime folder from the environment, Qt uses "runtime-" and the user's name under
    // the temporary folder. A plain file of that name keeps it from making the folder.
    ASSERT_TRUE(testfiles::WriteAll(QDir(temp.path()).filePath("runtime-" + QString::fromLocal8Bit(user->pw_name)),
                                    "not a folder"));
    {
        // Both variables change only inside this block; at its end they return to the fixture's
        // values.
        testfiles::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        testfiles::ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
        // Makes sure the setting works: if Qt still found a folder, the search below would succeed
        // for a reason that has nothing to do with the test.
        ASSERT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());
        EXPECT_FALSE(SearchJournal(encrypted.Doc(), AllWords("rain"), encrypted.Prompts()));
    }
    EXPECT_EQ(encrypted.Prompts().MessageTexts(), QStringList{"There is no private folder for the search results."});
    // The search has to stop before it names a table or shows a wait, not clean up afterwards.
    EXPECT_FALSE(encrypted.Doc().ResultTableNamed());
    EXPECT_TRUE(encrypted.Prompts().Waits().empty());
    for (const QString& folder : {open.path(), temp.path(), encrypted.Folder(), m_runtime.path()})
        EXPECT_TRUE(QDir(folder).entryList({"QRS*"}, QDir::Files).isEmpty()) << folder.toStdString();
    // The plain journal does not need one.
    testfiles::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    // Under the same unsuitable runtime folder the plain journal is searched as usual, because its
    // table goes beside it.
    EXPECT_TRUE(SearchJournal(plain.Doc(), AllWords("rain"), plain.Prompts()));
}

} // namespace
