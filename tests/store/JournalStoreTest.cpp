/*
 * Drives CJournalStore against real files in temporary folders and checks what a call returns,
 * what it shows the user and what it leaves on disk. ScriptedPrompts plays the user: passwords and
 * answers are planned before a call, and the captions, messages and progress it recorded are
 * compared afterwards. Journals are made through a separate store, so the store under test starts
 * from the disk alone. A writing session runs in a fixed order: open the journal, take it, open
 * the entries table, write, close the table, release. Simulated write failures and the lock's
 * holder live outside any store, so a test that sets them puts them back before its next assertion
 * can end it.
 */
#include "dates/DateText.h"
#include "store/CJournalStore.h"
#include "store/ExpectedRecord.h"
#include "store/MemoScramble.h"
#include "store/PasswordHash.h"
#include "store/WriterMark.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "xbase/FaultInjection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using Answer = CUserPrompts::Answer;
using OpenResult = CJournalStore::OpenResult;

namespace {

// These texts are compared whole with what the store shows, line breaks included, so a change of
// wording in the store has to be made here as well. kConvert also tells the opening test which
// icon to expect.
const char kNewer[] = "This journal was created with a newer version of Quillora and cannot be opened by this version.";
const char kDamagedKey[] = "The key of this journal is damaged; its entries cannot be read.";
const char kConvert[] = "Convert this journal to the new format?\n\nThis journal was created by an earlier version of "
                        "Quillora and must be converted to use with this version.";

// Googletest builds a new fixture for each test, so each one starts with an empty folder of its
// own, which QTemporaryDir removes again at the end.
class JournalStoreTest : public ::testing::Test
{
protected:
    // The path carries no extension, the form BasePath() reports. Tests add ".qlb", ".QLB" or
    // nothing when they open, and all three have to reach the same journal.
    QString Base(const char* name = "diary") const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A journal on disk with the given version and password, made through a store of its own.
    void MakeJournal(const QString& base, std::int16_t version, const QString& password)
    {
        // An ASSERT that fails in here ends only this helper, not the test that called it. The
        // store is a local, so nothing of it is still in memory when the test opens the journal
        // through another one.
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_TRUE(store.CreateJournal(base + ".qlb"));
        ASSERT_TRUE(store.Header().SetName(QStringLiteral("Family")));
        ASSERT_TRUE(store.SetPassword(password));
        // Set straight in the header, after the password, so a journal of any version gets its
        // password block in the same way. The write below is what puts the version on disk.
        store.Header().version = version;
        ASSERT_TRUE(store.WriteHeader());
    }

    // Hidden files are listed so that a leftover temporary file with a leading dot would show up.
    // Without QDir::System, Qt leaves out links that lead nowhere, so a dangling link is not in
    // this list. The order is by name, which lets tests compare with a literal list.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
};

// Follows links, as stat does. The mask keeps the set-id and sticky bits beside the nine
// permission bits, so a comparison with 0600 also demands that those are clear. After a failed
// stat the zeroed structure gives 0, which matches no expected mode.
mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

} // namespace

TEST(JournalStoreBasePath, IsTheFolderAndTheNameWithoutExtension)
{
    // Only the last extension goes, whatever it is and in either case: "/j/a.b.QLB" gives
    // "/j/a.b". A dot in a folder name is no extension, so "/j.x/diary" stays whole, and an empty
    // path stays empty.
    const struct
    {
        const char* path;
        const char* base;
    } cases[] = {{"/j/diary.qlb", "/j/diary"}, {"/j/diary", "/j/diary"}, {"/j.x/diary", "/j.x/diary"},
                 {"/j/a.b.QLB", "/j/a.b"},     {"diary.txt", "diary"},   {"", ""}};
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    for (const auto& c : cases) {
        store.SetBasePath(QString::fromLatin1(c.path));
        EXPECT_EQ(store.BasePath(), QString::fromLatin1(c.base)) << c.path;
    }
}

TEST_F(JournalStoreTest, CreateWritesTheNewJournalRecordAndAPrivateTable)
{
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    auto progress = prompts.OpenProgress(QStringLiteral("Creating Journal..."));
    // The extension typed by the user does not survive: ".txt" is dropped and the journal file
    // gets ".QLB" like its three companions.
    ASSERT_TRUE(store.CreateJournal(Base() + ".txt", progress.get()));
    progress.reset();
    EXPECT_EQ(store.BasePath(), Base());
    EXPECT_EQ(Files(), (QStringList{"diary.CDX", "diary.DBF", "diary.FPT", "diary.QLB"}));
    // The journal, its table, its memo file and its index must each be readable and writable by
    // the owner alone, whatever the umask of the process running the test.
    for (const QString& f : Files())
        EXPECT_EQ(ModeOf(m_dir.filePath(f)), 0600u) << f.toStdString();
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), ExpectedNewJournalRecord());
    // Progress is looked at after the handle is gone, so the record belongs to the prompts. The
    // last position equals the total of 2, meaning the bar reached its end.
    EXPECT_EQ(prompts.Progress()[0]->total, 2);
    EXPECT_EQ(prompts.Progress()[0]->positions.back(), 2);
    EXPECT_TRUE(prompts.Messages().empty());

    // Reading the header and writing it back unchanged must give the same bytes. A field that
    // parsing drops or alters would show here, although creation itself wrote it correctly.
    CJournalStore again(prompts);
    again.SetBasePath(Base() + ".QLB");
    ASSERT_EQ(again.ReadHeader(), CJournalStore::HeaderStatus::Ok);
    ASSERT_TRUE(again.WriteHeader());
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), ExpectedNewJournalRecord());
}

TEST_F(JournalStoreTest, CreateOverAnExistingTableWritesNothing)
{
    // A table in either case blocks the name, and so does a memo file alone. Each name gets its
    // own folder, since otherwise the file of an earlier round could cause the refusal of a later
    // one.
    for (const char* existing : {"diary.DBF", "diary.dbf", "diary.fpt"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(testfiles::WriteAll(dir.filePath(existing), "x"));
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        EXPECT_FALSE(store.CreateJournal(dir.filePath("diary.qlb")));
        EXPECT_EQ(prompts.MessageTexts(), QStringList{"A file with that name already exists."});
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{existing});
        // The refused path is not adopted: the store still holds no journal.
        EXPECT_TRUE(store.BasePath().isEmpty());
    }
}

