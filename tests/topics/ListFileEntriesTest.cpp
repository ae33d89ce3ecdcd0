/*
 * Checks the plain-text lists behind topics and bookmarks, from the bytes of a file to the search
 * by typing. A list is read into entries, one per line, in which a form feed parts a topic from
 * its subtopic; the entries are then compared, sorted, split and turned into display text.
 * Type-ahead works on such a list together with a highlighted row that the caller keeps. The last
 * tests read folders of predefined lists, where the first line of a file is its title.
 */
#include "topics/ListFileEntries.h"
#include "support/TestFiles.h"
#include "topics/PredefinedLists.h"
#include "topics/TypeAhead.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QChar FF = kEntrySeparator;

QString E(const char* text)
{
    // Literals write the separator as a bar, so they cannot hold a real one. The echo text of the
    // type-ahead ends in a real bar, which is why its tests use fromUtf8 directly.
    return QString::fromUtf8(text).replace(QLatin1Char('|'), FF);
}

TEST(EntryList, ComparesFoldingOnlyAToZ)
{
    EXPECT_EQ(CompareEntries(E("apple"), E("Apple")), 0);
    // The separator is a form feed, code 12, and sorts before a space, code 32. That keeps the
    // subtopics of Work ahead of the topic "Work trips".
    EXPECT_LT(CompareEntries(E("Work|Zoo"), E("Work trips")), 0);
    EXPECT_LT(CompareEntries(E("Work"), E("Work|Meetings")), 0);
    EXPECT_LT(CompareEntries(E("Work"), E("work trips")), 0);
    // Letters outside A-Z keep their case: É (201) sorts after é's capital would, by code.
    EXPECT_NE(CompareEntries(E("Étude"), E("étude")), 0);
}

TEST(EntryList, SelectionSortPutsSubtopicsUnderTheirTopic)
{
    QStringList entries = {E("Work trips"), E("Work|Meetings"), E("Home"), E("Work"), E("Work|Zoo"), E("apple")};
    SortEntries(entries);
    EXPECT_EQ(entries,
              (QStringList{E("apple"), E("Home"), E("Work"), E("Work|Meetings"), E("Work|Zoo"), E("Work trips")}));
}

// One entry alone is enough for TopicDisplayText, but TopicDisplayTexts depends on what came
// before. In the list below "work|Other" differs in case from Work and is written out, yet
// "Work|Meetings" after it is still indented, since its topic entry stands further up.
TEST(EntryList, SplitAndDisplayForms)
{
    EXPECT_EQ(SplitTopicEntry(E("Work|Meetings|x")).topic, E("Work"));
    // Only the first separator divides; a second one stays in the subtopic.
    EXPECT_EQ(SplitTopicEntry(E("Work|Meetings|x")).subtopic, E("Meetings|x"));
    EXPECT_EQ(SplitTopicEntry(E("Home")).subtopic, QString());
    EXPECT_EQ(TopicDisplayText(E("Work|Meetings")), E("      Meetings"));
    EXPECT_EQ(TopicDisplayText(E("Home")), E("Home"));
    // A subtopic is indented only under its own topic's entry; one whose topic entry is missing or differs in case
    // shows the topic it goes with.
    EXPECT_EQ(
        TopicDisplayTexts({E("Home"), E("Work"), E("work|Other"), E("Work|Meetings"), E("Work|Zoo"), E("Zed|Loose")}),
        (QStringList{E("Home"), E("Work"), E("work: Other"), E("      Meetings"), E("      Zoo"), E("Zed: Loose")}));
    EXPECT_EQ(TopicDisplayTexts({E("Trips|Rome")}), QStringList{E("Trips: Rome")}) << "no topic before it";
}

TEST(EntryList, ReadsLinesAsPiecesKeepingEmptyLines)
{
    const QString line150(150, QLatin1Char('x'));
    const QByteArray bytes = "Work\r\nWork\fMeetings\n\r\n" + line150.toUtf8() + "\nlast\rline";
    const QStringList entries = EntriesFromBytes(bytes, kTopicPieceLength);
    // The line of 150 characters is cut at 104, leaving a second entry of 46. An empty line gives
    // an empty entry, a carriage return inside a line stays in it, and the last line counts
    // without a line end.
    EXPECT_EQ(entries, (QStringList{E("Work"), E("Work|Meetings"), QString(), line150.left(104), line150.mid(104),
                                    E("last\rline")}));
    EXPECT_EQ(EntriesFromBytes(line150.toUtf8(), kBookmarkPieceLength).size(), 1);
    // Bytes that are not UTF-8 are Windows-1252.
    EXPECT_EQ(EntriesFromBytes("Caf\xe9\r\nna\xc3\xafve\r\n", kTopicPieceLength), (QStringList{E("Café"), E("naïve")}));
}

