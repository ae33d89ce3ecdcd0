#include "CliRunner.h"
#include "store/JournalLock.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Commands run in this process; the round trip below also runs them through the built program.
int Cli(const QStringList& args, QByteArray* err = nullptr)
{
    const clitest::Outcome o = clitest::RunInProcess(args);
    if (err)
        *err = o.err;
    return o.code;
}

int Program(const QStringList& args, QByteArray* err = nullptr)
{
    const clitest::Outcome o = clitest::RunProgram(args);
    if (err)
        *err = o.err;
    return o.code;
}

// Maps each file name to its content, so comparing two snapshots finds missing, extra and changed
// files alike. Subfolders are not entered.
QMap<QString, QByteArray> Snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files[f] = testfiles::ReadAll(QDir(dir).filePath(f));
    return files;
}

class BackupCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath("j");
        QDir(m_dir.path()).mkpath("out");
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Notes"}), 0);
        // Text that deflate cannot shrink much, so that the split set has several parts.
        QByteArray text;
        // Each entry gets at least 300000 bytes, several times the 64K part size used below. The
        // day added to the text makes the two entries differ.
        for (int i = 0; text.size() < 300000; ++i)
            text += QByteArray::number(qHash(i) * 2654435761u, 36);
        for (const char* day : {"20240101", "20240102"}) {
            const QString file = m_dir.filePath("entry.txt");
            ASSERT_TRUE(testfiles::WriteAll(file, text + day));
            ASSERT_EQ(Cli({"write", Journal(), day, file}), 0);
        }
        QFile::remove(m_dir.filePath("entry.txt"));
    }
    QString Journal() const { return m_dir.filePath("j/diary.qlb"); }
    // Without a name this is the restore folder itself.
    QString Out(const QString& name = {}) const { return QDir(m_dir.filePath("out")).filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(BackupCliTest, BackupAndRestoreWholeAndSplit)
{
    for (const QStringList& extra : {QStringList{}, QStringList{"--split-size", "64K"}}) {
        // The whole archive goes through the built program, the split set through the commands in this process.
        const auto run = [&](const QStringList& args, QByteArray* err = nullptr) {
            return extra.isEmpty() ? Program(args, err) : Cli(args, err);
        };
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        const QString archive = m_dir.filePath(extra.isEmpty() ? "whole.zip" : "split.zip");
        ASSERT_EQ(run(QStringList{"backup", Journal(), archive} + extra), 0);
        if (!extra.isEmpty()) {
            EXPECT_TRUE(QFile::exists(m_dir.filePath("split.z01")));
        }
        ASSERT_EQ(run({"restore", archive, Out()}), 0);
        QMap<QString, QByteArray> journal = Snapshot(m_dir.filePath("j"));
        journal.remove("diary.LCK");
        QMap<QString, QByteArray> restored = Snapshot(Out());
        EXPECT_TRUE(restored.remove("diary.LCK")); // the lock the restore held
        EXPECT_EQ(restored, journal);

        // An existing journal is replaced only with --overwrite.
        const QMap<QString, QByteArray> before = Snapshot(Out());
        QByteArray err;
        EXPECT_EQ(run({"restore", archive, Out()}, &err), 1);
        EXPECT_TRUE(err.contains("--overwrite")) << err.toStdString();
        EXPECT_EQ(run({"restore", archive, Out(), "--overwrite"}), 0);
        EXPECT_EQ(Snapshot(Out()), before);
    }
}

TEST_F(BackupCliTest, BadArgumentsAndRefusals)
{
    for (const char* size : {"1000", "63K", "12X", "-5M"})
        EXPECT_EQ(Cli({"backup", Journal(), m_dir.filePath("a.zip"), "--split-size", size}), 2) << size;
    EXPECT_EQ(Cli({"backup", Journal()}), 2);
    EXPECT_EQ(Cli({"restore", m_dir.filePath("a.zip")}), 2);

    // A journal another writer holds is not backed up; a restore over it is refused.
    ASSERT_EQ(Cli({"backup", Journal(), m_dir.filePath("b.zip")}), 0);
    ASSERT_EQ(Cli({"restore", m_dir.filePath("b.zip"), Out()}), 0);
    JournalLock lock;
    ASSERT_EQ(lock.Take(m_dir.filePath("j/diary.LCK")), JournalLock::Outcome::Taken);
    EXPECT_EQ(Cli({"backup", Journal(), m_dir.filePath("c.zip")}), 1);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("c.zip")));
    JournalLock outLock;
    ASSERT_EQ(outLock.Take(Out("diary.LCK")), JournalLock::Outcome::Taken);
    QByteArray err;
    EXPECT_EQ(Cli({"restore", m_dir.filePath("b.zip"), Out(), "--overwrite"}, &err), 1);
    EXPECT_TRUE(err.contains("is open")) << err.toStdString();
    EXPECT_EQ(Cli({"restore", Journal(), Out()}), 1); // not an archive
    lock.Release();

    // A running backup holds writers off but not another backup.
    JournalLock backup;
    bool alone = false;
    ASSERT_EQ(backup.TakeForBackup(m_dir.filePath("j/diary.LCK"), &alone), JournalLock::Outcome::Taken);
    EXPECT_TRUE(alone);
    EXPECT_EQ(Program({"backup", Journal(), m_dir.filePath("d.zip")}), 0);
    EXPECT_EQ(Program({"write", Journal(), "20240103", m_dir.filePath("d.zip")}, &err), 1);
    EXPECT_EQ(err.trimmed(), "quillora-cli: The journal is being backed up; try again in a moment.");
}

TEST_F(BackupCliTest, RestoreMakesItsFolderAndKeepsTheJournalsFilesTheBackupLacks)
{
    ASSERT_EQ(Cli({"backup", Journal(), m_dir.filePath("b.zip")}), 0);
    // A folder that is not there is made, as unzip -d does; a file is no folder.
    const QString fresh = Out("new/deeper");
    EXPECT_EQ(Cli({"restore", m_dir.filePath("b.zip"), fresh}), 0);
    EXPECT_TRUE(QFile::exists(fresh + "/diary.QLB"));
    QByteArray err;
    EXPECT_EQ(Cli({"restore", m_dir.filePath("b.zip"), m_dir.filePath("b.zip")}, &err), 1);
    EXPECT_EQ(err.trimmed(), "quillora-cli: " + m_dir.filePath("b.zip").toUtf8() + " is not a folder.");

    // Over a journal whose topic file the backup lacks: the topic file is kept aside, a printout left alone.
    ASSERT_TRUE(testfiles::WriteAll(fresh + "/diary.TPC", "Work\x0c\r\n"));
    ASSERT_TRUE(testfiles::WriteAll(fresh + "/diary.pdf", "%PDF-1.4"));
    EXPECT_EQ(Cli({"restore", m_dir.filePath("b.zip"), fresh, "--overwrite"}, &err), 0);
    const QStringList kept = QDir(fresh).entryList({"diary.before-restore-*"}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(err.trimmed(), "quillora-cli: Backup restored. Files of the journal that the backup did not hold were "
                             "moved to " +
                                 QDir(fresh).filePath(kept.front()).toUtf8() + ".");
    EXPECT_EQ(testfiles::ReadAll(QDir(fresh).filePath(kept.front() + "/diary.TPC")), "Work\x0c\r\n");
    EXPECT_EQ(testfiles::ReadAll(fresh + "/diary.pdf"), "%PDF-1.4");
    EXPECT_FALSE(QFile::exists(fresh + "/diary.TPC"));
}

} // namespace