// Every way of being refused leaves a store that held another journal exactly as it was.
TEST_F(JournalStoreTest, OpeningAsksThePasswordThenGatesTheVersion)
{
    struct Case
    {
        std::int16_t version;
        const char* password;
        // An empty value plans a cancelled prompt. In rows where no password is asked for, it is
        // planned but not used.
        std::optional<QString> typed;
        std::optional<Answer> answer;
        OpenResult result;
        QStringList messages;
    };
    // The rows fix the order of the gates. Version 5 with a wrong password reports the password,
    // not the version, while version 7 with the right one gets as far as the version message.
    // Versions 0 to 2 lead to the conversion question, 3 opens, and 5 and 7 are too new. "secret"
    // for "Secret" fails, so case counts.
    const Case cases[] = {
        {3, "", std::nullopt, std::nullopt, OpenResult::Opened, {}},
        {3, "Secret", QStringLiteral("Secret"), std::nullopt, OpenResult::Opened, {}},
        {3, "Secret", QStringLiteral("secret"), std::nullopt, OpenResult::Refused, {"Invalid Password!"}},
        {3, "Secret", std::nullopt, std::nullopt, OpenResult::Refused, {}},
        {5, "", std::nullopt, std::nullopt, OpenResult::Refused, {kNewer}},
        {5, "Secret", QStringLiteral("nope"), std::nullopt, OpenResult::Refused, {"Invalid Password!"}},
        // Version 4 is an encrypted journal, opened only with its key record: none here, so no password is asked.
        {4, "", std::nullopt, std::nullopt, OpenResult::Refused, {kDamagedKey}},
        {7, "Secret", QStringLiteral("Secret"), std::nullopt, OpenResult::Refused, {kNewer}},
        {0, "", std::nullopt, Answer::No, OpenResult::Refused, {kConvert}},
        {1, "", std::nullopt, Answer::Yes, OpenResult::NeedsConversion, {kConvert}},
        {2, "Secret", QStringLiteral("Secret"), Answer::Yes, OpenResult::NeedsConversion, {kConvert}},
    };
    // This journal is opened first in every round. It has a password of its own, so a refused
    // opening that disturbed the path, the header or the password would be noticed.
    MakeJournal(Base("other"), 3, QStringLiteral("Other1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " password " << c.password);
        QTemporaryDir dir;
        MakeJournal(dir.filePath("FAMILY"), c.version, QString::fromLatin1(c.password));

        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        prompts.PlanPassword(QStringLiteral("Other1"));
        ASSERT_EQ(store.OpenJournal(Base("other") + ".qlb"), OpenResult::Opened);
        // A copy, not a reference, since the next opening may change the store's header.
        const JournalHeader before = store.Header();
        // Drops the caption recorded while the other journal was opened, so the counts below
        // belong to the case alone.
        prompts.Clear();

        prompts.PlanPassword(c.typed);
        // A wrong password is asked for again: the second try is cancelled.
        const bool wrong = c.messages.value(0) == "Invalid Password!";
        if (wrong)
            prompts.PlanPassword(std::nullopt);
        if (c.answer)
            prompts.PlanAnswer(*c.answer);
        EXPECT_EQ(store.OpenJournal(dir.filePath("FAMILY.qlb")), c.result);
        EXPECT_EQ(prompts.MessageTexts(), c.messages);
        // The caption gives the file name as it is on disk, "FAMILY.QLB", although the path passed
        // in ends in ".qlb". A wrong password makes two captions but only one message, because
        // cancelling the second prompt says nothing.
        if (*c.password && c.version != 4)
            EXPECT_EQ(prompts.PasswordCaptions(),
                      std::vector<QString>(wrong ? 2 : 1, QStringLiteral("Enter password for FAMILY.QLB")));
        else
            EXPECT_TRUE(prompts.PasswordCaptions().empty());
        // Only the offer to convert is a question; the refusals carry an exclamation mark.
        if (!prompts.Messages().empty()) {
            const auto icon =
                c.messages[0] == kConvert ? CUserPrompts::Icon::Question : CUserPrompts::Icon::Exclamation;
            EXPECT_EQ(prompts.Messages()[0].icon, icon);
        }
        // Path, header and password move together or not at all. NeedsConversion counts as a move:
        // the store then holds the old journal, ready for the conversion, with the password
        // already checked.
        if (c.result == OpenResult::Refused) {
            EXPECT_EQ(store.BasePath(), Base("other"));
            EXPECT_EQ(store.Header(), before);
            EXPECT_EQ(store.Password(), "Other1");
        } else {
            EXPECT_EQ(store.BasePath(), dir.filePath("FAMILY"));
            EXPECT_EQ(store.Header().Name(), "Family");
            EXPECT_EQ(store.Password(), QString::fromLatin1(c.password));
        }
    }
}

TEST_F(JournalStoreTest, APasswordHasThreeTries)
{
    MakeJournal(Base(), 3, QStringLiteral("Secret"));
    // The same journal serves both rounds, which works because opening it leaves the file alone.
    // The fourth planned password is the right one, so a store that allowed a fourth try would
    // open in the second round and fail the test.
    for (const bool thirdRight : {true, false}) {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        prompts.PlanPassword(QStringLiteral("one"));
        prompts.PlanPassword(QStringLiteral("two"));
        prompts.PlanPassword(thirdRight ? QStringLiteral("Secret") : QStringLiteral("three"));
        prompts.PlanPassword(QStringLiteral("Secret")); // never asked for
        EXPECT_EQ(store.OpenJournal(Base()), thirdRight ? OpenResult::Opened : OpenResult::Refused);
        EXPECT_EQ(prompts.PasswordCaptions().size(), 3u);
        // One message for each wrong try: two when the third is right, three when it is wrong as
        // well. The last failure is reported like the others, without a separate text for giving
        // up.
        EXPECT_EQ(prompts.MessageTexts(), QStringList(thirdRight ? 2 : 3, QStringLiteral("Invalid Password!")));
    }
}

TEST_F(JournalStoreTest, LegacyScrambledPasswordOpensAndIsReplacedByTheHashOnTheNextWrite)
{
    MakeJournal(Base(), 3, QString());
    QByteArray bytes = testfiles::ReadAll(Base() + ".QLB");
    // Builds the older password block by hand in a journal made without a password. Each character
    // is stored from byte 81 on with kPasswordAddend subtracted, modulo 256; the cast to unsigned
    // comes first so that the result does not depend on whether char is signed. "Pass10" fills
    // bytes 81 to 86 of the eleven checked further down.
    const QByteArray plain = "Pass10";
    for (int i = 0; i < plain.size(); ++i)
        bytes[81 + i] = static_cast<char>(static_cast<std::uint8_t>(plain[i]) - kPasswordAddend);
    ASSERT_TRUE(testfiles::WriteAll(Base() + ".QLB", bytes));

    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    // Differs from the real password only in case. No second password is planned, and a prompt
    // with nothing planned counts as cancelled, which is why a single message is expected.
    prompts.PlanPassword(QStringLiteral("pass10"));
    EXPECT_EQ(store.OpenJournal(Base()), OpenResult::Refused);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Invalid Password!"});
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), bytes); // opening writes nothing

    prompts.PlanPassword(QStringLiteral("Pass10"));
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    EXPECT_EQ(store.Password(), "Pass10");
    // This write, not the opening, replaces the old block. Afterwards all eleven bytes from 81 on
    // are zero, so no remainder of the scrambled form stays behind, and the header reports a hash
    // instead.
    ASSERT_TRUE(store.WriteHeader());
    const QByteArray written = testfiles::ReadAll(Base() + ".QLB");
    EXPECT_EQ(written.mid(81, 11), QByteArray(11, '\0'));
    EXPECT_EQ(JournalHeader::FromBytes(written)->PasswordBlockKind(), JournalHeader::PasswordBlock::Hash);

    // A second store proves that the hash just written accepts the same password. Without it the
    // test would pass even if the hash had been made from something else.
    CJournalStore again(prompts);
    prompts.PlanPassword(QStringLiteral("Pass10"));
    EXPECT_EQ(again.OpenJournal(Base()), OpenResult::Opened);
}

