/*
 * Tests RebuildIndex, which asks a question, makes a backup if wanted, and then packs the journal
 * so that deleted records leave the table. The fixture builds a journal with 60 days, deletes 20
 * of them and keeps a snapshot of the rest. A test queues its answers in the scripted prompts and
 * dialogs before the call, then checks the messages and progress windows shown, and compares the
 * files or entries with their state before.
 */
#include "BackupTestSupport.h"

#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"
#include "transfer/BackupMenuActions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace backuptest;

namespace {

// The prompts are declared ahead of the manager that is constructed with them. m_doc is a plain
// pointer obtained from the manager and is not deleted here.
class RebuildIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_base = m_dir.filePath("Diary");
        ASSERT_TRUE(MakeJournal(m_base, 60, 300));
        // Every third day deleted: its record stays in the table until a rebuild.
        auto table = EntriesTable::Open(m_base);
        ASSERT_TRUE(table.ok());
        // i runs 0, 3, ... 57, which deletes 20 of the 60 days and leaves 40.
        for (int i = 0; i < 60; i += 3)
            ASSERT_TRUE((*table)->DeleteEntry(QDate(2001, 1, 1).addDays(i).toString("yyyyMMdd")).ok());
        // The table is closed before the manager opens the same files, so the document starts from
        // what is on disk.
        ASSERT_TRUE((*table)->Close().ok());
        m_doc = m_manager.OpenJournal(m_base + ".QLB");
        ASSERT_NE(m_doc, nullptr);
        m_entries = Entries();
        // Drops whatever opening the journal recorded, so tests count the messages of their own
        // calls from zero.
        m_prompts.Clear();
    }

    // Record count and every stored entry, read straight from the table.
    std::pair<std::uint32_t, std::map<QString, QByteArray>> Entries() const
    {
        // Opens the files separately from m_doc, so the result shows what was really written and
        // not what the document holds in memory.
        auto table = EntriesTable::Open(m_base, xbase::Access::ReadOnly);
        EXPECT_TRUE(table.ok());
        std::map<QString, QByteArray> entries;
        EXPECT_TRUE((*table)
                        ->Walk([&](const QString& key) {
                            // Walk goes through live entries while the record count also takes in
                            // deleted ones, so a pack must change the count and leave this map
                            // equal.
                            entries[key] = *(*table)->CurrentEntry();
                            return true;
                        })
                        .ok());
        const std::uint32_t count = (*table)->Summarize()->recordCount;
        (void)(*table)->Close();
        return {count, entries};
    }

    QTemporaryDir m_dir;
    QString m_base;
    ScriptedPrompts m_prompts;
    ScriptedBackupDialogs m_dialogs;
    CJournalDocManager m_manager{m_prompts};
    CJournalDoc* m_doc = nullptr;
    std::pair<std::uint32_t, std::map<QString, QByteArray>> m_entries;
};

TEST_F(RebuildIndexTest, CancelDoesNothing)
{
    // Taken before the call, so the comparison at the end notices a changed, added or removed
    // file.
    const auto files = FolderContents(m_dir.path());
    m_prompts.PlanAnswer(CUserPrompts::Answer::Cancel);
    RebuildIndex(*m_doc, m_prompts, m_dialogs);
    ASSERT_EQ(m_prompts.Messages().size(), 1u);
    EXPECT_EQ(m_prompts.Messages()[0].icon, CUserPrompts::Icon::Question);
    EXPECT_EQ(m_prompts.Messages()[0].buttons, CUserPrompts::Buttons::YesNoCancel);
    // Cancel at the question must end everything: no backup dialog, no progress window.
    EXPECT_EQ(m_dialogs.calls, 0);
    EXPECT_TRUE(m_prompts.Progress().empty());
    EXPECT_EQ(FolderContents(m_dir.path()), files);
}

TEST_F(RebuildIndexTest, PacksAfterTheBackupWhateverItsOutcome)
{
    // Yes with the backup cancelled, Yes with a backup made, and No: each packs.
    struct Round
    {
        CUserPrompts::Answer answer;
        // nullopt stands for a cancelled backup dialog. In the No round the dialog is never
        // reached and the value goes unused.
        std::optional<BackupChoice> choice;
    };
    // The rounds work on the same journal: the first takes it to 40 records, and the later ones
    // show that packing an already packed journal loses nothing.
    for (const Round& round : {Round{CUserPrompts::Answer::Yes, std::nullopt},
                               Round{CUserPrompts::Answer::Yes, BackupChoice{}}, Round{CUserPrompts::Answer::No, {}}}) {
        m_prompts.Clear();
        m_dialogs.calls = 0;
        m_prompts.PlanAnswer(round.answer);
        m_dialogs.answers = {round.choice};
        if (round.choice)
            m_prompts.PlanFileName(m_base + ".zip");
        RebuildIndex(*m_doc, m_prompts, m_dialogs);
        EXPECT_EQ(m_dialogs.calls, round.answer == CUserPrompts::Answer::Yes ? 1 : 0);
        // A backup made shows its own window first.
        ASSERT_EQ(m_prompts.Progress().size(), round.choice ? 2u : 1u);
        // With a backup there are two windows, the backup's first and the pack's last; otherwise
        // the pack's is the only one.
        if (round.choice) {
            EXPECT_EQ(m_prompts.Progress()[0]->caption, "Backing up journal");
        }
        EXPECT_EQ(m_prompts.Progress().back()->caption, "Packing Journal Files...");
        EXPECT_EQ(m_prompts.Progress().back()->total, 2);
        const auto after = Entries();
        EXPECT_EQ(after.first, 40u); // the 20 deleted records are gone
        EXPECT_EQ(after.second, m_entries.second);
    }
    EXPECT_TRUE(QFileInfo::exists(m_base + ".zip"));
}

