/*
 * Tests the topic and bookmark lists without any window, and then the menu commands built on them.
 * A list is loaded from its file; a change sorts it, saves it and returns the row to highlight,
 * while an action that changes nothing returns no value. Questions go through prompts and dialog
 * interfaces whose answers a test plans before the call that uses them. The menu tests use a real
 * document and check where a heading lands in its text and which day it moves to.
 */
#include "topics/TopicList.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "topics/TopicFilter.h"
#include "topics/TopicMenuActions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>
#include <unistd.h>

namespace {

QString E(const char* text)
{
    // "Work|Meetings" in a literal thus becomes one entry with topic Work and subtopic Meetings.
    return QString::fromUtf8(text).replace(QLatin1Char('|'), kEntrySeparator);
}

QByteArray FileOf(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& entry : entries)
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}

// Answers are taken from the queues in the order they were planned. An empty queue answers like a
// cancelled dialog, so a test that plans nothing tests Cancel.
class ScriptedTopicListDialogs : public CTopicListDialogs
{
public:
    std::optional<NewTopicAnswer> AskNewTopic(bool locked) override
    {
        // The lock state is noted before the answer is taken, so cancelled questions are counted
        // too.
        lockedShown.push_back(locked);
        return Next(newTopics);
    }
    std::optional<QString> ChooseTopicIdeas() override { return Next(ideas); }

    std::deque<std::optional<NewTopicAnswer>> newTopics;
    std::deque<std::optional<QString>> ideas;
    std::vector<bool> lockedShown;

private:
    template <typename T> static std::optional<T> Next(std::deque<std::optional<T>>& plans)
    {
        if (plans.empty())
            return std::nullopt;
        // The plan is copied out first, because pop_front() destroys the element that front()
        // refers to.
        std::optional<T> plan = plans.front();
        plans.pop_front();
        return plan;
    }
};

class TopicListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("diary.TPC");
    }
    void Load(const QStringList& entries)
    {
        // A failed ASSERT here leaves only this helper; the test itself is marked as failed but
        // runs on.
        ASSERT_TRUE(testfiles::WriteAll(path, FileOf(entries)));
        list.Load(path);
    }
    // Reads the file again each time, so it shows what was saved and not what the list holds in
    // memory.
    QStringList Saved() const { return ReadEntryFile(path, kTopicPieceLength); }

    QTemporaryDir dir;
    QString path;
    ScriptedPrompts prompts;
    ScriptedTopicListDialogs dialogs;
    // Declared after prompts, since the list is built from it and must be destroyed before it.
    CTopicList list{prompts};
};

TEST_F(TopicListTest, AnyChangeSavesInSortedOrder)
{
    Load({E("Work"), E("Work|Meetings"), E("Home")});
    EXPECT_EQ(list.Entries(), (QStringList{E("Work"), E("Work|Meetings"), E("Home")})); // file order until a sort
    dialogs.newTopics.push_back(NewTopicAnswer{false, QStringLiteral("Garden")});
    // Row 2 was highlighted, but the result is where the new entry stands after the sort: Garden
    // comes first, at 0.
    EXPECT_EQ(list.Add(2, dialogs), 0);
    EXPECT_EQ(Saved(), (QStringList{E("Garden"), E("Home"), E("Work"), E("Work|Meetings")}));
}

TEST_F(TopicListTest, AddOffersSubtopicsOnlyUnderAHighlightedTopic)
{
    Load({E("Home"), E("Work"), E("Work|Meetings")});
    dialogs.newTopics.push_back(NewTopicAnswer{true, QStringLiteral("Trips")});
    // Row 1 is Work, so the name becomes "Work|Trips", which sorts after "Work|Meetings" to row 3.
    EXPECT_EQ(list.Add(1, dialogs), 3);
    dialogs.newTopics.push_back(NewTopicAnswer{true, QStringLiteral("Calls")}); // locked: a topic after all
    EXPECT_EQ(list.Add(3, dialogs), 0);
    (void)list.Add(-1, dialogs); // cancelled
    // An accepted dialog with an empty name adds nothing and returns no row, the same as Cancel.
    dialogs.newTopics.push_back(NewTopicAnswer{false, QString()});
    EXPECT_FALSE(list.Add(0, dialogs).has_value());
    // The choice is open on the topic Work, locked on the subtopic at row 3, locked with no row at
    // -1, and open again on row 0, which is Calls by then.
    EXPECT_EQ(dialogs.lockedShown, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(Saved(), (QStringList{E("Calls"), E("Home"), E("Work"), E("Work|Meetings"), E("Work|Trips")}));
}

TEST_F(TopicListTest, AddToAFullListRefuses)
{
    QStringList entries;
    for (int i = 0; i < kMaxEntries; ++i)
        entries << QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
    Load(entries);
    // An answer is ready, so the refusal cannot come from a cancelled dialog. The list checks its
    // size first, and the dialog is not even opened.
    dialogs.newTopics.push_back(NewTopicAnswer{false, QStringLiteral("More")});
    EXPECT_FALSE(list.Add(0, dialogs).has_value());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("The topic list is full.")});
    EXPECT_TRUE(dialogs.lockedShown.empty());
    EXPECT_EQ(list.Entries().size(), kMaxEntries);
}

