/*
 * Checks how a list of topic names cuts an entry down to some of its sections, how marked topics
 * become such a list, and where a heading lands when it is asked for inside a table. Most filter
 * cases go through Filtered, which loads plain text into a document, filters it in place and reads
 * the text back. The filter-text cases work the other way, from entries and marked indexes to
 * comma-separated text. The last test builds its document with a cursor, since plain text cannot
 * carry a table.
 */
#include "topics/TopicSections.h"
#include "topics/ListFileEntries.h"
#include "topics/TopicFilter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// An entry of paragraphs; "\n" separates them.
QString Filtered(const QString& entry, const QString& filter, bool exclude, bool removeHeadings = false)
{
    QTextDocument text;
    text.setPlainText(entry);
    FilterTopicSections(text, filter, exclude, removeHeadings);
    return text.toPlainText();
}

// The first line stands under no heading, and both topics have a Meetings subtopic, so filtering
// by topic, by subtopic and by both gives different results. There is no final newline: a result
// ends in "\n" when a later section was cut off, and without one when the last section stays.
const QString kEntry = QStringLiteral("morning\n[Work]\nw1\n[Work:Meetings]\nm1\n[Home]\nh1\n[Home:Meetings]\nm2");

struct FilterCase
{
    const char* filter;
    // False keeps only the named sections; true removes them and keeps the rest, with the text
    // before the first heading.
    bool exclude;
    const char* kept;
};

class FilterCases : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterCases, KeepsTheNamedSections)
{
    const FilterCase& c = GetParam();
    // Parameterised cases are told apart by number only, so the filter is printed to show which
    // one failed.
    EXPECT_EQ(Filtered(kEntry, QString::fromUtf8(c.filter), c.exclude), QString::fromUtf8(c.kept)) << c.filter;
}

// A bare topic takes in its subtopics, a leading colon picks a subtopic under whichever topic has
// it, and a trailing colon leaves the subtopics out. Case and surrounding blanks do not count. In
// the list with stray commas the empty pieces are passed over, but the piece holding one space
// stops the reading, so Work is not reached. An empty list keeps nothing when including and
// everything when excluding.
INSTANTIATE_TEST_SUITE_P(
    Topics, FilterCases,
    ::testing::Values(FilterCase{"Work", false, "[Work]\nw1\n[Work:Meetings]\nm1\n"},
                      FilterCase{":Meetings", false, "[Work:Meetings]\nm1\n[Home:Meetings]\nm2"},
                      FilterCase{"Work:", false, "[Work]\nw1\n"},
                      FilterCase{"  work\t", false, "[Work]\nw1\n[Work:Meetings]\nm1\n"},
                      FilterCase{"home:meetings", false, "[Home:Meetings]\nm2"},
                      FilterCase{",,Home:,, ,Work", false, "[Home]\nh1\n"}, // the blank name ends the list
                      FilterCase{"", false, ""}, FilterCase{"   ", false, ""},
                      FilterCase{"Work", true, "morning\n[Home]\nh1\n[Home:Meetings]\nm2"},
                      FilterCase{"", true, "morning\n[Work]\nw1\n[Work:Meetings]\nm1\n[Home]\nh1\n[Home:Meetings]\nm2"},
                      FilterCase{"Nothing", true,
                                 "morning\n[Work]\nw1\n[Work:Meetings]\nm1\n[Home]\nh1\n[Home:Meetings]\nm2"}));

// Text under no heading has no topic to match, so including empties the entry and excluding finds
// nothing to take away.
TEST(FilterTopicSections, EntryWithoutHeadingGoesWithOnlyAndStaysWithExcept)
{
    EXPECT_EQ(Filtered(QStringLiteral("just text\nmore"), QStringLiteral("Work"), false), QString());
    EXPECT_EQ(Filtered(QStringLiteral("just text\nmore"), QStringLiteral("Work"), true),
              QStringLiteral("just text\nmore"));
}

TEST(FilterTopicSections, QuotedNameHoldsItsComma)
{
    const QString entry = QStringLiteral("[a,b]\nx\n[a]\ny\n[b]\nz");
    // In quotes the comma is part of one name; without them the same characters are the two names
    // a and b, and the section [a,b] goes.
    EXPECT_EQ(Filtered(entry, QStringLiteral("\"a,b\""), false), QStringLiteral("[a,b]\nx\n"));
    EXPECT_EQ(Filtered(entry, QStringLiteral("a,b"), false), QStringLiteral("[a]\ny\n[b]\nz"));
}