TEST_F(JournalStoreTest, NoFileHoldsThePasswordInAnyForm)
{
    const QString password = QStringLiteral("Zebra42!xy");
    MakeJournal(Base(), 3, password);
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    prompts.PlanPassword(password);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    // An entry is written and the header saved again first, so the table, the memo file, the index
    // and the journal file have all been through a write made with the password in memory.
    ASSERT_TRUE(store.OpenEntriesTable());
    ASSERT_TRUE(store.Entries()->WriteEntry("20240102", "{\\rtf1 entry}").ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    ASSERT_TRUE(store.WriteHeader());

    // The same subtraction as in the older password block. Together with the plain text and the
    // memo scramble it gives three forms to look for in each file.
    QByteArray scrambled = password.toLatin1();
    for (char& c : scrambled)
        c = static_cast<char>(static_cast<std::uint8_t>(c) - kPasswordAddend);
    for (const QString& f : Files()) {
        const QByteArray content = testfiles::ReadAll(m_dir.filePath(f));
        EXPECT_FALSE(content.contains(password.toLatin1())) << f.toStdString();
        EXPECT_FALSE(content.contains(scrambled)) << f.toStdString();
        EXPECT_FALSE(content.contains(ScrambleMemo(password.toLatin1()))) << f.toStdString();
    }
    // Clearing the password brings back the zero reserved area of a journal without one.
    ASSERT_TRUE(store.SetPassword(QString()));
    EXPECT_FALSE(store.HasPassword());
    ASSERT_TRUE(store.WriteHeader());
    const QByteArray bytes = testfiles::ReadAll(Base() + ".QLB");
    // The comparison runs to the end of the file, so it also fixes the length: 927 + 4987 = 5914
    // bytes. A hash left behind anywhere in this area would make it fail.
    EXPECT_EQ(bytes.mid(927), QByteArray(4987, '\0'));
}

TEST_F(JournalStoreTest, DamagedOrMissingHeaderRefusesAndIsNotRewritten)
{
    MakeJournal(Base(), 3, QString());
    // One byte short of the full 5914, the smallest cut there is. The size has to match exactly,
    // even when the missing byte would have been an unused zero.
    ASSERT_TRUE(testfiles::TruncateTo(Base() + ".QLB", 5913));
    const QByteArray damaged = testfiles::ReadAll(Base() + ".QLB");
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    EXPECT_EQ(store.OpenJournal(Base()), OpenResult::Refused);
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].contains("incomplete or damaged"));
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), damaged);
    EXPECT_TRUE(store.BasePath().isEmpty());

    prompts.Clear();
    // A journal that does not exist gets a message of its own, with the full path and the
    // extension ".QLB" added, though none was passed in.
    EXPECT_EQ(store.OpenJournal(Base("absent")), OpenResult::Refused);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"File not found\n" + Base("absent") + ".QLB"});
}

TEST_F(JournalStoreTest, FailedHeaderWriteKeepsTheOldHeaderAndSaysSo)
{
    MakeJournal(Base(), 3, QString());
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    ASSERT_TRUE(store.Header().SetName(QStringLiteral("Renamed")));
    // Stands in for the write of the header: 100 bytes really reach the descriptor, then the hook
    // reports failure. errno is set after the write because the write may change it, and the store
    // picks its "disk is full" wording from it. The result is false either way; a part of the data
    // on disk must not count as success.
    store.SetHeaderWriteHookForTesting([](int fd, const QByteArray& data) {
        const bool wrote = ::write(fd, data.constData(), 100) == 100;
        errno = ENOSPC;
        return wrote && false;
    });
    EXPECT_FALSE(store.WriteHeader());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"The journal file " + Base() +
                                                  ".QLB could not be written.\nThe disk is full. Make room on it, "
                                                  "then try again."});
    // The header on disk still parses and holds the old name, so the 100 bytes did not land in the
    // journal file itself. The list of files then shows that no temporary file was left either.
    EXPECT_EQ(JournalHeader::FromBytes(testfiles::ReadAll(Base() + ".QLB"))->Name(), "Family");
    EXPECT_EQ(Files(), (QStringList{"diary.CDX", "diary.DBF", "diary.FPT", "diary.QLB"}));
}

TEST_F(JournalStoreTest, RewritesGoToTheFileNamesThatExist)
{
    MakeJournal(Base(), 3, QString());
    // All four files are renamed to lower case, as a journal copied from elsewhere may have them.
    // If the store wrote to fixed upper-case names, a case-sensitive file system would end up with
    // a second set beside the first, which the list below would show.
    for (const char* ext : {"QLB", "DBF", "FPT", "CDX"})
        ASSERT_TRUE(QFile::rename(Base() + "." + ext, Base() + "." + QString::fromLatin1(ext).toLower()));
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base() + ".qlb"), OpenResult::Opened);
    ASSERT_TRUE(store.Header().SetName(QStringLiteral("Lower")));
    ASSERT_TRUE(store.WriteHeader());
    ASSERT_TRUE(store.OpenEntriesTable());
    ASSERT_TRUE(store.Entries()->WriteEntry("20200101", "text").ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    EXPECT_EQ(Files(), (QStringList{"diary.cdx", "diary.dbf", "diary.fpt", "diary.qlb"}));
    EXPECT_EQ(JournalHeader::FromBytes(testfiles::ReadAll(Base() + ".qlb"))->Name(), "Lower");
}

