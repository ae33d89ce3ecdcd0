/*
 * Backs up a real journal in a temporary folder and checks the archive's contents, the messages
 * shown and the files left on disk. The fixture makes a fresh journal for each test. A test first
 * lines up its answers, the kind of backup in m_dialogs and the file name and any yes or no in
 * m_prompts, because BackUpJournal asks for them while it runs. Afterwards the same two objects
 * tell what was asked and said.
 */
#include "BackupTestSupport.h"

#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/BackupArchive.h"
#include "transfer/BackupMenuActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace backuptest;

namespace {

// Has unzip list the member names one to a line. They are sorted so that comparisons do not depend
// on the order of packing.
QStringList Members(const QString& archive)
{
    QByteArray out;
    testfiles::Run("unzip", {"-Z1", archive}, &out);
    QStringList names = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// Gives the permission bits without the file type. The structure starts out zeroed, so a file that
// cannot be examined gives 0.
int Mode(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return static_cast<int>(st.st_mode & 0777);
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder or journal.
        ASSERT_TRUE(m_dir.isValid());
        // The journal gets a subfolder, so the folder above can be checked for stray files on its
        // own.
        QDir(m_dir.path()).mkpath("notes");
        m_base = m_dir.filePath("notes/Diary");
        ASSERT_TRUE(MakeJournal(m_base, 30));
    }
    QString Folder() const { return m_dir.filePath("notes"); }

    QTemporaryDir m_dir;
    // Path of the journal without an extension; its files are this name with ".DBF", ".QLB" and so
    // on added.
    QString m_base;
    ScriptedPrompts m_prompts;
    ScriptedBackupDialogs m_dialogs;
};

TEST_F(BackupTest, HoldsTheJournalsFilesAndNothingElseOfItsName)
{
    // Beside the journal: its lock file, the presence file of a computer that has it open, an older backup and its
    // part, another journal, staging files.
    for (const char* name : {"Diary.LCK", "Diary.open-laptop", "Diary.CNV", "Diary.zip", "Diary.Z01",
                             "Diary-converting.DBF", "Other.QLB", "Diary"})
        ASSERT_TRUE(testfiles::WriteAll(QDir(Folder()).filePath(name), "x"));
    // This one is expected in the archive, unlike the files above, although its extension is not
    // among those of the journal SetUp makes.
    ASSERT_TRUE(testfiles::WriteAll(m_base + ".notes", "kept"));

    m_dialogs.answers = {BackupChoice{}};
    // The extension given is replaced, so the archive comes out as Backup.zip and no Backup.dat
    // appears.
    m_prompts.PlanFileName(m_dir.filePath("Backup.dat"));
    ASSERT_TRUE(BackUpJournal(m_base, m_prompts, m_dialogs));
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Backup completed"});
    // The packing went by in a progress window, from nothing to all of the journal's bytes, and it is gone.
    ASSERT_EQ(m_prompts.Progress().size(), 1u);
    const auto& progress = *m_prompts.Progress()[0];
    EXPECT_EQ(progress.caption, "Backing up journal");
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), progress.total);
    // Equal neighbours count as sorted: the bar may stand still but not go back.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_TRUE(progress.closed);

    const QString archive = m_dir.filePath("Backup.zip");
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("Backup.dat")));
    // Only the owner may read or write the archive, which holds the whole journal.
    EXPECT_EQ(Mode(archive), 0600);
    EXPECT_EQ(Members(archive), (QStringList{"Diary.BMK", "Diary.CDX", "Diary.DBF", "Diary.FPT", "Diary.QLB",
                                             "Diary.TPC", "Diary.notes"}));
    // Nothing temporary is left beside the target or the journal.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Backup.zip"});

    // The tools serve as independent readers of the archive; where one is not installed, its check
    // is passed over.
    if (HaveTool("unzip")) {
        EXPECT_EQ(testfiles::Run("unzip", {"-tq", archive}), 0);
    }
    if (HaveTool("7zz")) {
        EXPECT_EQ(testfiles::Run("7zz", {"t", archive}), 0);
    }
}

