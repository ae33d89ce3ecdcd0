// The written-down renames of a restore: done from wherever a stop left them, or undone when a file is gone.

#include "store/RestorePlan.h"
#include "store/JournalLock.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Files = QMap<QString, QByteArray>; // path under the folder -> bytes

// The map covers the folder and one level of subfolders, hidden files included, since the marker
// and the temporaries begin with a dot. Only files are entered, so an extra empty subfolder goes
// unnoticed in a comparison.
Files Contents(const QString& folder)
{
    Files out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        out[name] = testfiles::ReadAll(dir.filePath(name));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
            out[sub + "/" + name] = testfiles::ReadAll(dir.filePath(sub + "/" + name));
    return out;
}

void Put(const QString& folder, const Files& files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_TRUE(testfiles::WriteAll(QDir(folder).filePath(it.key()), it.value()));
}

// An old journal (header, table, topics) replaced by a backup of header and table.
const Files kBefore{{"D.QLB", "old header"}, {"D.DBF", "old table"},        {"D.TPC", "old topics"},
                    {"D.pdf", "printout"},   {".D-restore-1", "new table"}, {".D-restore-2", "new header"}};
// The old header and table are gone for good once the restore ends. The old topics, which have no
// counterpart in the backup, are kept in a subfolder.
const Files kAfter{
    {"D.QLB", "new header"}, {"D.DBF", "new table"}, {"D.pdf", "printout"}, {"D.before-restore-x/D.TPC", "old topics"}};

// Order matters: the Aside steps free the names D.QLB and D.DBF that the Member steps then take.
// The header leaves first and comes back last, so D.QLB is missing for the whole time between.
RestorePlan Plan(const QString& folder)
{
    RestorePlan plan;
    plan.folder = folder;
    plan.base = "D";
    plan.keepFolder = "D.before-restore-x";
    plan.steps = {{RestoreStep::Kind::Aside, "D.QLB", ".D-replaced-a"},
                  {RestoreStep::Kind::Aside, "D.DBF", ".D-replaced-b"},
                  {RestoreStep::Kind::Keep, "D.TPC", "D.before-restore-x/D.TPC"},
                  {RestoreStep::Kind::Member, ".D-restore-1", "D.DBF"},
                  {RestoreStep::Kind::Member, ".D-restore-2", "D.QLB"}};
    return plan;
}

TEST(RestorePlanTest, AStopAfterAnyRenameIsFinishedAtTheNextOpen)
{
    // Six rounds for five steps: 0 is a stop with the plan written and nothing renamed, 5 a stop
    // after the last rename with the marker still there.
    for (std::size_t done = 0; done <= Plan({}).steps.size(); ++done) {
        SCOPED_TRACE(done);
        QTemporaryDir dir;
        Put(dir.path(), kBefore);
        const RestorePlan plan = Plan(dir.path());
        ASSERT_TRUE(WriteRestorePlan(plan));
        // The renames a killed restore got through.
        QDir(dir.path()).mkdir(plan.keepFolder);
        for (std::size_t i = 0; i < done; ++i)
            ASSERT_TRUE(QFile::rename(dir.filePath(plan.steps[i].from), dir.filePath(plan.steps[i].to)));
        // Only the path without extension is passed, so the steps must come from what
        // WriteRestorePlan left on disk.
        const QString told = FinishInterruptedRestore(dir.filePath("D"));
        EXPECT_TRUE(told.startsWith("A restore of the journal " + dir.filePath("D") +
                                    " from a backup was interrupted; it has now been finished."))
            << told.toStdString();
        Files after = Contents(dir.path());
        // The finish leaves its lock file behind; remove returns how many keys went, so this also
        // checks that the file was there.
        EXPECT_TRUE(after.remove("D.LCK"));
        EXPECT_EQ(after, kAfter);
        // The mask drops Qt's bits for the current user, which overlap in meaning with the
        // owner's. What is left must be 0600, and 0700 for the folder below.
        EXPECT_EQ(QFile(dir.filePath("D.before-restore-x/D.TPC")).permissions() & ~QFileDevice::Permissions(0x0F00),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(QFile(dir.filePath("D.before-restore-x")).permissions() & ~QFileDevice::Permissions(0x0F00),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(RestorePlanTest, AFileGoneFromThePlanUndoesWhatWasDone)
{
    QTemporaryDir dir;
    Put(dir.path(), kBefore);
    const RestorePlan plan = Plan(dir.path());
    ASSERT_TRUE(WriteRestorePlan(plan));
    QDir(dir.path()).mkdir(plan.keepFolder);
    // Four of the five renames are done. D.DBF already holds the new table, so the old one can
    // come back from .D-replaced-b only after that name is freed.
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(QFile::rename(dir.filePath(plan.steps[i].from), dir.filePath(plan.steps[i].to)));
    ASSERT_TRUE(QFile::remove(dir.filePath(".D-restore-2"))); // the new header is gone: the restore cannot end
    EXPECT_EQ(CarryOutRestorePlan(plan), RestoreEnd::RolledBack);
    // The new table had already left .D-restore-1 for D.DBF, and undoing ends with it gone, not
    // back under its temporary name. As Contents sees hidden files, a marker left behind would
    // fail the comparison too.
    Files expected = kBefore;
    expected.remove(".D-restore-1");
    expected.remove(".D-restore-2");
    EXPECT_EQ(Contents(dir.path()), expected);
}

TEST(RestorePlanTest, AMarkerNamingOtherFilesIsNotFollowedAndTheLockHolderIsLeftAlone)
{
    QTemporaryDir dir;
    Put(dir.path(), {{"D.QLB", "header"}, {"notes.txt", "mine"}, {".D-backup-x", "half"}, {".D-restore-y", "half"}});
    const Files before = Contents(dir.path());
    // Another process holding the journal (a restore under way) is not disturbed.
    {
        // The inner block releases this lock before the next call; while it is held, even the
        // leftover temporaries stay.
        JournalLock other;
        ASSERT_EQ(other.Take(dir.filePath("D.LCK")), JournalLock::Outcome::Taken);
        EXPECT_EQ(FinishInterruptedRestore(dir.filePath("D")), QString());
        Files now = Contents(dir.path());
        now.remove("D.LCK");
        EXPECT_EQ(now, before);
    }
    // With no marker, the temporaries of stopped backups and restores go.
    EXPECT_EQ(FinishInterruptedRestore(dir.filePath("D")), QString());
    EXPECT_EQ(Contents(dir.path()).keys(), (QStringList{"D.LCK", "D.QLB", "notes.txt"}));

    // Each line breaks one rule: the first moves a file that is not the journal's, the second has
    // a target outside the folder, the third keeps a file in a folder other than the one on the
    // keep line.
    for (const QByteArray& step : {QByteArray("A\tnotes.txt\t.D-replaced-a"), QByteArray("M\t.D-x\t../D.QLB"),
                                   QByteArray("K\tD.QLB\telsewhere/D.QLB")}) {
        SCOPED_TRACE(step.toStdString());
        ASSERT_TRUE(testfiles::WriteAll(dir.filePath(".D-restore-in-progress"),
                                        "quillora restore 1\nkeep\tD.before-restore-x\n" + step + "\nend\n"));
        EXPECT_TRUE(FinishInterruptedRestore(dir.filePath("D")).contains("could be neither finished nor undone"));
        EXPECT_EQ(testfiles::ReadAll(dir.filePath("notes.txt")), "mine");
        EXPECT_EQ(testfiles::ReadAll(dir.filePath("D.QLB")), "header");
    }
}

} // namespace