TEST_F(TopicListTest, RenamingATopicRenamesItsRunOfSubtopicsExactCase)
{
    Load({E("Work"), E("Work|Meetings"), E("work|Other"), E("Work|Late")});
    prompts.PlanText(QStringLiteral("Job"));
    EXPECT_EQ(list.Edit(0), 0);
    EXPECT_EQ(prompts.TextCaptions(), std::vector<QString>{QStringLiteral("Edit topic")});
    // The renaming stops at "work|Other", whose topic differs in case. "Work|Late" stands behind
    // it and so keeps its old topic, although it is spelled the same.
    EXPECT_EQ(Saved(), (QStringList{E("Job"), E("Job|Meetings"), E("Work|Late"), E("work|Other")}));
    // A subtopic is renamed alone; its topic stays.
    prompts.PlanText(QStringLiteral("Standups"));
    // Only the part after the separator changes, and the entry stays at row 1 under Job.
    EXPECT_EQ(list.Edit(1), 1);
    EXPECT_EQ(list.Entries().at(1), E("Job|Standups"));
    EXPECT_FALSE(list.Edit(-1).has_value());
    // An empty name counts as no change, just like editing with no row highlighted.
    prompts.PlanText(QString());
    EXPECT_FALSE(list.Edit(0).has_value());
}

TEST_F(TopicListTest, EditShowsALongNameWhole)
{
    // Eighty characters are more than a new topic may have, so such a name can only come from the
    // file. Cancelling the edit must leave it uncut.
    const QString longName(80, QLatin1Char('n'));
    Load({longName});
    prompts.PlanText(std::nullopt);
    EXPECT_FALSE(list.Edit(0).has_value());
    EXPECT_EQ(list.Select(0).topic, longName);
}

TEST_F(TopicListTest, DeletingATopicTakesOnlyItsOwnRun)
{
    // "Old|Orphan" is left from a topic deleted by hand; deleting Home must not take it.
    Load({E("Home"), E("home|Chores"), E("Home|Garden"), E("Old|Orphan"), E("Work")});
    // Answering No returns no row and keeps the list whole, so the second call starts from the
    // same five entries.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    EXPECT_FALSE(list.Delete(0).has_value());
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    EXPECT_EQ(list.Delete(0), 0);
    // Here the run of subtopics is matched without regard to case: "home|Chores" goes with Home,
    // unlike in renaming. The run ends at "Old|Orphan", which has another topic.
    EXPECT_EQ(Saved(), (QStringList{E("Old|Orphan"), E("Work")}));
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("Delete the highlighted topic?\n\nDoing so will delete its subtopics as well."));
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    prompts.Clear();
    // Row 0 is now "Old|Orphan", a subtopic: the question is a different one, and only that entry
    // goes.
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    EXPECT_EQ(list.Delete(0), 0);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Delete the highlighted subtopic?")});
    EXPECT_EQ(Saved(), QStringList{E("Work")});
    prompts.Clear();
    // With no row highlighted there is a message in place of the question, so no answer needs to
    // be planned.
    EXPECT_FALSE(list.Delete(-1).has_value());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("No topic to delete")});
}