TEST_F(BackupTest, ProposesTheJournalsNameAndReplacesAnOlderArchiveOnlyWhenAsked)
{
    EXPECT_EQ(BackupArchivePath(m_base + ".zip"), m_base + ".zip");
    EXPECT_EQ(BackupArchivePath("/x/Backup.dat"), "/x/Backup.zip");
    EXPECT_EQ(BackupArchivePath("/x/Backup"), "/x/Backup.zip");

    const QString archive = m_base + ".zip";
    for (int round = 0; round < 2; ++round) {
        m_dialogs.answers = {BackupChoice{}};
        m_prompts.PlanFileName(archive);
        if (round == 1) // asked about the first round's archive
            m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
        ASSERT_TRUE(BackUpJournal(m_base, m_prompts, m_dialogs));
    }
    // The second backup holds no archive: its own target and older backups are never members.
    EXPECT_FALSE(Members(archive).contains("Diary.zip"));
    // The first round says only that it completed, the second asks and then completes, so the
    // question is at index 1.
    ASSERT_EQ(m_prompts.Messages().size(), 3u);
    EXPECT_EQ(m_prompts.Messages()[1].text,
              QDir::toNativeSeparators(archive) + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(m_prompts.Messages()[1].defaultAnswer, CUserPrompts::Answer::No);

    // No keeps the older archive as it was.
    const QByteArray before = testfiles::ReadAll(archive);
    m_prompts.Clear();
    m_dialogs.answers = {BackupChoice{}};
    m_prompts.PlanFileName(archive);
    m_prompts.PlanAnswer(CUserPrompts::Answer::No);
    EXPECT_FALSE(BackUpJournal(m_base, m_prompts, m_dialogs));
    // Comparing all the bytes also catches an archive that was opened for writing before the
    // question was answered.
    EXPECT_EQ(testfiles::ReadAll(archive), before);
}

TEST_F(BackupTest, OnlyAnArchiveOfTheExactNameIsReplacedAndStoppedBackupsLeaveNothing)
{
    // Files that differ from the archive's name in case only are other files; a stopped backup's temporaries go.
    const QMap<QString, QByteArray> strays{{"Diary.ZIP", "an older archive"}, {"Diary.Z01", "a stray part"}};
    for (auto it = strays.begin(); it != strays.end(); ++it)
        ASSERT_TRUE(testfiles::WriteAll(QDir(Folder()).filePath(it.key()), it.value()));
    // Stands for a temporary that a stopped backup left behind; the next backup is expected to
    // clear it away.
    ASSERT_TRUE(testfiles::WriteAll(QDir(Folder()).filePath(".Diary-backup-Ab12Cd"), "half an archive"));
    const QString archive = m_base + ".zip";
    m_dialogs.answers = {BackupChoice{}};
    m_prompts.PlanFileName(archive);
    ASSERT_TRUE(BackUpJournal(m_base, m_prompts, m_dialogs));
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Backup completed"}); // nothing asked: Diary.zip was not there
    for (auto it = strays.begin(); it != strays.end(); ++it)
        EXPECT_EQ(testfiles::ReadAll(QDir(Folder()).filePath(it.key())), it.value());
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(".Diary-backup-Ab12Cd")));
    EXPECT_EQ(Members(archive),
              (QStringList{"Diary.BMK", "Diary.CDX", "Diary.DBF", "Diary.FPT", "Diary.QLB", "Diary.TPC"}));

    // A second backup of that name asks about Diary.zip and replaces it alone.
    m_prompts.Clear();
    m_dialogs.answers = {BackupChoice{}};
    m_prompts.PlanFileName(archive);
    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    ASSERT_TRUE(BackUpJournal(m_base, m_prompts, m_dialogs));
    EXPECT_EQ(m_prompts.MessageTexts().front(),
              QDir::toNativeSeparators(archive) + " already exists.\nDo you want to replace it?");
    for (auto it = strays.begin(); it != strays.end(); ++it)
        EXPECT_EQ(testfiles::ReadAll(QDir(Folder()).filePath(it.key())), it.value());
}

TEST_F(BackupTest, DiskFullLeavesNothingBehindAndOffersTheChoiceAgain)
{
    const QString base = QDir(Folder()).filePath("Big");
    ASSERT_TRUE(MakeJournal(base, 400, 400, true, false));
    // Taken before the backup, to show at the end that the failure changed nothing in the
    // journal's folder.
    const QMap<QString, QByteArray> journal = FolderContents(Folder());
    const QString target = m_dir.filePath("small");
    const bool mounted = MountSmallDisk(target, 8);
    // Without a small disk to mount, a file size limit makes the archive's writes fail the same way (EFBIG).
    rlimit old{};
    if (!mounted) {
        QDir().mkpath(target);
        // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored, it
        // lets the write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Starts from the old limits so that only the soft one drops. The hard limit stays, which
        // lets the process raise the soft one again afterwards.
        rlimit small = old;
        small.rlim_cur = 8 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }

    // The first answer leads to the backup that fails; the second cancels when the dialog comes
    // back, which ends the call.
    m_dialogs.answers = {BackupChoice{}, std::nullopt};
    m_prompts.PlanFileName(QDir(target).filePath("Diary.zip"));
    const bool made = BackUpJournal(base, m_prompts, m_dialogs);
    // The limit holds for the whole process, so it is lifted right after the backup, before the
    // checks.
    if (!mounted)
        ::setrlimit(RLIMIT_FSIZE, &old);
    else
        Unmount(target);
    EXPECT_FALSE(made);
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Disk full.  Try using the disk spanning option."});
    EXPECT_EQ(m_dialogs.calls, 2);
    ASSERT_TRUE(m_dialogs.lastSeen.has_value());
    EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(FolderContents(Folder()), journal);
}

TEST_F(BackupTest, OtherFailuresSayErrorAndLeaveNothing)
{
    m_dialogs.answers = {BackupChoice{}, std::nullopt};
    // The target folder does not exist, so the archive cannot be created. This gives the general
    // message instead of the one about a full disk, but the dialog is offered again in the same
    // way.
    m_prompts.PlanFileName(m_dir.filePath("no such folder/Diary.zip"));
    EXPECT_FALSE(BackUpJournal(m_base, m_prompts, m_dialogs));
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Error creating backup"});
    EXPECT_EQ(m_dialogs.calls, 2);
}

} // namespace
