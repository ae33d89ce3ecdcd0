/*
 * Checks the themes built with the program and the code that reads them. The first two tests need
 * the built files: one goes through the catalog and EntriesTable, the other through a separate
 * Python reader, so a mistake shared by our writer and reader would still show. The remaining
 * tests use only values in memory, for the name markers, the theme source and the movement between
 * days.
 */
#include "rtf/RtfReader.h"
#include "store/EntriesTable.h"
#include "support/TestFiles.h"
#include "thought/ThemeCatalog.h"
#include "thought/ThemeSource.h"
#include "thought/ThoughtPage.h"

#include <QDate>
#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The folder comes from the environment, so whatever starts the tests has to set the variable.
QString BuiltThemes()
{
    return qEnvironmentVariable("QUILLORA_DATA_DIR");
}

TEST(BuiltThemes, EachHasAnInformationRecordAndADistinctThoughtForEveryDay)
{
    const QList<ThemeEntry> themes = FindThemes(BuiltThemes());
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(themes.size(), 3);
    // Listed by name, whatever the file names.
    EXPECT_EQ(themes[0].name, QStringLiteral("Reflections"));
    EXPECT_EQ(themes[1].name, QStringLiteral("Seasons"));
    EXPECT_EQ(themes[2].name, QStringLiteral("Writing prompts"));

    QSet<QString> everyText;
    for (const ThemeEntry& theme : themes) {
        SCOPED_TRACE(theme.fileName.toStdString());
        EXPECT_TRUE(ThemeFitsHeader(theme.fileName));
        // Open takes the path without its four-character extension: "{j}seasn.dbf" becomes
        // "{j}seasn".
        auto table =
            EntriesTable::Open(QDir(BuiltThemes()).filePath(theme.fileName.chopped(4)), xbase::Access::ReadOnly);
        ASSERT_TRUE(table.ok()) << table.status().message();
        auto summary = (*table)->Summarize();
        ASSERT_TRUE(summary.ok());
        // The leap year 2000 gives 366 days, and the information record makes 367. Its key,
        // 19991231, sorts just before the first day.
        EXPECT_EQ(summary->recordCount, 367u);
        EXPECT_EQ(summary->firstKey, QStringLiteral("19991231"));
        EXPECT_EQ(summary->lastKey, QStringLiteral("20001231"));

        QSet<QString> texts;
        for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) {
            auto memo = (*table)->ReadEntry(d.toString(QStringLiteral("yyyyMMdd")));
            // Two checks: the read succeeded, and the day has an entry at all.
            ASSERT_TRUE(memo.ok() && *memo) << d.toString().toStdString();
            bool ok = false;
            const QString text = RtfToPlainText(**memo, &ok).trimmed();
            ASSERT_TRUE(ok);
            EXPECT_GT(text.size(), 20);
            texts.insert(text);
            everyText.insert(text);
        }
        // A set drops duplicates, so a thought repeated within the theme would leave fewer than
        // 366.
        EXPECT_EQ(texts.size(), 366);
        auto info = (*table)->ReadEntry(QStringLiteral("19991231"));
        ASSERT_TRUE(info.ok() && *info);
        EXPECT_EQ(ThemeNameFromInfo(**info), theme.name);
        // The markers stay out of the page the user reads.
        EXPECT_FALSE(RtfToPlainText(**info).contains(QLatin1String("XXX")));
    }
    EXPECT_EQ(everyText.size(), 3 * 366); // no thought is shared between themes
}

TEST(BuiltThemes, IndependentReaderSeesTheRecords)
{
    const QString python = testfiles::SystemPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-dbfread is not installed";
    QByteArray out;
    // With raw=True the fields arrive as bytes, hence the decode of DATE, while ENTRY is compared
    // undecoded. The script prints the record count, the lowest and highest key and the number of
    // distinct memos, which includes the information record.
    const QString script = QStringLiteral("import dbfread,sys\n"
                                          "t = dbfread.DBF(sys.argv[1], raw=True)\n"
                                          "keys = [r['DATE'].decode() for r in t]\n"
                                          "print(len(keys), min(keys), max(keys), len(set(r['ENTRY'] for r in t)))\n");
    ASSERT_EQ(
        testfiles::Run(
            python, {QStringLiteral("-c"), script, QDir(BuiltThemes()).filePath(QStringLiteral("{j}seasn.dbf"))}, &out),
        0);
    EXPECT_EQ(out.trimmed(), QByteArray("367 19991231 20001231 367"));
}

TEST(ThemeName, IsReadBetweenTheFirstMarkers)
{
    // The case with a zero byte gives its length, 11, because a plain literal would be cut at the
    // zero and the bytes after it would never reach the function. An expected QString() matches
    // any empty result, as Qt compares null and empty strings as equal.
    struct Case
    {
        QByteArray memo;
        QString name;
    } cases[] = {
        {"{\\rtf1 XXXGarden notesZZZ}", QStringLiteral("Garden notes")},
        {"XXXaZZZ XXXbZZZ", QStringLiteral("a")},
        {"ZZZ before XXXname", QString()},           // no ZZZ after the XXX
        {QByteArray("XXXna\0meZZZ", 11), QString()}, // the memo ends at its first zero byte
        {"no markers", QString()},
        {"XXXZZZ", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeNameFromInfo(c.memo), c.name) << c.memo.toStdString();
}

TEST(ThemeSource, RejectsWrongMonthsAndNames)
{
    QString error;
    EXPECT_FALSE(ParseThemeSource(QStringLiteral("name: X\n[February]\na\n"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ParseThemeSource(QStringLiteral("name: Caf\u00e9\n"), &error)); // not plain ASCII
    EXPECT_FALSE(ParseThemeSource(QStringLiteral("[January]\na\n"), &error));    // no name first
}

TEST(ThoughtPage, MovesWithinTheYearAndReturnsFromTheInformation)
{
    ThoughtPage leap(2, 29);
    EXPECT_EQ(leap.Key(), QStringLiteral("20000229"));
    EXPECT_EQ(leap.Caption(), QStringLiteral("Thought of the Day for February 29"));

    // Keys lie in the year 2000, so one step back from March 1 lands on February 29.
    ThoughtPage march(3, 1);
    EXPECT_TRUE(march.Back());
    EXPECT_EQ(march.Key(), QStringLiteral("20000229"));
    EXPECT_TRUE(march.Ahead());
    EXPECT_EQ(march.Key(), QStringLiteral("20000301"));

    // At either end of the year the move returns false and the key stays where it was.
    ThoughtPage first(1, 1);
    EXPECT_FALSE(first.Back());
    EXPECT_EQ(first.Key(), QStringLiteral("20000101"));
    ThoughtPage last(12, 31);
    EXPECT_FALSE(last.Ahead());
    EXPECT_EQ(last.Key(), QStringLiteral("20001231"));

    ThoughtPage day(1, 5);
    EXPECT_EQ(day.Caption(), QStringLiteral("Thought of the Day for January 5"));
    day.ShowInformation();
    EXPECT_EQ(day.Key(), QStringLiteral("19991231"));
    EXPECT_EQ(day.Caption(), QStringLiteral("Theme Information"));
    // The refused move must leave the remembered day alone: ReturnToThought still finds January 5.
    EXPECT_FALSE(day.Back());
    day.ReturnToThought();
    EXPECT_EQ(day.Key(), QStringLiteral("20000105"));
}

} // namespace