TEST_F(TopicListTest, MergingIdeasAppendsUpToTheLimitAndDoublesWhenRepeated)
{
    const QString ideas = dir.filePath("Garden.tpt");
    // The first line, Garden, is the title of the list and must not be merged as a topic.
    ASSERT_TRUE(testfiles::WriteAll(ideas, FileOf({E("Garden"), E("Roses"), E("Roses|Pruning"), E("Seeds")})));
    Load({E("Home")});
    // Nothing looks for entries already present, so the second pass adds the three topics again: 1
    // + 3 + 3 = 7.
    for (int i = 0; i < 2; ++i) {
        dialogs.ideas.push_back(ideas);
        prompts.PlanAnswer(CUserPrompts::Answer::Yes);
        EXPECT_EQ(list.MergeIdeas(dialogs), 0);
    }
    EXPECT_EQ(Saved(), (QStringList{E("Home"), E("Roses"), E("Roses"), E("Roses|Pruning"), E("Roses|Pruning"),
                                    E("Seeds"), E("Seeds")}));
    // No, Cancel and no highlighted list change nothing.
    dialogs.ideas.push_back(ideas);
    // The three rounds meet in turn a refused question, a cancelled dialog and an empty path. The
    // last Yes is planned so that an empty path that got as far as the question would not be
    // stopped by a missing answer.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    dialogs.ideas.push_back(std::nullopt);
    dialogs.ideas.push_back(QString());
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list.MergeIdeas(dialogs).has_value());
    EXPECT_EQ(list.Entries().size(), 7);

    QStringList many;
    // The list starts with 990 entries and has room for ten more, so ideas 00 to 09 go in and 10
    // to 19 are dropped. The title line uses up none of that room.
    for (int i = 0; i < 990; ++i)
        many << QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
    QStringList twenty{E("Ideas")};
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("idea %1").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(testfiles::WriteAll(ideas, FileOf(twenty)));
    Load(many);
    dialogs.ideas.push_back(ideas);
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    EXPECT_EQ(list.MergeIdeas(dialogs), 0);
    EXPECT_EQ(list.Entries().size(), kMaxEntries);
    EXPECT_TRUE(list.Entries().contains(QStringLiteral("idea 09")));
    EXPECT_FALSE(list.Entries().contains(QStringLiteral("idea 10")));
}

TEST_F(TopicListTest, FailedSaveTellsKeepsTheListAndTheOldFile)
{
    Load({E("Home"), E("Work")});
    const QByteArray before = testfiles::ReadAll(path);
    // The hook fails the way a full disk does, with errno set to ENOSPC and nothing written.
    list.SetWriteHookForTesting([](int, const QByteArray&) {
        errno = ENOSPC;
        return false;
    });
    dialogs.newTopics.push_back(NewTopicAnswer{false, QStringLiteral("Garden")});
    // The row is returned although the save failed: the change stays in memory, the user is told,
    // and the file keeps its old bytes.
    EXPECT_EQ(list.Add(0, dialogs), 0);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Can't open topic file")});
    EXPECT_EQ(list.Entries(), (QStringList{E("Garden"), E("Home"), E("Work")}));
    EXPECT_EQ(testfiles::ReadAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    CBookmarkList marks(prompts);
    marks.Load(dir.filePath("diary.BMK"));
    marks.SetWriteHookForTesting([](int, const QByteArray&) { return false; });
    prompts.Clear();
    prompts.PlanText(QStringLiteral("Trip"));
    EXPECT_EQ(marks.Add(QStringLiteral("19980304")), 0);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Can't open bookmark file")});
    EXPECT_EQ(marks.Entries().size(), 1);
    // No file existed before, and a failed save must not leave an empty one behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("diary.BMK")));
}

TEST_F(TopicListTest, ReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    Load({E("Home")});
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    dialogs.newTopics.push_back(NewTopicAnswer{false, QStringLiteral("Garden")});
    // A plain EXPECT is used so that a failure does not leave the test here, before the folder's
    // permissions are put back.
    EXPECT_EQ(list.Add(0, dialogs), 0);
    // The folder must be writable again before the fixture ends, or the temporary directory could
    // not remove its file.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Can't open topic file")});
    EXPECT_EQ(Saved(), QStringList{E("Home")});
}

class BookmarkListTest : public TopicListTest
{
protected:
    QStringList SavedMarks() const { return ReadEntryFile(marksPath, kBookmarkPieceLength); }
    // The base class is built first, so dir already exists when this path is made from it.
    QString marksPath = dir.filePath("diary.BMK");
    CBookmarkList marks{prompts};
};

TEST_F(BookmarkListTest, AddEditDeleteAndDisplay)
{
    marks.Load(marksPath);
    prompts.PlanText(QStringLiteral("Trip to Rome"));
    EXPECT_EQ(marks.Add(QStringLiteral("19980304")), 0);
    // The file holds the description, a form feed and the eight digits of the day.
    EXPECT_EQ(testfiles::ReadAll(marksPath), QByteArray("Trip to Rome\f19980304\r\n"));
    EXPECT_EQ(CBookmarkList::DisplayText(marks.Entries().at(0)), QStringLiteral("Trip to Rome (Mar 4, 1998)"));
    prompts.PlanText(QStringLiteral("trip to rome"));
    EXPECT_EQ(marks.Add(QStringLiteral("19970101")), 0); // same description: by date
    // The two descriptions are equal once case is folded, so the text after the separator decides,
    // and 19970101 comes before 19980304.
    EXPECT_EQ(marks.Entries(), (QStringList{E("trip to rome|19970101"), E("Trip to Rome|19980304")}));
    prompts.PlanText(QStringLiteral("Rome, again"));
    // Only the description is edited, and the date 19980304 stays. The new text sorts to the
    // front, so row 1 becomes row 0.
    EXPECT_EQ(marks.Edit(1), 0);
    EXPECT_EQ(SavedMarks(), (QStringList{E("Rome, again|19980304"), E("trip to rome|19970101")}));
    EXPECT_EQ(prompts.TextCaptions(), (std::vector<QString>{QStringLiteral("Enter a bookmark for the current entry"),
                                                            QStringLiteral("Enter a bookmark for the current entry"),
                                                            QStringLiteral("Edit bookmark")}));
    prompts.Clear();
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    EXPECT_EQ(marks.Delete(0), 0);
    EXPECT_EQ(SavedMarks(), QStringList{E("trip to rome|19970101")});
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Delete the highlighted bookmark?")});
    prompts.Clear();
    // Row 5 lies past the end and is treated like no row at all.
    EXPECT_FALSE(marks.Delete(5).has_value());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("No bookmark to delete")});
}