TEST(EntryList, ReadingStopsAtTheLimit)
{
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += "t" + QByteArray::number(i) + "\r\n";
    const QStringList entries = EntriesFromBytes(bytes, kTopicPieceLength);
    // The lines run from t0 to t1199, and the last one kept is t999, so the first 1000 are read
    // and the other 200 are dropped.
    ASSERT_EQ(entries.size(), kMaxEntries);
    EXPECT_EQ(entries.back(), E("t999"));
}

TEST(EntryList, WritesUtf8WithCrLfPrivately)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.TPC");
    ASSERT_TRUE(WriteEntryFile(path, {E("Home"), E("Work|Réunions"), QString()}));
    // Each entry ends in CR LF, the last one too, so the empty entry at the end becomes a bare
    // line end and survives reading back.
    EXPECT_EQ(testfiles::ReadAll(path), QByteArray("Home\r\nWork\fR\xc3\xa9unions\r\n\r\n"));
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(ReadEntryFile(path, kTopicPieceLength), (QStringList{E("Home"), E("Work|Réunions"), QString()}));
    // A missing file reads as an empty list, which is how a journal without topics starts.
    EXPECT_TRUE(ReadEntryFile(dir.filePath("missing.TPC"), kTopicPieceLength).isEmpty());

    // A topic file that is a link to a file elsewhere stays a link; its target gets the new list and keeps its mode.
    const QString target = dir.filePath("shared.txt");
    ASSERT_TRUE(testfiles::WriteAll(target, "Old\r\n"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(target, dir.filePath("linked.TPC")));
    ASSERT_TRUE(WriteEntryFile(dir.filePath("linked.TPC"), {E("New")}));
    EXPECT_TRUE(QFileInfo(dir.filePath("linked.TPC")).isSymLink());
    EXPECT_EQ(testfiles::ReadAll(target), QByteArray("New\r\n"));
    // A new list file is open to its owner only, so group read access shows that the target kept
    // its own mode.
    EXPECT_TRUE(QFile::permissions(target).testFlag(QFile::ReadGroup));
}

// Types each character of keys (\b for backspace) and returns the rows highlighted and the echo line.
struct Typed
{
    int row;
    QString echo;
};
// The same variable gives the current row and receives the new one, so each character goes on from
// where the last one left the highlight.
Typed TypeKeys(CTypeAhead& typeAhead, const QStringList& entries, int row, const QString& keys)
{
    for (QChar c : keys)
        EXPECT_TRUE(typeAhead.Type(c, entries, row, &row));
    return {row, typeAhead.EchoText()};
}

TEST(TypeAhead, SearchesBeginningsDropsMissesAndJumpsToSubtopics)
{
    const QStringList entries = {E("Home"), E("Walk"), E("Work"), E("Work|Meetings"), E("Work trips"), E("Ωmega")};
    struct Case
    {
        const char* keys;
        int startRow;
        int row;
        const char* echo;
    };
    // With "woz" the z matches nothing and is dropped, so the echo stays at WO. With "wo:" the
    // word is completed to WORK and the row moves to the first subtopic, 3; "h:" finds no subtopic
    // and stays on Home. Two backspaces after "wor" leave W and search again from the top, giving
    // Walk at 1. A backspace with no search text goes to row 0, and a colon with no row
    // highlighted changes nothing.
    const Case cases[] = {
        {"w", 0, 1, "W|"},         {"wo", 0, 2, "WO|"},     {"woz", 0, 2, "WO|"},  {"wo:", 0, 3, "WORK:|"},
        {"wo:m", 0, 3, "WORK:M|"}, {"wor\b\b", 0, 1, "W|"}, {"h:", 0, 0, "HOME|"}, {"work ", 0, 4, "WORK |"},
        {"\b", 2, 0, "|"},         {"ω", 0, 5, "Ω|"},       {":", -1, -1, "|"},
    };
    for (const Case& c : cases) {
        CTypeAhead typeAhead(true);
        const Typed typed = TypeKeys(typeAhead, entries, c.startRow, QString::fromUtf8(c.keys));
        EXPECT_EQ(typed.row, c.row) << c.keys;
        EXPECT_EQ(typed.echo, QString::fromUtf8(c.echo)) << c.keys;
    }
    // The bookmark list has no colon jump: a colon is a search character like any other.
    CTypeAhead bookmarks(false);
    const QStringList marks = {E("Note|19980304"), E("Rome: day 1|19980305")};
    EXPECT_EQ(TypeKeys(bookmarks, marks, 0, QStringLiteral("rome:")).row, 1);
    EXPECT_EQ(bookmarks.EchoText(), QStringLiteral("ROME:|"));
    int row = 0;
    // Code 27 is Escape: it is no search character, and the result false tells the caller that the
    // key was not used.
    EXPECT_FALSE(bookmarks.Type(QChar(27), marks, 0, &row));
}