TEST(FilterTopicSections, RemoveHeadingsDropsKeptHeadingsAndRemovedSectionsWhole)
{
    // A heading goes together with its line break, so no empty line is left where [Home] and
    // [Home:Meetings] stood.
    EXPECT_EQ(Filtered(kEntry, QStringLiteral("Home"), false, true), QStringLiteral("h1\nm2"));
    EXPECT_EQ(Filtered(kEntry, QStringLiteral("Work"), true, true), QStringLiteral("morning\nh1\nm2"));
}

TEST(FilterTopicSections, OnlyBracketedLinesLongerThanTwoAreHeadings)
{
    // "[]" is just two characters long, and "[x" and "c]" each lack one bracket, so all three stay
    // as text of the Work section.
    EXPECT_EQ(Filtered(QStringLiteral("[Work]\na\n[]\nb\n[x\nc]"), QStringLiteral("Work"), false),
              QStringLiteral("[Work]\na\n[]\nb\n[x\nc]"));
    // Only the first 500 characters of a line are looked at.
    const QString longHeading = QLatin1Char('[') + QString(600, QLatin1Char('w')) + QLatin1Char(']');
    // The line has 602 characters, so its closing bracket lies past the part that is looked at.
    // Read as a heading, it would start another section and be dropped.
    EXPECT_EQ(Filtered(QStringLiteral("[Home]\nh\n") + longHeading, QStringLiteral("Home"), false),
              QStringLiteral("[Home]\nh\n") + longHeading);
}

TEST(FilterTopicSections, SoftLineBreaksSeparateLinesAndLayoutWidthDoesNot)
{
    // A heading between soft line breaks is a line of its own.
    const QString entry = QStringLiteral("intro") + QChar::LineSeparator + QStringLiteral("[Work]") +
                          QChar::LineSeparator + QStringLiteral("w1\n[Home]\nh1");
    // The cut falls inside a paragraph here: "intro" goes although it shares one with the heading.
    // toPlainText gives soft breaks as "\n" too.
    EXPECT_EQ(Filtered(entry, QStringLiteral("Work"), false), QStringLiteral("[Work]\nw1\n"));
    // A paragraph that a narrow window wraps so that a laid-out line reads "[Home]" is one line, and no heading.
    for (qreal width : {10.0, 2000.0}) {
        QTextDocument text;
        text.setPlainText(QStringLiteral("[Work]\nw1 then [Home] then\nh1"));
        text.setTextWidth(width);
        (void)text.documentLayout()->documentSize();
        // Makes sure the narrow pass really wraps the paragraph; otherwise both passes would test
        // the same thing. The layout is worked out on demand, hence the size query before the
        // count.
        EXPECT_EQ(text.begin().next().layout()->lineCount() > 1, width < 100);
        FilterTopicSections(text, QStringLiteral("Work"), false, false);
        EXPECT_EQ(text.toPlainText(), QStringLiteral("[Work]\nw1 then [Home] then\nh1")) << width;
    }
}

TEST(FilterTopicSections, LongFilterListIsUsedWhole)
{
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("Topic number %1").arg(i);
    // The one name that matches comes last, so a list cut short would leave the result empty.
    names << QStringLiteral("Home");
    ASSERT_GT(names.join(',').size(), 3000);
    EXPECT_EQ(Filtered(kEntry, names.join(','), false), QStringLiteral("[Home]\nh1\n[Home:Meetings]\nm2"));
}

TEST(TopicFilterText, MarkedEntriesBecomeTheFilterText)
{
    const QStringList entries = {QStringLiteral("Home"),
                                 JoinTopicEntry(QStringLiteral("Home"), QStringLiteral("Meetings")),
                                 QStringLiteral("Work"), QStringLiteral("a, b"), QString()};
    EXPECT_EQ(TopicFilterTextFor(entries, {1, 2}), QStringLiteral("Home:Meetings,Work"));
    // "a, b" is quoted so that its comma does not split it in two, and the empty entry at index 4
    // adds neither a name nor a comma.
    EXPECT_EQ(TopicFilterTextFor(entries, {0, 3, 4}), QStringLiteral("Home,\"a, b\""));
    // The text the filter reads back selects what was marked.
    EXPECT_EQ(TopicFilterNames(TopicFilterTextFor(entries, {1, 3})),
              (QStringList{QStringLiteral("HOME:MEETINGS"), QStringLiteral("A, B")}));
}

