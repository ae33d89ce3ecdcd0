/*
 * Checks how the startup values, the recorded open journals and the recent file list are stored in
 * the settings file and read back. The tests open a path in a temporary folder with
 * OpenAppSettings, write through the settings functions, then look at the result through the
 * matching reader, the raw keys or the file itself. QSettings holds changes back until it is
 * synced or destroyed, so tests that examine the file first end the writing object's scope or rely
 * on a sync.
 */
#include "app/AppSettings.h"
#include "app/CRecentFileList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order, and this one calls into
    // dir.
    QString path = dir.filePath(QStringLiteral("Quillora.conf"));
};

TEST_F(AppSettingsTest, DefaultsWhenAbsent)
{
    auto s = OpenAppSettings(path);
    const StartupSettings v = ReadStartupSettings(*s);
    EXPECT_EQ(v.maximized, 1);
    EXPECT_EQ(v.fileOpenTiling, 0);
    EXPECT_EQ(v.openLastJournals, 1);
    EXPECT_TRUE(ShouldStartMaximized(v));
    EXPECT_TRUE(ReadRecordedJournals(*s).isEmpty());
}

TEST_F(AppSettingsTest, OnlyExactlyOneMaximizes)
{
    // 2 and -1 show that being non-zero is not enough to maximize.
    for (int value : {0, 2, -1, 1}) {
        StartupSettings v;
        v.maximized = value;
        EXPECT_EQ(ShouldStartMaximized(v), value == 1) << value;
    }
}

TEST_F(AppSettingsTest, ValuesAreWrittenAsIntegersAndReadBack)
{
    {
        auto s = OpenAppSettings(path);
        // All three values differ from the defaults 1, 0 and 1, so a read that fell back to
        // defaults would fail below.
        WriteStartupSettings(*s, StartupSettings{0, -1, 0});
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Startup]"));
    EXPECT_TRUE(text.contains("FileOpenTiling=-1"));
    EXPECT_TRUE(text.contains("Maximized=0"));
    auto s = OpenAppSettings(path);
    const StartupSettings v = ReadStartupSettings(*s);
    EXPECT_EQ(v.maximized, 0);
    EXPECT_EQ(v.fileOpenTiling, -1);
    EXPECT_EQ(v.openLastJournals, 0);
}

TEST_F(AppSettingsTest, RecordsTheFirstNineAndRemovesOldValues)
{
    auto s = OpenAppSettings(path);
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("/j/journal%1.qlb").arg(i);
    // Eleven paths go in and nine come back, in the same order; the tenth must not even leave a
    // key.
    RecordOpenJournals(*s, eleven);
    EXPECT_EQ(ReadRecordedJournals(*s), eleven.mid(0, 9));
    EXPECT_FALSE(s->contains(QStringLiteral("Startup/File10")));

    // A shorter list must also clear what the longer one left: File1 and File2 are overwritten,
    // File3 to File9 have to go.
    RecordOpenJournals(*s, {QStringLiteral("/j/a.qlb"), QStringLiteral("/j/b.qlb")});
    EXPECT_EQ(s->value(QStringLiteral("Startup/File2")).toString(), QStringLiteral("/j/b.qlb"));
    EXPECT_FALSE(s->contains(QStringLiteral("Startup/File3")));
}

TEST_F(AppSettingsTest, GapsInTheRecordedJournalsAreSkipped)
{
    auto s = OpenAppSettings(path);
    // Two kinds of gap: File1 exists without a path, File3 and File4 do not exist. Reading has to
    // carry on past both to reach File5.
    s->setValue(QStringLiteral("Startup/File1"), QString());
    s->setValue(QStringLiteral("Startup/File2"), QStringLiteral("/j/two.qlb"));
    s->setValue(QStringLiteral("Startup/File5"), QStringLiteral("/j/five.qlb"));
    EXPECT_EQ(ReadRecordedJournals(*s), (QStringList{QStringLiteral("/j/two.qlb"), QStringLiteral("/j/five.qlb")}));
}

