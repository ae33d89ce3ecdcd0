/*
 * Checks how opening a journal for writing reacts when its DBF and FPT do not come from the same
 * save, or when files beside it show another program or computer at work. The tests make real
 * saves, then put older bytes back, append records or lay down extra files, and open the journal
 * again to see whether it is held read-only, repaired or left alone. The stamps are also read
 * straight from disk, without a store, so the state of the set can be checked before and after an
 * opening. A store must open the journal before it can take it for writing.
 */
#include "store/CJournalStore.h"
#include "store/JournalPresence.h"
#include "store/SyncFiles.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "xbase/SetStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using Answer = CUserPrompts::Answer;

namespace {

// Compared with startsWith, because more text may follow; one test uses it the other way, to show
// that a foreign change is not blamed on a sync program.
const QString kMixed = QStringLiteral("The journal's files are from different moments; a sync program may still be "
                                      "copying them. Quillora opened it read-only; try again in a moment.");

// Each test gets its own journal in a temporary folder. The helpers let their stores go before
// they return, so no store is open while a test changes the files on disk.
class SyncSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_TRUE(store.CreateJournal(Base() + ".qlb"));
    }
    // The setting is static and would carry over from a test that sets it to 0 into the next one.
    void TearDown() override { CJournalStore::mixedSettleSeconds = 60; }

    QString Base() const { return m_dir.filePath(QStringLiteral("diary")); }
    QString File(const char* ext) const { return Base() + QLatin1String(ext); }

    // One save of the days given, as the program makes it.
    void Save(const QStringList& days, const QByteArray& text = "text")
    {
        // The journal must be writable: on a held one the check of WritesRefused ends the save
        // before any entry is written. Each entry is the text followed by its day, such as
        // "text20240101".
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Base() + ".qlb"), CJournalStore::OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        ASSERT_FALSE(store.WritesRefused());
        ASSERT_TRUE(store.OpenEntriesTable());
        for (const QString& day : days)
            ASSERT_TRUE(store.Entries()->WriteEntry(day, text + day.toLatin1()).ok());
        ASSERT_TRUE(store.CloseEntriesTable());
    }

    SetState State() const { return ReadSetStamps(File(".DBF"), File(".FPT")).state; }

    struct Taken
    {
        bool held = false;
        bool refused = false;
        QStringList messages;
    };
    // Opens the journal as a writer and lets it go again, with the answers planned before any
    // question can come. The checks inside are EXPECT and not ASSERT, since ASSERT needs a
    // function that returns void.
    Taken Take(std::initializer_list<Answer> answers = {})
    {
        ScriptedPrompts prompts;
        for (Answer a : answers)
            prompts.PlanAnswer(a);
        CJournalStore store(prompts);
        Taken t;
        EXPECT_EQ(store.OpenJournal(Base() + ".qlb"), CJournalStore::OpenResult::Opened);
        // Taking succeeds even for a journal held read-only; whether it is held shows only in the
        // two flags read next.
        EXPECT_TRUE(store.TakeJournal());
        t.held = store.HeldForSync();
        t.refused = store.WritesRefused();
        for (const auto& m : prompts.Messages())
            t.messages << m.text;
        return t;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SyncSetTest, EverySaveStampsBothFilesAsOneNewGeneration)
{
    EXPECT_EQ(State(), SetState::Unstamped);
    Save({"20240101"});
    ASSERT_EQ(State(), SetState::Agrees);
    const auto first = ReadSetStamps(File(".DBF"), File(".FPT"));
    Save({"20240102"});
    const auto second = ReadSetStamps(File(".DBF"), File(".FPT"));
    ASSERT_EQ(second.state, SetState::Agrees);
    EXPECT_EQ(second.dbf.generation.counter, first.dbf.generation.counter + 1);
    EXPECT_NE(second.dbf.generation.id, first.dbf.generation.id);
    // The FPT's stamp also records how many records the DBF had: one day from each of the two
    // saves makes 2.
    EXPECT_EQ(second.fpt.recordedCount, 2u);
    // Only the bytes other readers leave alone: the version, flags and code page are as created.
    const QByteArray head = testfiles::ReadAll(File(".DBF")).left(32);
    // In the DBF header, bytes 14 and 15 are dBASE's transaction and encryption flags, 28 the
    // table flags and 29 the code page mark. A stamp that spilled into them could mislead other
    // readers.
    EXPECT_EQ(head.at(14), 0);
    EXPECT_EQ(head.at(15), 0);
    EXPECT_EQ(head.at(28), 1);
    EXPECT_EQ(head.at(29), 3);
    // These twelve bytes follow the block size in the FPT header and stay zero, so the stamp has
    // to lie elsewhere.
    EXPECT_EQ(testfiles::ReadAll(File(".FPT")).mid(8, 12), QByteArray(12, '\0'));

    // Opening and closing without a write stamps nothing.
    const QByteArray dbf = testfiles::ReadAll(File(".DBF"));
    EXPECT_FALSE(Take().held);
    EXPECT_EQ(testfiles::ReadAll(File(".DBF")), dbf);
}

