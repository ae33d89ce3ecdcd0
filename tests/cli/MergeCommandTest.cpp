/*
 * Drives the merge command through two journals that grew apart from a common start, as happens
 * when a sync program leaves conflict copies. The fixture builds both sides once per test and
 * keeps their files in separate folders; each test then lays out a mix of them under the journal's
 * name and under copy names. From there everything goes through the command line, and results are
 * judged by exit code, output text and the files in the folder. The cases cover copies beside the
 * journal, half a copy, a separate journal, and a write refused because its files do not belong
 * together.
 */
#include "cli/CliRunner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using clitest::Outcome;

namespace {

// Runs the command inside the test process, so the outcome holds the exit code together with both
// output streams.
Outcome Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

// The extensions that make up one side. Keep and Restore copy all of them, so a side is always
// moved as a whole set; Put is the way to mix single files.
const char* const kTable[] = {".QLB", ".DBF", ".FPT", ".CDX", ".TPC"};

// A journal as it was, then as each computer went on from there: the two sides' files, kept in folders.
class MergeCommandTest : public ::testing::Test
{
protected:
    // Side A goes on from the start, then the start is restored and B goes on from it. That leaves
    // 20240103 changed on both, 20240104 only on A and 20240105 only on B.
    void SetUp() override
    {
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
        Write("20240101", "written before");
        Write("20240102", "the same on both");
        Topics("Work\r\nHome\r\n");
        Keep(m_start);
        // A saves this day again with its text unchanged, while B leaves it alone. The merge must
        // then show the text once and not as two versions.
        Write("20240102", "the same on both");
        Write("20240103", "changed on A");
        Write("20240104", "only on A");
        Keep(m_a);
        Restore(m_start);
        Write("20240103", "changed on B");
        Write("20240105", "only on B");
        Topics("Work\r\nHome\r\nGarden\r\n");
        Keep(m_b);
    }

    QString Base() const { return m_dir.filePath(QStringLiteral("diary")); }
    QString Journal() const { return Base() + ".QLB"; }
    void Write(const char* day, const QByteArray& text)
    {
        const QString input = m_texts.filePath(QStringLiteral("input"));
        ASSERT_TRUE(testfiles::WriteAll(input, text));
        ASSERT_EQ(Cli({"write", Journal(), day, input}).code, 0);
    }
    void Topics(const QByteArray& lines) { ASSERT_TRUE(testfiles::WriteAll(Base() + ".TPC", lines)); }
    void Keep(QTemporaryDir& side)
    {
        // QFile::copy does not overwrite, so each side's folder can be filled only once. Restore
        // and Put remove the target first for the same reason.
        for (const char* ext : kTable)
            ASSERT_TRUE(QFile::copy(Base() + ext, side.filePath(QStringLiteral("diary")) + ext));
    }
    void Restore(QTemporaryDir& side)
    {
        for (const char* ext : kTable) {
            QFile::remove(Base() + ext);
            ASSERT_TRUE(QFile::copy(side.filePath(QStringLiteral("diary")) + ext, Base() + ext));
        }
    }
    // A file of one side under a name of the folder.
    void Put(QTemporaryDir& side, const char* ext, const QString& name)
    {
        QFile::remove(m_dir.filePath(name));
        ASSERT_TRUE(QFile::copy(side.filePath(QStringLiteral("diary")) + ext, m_dir.filePath(name)));
    }
    // Drops the exit code and keeps only the output, so a day that is not there comes back as an
    // empty string.
    QString Read(const char* day) { return QString::fromUtf8(Cli({"read", Journal(), day}).out); }
    // Folders are listed too, so that a folder created by a dry run would show up in a comparison.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir, m_texts, m_start, m_a, m_b;
};

} // namespace