TEST_F(AppSettingsTest, RecentFilesKeepFourNewestFirstWithoutDuplicates)
{
    CRecentFileList list;
    // After /d the list is d, c, b, a. Adding /e pushes out /a, and adding /c again moves it to
    // the front instead of repeating it: c, e, d, b.
    for (const char* p : {"/a.qlb", "/b.qlb", "/c.qlb", "/d.qlb", "/e.qlb", "/c.qlb"})
        list.Add(QString::fromLatin1(p));
    EXPECT_EQ(list.Paths(), (QStringList{"/c.qlb", "/e.qlb", "/d.qlb", "/b.qlb"}));
    {
        auto s = OpenAppSettings(path);
        list.Save(*s);
    }
    CRecentFileList again;
    auto s = OpenAppSettings(path);
    again.Load(*s);
    EXPECT_EQ(again.Paths(), list.Paths());
    // The index counts from zero, so this takes out /e.qlb, the second entry.
    again.Remove(1);
    EXPECT_EQ(again.Paths(), (QStringList{"/c.qlb", "/d.qlb", "/b.qlb"}));
}

// The settings file is replaced by a new one whenever it is written.
ino_t FileId(const QString& path)
{
    struct stat st = {};
    // Zero means the file could not be examined, which the caller rules out before comparing
    // numbers.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(AppSettingsTest, SavingWhatIsStoredLeavesTheFileAloneAndAStaleValueIsRewritten)
{
    // Added in reverse because the newest comes first: both cases store a as File1 and b as File2,
    // which makes File3 stale in either section.
    CRecentFileList list;
    list.Add(QStringLiteral("/j/b.qlb"));
    list.Add(QStringLiteral("/j/a.qlb"));
    const struct
    {
        std::function<void(QSettings&)> write;
        QString staleKey;
    } cases[] = {
        {[](QSettings& s) {
             // No sync follows here, unlike in the other case, so RecordOpenJournals itself has to
             // bring the file to disk before it returns.
             RecordOpenJournals(s, {QStringLiteral("/j/a.qlb"), QStringLiteral("/j/b.qlb")});
         },
         QStringLiteral("Startup/File3")},
        {[&](QSettings& s) {
             list.Save(s);
             s.sync();
         },
         QStringLiteral("Recent File List/File3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.staleKey.toStdString());
        // Removes the previous case's file so that the first write has something to store.
        QFile::remove(path);
        auto s = OpenAppSettings(path);
        c.write(*s);
        const ino_t written = FileId(path);
        ASSERT_NE(written, 0u);
        c.write(*s);
        EXPECT_EQ(FileId(path), written);

        // Planted behind the writer's back: its own two entries are unchanged, yet the extra key
        // must be enough to cause a rewrite.
        s->setValue(c.staleKey, QStringLiteral("/j/gone.qlb"));
        s->sync();
        const ino_t stale = FileId(path);
        c.write(*s);
        EXPECT_NE(FileId(path), stale);
        EXPECT_FALSE(OpenAppSettings(path)->contains(c.staleKey));
    }
}

TEST_F(AppSettingsTest, RecentFileMenuTextEscapesMnemonics)
{
    // The number is the index plus one. A single & would mark a mnemonic in a Qt menu, so one in
    // the path is doubled.
    EXPECT_EQ(CRecentFileList::MenuText(0, QStringLiteral("/data/Tom & Jerry.qlb")),
              QStringLiteral("&1 /data/Tom && Jerry.qlb"));
    EXPECT_EQ(CRecentFileList::MenuText(3, QDir::homePath() + QStringLiteral("/diary.qlb")),
              QStringLiteral("&4 ~/diary.qlb"));
}

} // namespace

// The settings list the journals' paths: no one else may read them.
TEST(AppSettingsPrivacy, TheFileAndANewFolderAreTheUsersOnly)
{
    QTemporaryDir dir;
    // Neither new nor new/folder exists yet, so opening the settings has to create them.
    const QString path = dir.filePath(QStringLiteral("new/folder/Quillora.conf"));
    {
        auto s = OpenAppSettings(path);
        RecordOpenJournals(*s, {QStringLiteral("/home/me/diary.QLB")});
    }
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("new/folder"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