TEST_F(SyncSetTest, FilesOfDifferentSavesOpenReadOnlyAndStayAsTheyAre)
{
    // DBF and FPT copied one at a time between two saves: each way round.
    const struct
    {
        // In the first case the FPT gets its bytes from the first save back, so the DBF lists
        // three days while the FPT knows only 20240101; the second case is the reverse.
        const char* name;
        const char* stale; // the file that keeps the first save
    } cases[] = {{"DBF later than FPT", ".FPT"}, {"FPT later than DBF", ".DBF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Copied before either save, this is the unstamped, empty journal that the end of the
        // round puts back.
        ASSERT_TRUE(testfiles::CopyFiles(m_dir.path(), dir.path()));
        Save({"20240101"});
        const QByteArray stale = testfiles::ReadAll(File(c.stale));
        Save({"20240102", "20240103"}, "later ");
        ASSERT_TRUE(testfiles::WriteAll(File(c.stale), stale));
        ASSERT_EQ(State(), SetState::Mixed);
        const QByteArray dbf = testfiles::ReadAll(File(".DBF")), fpt = testfiles::ReadAll(File(".FPT")),
                         cdx = testfiles::ReadAll(File(".CDX"));

        // The files were written just now, within the settle time of 60 seconds, so the one
        // message only reports the mix and no answer needs planning.
        const Taken t = Take();
        EXPECT_TRUE(t.held);
        EXPECT_TRUE(t.refused);
        ASSERT_EQ(t.messages.size(), 1);
        EXPECT_TRUE(t.messages.at(0).startsWith(kMixed)) << t.messages.at(0).toStdString();
        EXPECT_EQ(testfiles::ReadAll(File(".DBF")), dbf);
        EXPECT_EQ(testfiles::ReadAll(File(".FPT")), fpt);
        EXPECT_EQ(testfiles::ReadAll(File(".CDX")), cdx);

        // Back to a journal of one set for the next case.
        for (const char* ext : {".DBF", ".FPT", ".CDX", ".QLB"})
            ASSERT_TRUE(testfiles::WriteAll(
                File(ext), testfiles::ReadAll(dir.filePath(QStringLiteral("diary")) + QLatin1String(ext))));
    }
}

TEST_F(SyncSetTest, AMixThatStaysIsCopiedAsideAndRepairedAfterTheQuestion)
{
    Save({"20240101"});
    const QByteArray stale = testfiles::ReadAll(File(".FPT"));
    Save({"20240102"}, "later ");
    ASSERT_TRUE(testfiles::WriteAll(File(".FPT"), stale));
    const QByteArray dbf = testfiles::ReadAll(File(".DBF"));
    // With no time to settle, the mix counts as lasting at once and the repair is offered.
    CJournalStore::mixedSettleSeconds = 0;

    // No has to come first: it leaves the set mixed, so that the second opening asks again.
    const Taken no = Take({Answer::No});
    EXPECT_TRUE(no.held);
    ASSERT_FALSE(no.messages.isEmpty());
    EXPECT_TRUE(no.messages.at(0).contains(QStringLiteral("Copy and repair it now?")));
    EXPECT_EQ(testfiles::ReadAll(File(".DBF")), dbf);

    const Taken yes = Take({Answer::Yes});
    EXPECT_FALSE(yes.held);
    EXPECT_FALSE(yes.refused);
    EXPECT_EQ(State(), SetState::Agrees);
    const QStringList folders = QDir(m_dir.path()).entryList({QStringLiteral("diary.mixed-*")}, QDir::Dirs);
    // Exactly one folder also shows that the refused repair made no copy.
    ASSERT_EQ(folders.size(), 1);
    const QDir aside(m_dir.filePath(folders.at(0)));
    // The copy holds the files as they were before the repair, the later DBF beside the stale FPT.
    EXPECT_EQ(testfiles::ReadAll(aside.filePath(QStringLiteral("diary.DBF"))), dbf);
    EXPECT_EQ(testfiles::ReadAll(aside.filePath(QStringLiteral("diary.FPT"))), stale);
}

TEST_F(SyncSetTest, ASaveStoppedBetweenItsTwoStampsIsFinished)
{
    Save({"20240101"});
    auto fpt = xbase::stamp::ReadFpt(QFile::encodeName(File(".FPT")).toStdString());
    ASSERT_TRUE(fpt.ok());
    // The made-up generation must differ from the one in both files: the counter goes up by one,
    // and the XOR with a nonzero value is certain to change the id.
    xbase::stamp::Generation next = fpt->generation;
    ++next.counter;
    next.id[0] ^= 0x5A;
    // The FPT's half of a stamp: written as a save writes it, then the DBF's header put back.
    const QByteArray head = testfiles::ReadAll(File(".DBF"));
    ASSERT_TRUE(xbase::stamp::Write(QFile::encodeName(File(".DBF")).toStdString(),
                                    QFile::encodeName(File(".FPT")).toStdString(), next)
                    .ok());
    // No entry was written since head was read, so putting the whole DBF back takes away its stamp
    // and nothing else. The FPT is then a generation ahead over the same records, unlike a mix
    // where days were added.
    ASSERT_TRUE(testfiles::WriteAll(File(".DBF"), head));
    ASSERT_EQ(State(), SetState::Unfinished);
    EXPECT_FALSE(Take().held);
    EXPECT_EQ(State(), SetState::Agrees);
}

TEST_F(SyncSetTest, ASyncProgramsFreshCompanionOpensReadOnlyAnOldOneIsOnlyMentioned)
{
    Save({"20240101"});
    const QString hash(64, QLatin1Char('a'));
    // A companion's name must fit a file of this journal, in either case of letters. The 64-letter
    // hash names no file and still counts. After the tilde eight characters match and seven do
    // not; another journal's name, a .TXT or a missing prefix does not match either.
    const struct
    {
        QString name;
        bool companion;
    } cases[] = {
        {QStringLiteral(".syncthing.diary.FPT.tmp"), true},  {QStringLiteral("~syncthing~diary.DBF.tmp"), true},
        {QStringLiteral(".syncthing.diary.fpt.tmp"), true},  {QStringLiteral(".syncthing.") + hash + ".tmp", true},
        {QStringLiteral(".diary.DBF.~1a2b3C4d"), true},      {QStringLiteral(".diary.DBF.~1a2b3c4"), false},
        {QStringLiteral(".syncthing.other.FPT.tmp"), false}, {QStringLiteral("diary.FPT.tmp"), false},
        {QStringLiteral(".syncthing.diary.TXT.tmp"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = m_dir.filePath(c.name);
        ASSERT_TRUE(testfiles::WriteAll(path, "part of a file"));
        const QByteArray fpt = testfiles::ReadAll(File(".FPT"));
        const Taken fresh = Take();
        // The stamps agree here, so the companion file alone is what holds the journal.
        EXPECT_EQ(fresh.held, c.companion);
        if (c.companion) {
            ASSERT_FALSE(fresh.messages.isEmpty());
            EXPECT_TRUE(fresh.messages.at(0).startsWith(kMixed));
            EXPECT_EQ(testfiles::ReadAll(File(".FPT")), fpt);
        }
        // Syncthing keeps an unfinished copy for a day: one that no one wrote for an hour is told of, no more.
        const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
        // Both the access and the modification time go back, which stands in for waiting an hour.
        const utimbuf times{hourAgo, hourAgo};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
        const Taken old = Take();
        EXPECT_FALSE(old.held);
        EXPECT_FALSE(old.refused);
        EXPECT_EQ(old.messages.size(), c.companion ? 1 : 0);
        if (c.companion && !old.messages.isEmpty()) {
            EXPECT_TRUE(old.messages.at(0).contains(c.name));
        }
        // Left in place, this file would still be mentioned in the next case and upset its message
        // count.
        QFile::remove(path);
    }
}

TEST_F(SyncSetTest, ARecordAppendedByAnotherXbaseProgramIsCheckedNotTakenForAMix)
{
    const QString python = testfiles::SystemPython();
    // The import is a trial run: it fails when either module is missing, and the test is then
    // skipped.
    if (python.isEmpty() || testfiles::Run(python, {"-c", "import dbf, dbfread"}) != 0)
        GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed for /usr/bin/python3";
    Save({"20240101", "20240102"});
    // Both readers still read the stamped files.
    QByteArray out, err;
    ASSERT_EQ(testfiles::Run(python,
                             {"-c",
                              "import sys, dbfread\n"
                              "t = dbfread.DBF(sys.argv[1], load=True)\n"
                              "print(len(t.records), t.records[1]['DATE'].isoformat())",
                              File(".DBF")},
                             &out, {}, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, "2 2024-01-02\n");
    ASSERT_EQ(testfiles::Run(python,
                             {"-c",
                              "import sys, datetime, dbf\n"
                              "t = dbf.Table(sys.argv[1])\n"
                              "t.open(dbf.READ_WRITE)\n"
                              "t.append((datetime.date(2024, 1, 3), 'from elsewhere'))\n"
                              "t.close()",
                              File(".DBF")},
                             &out, {}, &err),
              0)
        << err.toStdString();
    const SetState state = State();
    // The FPT's stamp still records two records while the DBF now has three.
    EXPECT_TRUE(state == SetState::Foreign) << static_cast<int>(state);
    // The writer's check finds the record the index lacks and offers the repair; no word of a sync program.
    const Taken t = Take({Answer::Yes});
    EXPECT_FALSE(t.held);
    ASSERT_FALSE(t.messages.isEmpty());
    EXPECT_FALSE(t.messages.at(0).startsWith(kMixed));
    EXPECT_TRUE(t.messages.at(0).contains(QStringLiteral("damaged"))) << t.messages.at(0).toStdString();
    EXPECT_FALSE(t.refused);
    EXPECT_EQ(State(), SetState::Agrees);
}

TEST_F(SyncSetTest, AnotherComputersPresenceIsAskedAboutAStaleOneRemoved)
{
    Save({"20240101"});
    const QString theirs = Base() + ".open-laptop";
    // The host name ends the file name, so on a computer itself called laptop both paths would be
    // the same.
    const QString ours = Base() + ".open-" + JournalPresence::ThisHost();
    // The age decides: 30 seconds is fresh and leads to the question, ten minutes is stale and
    // does not, so the answer planned for that case goes unused.
    const struct
    {
        const char* name;
        qint64 age; // seconds since the other computer refreshed its file
        Answer answer;
        bool asked, held, kept;
    } cases[] = {
        {"fresh, opened anyway", 30, Answer::Yes, true, false, true},
        {"fresh, opened read-only", 30, Answer::No, true, true, true},
        {"stale", 10 * 60, Answer::Yes, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfiles::WriteAll(theirs, "host=laptop\npid=42\nsince=2027-01-02T08:15:00\n"));
        // The age is set through the file's times; the since line in the file is used only for the
        // message.
        const qint64 when = QDateTime::currentSecsSinceEpoch() - c.age;
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(QFile::encodeName(theirs).constData(), &times), 0);
        ScriptedPrompts prompts;
        prompts.PlanAnswer(c.answer);
        {
            // The store has a block of its own, so that its end, and the removal of this
            // computer's file, can be checked while the prompts live on.
            CJournalStore store(prompts);
            ASSERT_EQ(store.OpenJournal(Base() + ".qlb"), CJournalStore::OpenResult::Opened);
            ASSERT_TRUE(store.TakeJournal());
            EXPECT_EQ(store.HeldForSync(), c.held);
            EXPECT_EQ(store.WritesRefused(), c.held);
            if (c.held) {
                // The time is shown without its T and seconds: 2027-01-02T08:15:00 becomes
                // 2027-01-02 08:15.
                EXPECT_EQ(store.SyncRefusal(), "This journal is open on laptop since 2027-01-02 08:15.");
            }
            // Only a writer says it has the journal open, until it lets it go.
            EXPECT_EQ(QFile::exists(ours), !c.held);
        }
        EXPECT_FALSE(QFile::exists(ours));
        // A fresh file belongs to the other computer and stays even when the journal is opened
        // anyway.
        EXPECT_EQ(QFile::exists(theirs), c.kept);
        EXPECT_EQ(prompts.Messages().size(), c.asked ? 1u : 0u);
        if (c.asked && !prompts.Messages().empty()) {
            EXPECT_TRUE(prompts.Messages().front().text.startsWith(
                "This journal is open on laptop since 2027-01-02 08:15. Open it anyway (changes made on both "
                "computers are merged later), or open it read-only?"));
        }
    }
}