TEST_F(MergeCommandTest, ConflictCopiesAreGroupedByStampMergedWithNothingLostAndSetAside)
{
    // How the sync program resolved each file: the journal's own name kept A's or B's.
    const struct
    {
        const char* name;
        // These name the side whose file stays under the journal's own name; the other side's file
        // becomes the copy. In the Nextcloud case B's DBF is diary.DBF and A's DBF is the conflict
        // copy.
        const char* dbfSide;
        const char* fptSide;
        QString dbfCopy;
        QString fptCopy;
        QString topicCopy;
    } cases[] = {
        {"Syncthing, each file of B a copy", "A", "A", "diary.sync-conflict-20270103-101500-ABCDEF7.DBF",
         "diary.sync-conflict-20270103-101501-ABCDEF7.FPT", "diary.sync-conflict-20270103-101501-ABCDEF7.TPC"},
        {"Nextcloud, the DBF of B and the FPT of A kept", "B", "A", "diary (conflicted copy 2027-01-03 101500).DBF",
         "diary (conflicted copy ann 2027-01-03 101502).FPT", "diary (conflicted copy 2027-01-03 101502).TPC"},
        {"Dropbox, the FPT of B kept", "A", "B", "diary (Ann's conflicted copy 2027-01-03).DBF",
         "diary (Ann's Conflicted Copy 2027-01-03) (1).FPT", "diary (ann's conflicted copy 2027-01-03).TPC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir& dbfKept = *c.dbfSide == 'A' ? m_a : m_b;
        QTemporaryDir& fptKept = *c.fptSide == 'A' ? m_a : m_b;
        // Starts each case from a complete side A, undoing the previous merge, before single files
        // are exchanged.
        Restore(m_a);
        Put(dbfKept, ".DBF", "diary.DBF");
        Put(fptKept, ".FPT", "diary.FPT");
        // The names of one version's files differ slightly: by a second or two in the stamp, by a
        // user name, by letter case or by an added "(1)". They must still be recognized as
        // belonging together.
        Put(*c.dbfSide == 'A' ? m_b : m_a, ".DBF", c.dbfCopy);
        Put(*c.fptSide == 'A' ? m_b : m_a, ".FPT", c.fptCopy);
        Put(m_b, ".TPC", c.topicCopy);

        const QString info = QString::fromUtf8(Cli({"info", Journal()}).out);
        EXPECT_TRUE(info.contains(c.dbfCopy) && info.contains(c.fptCopy)) << info.toStdString();

        // A dry run says what it would add and changes no file.
        QMap<QString, QByteArray> before;
        // Keeps names and contents, so the comparison catches a changed, an added and a removed
        // file alike.
        for (const QString& f : Files())
            before[f] = testfiles::ReadAll(m_dir.filePath(f));
        const Outcome dry = Cli({"merge", "--conflicts", Journal(), "--dry-run"});
        ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
        EXPECT_TRUE(dry.out.contains("would be added")) << dry.out.toStdString();
        QMap<QString, QByteArray> after;
        for (const QString& f : Files())
            after[f] = testfiles::ReadAll(m_dir.filePath(f));
        EXPECT_EQ(after, before);

        const Outcome merged = Cli({"merge", "--conflicts", Journal()});
        ASSERT_EQ(merged.code, 0) << merged.err.toStdString();
        EXPECT_TRUE(merged.out.contains("Days added: Friday January 5, 2024.")) << merged.out.toStdString();
        // Read's output ends in a newline that the written texts lack, hence the "\n" in these
        // checks.
        EXPECT_EQ(Read("20240101"), "written before\n");
        EXPECT_EQ(Read("20240102"), "the same on both\n");
        EXPECT_EQ(Read("20240104"), "only on A\n");
        EXPECT_EQ(Read("20240105"), "only on B\n");
        const QString both = Read("20240103");
        EXPECT_TRUE(both.contains("changed on A") && both.contains("changed on B") &&
                    both.contains("From the other copy (saved "))
            << both.toStdString();
        // The topics of both sides are united without duplicates and in alphabetical order,
        // although neither side had them sorted that way.
        EXPECT_EQ(testfiles::ReadAll(Base() + ".TPC"), "Garden\r\nHome\r\nWork\r\n");

        // The copies are beside the journal in a folder of their own, and nothing is left to merge.
        const QStringList folders = QDir(m_dir.path()).entryList({"diary.merged-*"}, QDir::Dirs);
        ASSERT_EQ(folders.size(), 1);
        const QDir aside(m_dir.filePath(folders.at(0)));
        for (const QString& copy : {c.dbfCopy, c.fptCopy, c.topicCopy})
            EXPECT_TRUE(aside.exists(copy)) << copy.toStdString();
        EXPECT_FALSE(QString::fromUtf8(Cli({"info", Journal()}).out).contains("Conflict copy"));
        // A merge must leave a journal that still accepts writes, with its files agreeing with
        // each other.
        EXPECT_EQ(Cli({"write", Journal(), "20240106", m_texts.filePath("input")}).code, 0);
        // The next case expects exactly one folder of this pattern, so this one has to go first.
        ASSERT_TRUE(QDir(aside).removeRecursively());
    }
}

TEST_F(MergeCommandTest, AHalfOfAVersionIsReportedAndNothingOfItMerged)
{
    Restore(m_a);
    // Only B's DBF is present, without the FPT that holds its texts. The command still ends with
    // 0, names the file, adds no day from B and leaves the copy where it was.
    Put(m_b, ".DBF", "diary.sync-conflict-20270103-101500-ABCDEF7.DBF");
    const Outcome merged = Cli({"merge", "--conflicts", Journal()});
    ASSERT_EQ(merged.code, 0) << merged.err.toStdString();
    EXPECT_TRUE(merged.out.contains("diary.sync-conflict-20270103-101500-ABCDEF7.DBF")) << merged.out.toStdString();
    EXPECT_TRUE(Read("20240105").isEmpty());
    EXPECT_TRUE(QFile::exists(m_dir.filePath("diary.sync-conflict-20270103-101500-ABCDEF7.DBF")));
}

TEST_F(MergeCommandTest, AnotherJournalIsMergedAndADryRunWritesNothing)
{
    Restore(m_a);
    QTemporaryDir other;
    // The other journal has a different name and folder, so it is found by the path given and not
    // by the pattern of a conflict copy.
    for (const char* ext : kTable)
        ASSERT_TRUE(QFile::copy(m_b.filePath(QStringLiteral("diary")) + ext, other.filePath("other") + ext));
    const QByteArray dbf = testfiles::ReadAll(Base() + ".DBF");
    const QStringList files = Files();
    const Outcome dry = Cli({"merge", other.filePath("other.QLB"), Journal(), "--dry-run"});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_EQ(testfiles::ReadAll(Base() + ".DBF"), dbf);
    EXPECT_EQ(Files(), files);

    const Outcome merged = Cli({"merge", other.filePath("other.QLB"), Journal()});
    ASSERT_EQ(merged.code, 0) << merged.err.toStdString();
    EXPECT_EQ(Read("20240105"), "only on B\n");
    EXPECT_TRUE(Read("20240103").contains("changed on B"));
    // The journal merged into keeps its own text first, and the other journal's text follows it.
    EXPECT_TRUE(Read("20240103").startsWith("changed on A"));
    // With --conflicts the command takes one journal, so an extra argument is a usage error,
    // reported as 2 and not as the 1 of a failed operation.
    EXPECT_EQ(Cli({"merge", "--conflicts", Journal(), "extra"}).code, 2);
}

TEST_F(MergeCommandTest, AWriterRefusesFilesOfTwoMomentsWithTheSentence)
{
    Restore(m_a);
    // A's records now stand beside B's memos, a state a half-finished sync can produce. The input
    // file still exists from SetUp, so the refusal is about the journal and not about a missing
    // text.
    Put(m_b, ".FPT", "diary.FPT");
    const Outcome refused = Cli({"write", Journal(), "20240109", m_texts.filePath("input")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("The journal's files are from different moments; a sync program may still be "
                                     "copying them. Quillora opened it read-only; try again in a moment."))
        << refused.err.toStdString();
}