TEST(TopicFilterText, StopsShortOfTheLimit)
{
    QStringList entries;
    QList<int> all;
    for (int i = 0; i < 100; ++i) {
        // Padding brings each name to 30 characters without a comma, so the commas counted below
        // are separators only.
        entries << QStringLiteral("%1").arg(i, 30, 10, QLatin1Char('t'));
        all << i;
    }
    const QString text = TopicFilterTextFor(entries, all);
    EXPECT_LT(text.size(), kTopicFilterTextLimit);
    // 64 names and 63 commas make 1983 characters; a 65th name would make it 2014.
    EXPECT_EQ(text.count(QLatin1Char(',')) + 1, 64); // 30 characters and a comma each, under 1990
}

TEST(TopicFilterText, MarkedTopicsOfTheJournalsFile)
{
    QTemporaryDir dir;
    // Must come before the file is created: with no topic file there the path gets ".TPC", and
    // later the same call finds the existing "diary.tpc".
    EXPECT_EQ(TopicFilePathOf(dir.filePath("diary")), dir.filePath("diary.TPC"));
    QFile file(dir.filePath("diary.tpc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A form feed parts topic from subtopic, which the filter text shows as a colon.
    file.write("Home\r\nHome\fMeetings\r\nWork\r\n");
    file.close();
    ASSERT_EQ(TopicFilePathOf(dir.filePath("diary")), dir.filePath("diary.tpc"));
    QStringList shown;
    // Takes the place of the user: it notes the entries offered and returns the indexes marked,
    // counted from 0.
    const auto markLastTwo = [&shown](const QStringList& entries) -> std::optional<QList<int>> {
        shown = entries;
        return QList<int>{1, 2};
    };
    EXPECT_EQ(BuildTopicFilterText(TopicFilePathOf(dir.filePath("diary")), markLastTwo),
              QStringLiteral("Home:Meetings,Work"));
    EXPECT_EQ(shown.size(), 3);
}

TEST(TopicFilterText, CancelKeepsTheField)
{
    const auto cancel = [](const QStringList&) -> std::optional<QList<int>> { return std::nullopt; };
    EXPECT_FALSE(BuildTopicFilterText(QStringLiteral("/nonexistent/x.TPC"), cancel).has_value());
}

} // namespace

TEST(TopicSections, ATableIsPartOfItsSectionAndTakesNoHeading)
{
    // "[Home]" in a cell is no heading: the table stays with the section it stands in.
    QTextDocument text;
    QTextCursor c(&text);
    c.insertText(QStringLiteral("[Work]"));
    c.insertBlock();
    c.insertText(QStringLiteral("w1"));
    QTextTable* table = c.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("[Home]"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cost"));
    // insertTable leaves the cursor in the first cell, so it has to move out before the text after
    // the table is written.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("after"));
    c.insertBlock();
    c.insertText(QStringLiteral("[Home]"));
    c.insertBlock();
    c.insertText(QStringLiteral("h1"));
    QTextDocument work;
    // Filtering changes the document, so each run works on a copy made through HTML. The original
    // stays whole for the heading step below, where the table pointer still refers to it.
    work.setHtml(text.toHtml());
    FilterTopicSections(work, QStringLiteral("Work"), false, false);
    ASSERT_EQ(work.rootFrame()->childFrames().size(), 1);
    EXPECT_TRUE(work.toPlainText().contains(QStringLiteral("cost")));
    EXPECT_FALSE(work.toPlainText().contains(QStringLiteral("h1")));
    QTextDocument home;
    home.setHtml(text.toHtml());
    FilterTopicSections(home, QStringLiteral("Home"), false, false);
    EXPECT_TRUE(home.rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(home.toPlainText(), QStringLiteral("[Home]\nh1"));

    // A heading asked for inside the table goes on a line of its own before it.
    QTextCursor inCell = table->cellAt(1, 1).firstCursorPosition();
    InsertTopicHeadingAt(inCell, QStringLiteral("[Costs]"), QTextCharFormat());
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("cost"));
    // The table's first position lies in its first cell, so the block before that one is the line
    // just above the table.
    const QTextBlock before = text.findBlock(table->firstPosition()).previous();
    EXPECT_EQ(before.text(), QStringLiteral("[Costs]"));
    EXPECT_EQ(before.previous().text(), QStringLiteral("w1"));
}
