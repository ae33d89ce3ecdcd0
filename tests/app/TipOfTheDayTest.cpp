/*
 * Checks which lines of a tips file count as tips, how the position in it survives from one dialog
 * to the next, and what happens when the file is missing, empty or changed. Each test writes
 * tips.txt into a temporary folder and builds CTipOfTheDay over a settings file beside it. The
 * constructor already loads a tip, and NextTip moves on from there. Tests that build a second
 * object on the same settings stand for opening the dialog again.
 */
#include "app/TipOfTheDay.h"

#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TipOfTheDayTest : public ::testing::Test
{
protected:
    void SetUp() override { settings = std::make_unique<QSettings>(dir.filePath("q.conf"), QSettings::IniFormat); }
    QString WriteTips(const QByteArray& bytes)
    {
        const QString p = dir.filePath(QStringLiteral("tips.txt"));
        EXPECT_TRUE(testfiles::WriteAll(p, bytes));
        return p;
    }
    QString Tip(CTipOfTheDay& tip) { return tip.TipText(); }

    // Declared before settings, so the folder still exists when the QSettings is destroyed and
    // writes its file.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    ScriptedPrompts prompts;
};

TEST_F(TipOfTheDayTest, TimeStampForm)
{
    // The day of the month is padded with a zero, and hours run to 23. The form matters because
    // the stamp is stored and compared as text.
    EXPECT_EQ(FormatTipTimeStamp(QDateTime(QDate(1980, 1, 2), QTime(2, 3, 55))),
              QStringLiteral("Wed Jan 02 02:03:55 1980"));
    EXPECT_EQ(FormatTipTimeStamp(QDateTime(QDate(2024, 12, 29), QTime(23, 0, 1))),
              QStringLiteral("Sun Dec 29 23:00:01 2024"));
}

TEST_F(TipOfTheDayTest, SkipsCommentsAndBlankLinesAndWrapsAfterTheLastTip)
{
    // Lines that begin with a semicolon, a space or a tab are passed over, and a CRLF ending is
    // read as a single newline. The last line has no ending at all.
    const QString path = WriteTips("; comment\r\n\r\nFirst tip\r\n indented\r\n\tTabbed\r\nSecond tip\r\n;end");
    {
        CTipOfTheDay tip(*settings, path, prompts);
        EXPECT_TRUE(tip.ShowAtStartup());
        EXPECT_EQ(Tip(tip), QStringLiteral("First tip\n"));
        tip.NextTip();
        EXPECT_EQ(Tip(tip), QStringLiteral("Second tip\n"));
        tip.NextTip();
        EXPECT_EQ(Tip(tip), QStringLiteral("First tip\n"));
    }
    // The position is kept: the next dialog goes on from there.
    CTipOfTheDay next(*settings, path, prompts);
    EXPECT_EQ(Tip(next), QStringLiteral("Second tip\n"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(TipOfTheDayTest, AnotherTimeStampStartsAtTheFirstTip)
{
    const QString path = WriteTips("One\nTwo\nThree\n");
    {
        CTipOfTheDay tip(*settings, path, prompts);
        tip.NextTip();
        EXPECT_EQ(Tip(tip), QStringLiteral("Two\n"));
    }
    // The position is the byte offset just behind the tip shown: "One\n" and "Two\n" take 4 bytes
    // each, which gives 8.
    EXPECT_EQ(settings->value("Tip/FilePos").toInt(), 8);
    // The stored stamp belongs to another file now.
    settings->setValue("Tip/TimeStamp", QStringLiteral("Wed Jan 02 02:03:55 1980"));
    CTipOfTheDay tip(*settings, path, prompts);
    EXPECT_EQ(Tip(tip), QStringLiteral("One\n"));
    // Read while the object still exists, so the new stamp is stored without waiting for the
    // dialog to close.
    EXPECT_NE(settings->value("Tip/TimeStamp").toString(), QStringLiteral("Wed Jan 02 02:03:55 1980"));
}

TEST_F(TipOfTheDayTest, FileWithoutTipsDoesNotLoop)
{
    // With no tip to find, wrapping to the start must end after a pass instead of searching
    // forever. An empty file still counts as a tips file.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("; only\r\n  comments\r\n\r\n")}) {
        const QString path = WriteTips(bytes);
        CTipOfTheDay tip(*settings, path, prompts);
        EXPECT_TRUE(tip.HasTipsFile());
        EXPECT_TRUE(Tip(tip).isEmpty());
        tip.NextTip();
        EXPECT_TRUE(Tip(tip).isEmpty());
    }
}

TEST_F(TipOfTheDayTest, MissingFileAndUnreachablePosition)
{
    {
        CTipOfTheDay tip(*settings, dir.filePath("none.txt"), prompts);
        EXPECT_FALSE(tip.HasTipsFile());
        EXPECT_EQ(Tip(tip), QStringLiteral("Tips file does not exist in the prescribed directory"));
    }
    // A missing file must not leave a position behind for a later file.
    EXPECT_FALSE(settings->contains("Tip/FilePos"));

    const QString path = WriteTips("Tip\n");
    {
        CTipOfTheDay first(*settings, path, prompts); // records the file's stamp
    }
    // The stamp now matches the file, so the position is used. With another stamp, -5 would be
    // ignored and the first tip read without a message.
    settings->setValue("Tip/FilePos", -5);
    CTipOfTheDay tip(*settings, path, prompts);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Trouble reading the tips file")});
}

TEST_F(TipOfTheDayTest, CloseWritesStartUpFromTheBox)
{
    const QString path = WriteTips("Tip\n");
    {
        CTipOfTheDay tip(*settings, path, prompts);
        tip.Close(false);
    }
    // The stored value is the opposite of the box: false is written as 1, true as 0.
    EXPECT_EQ(settings->value("Tip/StartUp").toInt(), 1);
    CTipOfTheDay tip(*settings, path, prompts);
    EXPECT_FALSE(tip.ShowAtStartup());
    tip.Close(true);
    EXPECT_EQ(settings->value("Tip/StartUp").toInt(), 0);
}

TEST_F(TipOfTheDayTest, LongTipsAreCutAndOtherEncodingsRead)
{
    const QString path = WriteTips(QByteArray(1500, 'x') + "\ncaf\xe9\n");
    CTipOfTheDay tip(*settings, path, prompts);
    // The remaining characters of the 1500 are dropped, since the next tip is the following line.
    EXPECT_EQ(Tip(tip).size(), 999);
    tip.NextTip();
    // The byte E9 followed by a newline is not valid UTF-8, so it has to be read as a single-byte
    // character.
    EXPECT_EQ(Tip(tip), QStringLiteral("caf\u00e9\n"));
}

} // namespace
