/*
 * Runs the print command on a small journal and checks the text file, the PDF and the refusals it
 * gives. The fixture writes a fresh three-day journal for each test and keeps it apart from the
 * printed output in a second temporary directory. A snapshot of the journal's files taken before
 * and after a run can therefore show that printing changed nothing there. PDF output is read back
 * as plain text through the external pdftotext tool.
 */
#include "CliRunner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using CliRun = clitest::Outcome;

CliRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

QByteArray PdfText(const QString& pdf)
{
    // A dash as the second argument sends the text to standard output. pdftotext ends each page
    // with a form feed, which is what the page count in the PDF test relies on.
    QByteArray out;
    EXPECT_EQ(testfiles::Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &out), 0);
    return out;
}

class PrintCommandTest : public ::testing::Test
{
protected:
    // Entries fall on 4, 5 and 9 March 1998. Only the first has topics, so the topic filters act
    // on that day. A failed ASSERT here keeps the test body from running on a half-made journal.
    void SetUp() override
    {
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Family Notes"}).code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-04"}, "[Work]\nA meeting.\n[Family]\nDinner with Ann.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-05"}, "Rain all day.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-09"}, "Sun at last.").code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }
    // Comparing two of these maps catches a changed, an added or a removed file, since both the
    // names and the contents take part.
    QMap<QString, QByteArray> JournalFiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            files[f] = testfiles::ReadAll(m_dir.filePath(f));
        return files;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

TEST_F(PrintCommandTest, TextFilesWrittenAsNamed)
{
    const auto before = JournalFiles();
    const QString out = Out("notes.doc"); // kept as named: no extension rule on the command line
    const CliRun r =
        Cli({"print", Journal(), "--text", out, "--separator", "formfeed", "--from", "1998-03-05", "--no-dates"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // The start day is included: 4 March drops out, 5 and 9 March stay. The form feed follows each
    // day, the last one too.
    EXPECT_EQ(testfiles::ReadAll(out), "\r\n\r\n\r\nRain all day.\r\n\f\r\n\r\n\r\nSun at last.\r\n\f");
    EXPECT_EQ(JournalFiles(), before); // the page setup is left as it was, and nothing else changes

    // Topics: only Family, without its heading.
    ASSERT_EQ(
        Cli({"print", Journal(), "--text", out, "--to", "19980304", "--only-topics", "Family", "--no-topic-names"})
            .code,
        0);
    // The same output file is replaced, not added to. The end day is included, so 4 March alone
    // remains, cut down to its Family text.
    EXPECT_EQ(testfiles::ReadAll(out), "\r\nWednesday March 4, 1998\r\n\r\nDinner with Ann.\r\n\r\n");
    // The file still exists from the run before, so its absence afterwards shows that an empty run
    // also takes the old output away, and still exits with 0.
    ASSERT_EQ(Cli({"print", Journal(), "--text", out, "--except-topics", "Work,Family", "--separator", "line", "--to",
                   "19980304"})
                  .code,
              0);
    EXPECT_FALSE(QFile::exists(out)); // everything filtered away: the run printed nothing and made no file
}

TEST_F(PrintCommandTest, PdfWithTheJournalsPageSetup)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString pdf = Out("journal.pdf");
    const CliRun r = Cli({"print", Journal(), "--pdf", pdf, "--start-page", "5", "--new-page-per-day"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QByteArray text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Journal of Family Notes"));
    EXPECT_TRUE(text.contains("Wednesday March 4, 1998"));
    // Three days on a page each, counted from 5, give pages 5, 6 and 7.
    EXPECT_TRUE(text.contains("Page 5") && text.contains("Page 6") && text.contains("Page 7"));
    EXPECT_FALSE(text.contains("Page 8"));
    EXPECT_EQ(text.count('\f'), 3); // three pages
}

TEST_F(PrintCommandTest, Refusals)
{
    // The rows cover two targets, no target, a separator with a PDF, an unknown separator, 30
    // February, start page 0 for a text file, and both topic filters at once.
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{"--pdf", "a.pdf", "--text", "a.txt"}, 2},
        {{}, 2},
        {{"--pdf", "a.pdf", "--separator", "line"}, 2},
        {{"--text", "a.txt", "--separator", "dots"}, 2},
        {{"--text", "a.txt", "--from", "1998-02-30"}, 2},
        {{"--text", "a.txt", "--start-page", "0"}, 2},
        {{"--text", "a.txt", "--only-topics", "A", "--except-topics", "B"}, 2},
    };
    for (const auto& c : cases) {
        QStringList args = {"print", Journal()};
        // File names in the table are bare. They are moved into the output directory here, so that
        // the check for leftover files looks in the right place.
        for (const QString& a : c.args)
            args << (a.endsWith(QLatin1String(".pdf")) || a.endsWith(QLatin1String(".txt")) ? Out(a.toLatin1()) : a);
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // A refusal is one line on the error stream, and it leaves no output file behind.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_FALSE(QFile::exists(Out("a.pdf")) || QFile::exists(Out("a.txt")));
    }
}

} // namespace