TEST_F(RebuildIndexTest, AnEncryptedJournalIsPackedAndBackedUpSealed)
{
    const sealed::CheapKeys cheap;
    CJournalStore& store = m_doc->Store();
    // The password is set and saved in the header before encryption is switched on with it.
    ASSERT_TRUE(store.SetPassword(QStringLiteral("secret")) && store.WriteHeader());
    ASSERT_TRUE(store.SwitchEncryption(true, QStringLiteral("secret")));
    // Forgets what the switch recorded, so the search for "could not" below covers the rebuild
    // alone.
    m_prompts.Clear();
    // Yes: the backup first, then the pack.
    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    m_dialogs.answers = {BackupChoice{}};
    m_prompts.PlanFileName(m_base + ".zip");
    RebuildIndex(*m_doc, m_prompts, m_dialogs);
    EXPECT_EQ(m_prompts.MessageTexts().filter("could not"), QStringList());

    // Reads through the store, which has the password; Entries() opens the table by its path
    // without one.
    auto table = store.OpenEntriesForReading();
    ASSERT_TRUE(table.ok());
    std::map<QString, QByteArray> entries;
    ASSERT_TRUE((*table)
                    ->Walk([&](const QString& key) {
                        auto memo = (*table)->CurrentEntry();
                        // An entry that cannot be opened gets a marker, so the comparison fails
                        // and names its key instead of dereferencing a failed result.
                        entries[key] = memo.ok() ? *memo : QByteArray("<damaged>");
                        return true;
                    })
                    .ok());
    EXPECT_EQ((*table)->Summarize()->recordCount, 40u);
    (void)(*table)->Close();
    EXPECT_EQ(entries, m_entries.second);
    for (const auto& [key, raw] : sealed::RawMemos(m_base))
        EXPECT_TRUE(IsEncryptedMemo(raw)) << key.toStdString();

    // The backup holds the memo file as it was: sealed, no entry's words in it.
    QByteArray memoFile;
    // unzip -p writes the one member to standard output, which is captured here. The test needs
    // the unzip program on the machine.
    ASSERT_EQ(testfiles::Run("unzip", {"-p", m_base + ".zip", "Diary.FPT"}, &memoFile), 0);
    // 40 entries of 300 bytes make 12000, so a backup with an empty or cut memo file cannot pass
    // the two checks for absent words.
    EXPECT_GT(memoFile.size(), 40 * 300); // the live entries, sealed afresh by the switch
    EXPECT_FALSE(memoFile.contains("the day went well"));
    EXPECT_FALSE(memoFile.contains("entry of 2001"));
}

TEST_F(RebuildIndexTest, AFailedPackSaysWhyAndLeavesTheJournal)
{
    // A file size limit fails the pack's writes as a full disk does (EFBIG).
    const auto files = FolderContents(m_dir.path());
    // By default this signal ends the process; ignored, it lets the write fail with an error code
    // that the pack can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so that the old value can be set again
    // without privileges.
    small.rlim_cur = 2048;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // No leaves out the backup, so it is the pack that runs into the limit.
    m_prompts.PlanAnswer(CUserPrompts::Answer::No);
    RebuildIndex(*m_doc, m_prompts, m_dialogs);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(m_prompts.MessageTexts().back(), "The journal could not be packed (the disk is full).");
    // A failed pack must leave no temporary files behind and the journal's own files as they were.
    EXPECT_EQ(FolderContents(m_dir.path()), files);
}

} // namespace

namespace {

TEST_F(RebuildIndexTest, ADamagedJournalLeftUnrepairedIsRepairedByTheRebuild)
{
    // The document is closed first, so that the damage is done to files no longer in use and is
    // seen at the next opening.
    m_doc->OnCloseDocument(m_prompts);
    // An index leaf without keys: the damage check finds it when the journal is opened, and the user says No.
    QByteArray cdx = testfiles::ReadAll(m_base + ".CDX");
    // The root page's position is read from four little-endian bytes at 1536. Zeroing the two
    // bytes at offset 2 of that page sets its key count to 0 and leaves the file's length
    // unchanged.
    const qint64 root = qFromLittleEndian<quint32>(cdx.constData() + 1536);
    cdx.replace(root + 2, 2, QByteArray(2, '\0'));
    ASSERT_TRUE(testfiles::WriteAll(m_base + ".CDX", cdx));
    m_prompts.Clear();
    m_prompts.PlanAnswer(CUserPrompts::Answer::No);
    m_doc = m_manager.OpenJournal(m_base + ".QLB");
    ASSERT_NE(m_doc, nullptr);
    // Makes sure that the damage was noticed and left alone; without this the rebuild would have
    // nothing to prove.
    ASSERT_TRUE(m_doc->Store().WritesRefused());

    m_prompts.Clear();
    // This No answers the backup question, a different one from the No to the repair above.
    m_prompts.PlanAnswer(CUserPrompts::Answer::No);
    RebuildIndex(*m_doc, m_prompts, m_dialogs);
    // The document stays open throughout, so the rebuild itself has to lift the refusal.
    EXPECT_FALSE(m_doc->Store().WritesRefused());
    EXPECT_EQ(m_prompts.MessageTexts().size(), 1); // the question only
    const auto after = Entries();
    // All 40 live entries are back although the damaged leaf listed no keys.
    EXPECT_EQ(after.first, 40u);
    EXPECT_EQ(after.second, m_entries.second);
    ASSERT_EQ(m_prompts.Progress().size(), 1u);
    EXPECT_EQ(m_prompts.Progress()[0]->total, 2);
    // The last position reported equals the total, so the progress window ends complete.
    EXPECT_EQ(m_prompts.Progress()[0]->positions.back(), 2);
}

} // namespace