// The files are found when the journal opens; one that is renamed, replaced or put behind a link afterwards is
// found again by the next open of the table, which then reads what the files hold now.
TEST_F(JournalStoreTest, FilesChangedWhileTheJournalIsOpenAreFoundAgain)
{
    MakeJournal(Base(), 3, QString());
    QTemporaryDir elsewhere;
    // The cases build on each other and cannot be reordered. The first leaves "diary.fpt", which
    // the second renames back; the third moves the index to the other folder, and the fourth
    // fetches it from there. Each change is made while the table is closed.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"memo file renamed to lower case", [&] { ASSERT_TRUE(QFile::rename(Base() + ".FPT", Base() + ".fpt")); }},
        {"memo file back to upper case, table to lower",
         [&] {
             ASSERT_TRUE(QFile::rename(Base() + ".fpt", Base() + ".FPT"));
             ASSERT_TRUE(QFile::rename(Base() + ".DBF", Base() + ".dbf"));
         }},
        {"index moved elsewhere behind a link",
         [&] {
             ASSERT_TRUE(QFile::rename(Base() + ".CDX", elsewhere.filePath("diary.CDX")));
             ASSERT_TRUE(QFile::link(elsewhere.filePath("diary.CDX"), Base() + ".CDX"));
         }},
        {"the link replaced by the file",
         [&] {
             ASSERT_TRUE(QFile::remove(Base() + ".CDX"));
             ASSERT_TRUE(QFile::rename(elsewhere.filePath("diary.CDX"), Base() + ".cdx"));
         }},
    };
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base() + ".qlb"), OpenResult::Opened);
    ASSERT_TRUE(store.OpenEntriesTable());
    ASSERT_TRUE(store.Entries()->WriteEntry("20200101", "first").ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    int day = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Gives the two-digit days 02, 03, 04 and 05 in turn, so each round writes a new entry and
        // leaves "first" on the 1st alone.
        const QString key = QStringLiteral("202001%1").arg(day++, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(store.OpenEntriesTable()) << store.LastTableStatus().message();
        ASSERT_TRUE(store.Entries()->WriteEntry(key, c.name).ok());
        // Reading the oldest entry shows that the reopened table is the same one as before, not an
        // empty one made because a name was not found.
        EXPECT_EQ(store.Entries()->ReadEntry(QStringLiteral("20200101")).value(), QByteArray("first"));
        ASSERT_TRUE(store.CloseEntriesTable());
        // What a search of its own finds holds the entry just written.
        auto table = EntriesTable::Open(Base(), xbase::Access::ReadOnly);
        ASSERT_TRUE(table.ok()) << table.status().message();
        EXPECT_EQ((*table)->ReadEntry(key).value(), QByteArray(c.name));
    }
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(JournalStoreTest, DeleteRemovesWhatExistsSilently)
{
    MakeJournal(Base(), 3, QString());
    // A bookmark file belongs to the journal and goes with it. The other journal in the same
    // folder has a different base name and must stay.
    ASSERT_TRUE(testfiles::WriteAll(Base() + ".bmk", "bookmarks"));
    ASSERT_TRUE(testfiles::WriteAll(Base("other") + ".QLB", "other journal"));
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    store.DeleteJournalFiles();
    EXPECT_EQ(Files(), QStringList{"other.QLB"});
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_TRUE(store.BasePath().isEmpty());
    // The store is back in the state of a new one: no path and a default header, so nothing can be
    // written to the deleted journal by mistake.
    EXPECT_EQ(store.Header(), JournalHeader());
}

class EntriesTest : public JournalStoreTest
{
protected:
    // Opens the journal without taking it, which is enough for reading and writing entries here.
    // The table stays open from this point until TearDown, unless a test closes and reopens it
    // itself.
    void SetUp() override
    {
        MakeJournal(Base(), 3, QString());
        m_store = std::make_unique<CJournalStore>(m_prompts);
        ASSERT_EQ(m_store->OpenJournal(Base()), OpenResult::Opened);
        ASSERT_TRUE(m_store->OpenEntriesTable());
    }
    void TearDown() override { EXPECT_TRUE(m_store->CloseEntriesTable()); }

    // Asks the store at each call instead of keeping a reference, because tests close and reopen
    // the table in between.
    EntriesTable& Table() { return *m_store->Entries(); }
    // Collects keys in the order of the walk. The comma expression appends the key and then
    // returns true, which tells Walk to go on. An empty bound leaves that side open, and the upper
    // bound is included: a walk up to "20240310" still returns that day.
    QStringList Keys(const QString& from = {}, const QString& to = {})
    {
        QStringList keys;
        EXPECT_TRUE(Table().Walk([&](const QString& key) { return keys.append(key), true; }, from, to).ok());
        return keys;
    }

    // Declared before m_store, and therefore destroyed after it, since the store was built on a
    // reference to these prompts.
    ScriptedPrompts m_prompts;
    std::unique_ptr<CJournalStore> m_store;
};

TEST_F(EntriesTest, MemoIsStoredScrambledAndReadsBackInPieces)
{
    // Several hundred kilobytes holding every byte value, written in uneven pieces as an editor hands them over.
    QByteArray entry;
    // As 7 is odd, i * 7 runs through all 256 byte values in each stretch of 256, and i / 256
    // shifts the next stretch by one. Neighbouring stretches differ, so a piece lost, doubled or
    // swapped would show.
    for (int i = 0; i < 300 * 1024; ++i)
        entry.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    ASSERT_TRUE(Table().BeginEntry("20240229").ok());
    // 307200 bytes in steps of 6000 make 51 full pieces and a last one of 1200, which is what the
    // std::min is for. The entry counts as written only after FinishEntry.
    for (qsizetype at = 0; at < entry.size(); at += 6000)
        ASSERT_TRUE(
            Table()
                .AppendEntryPiece(QByteArrayView(entry).sliced(at, std::min<qsizetype>(6000, entry.size() - at)))
                .ok());
    ASSERT_TRUE(Table().FinishEntry().ok());
    // Closing and reopening makes the reads below come from the files instead of from anything the
    // table kept while writing.
    ASSERT_TRUE(m_store->CloseEntriesTable());
    ASSERT_TRUE(m_store->OpenEntriesTable());

    // MemoRead works on the current record, so the day has to be looked up first. It returns the
    // stored bytes without undoing the scramble.
    ASSERT_TRUE(Table().Seek("20240229").value());
    auto raw = Table().Table().MemoRead(Table().EntryField());
    ASSERT_TRUE(raw.ok());
    ASSERT_EQ(static_cast<qsizetype>(raw->size()), entry.size());
    // The scramble keeps the length and changes each byte value to another one. As the entry holds
    // all 256 values, this shows that none of them is stored as itself.
    for (qsizetype i = 0; i < entry.size(); ++i)
        ASSERT_NE((*raw)[static_cast<std::size_t>(i)], entry[i]) << "byte " << i;

    QByteArray back;
    qsizetype largest = 0;
    auto found = Table().ReadEntry("20240229", [&](QByteArrayView piece) {
        largest = std::max(largest, piece.size());
        back.append(piece);
        return true;
    });
    ASSERT_TRUE(found.ok() && *found);
    // Equality says two things: no piece is larger than kPieceSize, and the entry really was split
    // into pieces of that size instead of arriving whole.
    EXPECT_EQ(largest, EntriesTable::kPieceSize);
    EXPECT_EQ(back, entry);
    // A day without an entry is a successful read with no value, not an error.
    EXPECT_EQ(Table().ReadEntry("20240301").value(), std::nullopt);
}

TEST_F(EntriesTest, DeletedDaysAreHiddenUntilPackedAndNewTextAppends)
{
    // Written out of date order on purpose. The walk has to follow the keys, not the order of the
    // records.
    for (const char* key : {"20240310", "20240101", "20240215"})
        ASSERT_TRUE(Table().WriteEntry(key, QByteArray("text of ") + key).ok());
    ASSERT_TRUE(Table().WriteEntry("20240101", "rewritten").ok());
    EXPECT_EQ(Keys(), (QStringList{"20240101", "20240215", "20240310"}));
    EXPECT_EQ(Keys("20240102", "20240310"), (QStringList{"20240215", "20240310"}));
    EXPECT_EQ(Keys({}, "20240214"), QStringList{"20240101"});
    EXPECT_EQ(Table().ReadEntry("20240101").value(), QByteArray("rewritten"));

    EXPECT_TRUE(Table().DeleteEntry("20240215").value());
    // Deleting a day that has no entry succeeds and returns false; only the returned value tells
    // the two cases apart.
    EXPECT_FALSE(Table().DeleteEntry("20240216").value());
    EXPECT_EQ(Table().ReadEntry("20240215").value(), std::nullopt);
    auto summary = Table().Summarize();
    ASSERT_TRUE(summary.ok());
    // Three, although one day was just deleted: deleting only marks the record, and the count
    // includes it until a pack. The first and last key come from the days still visible.
    EXPECT_EQ(summary->recordCount, 3u);
    EXPECT_EQ(summary->firstKey, "20240101");
    EXPECT_EQ(summary->lastKey, "20240310");

    // Writing to a deleted day does not revive its record but appends a new one, so the count goes
    // from 3 to 4. Packing then drops the marked record and leaves 3.
    ASSERT_TRUE(Table().WriteEntry("20240215", "again").ok());
    EXPECT_EQ(Table().Table().RecordCount(), 4u);
    ASSERT_TRUE(Table().PackAndCompress().ok());
    EXPECT_EQ(Table().Table().RecordCount(), 3u);
    EXPECT_EQ(Table().ReadEntry("20240215").value(), QByteArray("again"));
    EXPECT_EQ(Keys(), (QStringList{"20240101", "20240215", "20240310"}));
}

TEST_F(EntriesTest, ASaveThatFailsOnAFullDiskKeepsWhatTheDayHad)
{
    ASSERT_TRUE(Table().WriteEntry("20240101", "old text").ok());
    // 65536 bytes, more than the largest budget of 40000, so the text cannot fit in any round. The
    // budgets make the failure come at different points of the save, from the first byte to well
    // inside the text.
    const QByteArray longer(64 * 1024, 'x');
    for (std::int64_t budget : {0, 600, 5000, 40000}) {
        // As saving does it: the table is closed at the end of the operation, here while the disk is still full.
        xbase::fault::FailWritesAfter(budget);
        const bool grew = Table().WriteEntry("20240101", longer).ok();
        const bool added = Table().WriteEntry("20240102", longer).ok();
        (void)m_store->CloseEntriesTable();
        // Lifted before the first ASSERT. A failed ASSERT leaves the test at once, and the failure
        // would otherwise stay in force for the tests that follow.
        xbase::fault::ClearWriteFailure();
        ASSERT_FALSE(grew || added) << budget;
        ASSERT_TRUE(m_store->OpenEntriesTable());
        EXPECT_EQ(Table().ReadEntry("20240101").value(), QByteArray("old text")) << budget;
        // No record for a day whose first text could not be written: the journal shows no empty entry for it.
        EXPECT_EQ(Table().ReadEntry("20240102").value(), std::nullopt) << budget;
        EXPECT_EQ(Keys(), QStringList{"20240101"}) << budget;
    }
    // With space available the same store can save again, so the failed attempts left neither the
    // table nor its files in a state that blocks later writes.
    ASSERT_TRUE(Table().WriteEntry("20240102", longer).ok());
    EXPECT_EQ(Table().ReadEntry("20240102").value(), longer);
}

TEST_F(EntriesTest, KeysThatAreNoDatesAreRefusedBeforeAnythingChanges)
{
    // One key for each way to be wrong: empty, seven digits, a day February does not have, a year
    // below 100, dashes, and letters of the right length. "01000101" below is the other side of
    // the year limit and is accepted.
    for (const char* key : {"", "2024013", "20240230", "00991231", "2024-01-01", "abcdefgh"}) {
        EXPECT_FALSE(IsEntryKey(key)) << key;
        // The table checks the key itself, so a caller that skips IsEntryKey cannot get a bad key
        // into the file. The record count below confirms that no record was added before the
        // refusal.
        EXPECT_EQ(Table().WriteEntry(key, "x").code(), xbase::StatusCode::InvalidArgument) << key;
    }
    EXPECT_TRUE(IsEntryKey("01000101"));
    EXPECT_EQ(Table().Table().RecordCount(), 0u);
    auto summary = Table().Summarize();
    // A summary of an empty table succeeds with empty keys, so callers have to test for an empty
    // key, not for an error.
    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->firstKey.isEmpty());
}

