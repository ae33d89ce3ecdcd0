/*
 * Checks the themes, thought and spell commands by their exit codes and output. They run inside
 * the test process, so a test swaps the program data simply by pointing QUILLORA_DATA_DIR at a
 * temporary directory. That variable is shared with the tests that follow, which is why it is put
 * back straight after the runs and before the results are checked.
 */
#include "CliRunner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using CliRun = clitest::Outcome;

CliRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

TEST(ThoughtCommand, PrintsADaysThoughtOfTheChosenTheme)
{
    const CliRun themes = Cli({"themes"});
    EXPECT_EQ(themes.code, 0);
    EXPECT_EQ(themes.out, "Reflections\nSeasons\nWriting prompts\n");

    // The theme name is matched without regard to case, and the day needs no year, so 29 February
    // is accepted.
    const CliRun leap = Cli({"thought", "--theme", "SEASONS", "--day", "02-29"});
    EXPECT_EQ(leap.code, 0);
    EXPECT_TRUE(leap.out.startsWith("The leap day.")) << leap.out.toStdString();
    // A theme can also be chosen by its file name, and the month may lack its leading zero.
    const CliRun byFile = Cli({"thought", "--theme", "{j}seasn.dbf", "--day", "2-29"});
    EXPECT_EQ(byFile.out, leap.out);
    EXPECT_NE(Cli({"thought", "--day", "02-29"}).out, leap.out); // the first theme by name: Reflections

    const CliRun unknown = Cli({"thought", "--theme", "Gardening"});
    EXPECT_EQ(unknown.code, 2);
    // The refusal names the themes that could have been chosen.
    EXPECT_TRUE(unknown.err.contains("Reflections, Seasons, Writing prompts")) << unknown.err.toStdString();
    EXPECT_EQ(Cli({"thought", "--day", "02-30"}).code, 2);
}

TEST(ThoughtCommand, NoThemesInstalled)
{
    QTemporaryDir empty;
    const QByteArray saved = qgetenv("QUILLORA_DATA_DIR");
    qputenv("QUILLORA_DATA_DIR", empty.path().toUtf8());
    const CliRun run = Cli({"themes"});
    qputenv("QUILLORA_DATA_DIR", saved);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("You do not have any themes installed."));
}

TEST(SpellCommand, ListsTheMisspelledWordsOfADay)
{
    QTemporaryDir dir, program;
    // The test dictionary's pair of files is copied under the name SPL_MAIN into the directory
    // that serves as program data below.
    for (const char* ext : {".aff", ".dic"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell/test") + QLatin1String(ext),
                                program.filePath(QStringLiteral("SPL_MAIN") + QLatin1String(ext))));
    const QString journal = dir.filePath(QStringLiteral("diary.qlb"));
    ASSERT_EQ(Cli({"create", journal, "--name", "Notes"}).code, 0);
    ASSERT_EQ(Cli({"write", journal, "2024-01-01", "--text"}, "the catt sat\non teh mat, 10 www.x.org").code, 0);
    ASSERT_EQ(Cli({"write", journal, "2024-01-02", "--text"}, "the cat sat").code, 0);

    const QByteArray saved = qgetenv("QUILLORA_DATA_DIR");
    qputenv("QUILLORA_DATA_DIR", program.path().toUtf8());
    // One day with mistakes, one without and one with no entry: the exit codes are 1, 0 and 0.
    const CliRun some = Cli({"spell", journal, "20240101"});
    const CliRun none = Cli({"spell", journal, "20240102"});
    const CliRun empty = Cli({"spell", journal, "20240103"});
    qputenv("QUILLORA_DATA_DIR", saved);

    EXPECT_EQ(some.code, 1);
    // Trimming drops the last line end, which would otherwise split off an empty third item. Of
    // the first day's text only "catt" and "teh" are listed, in the order they appear; the number
    // 10 and the web address are passed over.
    const QList<QByteArray> lines = some.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << some.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("catt: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("cat"));
    EXPECT_TRUE(lines[1].startsWith("teh: "));
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(empty.code, 0);
}

} // namespace