TEST(TypeAhead, SearchTextHoldsAtMost101Characters)
{
    const QStringList entries = {QString(200, QLatin1Char('A'))};
    CTypeAhead typeAhead(true);
    // The entry of 200 letters matches however many are typed, so only the length limit can stop
    // the text from growing. Characters past the limit still count as handled.
    TypeKeys(typeAhead, entries, 0, QString(120, QLatin1Char('a')));
    EXPECT_EQ(typeAhead.SearchText().size(), CTypeAhead::kMaxSearchLength);
}

} // namespace

namespace {

TEST(PredefinedTopicLists, AllListsOfTheFolderAreOffered)
{
    QTemporaryDir dir;
    for (int i = 0; i < 305; ++i)
        ASSERT_TRUE(
            testfiles::WriteAll(dir.filePath(QStringLiteral("l%1.tpt").arg(i)),
                                QStringLiteral("List %1\r\nTopic\r\n").arg(i, 3, 10, QLatin1Char('0')).toUtf8()));
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("untitled.tpt"), QByteArray()));
    const std::vector<PredefinedTopicList> lists = FindPredefinedTopicLists(dir.path());
    ASSERT_EQ(lists.size(), 305u);
    // Order goes by title, not by file name: by name l10.tpt would come before l2.tpt, while the
    // padded titles run from List 000 to List 304. The file without a title is left out.
    EXPECT_EQ(lists.front().title, QStringLiteral("List 000"));
    EXPECT_EQ(lists.back().fileName, QStringLiteral("l304.tpt"));
}

TEST(PredefinedTopicLists, InstalledListsHaveATitleAndTopicsWithSubtopics)
{
    const QString folder = qEnvironmentVariable("QUILLORA_DATA_DIR");
    ASSERT_FALSE(folder.isEmpty());
    const std::vector<PredefinedTopicList> lists = FindPredefinedTopicLists(folder);
    ASSERT_GE(lists.size(), 8u);
    // Each title must be strictly less than the next, so two titles that differ only in the case
    // of A to Z would fail as well.
    for (std::size_t i = 1; i < lists.size(); ++i)
        EXPECT_LT(CompareEntries(lists[i - 1].title, lists[i].title), 0);
    for (const PredefinedTopicList& list : lists) {
        const PredefinedTopicListContent content = ReadPredefinedTopicList(folder + QLatin1Char('/') + list.fileName);
        EXPECT_EQ(content.title, list.title);
        EXPECT_GE(content.entries.size(), 15) << qPrintable(list.fileName);
        EXPECT_LE(content.entries.size(), 40) << qPrintable(list.fileName);
        for (const QString& entry : content.entries) {
            EXPECT_FALSE(entry.trimmed().isEmpty()) << qPrintable(list.fileName);
            EXPECT_LE(SplitTopicEntry(entry).topic.size(), kTopicNameMaxLength);
            EXPECT_LE(SplitTopicEntry(entry).subtopic.size(), kTopicNameMaxLength);
        }
        // A subtopic follows its own topic.
        for (qsizetype i = 1; i < content.entries.size(); ++i) {
            const QString& entry = content.entries[i];
            const bool underItsTopic = SplitTopicEntry(content.entries[i - 1]).topic == SplitTopicEntry(entry).topic;
            EXPECT_TRUE(!IsSubtopicEntry(entry) || underItsTopic) << qPrintable(entry);
        }
        EXPECT_FALSE(IsSubtopicEntry(content.entries.value(0)));
    }
}

} // namespace