TEST_F(JournalStoreTest, OneWriterAtATimeAndTheRefusalNamesIt)
{
    MakeJournal(Base(), 3, QString());
    // Opening is expected to succeed for everyone; only taking can be refused. The helper returns
    // that second result so each caller can state what it expects.
    const auto take = [&](CJournalStore& store) {
        EXPECT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
        return store.TakeJournal();
    };
    ScriptedPrompts pa, pb;
    auto program = std::make_unique<CJournalStore>(pa);
    ASSERT_TRUE(take(*program));
    EXPECT_EQ(ModeOf(Base() + ".LCK"), 0600u);
    CJournalStore second(pb);
    // Both stores live in one process, so the lock has to keep them apart even there, not only
    // against other processes.
    EXPECT_FALSE(take(second));
    EXPECT_EQ(pb.MessageTexts(), QStringList{"The journal is open in Quillora; close it there first."});
    // A reader is not refused.
    EXPECT_TRUE(EntriesTable::Open(Base(), xbase::Access::ReadOnly).ok());
    program.reset(); // closing lets it go

    // The holder is a setting of the whole process, so this lets one test play both programs. It
    // is read when the journal is taken and put back right after, before the ASSERT, so that a
    // failure cannot leave it changed for other tests.
    JournalLock::SetHolderOfThisProcess(JournalLock::Holder::CommandLine);
    ScriptedPrompts pc, pd;
    CJournalStore command(pc);
    const bool taken = take(command);
    JournalLock::SetHolderOfThisProcess(JournalLock::Holder::Program);
    ASSERT_TRUE(taken);
    CJournalStore third(pd);
    EXPECT_FALSE(take(third));
    EXPECT_EQ(pd.MessageTexts(), QStringList{"The journal is being changed by quillora-cli; try again in a moment."});
    // Deleting is done by the store that holds the lock, and the lock file has to go too: the list
    // of files, hidden ones included, is empty afterwards.
    command.DeleteJournalFiles();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

TEST_F(JournalStoreTest, ACreateThatFailsPartWayLeavesNothing)
{
    // Each budget stops the creation at a different point. All rounds use the same name in the
    // same folder, so a file left by one of them would also get in the way of the next.
    for (std::int64_t budget : {0, 300, 1000, 2000}) {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        xbase::fault::FailWritesAfter(budget);
        const bool created = store.CreateJournal(Base() + ".qlb");
        xbase::fault::ClearWriteFailure();
        EXPECT_FALSE(created) << budget;
        EXPECT_TRUE(Files().isEmpty()) << budget << ": " << Files().join(' ').toStdString();
    }
    // The same name can be used once writes work again, and without any message.
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    EXPECT_TRUE(store.CreateJournal(Base() + ".qlb"));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

// Saves leave the old text behind; the writer's release takes the dead space back.
TEST_F(JournalStoreTest, DeadMemoSpaceIsTakenBackWhenTheWriterLetsGo)
{
    MakeJournal(Base(), 3, QString());
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    ASSERT_TRUE(store.TakeJournal());
    // A second entry that is not touched by the loop. Taking back the space may move it inside the
    // memo file, and it must still read back whole.
    const QByteArray other(3000, 'o');
    ASSERT_TRUE(store.OpenEntriesTable());
    ASSERT_TRUE(store.Entries()->WriteEntry("20240101", other).ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    QByteArray text(20 * 1024, 'a');
    // Each round is a save as an editor makes it: open, write, close, with one more byte changed.
    // As 1000 is less than the length of the text, no position is visited twice and each save
    // differs from the last.
    for (int i = 0; i < 1000; ++i) {
        text[i % text.size()] = 'b';
        ASSERT_TRUE(store.OpenEntriesTable());
        ASSERT_TRUE(store.Entries()->WriteEntry("20240102", text).ok());
        ASSERT_TRUE(store.CloseEntriesTable());
    }
    // Before the release the file is larger than 100 * 20480 = 2048000 bytes, so old texts do pile
    // up. Afterwards it may hold at most 2 * (20480 + 3000) = 46960, twice the text that is still
    // in use.
    EXPECT_GT(QFileInfo(Base() + ".FPT").size(), 100 * text.size());
    store.ReleaseJournal();
    EXPECT_LE(QFileInfo(Base() + ".FPT").size(), 2 * (text.size() + other.size()));
    ASSERT_TRUE(store.OpenEntriesTable());
    EXPECT_EQ(store.Entries()->ReadEntry("20240102").value(), text);
    EXPECT_EQ(store.Entries()->ReadEntry("20240101").value(), other);
    ASSERT_TRUE(store.CloseEntriesTable());
}

// A writer's open checks the journal whole unless its files are as the last writer's clean close left them.
TEST_F(JournalStoreTest, TheWholeCheckRunsUnlessTheJournalIsAsItsLastWriterLeftIt)
{
    MakeJournal(Base(), 3, QString());
    // One complete writer's session. CheckedWhole is read right after taking the journal, before
    // any work, and the session must pass without a message, so a full check that runs here must
    // also find nothing wrong. The release at the end leaves a new mark for the next session.
    const auto session = [](const QString& base, const std::function<void(CJournalStore&)>& work = {}) {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        EXPECT_EQ(store.OpenJournal(base), OpenResult::Opened);
        EXPECT_TRUE(store.TakeJournal());
        const bool whole = store.CheckedWhole();
        if (work)
            work(store);
        store.ReleaseJournal();
        EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join(' ').toStdString();
        return whole;
    };
    EXPECT_TRUE(session(Base())); // no mark yet
    const QString lock = Base() + ".LCK";
    QTemporaryDir elsewhere;
    // The last field says whether the next writer has to check the whole journal. Most changes
    // leave the contents intact, so what counts is whether the files are the ones the mark
    // describes, not whether they are damaged.
    const struct
    {
        const char* what;
        std::function<void()> change;
        bool whole;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"lock file emptied", [&] { ASSERT_TRUE(testfiles::WriteAll(lock, "")); }, true},
        {"lock file foreign", [&] { ASSERT_TRUE(testfiles::WriteAll(lock, "someone else's")); }, true},
        {"mark cut short", [&] { ASSERT_TRUE(QFile::resize(lock, QFileInfo(lock).size() - 3)); }, true},
        {"a writer that never closed", [&] { ASSERT_TRUE(testfiles::WriteAll(lock, FormatWriterMark({}))); }, true},
        {"table rewritten with the same bytes",
         [&] { ASSERT_TRUE(testfiles::WriteAll(Base() + ".DBF", testfiles::ReadAll(Base() + ".DBF"))); }, true},
        {"memo file grown",
         [&] {
             QFile f(Base() + ".FPT");
             ASSERT_TRUE(f.open(QIODevice::Append));
             ASSERT_EQ(f.write(QByteArray(64, '\0')), 64);
         },
         true},
        {"index put back from a copy",
         [&] {
             ASSERT_TRUE(QFile::copy(Base() + ".CDX", Base() + ".cdx.copy"));
             ASSERT_TRUE(QFile::remove(Base() + ".CDX"));
             ASSERT_TRUE(QFile::rename(Base() + ".cdx.copy", Base() + ".CDX"));
         },
         true},
        {"header touched",
         [&] {
             QFile f(Base() + ".QLB");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         },
         true},
    };
    // The changes pile up on one journal. That works because the first session after a change
    // closes cleanly and renews the mark, so the second one skips the check and the next case
    // starts from a clean state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(session(Base()), c.whole);
        EXPECT_FALSE(session(Base())); // closed cleanly after it
    }

    // A copy elsewhere, lock file and all, is checked whole.
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(m_dir.filePath(name), elsewhere.filePath(name)));
    EXPECT_TRUE(session(elsewhere.filePath("diary")));

    // The figures of the memo file's space the mark keeps, after saves that replace, grow, shrink and delete
    // entries, are what a measure of the whole file finds.
    EXPECT_FALSE(session(Base(), [](CJournalStore& store) {
        // At the end the 1st holds 70 bytes, the 2nd 20000 and the 3rd nothing. The saves thus
        // include a shorter and a longer text for a day that already had one, a new day and a
        // deletion, each of which changes the figures in its own way.
        for (const auto& [key, size] : std::vector<std::pair<QString, int>>{
                 {"20240101", 900}, {"20240102", 5000}, {"20240101", 70}, {"20240102", 20000}, {"20240103", 1}}) {
            ASSERT_TRUE(store.OpenEntriesTable());
            ASSERT_TRUE(store.Entries()->WriteEntry(key, QByteArray(size, 'w')).ok());
            ASSERT_TRUE(store.CloseEntriesTable());
        }
        ASSERT_TRUE(store.OpenEntriesTable());
        ASSERT_TRUE(store.Entries()->DeleteEntry("20240103").ok());
        ASSERT_TRUE(store.CloseEntriesTable());
    }));
    // Read after the session released the journal. The lock file stays behind then and carries the
    // mark, with closed set.
    const std::optional<WriterMark> mark = ParseWriterMark(testfiles::ReadAll(lock));
    ASSERT_TRUE(mark && mark->closed);
    // Opening the table for reading does not disturb the mark: the session at the end still skips
    // the whole check.
    auto table = EntriesTable::Open(Base(), xbase::Access::ReadOnly);
    ASSERT_TRUE(table.ok());
    const auto measured = (*table)->Table().MeasureMemoSpace();
    ASSERT_TRUE(measured.ok());
    EXPECT_EQ(mark->memoFileBytes, measured->fileBytes);
    EXPECT_EQ(mark->memoLiveBytes, measured->liveBytes);
    EXPECT_FALSE(session(Base()));
}