TEST_F(BookmarkListTest, DatesThatAreNoKeysShowTheDescriptionAloneAndGoNowhere)
{
    // The dates are missing, empty, seven digits, nine digits, February 30, and a text of eight
    // characters with dashes. The last two show that the right length is not enough: there must be
    // eight digits that name a real day.
    for (const char* bad : {"Note", "Note|", "Note|1998034", "Note|199803045", "Note|19980230", "Note|1998-3-4"}) {
        EXPECT_EQ(CBookmarkList::DisplayText(E(bad)), QStringLiteral("Note")) << bad;
        EXPECT_EQ(CBookmarkList::DayKeyOf(E(bad)), QString()) << bad;
    }
    ASSERT_TRUE(testfiles::WriteAll(marksPath, "Good\f19980304\r\nBad\fxx\r\n"));
    marks.Load(marksPath);
    EXPECT_EQ(marks.GoTo(0, QStringLiteral("20240101")), QStringLiteral("19980304"));
    EXPECT_EQ(marks.GoTo(1, QStringLiteral("20240101")), QString());
    // The three calls tell the cases apart: a good bookmark gives its own key, a highlighted one
    // with a bad date gives an empty key, and no highlight gives back the day in view.
    EXPECT_EQ(marks.GoTo(-1, QStringLiteral("20240101")), QStringLiteral("20240101"));
}

// The Topic List and Bookmarks dialogs, scripted.
class ScriptedTopicsDialogs : public CTopicsDialogs
{
public:
    // The answer is a plain member and is not used up, so it holds for later calls until the test
    // sets another.
    std::optional<TopicEntryParts> ChooseTopic(const QString& topicFilePath) override
    {
        paths.push_back(topicFilePath);
        return topic;
    }
    std::optional<QString> ChooseBookmark(const QString& bookmarkFilePath, const QString& dayKey) override
    {
        paths.push_back(bookmarkFilePath);
        // The day key is noted so that a test can see which day the command named as the current
        // one.
        dayKeys.push_back(dayKey);
        return bookmark;
    }
    std::optional<TopicEntryParts> topic;
    std::optional<QString> bookmark;
    std::vector<QString> paths;
    std::vector<QString> dayKeys;
};

class TopicMenuActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc = std::make_unique<CJournalDoc>(prompts);
        ASSERT_TRUE(doc->OnNewDocument({dir.filePath("diary.qlb"), "Notes", QString()}, prompts));
        // This is a reference into the document's own header, so the settings below are the ones
        // the heading command will read.
        EntryFontSpec& font = doc->Store().Header().topicFont;
        ASSERT_TRUE(font.SetFace(QStringLiteral("Liberation Serif")));
        // The height is in twentieths of a point: 280 / 20 gives the 14 points checked later.
        font.height = 280;
        font.bold = 1;
        // Red is in the lowest byte, the reverse of the order in a usual RGB number.
        font.colour = 0x0000FF; // red
        ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 3, 4), prompts));
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ScriptedTopicsDialogs dialogs;
    // Declared last, so the document is destroyed before the prompts and the folder it uses.
    std::unique_ptr<CJournalDoc> doc;
};

TEST_F(TopicMenuActionsTest, HeadingGoesAboveTheCaretsParagraphInTheTopicFont)
{
    QTextDocument& text = *doc->Editor();
    QTextCursor cursor(&text);
    // Thirty-eight characters ten times over make 380, and the caret is put 100 into them. The
    // heading must go above the whole paragraph, not into the text at the caret.
    const QString paragraph = QStringLiteral("A long paragraph that goes on and on. ").repeated(10);
    cursor.insertText(QStringLiteral("Before\n") + paragraph);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    // Filling the document marked it as changed; this clears the mark so that the check below
    // reports the heading alone.
    text.setModified(false);
    cursor.setPosition(text.lastBlock().position() + 100);

    dialogs.topic = TopicEntryParts{QStringLiteral("Work"), QStringLiteral("Meetings")};
    ASSERT_TRUE(InsertTopicHeading(*doc, cursor, dialogs));
    EXPECT_EQ(dialogs.paths, std::vector<QString>{dir.filePath("diary.TPC")});
    EXPECT_EQ(text.toPlainText(), QStringLiteral("Before\n[Work:Meetings]\n") + paragraph);
    const QTextBlock heading = text.findBlockByNumber(1);
    // The caret ends at the start of the paragraph it was in, just below the heading, and not at
    // its old place inside the text.
    EXPECT_EQ(cursor.position(), heading.next().position());
    EXPECT_FALSE(cursor.hasSelection());
    // The heading takes over the alignment of the paragraph it stands above.
    EXPECT_EQ(heading.blockFormat().alignment(), Qt::AlignHCenter);
    const QTextCharFormat format = heading.begin().fragment().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
    EXPECT_EQ(format.fontPointSize(), 14.0);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
    // The paragraph's own text keeps its format.
    EXPECT_NE(heading.next().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(text.isModified());

    // One undo must take away the heading with its paragraph break and formats, leaving the text
    // as it was.
    text.undo();
    EXPECT_EQ(text.toPlainText(), QStringLiteral("Before\n") + paragraph);
}

TEST_F(TopicMenuActionsTest, CloseOrAnEmptyChoiceInsertsNothing)
{
    QTextCursor cursor(doc->Editor());
    cursor.insertText(QStringLiteral("text"));
    dialogs.topic = std::nullopt;
    EXPECT_FALSE(InsertTopicHeading(*doc, cursor, dialogs));
    // An accepted dialog can still bring an empty topic, for instance from an empty list; without
    // this case the text would gain an empty heading.
    dialogs.topic = TopicEntryParts{};
    EXPECT_FALSE(InsertTopicHeading(*doc, cursor, dialogs));
    EXPECT_EQ(doc->Editor()->toPlainText(), QStringLiteral("text"));
}

TEST_F(TopicMenuActionsTest, GoToBookmarkMovesThroughGoToDay)
{
    dialogs.bookmark = QStringLiteral("19990521");
    EXPECT_TRUE(GoToBookmark(*doc, dialogs, prompts));
    // The dialog is given the day that was open, as set up by the fixture, before the document
    // moves to the bookmark.
    EXPECT_EQ(dialogs.dayKeys, std::vector<QString>{QStringLiteral("19980304")});
    EXPECT_EQ(dialogs.paths, std::vector<QString>{dir.filePath("diary.BMK")});
    EXPECT_EQ(doc->CurrentDay(), JournalDate(1999, 5, 21));
    dialogs.bookmark = QString(); // a bookmark whose date is no day
    EXPECT_FALSE(GoToBookmark(*doc, dialogs, prompts));
    dialogs.bookmark = std::nullopt;
    EXPECT_FALSE(GoToBookmark(*doc, dialogs, prompts));
    // Neither the empty key nor the cancelled dialog moved the document off the day reached first.
    EXPECT_EQ(doc->CurrentDay(), JournalDate(1999, 5, 21));
}

} // namespace
