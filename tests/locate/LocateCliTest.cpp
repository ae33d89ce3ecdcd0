/*
 * Starts the built command-line program for each call and checks its exit code, standard output
 * and standard error. Before each test the fixture creates a journal in a temporary directory and
 * writes three days into it, using the program itself. Cli is the single way in: it passes
 * arguments and input, then decodes both streams as UTF-8. Most searches are then reduced by Days
 * to their date keys, so the exact line format is pinned in one place.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString CliPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
}

struct Outcome
{
    // Cli overwrites this with the result of the run; -1 matches none of the codes expected here,
    // 0 to 3.
    int code = -1;
    QString out;
    QString err;
};

class LocateCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(CliPath()));
        ASSERT_EQ(Cli({"create", "--name", "Test", Journal()}).code, 0);
        Write("1998-03-04", "Raining, colder today.\nWent to the shop.");
        Write("1998-03-05", "Sunny. Did my homework.");
        Write("1998-03-07", QString::fromUtf8("Café with Ζωή; we went\nto the sea."));
    }
    Outcome Cli(const QStringList& args, const QByteArray& input = {})
    {
        QByteArray out, err;
        Outcome o;
        o.code = testfiles::Run(CliPath(), args, &out, input, &err);
        o.out = QString::fromUtf8(out);
        o.err = QString::fromUtf8(err);
        return o;
    }
    void Write(const char* day, const QString& text)
    {
        // A failed ASSERT returns from Write alone, so SetUp would go on to the next day with the
        // failure already recorded.
        ASSERT_EQ(Cli({"write", Journal(), day}, text.toUtf8()).code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
    QStringList Days(const Outcome& o) const
    {
        // The key is what stands before the first tab; a line without a tab would come back whole.
        QStringList days;
        for (const QString& line : o.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            days << line.section(QLatin1Char('\t'), 0, 0);
        return days;
    }

    QTemporaryDir m_dir;
};

TEST_F(LocateCliTest, MatchesAsLocateFindsThemAndWritesNoResultTable)
{
    // Listed before the first search, so that the last check can show that no file name was added
    // or removed.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    Outcome o = Cli({"locate", Journal(), "--all", "rain cold"});
    EXPECT_EQ(o.code, 0);
    // The newline written in SetUp shows as two spaces, just as ContextSnippet gives for a CR LF
    // pair.
    EXPECT_EQ(o.out, "19980304\tMar 4, 1998 (Wed)\tRaining, colder today.  Went to the shop.\n");
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--all", "rain cold", "--match-case"})), QStringList{});
    // "work" is also found inside "homework", which drops March 5.
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--none", "work"})), (QStringList{"19980304", "19980307"}));
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--any", "sea shop"})), (QStringList{"19980304", "19980307"}));
    // March 7 has a line break between "went" and "to", so the phrase fails there; March 4 matches
    // only while case is ignored.
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--phrase", "went to the"})), QStringList{"19980304"});
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--phrase", "went to the", "--match-case"})), QStringList{});
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--all", "ΖΩΉ"})), QStringList{"19980307"});
    EXPECT_EQ(Days(Cli({"locate", Journal()})), (QStringList{"19980304", "19980305", "19980307"}));
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--from", "1998-03-05"})), (QStringList{"19980305", "19980307"}));
    EXPECT_EQ(Days(Cli({"locate", Journal(), "--from", "19980305", "--to", "19980301"})), QStringList{});
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), before);
}

TEST_F(LocateCliTest, ExitCodesSayWhatHappened)
{
    // Code 1 is a search that ran and found nothing, 2 a call that cannot be understood (February
    // 30 is no date), 3 a journal that cannot be read.
    EXPECT_EQ(Cli({"locate", Journal(), "--all", "snow"}).code, 1);
    const Outcome usage = Cli({"locate", Journal(), "--from", "1998-02-30"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_FALSE(usage.err.isEmpty());
    EXPECT_EQ(Cli({"locate"}).code, 2);
    EXPECT_EQ(Cli({"locate", m_dir.filePath("missing.qlb")}).code, 3);
    // Fourteen words are the most a list takes; more are refused with the reason, not dropped unseen.
    const QString fourteen = QStringLiteral("a b c d e f g h i j k l m n");
    // The list is accepted: code 1 comes from no entry holding a "b".
    EXPECT_EQ(Cli({"locate", Journal(), "--all", fourteen}).code, 1);
    for (const char* option : {"--all", "--any", "--none"}) {
        const Outcome many = Cli({"locate", Journal(), option, fourteen + " rain"});
        EXPECT_EQ(many.code, 2) << option;
        EXPECT_EQ(many.err, QByteArray("quillora-cli: ") + option + " takes at most 14 words; 15 were given.\n");
    }

    // A damaged table: the index is gone.
    ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath("diary.CDX"), "not an index"));
    const Outcome damaged = Cli({"locate", Journal(), "--all", "rain"});
    EXPECT_EQ(damaged.code, 3);
    EXPECT_TRUE(damaged.out.isEmpty());
}

TEST_F(LocateCliTest, AWrongPasswordIsNoSearch)
{
    const QString locked = m_dir.filePath("locked.qlb");
    ASSERT_EQ(Cli({"create", "--name", "Locked", "--password-stdin", locked}, "secret\n").code, 0);
    // The first line of input is the password and the rest is the entry.
    ASSERT_EQ(Cli({"write", "--password-stdin", locked, "2000-01-01"}, "secret\nrain\n").code, 0);
    // Code 3 rather than 1, so that a script cannot take a refused password for a search without
    // hits.
    EXPECT_EQ(Cli({"locate", "--password-stdin", locked, "--all", "rain"}, "wrong\n").code, 3);
    EXPECT_EQ(Cli({"locate", "--password-stdin", locked, "--all", "rain"}, "secret\n").code, 0);
}

} // namespace