// Damage done in place after a clean close is found: the mark does not let the check go.
TEST_F(JournalStoreTest, DamageAfterACleanCloseIsFoundAtTheNextOpen)
{
    MakeJournal(Base(), 3, QString());
    {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        ASSERT_TRUE(store.OpenEntriesTable());
        ASSERT_TRUE(store.Entries()->WriteEntry("20240101", "one").ok());
        ASSERT_TRUE(store.Entries()->WriteEntry("20240102", "two").ok());
        ASSERT_TRUE(store.CloseEntriesTable());
        store.ReleaseJournal();
    }
    // The second record points at the first one's memo, bytes overwritten in place.
    const QString dbf = Base() + ".DBF";
    const QByteArray bytes = testfiles::ReadAll(dbf);
    // The header length and the record length are stored in the table as two-byte numbers, low
    // byte first. The casts keep bytes above 127 from turning negative before they are combined.
    const int headerSize = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const int recordSize = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    ASSERT_TRUE(testfiles::CorruptBytes(dbf, headerSize + recordSize + 9, 10, '\0'));
    // ReadWrite keeps the contents, while WriteOnly alone would empty the file. The ten bytes at
    // offset 9 of the first record replace those of the second, so the table keeps its length and
    // both days point at one text.
    QFile f(dbf);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.seek(headerSize + recordSize + 9), true);
    ASSERT_EQ(f.write(bytes.mid(headerSize + 9, 10)), 10);
    f.close();
    // Two sessions, because the first one ends with the damage still there. If its release left a
    // clean mark, the second would skip the check and allow writes to a damaged journal.
    for (int open = 0; open < 2; ++open) {
        ScriptedPrompts prompts;
        prompts.PlanAnswer(CUserPrompts::Answer::No);
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
        // Taking succeeds in spite of the damage, since the planned answer declines only the
        // repair. The journal can then be read, and WritesRefused tells that it cannot be changed.
        ASSERT_TRUE(store.TakeJournal());
        EXPECT_TRUE(store.CheckedWhole()) << open;
        EXPECT_TRUE(store.WritesRefused()) << open; // and again: a journal left damaged is not marked clean
        store.ReleaseJournal();
    }
}

// The cost of the stored hash is the header's to say, so a crafted one must not make an opening allocate
// gigabytes: past the ceiling it is a damaged header, and no password is asked for.
TEST_F(JournalStoreTest, AHashCostPastTheCeilingIsADamagedHeader)
{
    MakeJournal(Base(), 3, QStringLiteral("secret"));
    QByteArray real;
    {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        store.SetBasePath(Base());
        ASSERT_EQ(store.ReadHeader(), CJournalStore::HeaderStatus::Ok);
        real = store.Header().PasswordHash();
    }
    ASSERT_TRUE(real.startsWith("$argon2id$v=19$m=")) << real.constData();
    // The prefix checked above is 17 characters long, so the search starts at the first digit of
    // the memory cost and finds the "$" behind the last cost. The tail is then salt and hash, to
    // which other costs can be put in front.
    const QByteArray tail = real.mid(real.indexOf("$", 17));
    // Argon2 counts m in KiB, so 4194304 would mean 4 GiB. The other refused rows each break a
    // single limit: nine passes, 262145 KiB of memory, two lanes, and a missing t.
    const struct
    {
        QByteArray costs;
        bool tried;
    } cases[] = {{"m=65536,t=3,p=1", true},   {"m=4194304,t=4000,p=1", false}, {"m=65536,t=9,p=1", false},
                 {"m=262145,t=2,p=1", false}, {"m=65536,t=2,p=2", false},      {"m=65536,p=1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.costs.constData());
        {
            ScriptedPrompts prompts;
            CJournalStore store(prompts);
            store.SetBasePath(Base());
            // This works without a password and has to succeed in later rounds too, when the
            // header already holds a refused cost from the round before. The limit is therefore
            // applied when the journal is opened, not when its header is read.
            ASSERT_EQ(store.ReadHeader(), CJournalStore::HeaderStatus::Ok);
            store.Header().SetPasswordHash("$argon2id$v=19$" + c.costs + tail);
            ASSERT_TRUE(store.WriteHeader());
        }
        ScriptedPrompts prompts;
        // The password is wrong on purpose, so each case ends as Refused. What tells them apart is
        // the number of prompts: two when the hash was tried, none when its costs were turned down
        // first.
        prompts.PlanPassword(QStringLiteral("wrong"));
        CJournalStore store(prompts);
        EXPECT_EQ(store.OpenJournal(Base()), OpenResult::Refused);
        // A wrong password is asked for again; the second prompt is cancelled.
        EXPECT_EQ(prompts.PasswordCaptions().size(), c.tried ? 2u : 0u);
        if (!c.tried) {
            EXPECT_EQ(prompts.MessageTexts(),
                      QStringList{QStringLiteral("The journal file %1 is incomplete or damaged and cannot be opened.")
                                      .arg(Base() + ".QLB")});
        }
    }
    // The other Argon2 variant is refused whatever its costs. The last line has memory and passes
    // exactly at the limit, 262144 and 8, which is still accepted; one more of either is refused
    // in the table above.
    EXPECT_FALSE(HashCostIsAcceptable("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
    EXPECT_TRUE(HashCostIsAcceptable("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
    EXPECT_TRUE(HashCostIsAcceptable("$argon2id$v=19$m=262144,t=8,p=1$c2FsdA$aGFzaA"));
}

namespace {

// A journal of twelve days, damaged in one way, then taken by a writer.
class DamageTest : public JournalStoreTest
{
public:
    using JournalStoreTest::Base;
    // Public, like the rest of this fixture and the Base it brings in, because the damage
    // functions reach the members through a DamageTest reference, and protected members could not
    // be used that way from a test's own class.
    static constexpr int kDays = 12;
    // Counts from 0, so Day(0) is "20240301" and Day(11) is "20240312".
    static QString Day(int i) { return QStringLiteral("202403%1").arg(i + 1, 2, 10, QLatin1Char('0')); }
    // Lengths run from 100 to 507 bytes and each day has its own letter, so a text that ends up on
    // the wrong day differs in both.
    static QByteArray TextOf(int i) { return QByteArray(100 + 37 * i, static_cast<char>('a' + i)); }
    // The offset of a day's record in the table. Record(5) is 97 + 95 = 192, and its memo pointer
    // fills the last ten of the 19 bytes, from 201 on. This holds only while SetUp writes the days
    // in order, once each.
    static qint64 Record(int i) { return 97 + 19 * static_cast<qint64>(i); } // the days are stored in order

    // The journal is not taken here, so no writer's mark exists and the first store to take it
    // checks it whole.
    void SetUp() override
    {
        MakeJournal(Base(), 3, QString());
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
        ASSERT_TRUE(store.OpenEntriesTable());
        for (int i = 0; i < kDays; ++i)
            ASSERT_TRUE(store.Entries()->WriteEntry(Day(i), TextOf(i)).ok());
        ASSERT_TRUE(store.CloseEntriesTable());
    }
    QByteArray Bytes(const char* extension) const { return testfiles::ReadAll(Base() + extension); }
    // Replaces as many bytes as it is given, so the file keeps its length as long as the range
    // lies inside it, and only the contents are damaged.
    void Put(const char* extension, qint64 at, const QByteArray& bytes) const
    {
        QByteArray all = Bytes(extension);
        all.replace(at, bytes.size(), bytes);
        ASSERT_TRUE(testfiles::WriteAll(Base() + extension, all));
    }
};

// The form in which the damage report names a day, made with the same formatting function so that
// the expected text follows its format.
QString Shown(const QString& key)
{
    QString day;
    FormatDisplayDate(day, key, kTitleDisplayFormat);
    return day;
}

} // namespace

// Damage that reads would follow is found when a writer takes the journal and named by day; no write goes in
// until the repair, after which every whole entry reads back and a lost one is an empty entry of its day.
TEST_F(DamageTest, IsReportedWritesWaitForTheRepairAndWholeEntriesSurviveIt)
{
    // A new case needs a line the report must contain and the days that cannot be saved. The list
    // stays empty when the texts are still in the memo file, as with a broken index, which can be
    // built again from the records.
    const struct
    {
        const char* name;
        std::function<void(DamageTest&)> damage;
        const char* line;      // the report's line for it
        std::vector<int> lost; // days whose text the repair cannot recover
    } cases[] = {
        {"a leaf without keys",
         [](DamageTest& t) {
             const QByteArray cdx = t.Bytes(".CDX");
             // Follows the offset stored at byte 1536 to the root of the index and clears the two
             // bytes that hold its number of keys. Index numbers are stored low byte first, those
             // of the memo file below high byte first.
             const qint64 root = qFromLittleEndian<quint32>(cdx.constData() + 1536);
             t.Put(".CDX", root + 2, QByteArray(2, '\0'));
         },
         "The index of the entries does not agree with the entries.",
         {}},
        {"two days on one memo",
         [](DamageTest& t) { t.Put(".DBF", Record(5) + 9, t.Bytes(".DBF").mid(Record(4) + 9, 10)); },
         "These days share their text with another day: ",
         {}},
        {"memo file cut short",
         [](DamageTest& t) { ASSERT_TRUE(testfiles::TruncateTo(t.Base() + ".FPT", t.Bytes(".FPT").size() - 700)); },
         "The text of these days lies outside the memo file: ",
         {10, 11}},
        {"pointer not a number",
         [](DamageTest& t) { t.Put(".DBF", Record(3) + 9, "  12ab    "); },
         "The text of these days lies outside the memo file: ",
         {3}},
        {"memo past the next free block",
         [](DamageTest& t) {
             const QByteArray fpt = t.Bytes(".FPT");
             // The memo file begins with the number of its next free block. Lowered by 8, it falls
             // inside the last text, so only day 11 lies beyond it. In the case of the file cut
             // short, 700 bytes are more than the last text of 507 and reach into the one before,
             // so days 10 and 11 are lost.
             const quint32 next = qFromBigEndian<quint32>(fpt.constData());
             QByteArray lower(4, '\0');
             qToBigEndian<quint32>(next - 8, lower.data());
             t.Put(".FPT", 0, lower);
         },
         "The text of these days lies outside the memo file: ",
         {11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Googletest runs SetUp once per test, so each case rebuilds the journal by hand. The old
        // files have to go first, since creating a journal is refused while its names are taken.
        TearDown();
        for (const QString& f : Files())
            QFile::remove(m_dir.filePath(f));
        SetUp();
        c.damage(*this);
        // Taken after the damage, so the comparison further down shows that declining the repair
        // and the refused writes left the table just as it was.
        const QByteArray dbf = Bytes(".DBF");

        ScriptedPrompts prompts;
        prompts.PlanAnswer(Answer::No);
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        ASSERT_EQ(prompts.Messages().size(), 1u);
        const QString report = prompts.Messages()[0].text;
        EXPECT_TRUE(report.startsWith(QStringLiteral("The journal %1 is damaged.\n").arg(Base())))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromLatin1(c.line))) << report.toStdString();
        for (int i : c.lost)
            EXPECT_TRUE(report.contains(Shown(Day(i)))) << report.toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("\n\nRepair it now?")));
        EXPECT_TRUE(store.WritesRefused());
        // The table still opens and can be read. Writes are refused both for a day that has a
        // record and for a new one, which would only be appended.
        ASSERT_TRUE(store.OpenEntriesTable());
        EXPECT_FALSE(store.Entries()->WriteEntry(Day(5), "overwritten").ok());
        EXPECT_FALSE(store.Entries()->WriteEntry(QStringLiteral("20240401"), "appended").ok());
        ASSERT_TRUE(store.CloseEntriesTable());
        EXPECT_EQ(Bytes(".DBF"), dbf);

        // The same store repairs the journal after the user had declined, and writing is possible
        // again without reopening it.
        ASSERT_TRUE(store.RepairJournal());
        EXPECT_FALSE(store.WritesRefused());
        ASSERT_TRUE(store.OpenEntriesTable());
        EntriesTable& table = *store.Entries();
        auto damage = table.CheckForDamage();
        ASSERT_TRUE(damage.ok());
        EXPECT_FALSE(damage->Any());
        for (int i = 0; i < kDays; ++i) {
            // A lost day keeps its record. The comparison is with an optional that holds an empty
            // text, so a repair that dropped the day, giving no value at all, would fail here.
            const bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
            // Two days that shared one memo keep the text they read before: the earlier day's.
            const QByteArray expected = lost                                                      ? QByteArray()
                                        : std::string(c.name) == "two days on one memo" && i == 5 ? TextOf(4)
                                                                                                  : TextOf(i);
            EXPECT_EQ(table.ReadEntry(Day(i)).value(), std::optional<QByteArray>(expected)) << i;
        }
        // Days that shared a memo no longer do: changing one leaves the other.
        ASSERT_TRUE(table.WriteEntry(Day(5), "changed").ok());
        EXPECT_EQ(table.ReadEntry(Day(4)).value(), std::optional<QByteArray>(TextOf(4)));
        ASSERT_TRUE(store.CloseEntriesTable());
    }
}

// A repair that fails on a full disk says so in the program's words, without the engine's text.
TEST_F(DamageTest, AFailedRepairIsToldInTheProgramsWords)
{
    // Two days on one text, as in the table of cases above: damage that a repair can fully undo
    // when the disk has room.
    Put(".DBF", Record(5) + 9, Bytes(".DBF").mid(Record(4) + 9, 10));
    ScriptedPrompts prompts;
    // The offer made while taking the journal is declined, so that the repair runs later, when
    // writes have been made to fail.
    prompts.PlanAnswer(Answer::No);
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    ASSERT_TRUE(store.TakeJournal());
    ASSERT_TRUE(store.WritesRefused());
    prompts.Clear();
    // A budget of 0 makes the very first write fail. It is lifted before anything is checked, so
    // no failed expectation can carry it into another test.
    xbase::fault::FailWritesAfter(0);
    const bool repaired = store.RepairJournal();
    xbase::fault::ClearWriteFailure();
    EXPECT_FALSE(repaired);
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{QStringLiteral("The journal %1 could not be repaired.\nThe disk is full. Make room on it, "
                                         "then try again.")
                              .arg(Base())});
    // A repair that did not finish must not open the journal for writing; it still counts as
    // damaged.
    EXPECT_TRUE(store.WritesRefused());
}

TEST_F(JournalStoreTest, DeleteRemovesTheLockAndWhatAConversionLeft)
{
    MakeJournal(Base(), 3, QString());
    // Leftovers of an interrupted conversion, one of them with a lower-case extension. They have
    // names of their own beside the journal's, so deleting by the journal's base name and its
    // usual extensions would miss them.
    for (const char* name : {"diary.CNV", "diary-converting.DBF", "diary-converting.FPT", "diary-converting.cdx"})
        ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath(QString::fromLatin1(name)), "x"));
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    ASSERT_TRUE(store.TakeJournal());
    store.DeleteJournalFiles();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

// A new journal never takes the place of a name that is there: a file, or a link leading nowhere.
TEST_F(JournalStoreTest, ANewJournalNeverReplacesAnExistingName)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("stolen.QLB"));
    // The link leads to a file that does not exist. A plain test for existence follows the link
    // and answers no, so the name has to be found taken by looking at the link itself.
    ASSERT_TRUE(QFile::link(target, Base() + ".QLB"));
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    EXPECT_FALSE(store.CreateJournal(Base() + ".qlb"));
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"A journal with that filename already exists."});
    // Writing through the link would have created the file in the other folder. It is still absent
    // and the link is still in place, so the refusal came before any write.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(Base() + ".QLB").isSymLink());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString(); // no table files either
}

// Delete journal removes a link and the file it leads to.
TEST_F(JournalStoreTest, DeleteRemovesLinksAndWhatTheyLeadTo)
{
    QTemporaryDir elsewhere;
    MakeJournal(Base(), 3, QString());
    const QString moved = elsewhere.filePath(QStringLiteral("diary.FPT"));
    // The memo file now lives in another folder and only a link to it is left beside the journal.
    // The journal still opens through it.
    ASSERT_TRUE(QFile::rename(Base() + ".FPT", moved));
    ASSERT_TRUE(QFile::link(moved, Base() + ".FPT"));
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Base()), OpenResult::Opened);
    store.DeleteJournalFiles();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
    // Removing the link alone would leave the text of all entries behind in the other folder.
    EXPECT_FALSE(QFile::exists(moved));
}
