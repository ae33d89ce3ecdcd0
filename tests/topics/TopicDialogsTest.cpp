/*
 * Opens the topic and bookmark dialogs and works them with simulated keys, clicks and row changes.
 * A test writes a list file or passes in entries, lets the dialog show them, and then reads the
 * rows, the echo line, the chosen values or the saved file. Nothing waits for a user: the topic
 * list asks its further dialogs through an interface that is replaced here, and bookmark names
 * come from answers planned before the click that needs them.
 */
#include "base/CCaptionButton.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "topics/CAddTopicDlg.h"
#include "topics/CBookmarksDlg.h"
#include "topics/CMarkTopicsDlg.h"
#include "topics/CTopicIdeasDlg.h"
#include "topics/CTopicListBox.h"
#include "topics/CTopicListDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

QString E(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('|'), kEntrySeparator);
}

QByteArray FileOf(const QStringList& entries)
{
    QByteArray bytes;
    // The last line gets its line end too, as in a file the lists write themselves.
    for (const QString& entry : entries)
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}

QStringList Items(const QListWidget& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

// Shows the dialog and, when QUILLORA_SCREENSHOT_DIR is set, writes its picture there. Every caption button has
// the room its two lines and picture need.
void ShowAndCheck(QDialog& dialog, const char* name)
{
    dialog.show();
    // Pending events are handled first, so that the layout has given the buttons their final sizes
    // before they are measured.
    QApplication::processEvents();
    for (CCaptionButton* button : dialog.findChildren<CCaptionButton*>()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->Name());
        EXPECT_GE(button->height(), button->sizeHint().height()) << qPrintable(button->Name());
    }
    testgui::SaveScreenshot(dialog.grab().toImage(), QLatin1String(name) + QStringLiteral(".png"));
}

// The answer for a new topic is not used up: it stays until a test changes it, and while it is
// empty the question counts as cancelled. Topic ideas are always cancelled.
class NoDialogs : public CTopicListDialogs
{
public:
    std::optional<NewTopicAnswer> AskNewTopic(bool) override { return answer; }
    std::optional<QString> ChooseTopicIdeas() override { return std::nullopt; }
    std::optional<NewTopicAnswer> answer;
};

class TopicDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
    // Prompts and dialogs belong to the fixture and so outlive the dialog that a test builds on
    // them.
    ScriptedPrompts prompts;
    NoDialogs dialogs;
};

TEST_F(TopicDialogsTest, TopicListShowsSubtopicsIndentedAndTypesAhead)
{
    const QString path = dir.filePath("diary.TPC");
    ASSERT_TRUE(testfiles::WriteAll(
        path, FileOf({E("Work"), E("Work|Meetings"), E("Home"), E("Travel"), E("Travel|Packing"), E("Work trips")})));
    CTopicListDlg dialog(prompts, dir.path(), &dialogs);
    dialog.LoadTopicFile(path);
    ShowAndCheck(dialog, "topic-list");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Topic List"));
    // Loading keeps the order of the file, so Work still stands before Home; sorting comes only
    // with a change.
    EXPECT_EQ(Items(*dialog.List()), (QStringList{E("Work"), E("      Meetings"), E("Home"), E("Travel"),
                                                  E("      Packing"), E("Work trips")}));
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    EXPECT_EQ(dialog.Echo()->text(), QStringLiteral("|"));
    QStringList captions;
    for (CCaptionButton* b : {dialog.SelectButton(), dialog.AddButton(), dialog.EditButton(), dialog.DeleteButton(),
                              dialog.IdeasButton(), dialog.CloseButton()})
        captions << b->Name() + QLatin1Char('/') + b->Description();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Select/Use the highlighted topic"),
                                     QStringLiteral("&Add/Add a new topic / subtopic"),
                                     QStringLiteral("&Edit/Edit the highlighted topic"),
                                     QStringLiteral("&Delete/Delete the highlighted topic"),
                                     QStringLiteral("&Ideas!/Select from predefined topic lists"),
                                     QStringLiteral("&Close/Close the topic list")}));

    dialog.List()->setFocus();
    // "tr" finds Travel at row 3, and the colon completes the word and moves on to its first
    // subtopic, Packing, at row 4.
    QTest::keyClicks(dialog.List(), QStringLiteral("tr:"));
    EXPECT_EQ(dialog.List()->currentRow(), 4);
    EXPECT_EQ(dialog.Echo()->text(), QStringLiteral("TRAVEL:|"));
    QTest::keyClick(dialog.List(), Qt::Key_Up); // moving by other means empties the search
    EXPECT_EQ(dialog.List()->currentRow(), 3);
    EXPECT_EQ(dialog.Echo()->text(), QStringLiteral("|"));

    // The answer has to be in place before the click, because Add asks for the new topic at once.
    dialogs.answer = NewTopicAnswer{false, QStringLiteral("Garden")};
    dialog.AddButton()->click();
    EXPECT_EQ(dialog.List()->currentItem()->text(), QStringLiteral("Garden"));
    // The file is read directly to show that Add saves at once, before the dialog is closed.
    EXPECT_EQ(ReadEntryFile(path, kTopicPieceLength).front(), QStringLiteral("Garden"));

    // Sorted, the rows are Garden, Home, Travel, Packing, Work, Meetings and Work trips, which
    // puts Work at 4.
    dialog.List()->setCurrentRow(4); // Work, after the sort
    dialog.SelectButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenTopic(), QStringLiteral("Work"));
    // Choosing a topic's own row gives an empty subtopic.
    EXPECT_EQ(dialog.ChosenSubtopic(), QString());
}

TEST_F(TopicDialogsTest, AddTopicLockDisablesBothChoices)
{
    CAddTopicDlg locked(true);
    EXPECT_FALSE(locked.TopicChoice()->isEnabled());
    EXPECT_FALSE(locked.SubtopicChoice()->isEnabled());
    CAddTopicDlg open(false);
    open.show();
    open.SubtopicChoice()->click();
    EXPECT_EQ(open.NameLabel()->text(), QStringLiteral("Subtopic &name"));
    // Sixty characters are typed and the name ends at the limit: the rest is dropped, and what was
    // typed up to there stays.
    QTest::keyClicks(open.NameEdit(), QString(60, QLatin1Char('x')));
    EXPECT_TRUE(open.Answer().subtopic);
    EXPECT_EQ(open.Answer().name.size(), kTopicNameMaxLength);
}

TEST_F(TopicDialogsTest, TopicIdeasListsByTitleAndShowsTheTopics)
{
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("genealogy.tpt"),
                                    FileOf({E("Genealogy"), E("Ancestors"), E("Ancestors|Letters"), E("Records")})));
    // By file name a.tpt would come first, but its title is Travel, so Genealogy must head the
    // list.
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("a.tpt"), FileOf({E("Travel"), E("Packing")})));
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("empty.tpt"), QByteArray()));
    CTopicIdeasDlg dialog(dir.path());
    ShowAndCheck(dialog, "topic-ideas");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Topic Ideas"));
    // The empty file has no title and is not offered.
    EXPECT_EQ(Items(*dialog.Lists()), (QStringList{QStringLiteral("Genealogy"), QStringLiteral("Travel")}));
    EXPECT_EQ(dialog.TopicsLabel()->text(), QStringLiteral("Genealogy topics"));
    EXPECT_EQ(Items(*dialog.Topics()), (QStringList{E("Ancestors"), E("      Letters"), E("Records")}));
    // Moving the row is enough to change the label; OK then returns the full path of the list
    // highlighted at that moment.
    dialog.Lists()->setCurrentRow(1);
    EXPECT_EQ(dialog.TopicsLabel()->text(), QStringLiteral("Travel topics"));
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.ChosenPath(), dir.filePath("a.tpt"));

    QTemporaryDir none;
    CTopicIdeasDlg nothing(none.path());
    // With no list there is no title, and only the fixed part of the label remains. OK still works
    // and leaves the path empty.
    EXPECT_EQ(nothing.TopicsLabel()->text(), QStringLiteral(" topics"));
    nothing.OkButton()->click();
    EXPECT_EQ(nothing.ChosenPath(), QString());
}

TEST_F(TopicDialogsTest, MarkTopicsTogglesEachClickedItem)
{
    CMarkTopicsDlg dialog({E("Home"), E("Home|Meetings"), E("Work")});
    ShowAndCheck(dialog, "mark-topics");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mark Topics"));
    EXPECT_EQ(Items(*dialog.List()), (QStringList{E("Home"), E("      Meetings"), E("Work")}));
    const auto click = [&](int row) {
        // visualItemRect() gives viewport coordinates, so the click must go to the viewport and
        // not to the list itself.
        QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, {},
                          dialog.List()->visualItemRect(dialog.List()->item(row)).center());
    };
    click(2);
    click(0);
    click(1);
    click(0);
    dialog.OkButton()->click();
    // Row 0 was clicked twice and ends unmarked. The clicks came in the order 2, 0, 1, 0, but the
    // result runs in list order.
    EXPECT_EQ(dialog.MarkedIndexes(), (QList<int>{1, 2}));
}

// The list is as wide as its longest entry: no name is cut.
TEST_F(TopicDialogsTest, MarkTopicsShowsTheLongestNameWhole)
{
    const QString longName = E("Holidays by the sea with the whole family, summer of the long drought");
    CMarkTopicsDlg dialog({E("Home"), longName, E("Work")});
    dialog.show();
    QListWidget* list = dialog.List();
    // The viewport is measured because the frame and a scroll bar take their room from the list's
    // outer width.
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longName));
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
}

TEST_F(TopicDialogsTest, BookmarksShowDatesAndGoToTheHighlightedDay)
{
    const QString path = dir.filePath("diary.BMK");
    ASSERT_TRUE(testfiles::WriteAll(path, "Trip to Rome\f19980304\r\nBirthday\f20010912\r\nOdd line\r\n"));
    CBookmarksDlg dialog(prompts);
    // The day key is what a new bookmark will point to, so it must be set before Add is clicked.
    dialog.SetDayKey(QStringLiteral("20240101"));
    dialog.LoadBookmarkFile(path);
    ShowAndCheck(dialog, "bookmarks");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bookmarks"));
    // The stored key 19980304 is shown as Mar 4, 1998; a line without a date is shown as it is.
    EXPECT_EQ(Items(*dialog.List()),
              (QStringList{QStringLiteral("Trip to Rome (Mar 4, 1998)"), QStringLiteral("Birthday (Sep 12, 2001)"),
                           QStringLiteral("Odd line")}));
    EXPECT_EQ(dialog.GoToButton()->Description(), QStringLiteral("Go to the highlighted bookmark"));
    dialog.List()->setFocus();
    QTest::keyClicks(dialog.List(), QStringLiteral("bi"));
    EXPECT_EQ(dialog.List()->currentRow(), 1);
    EXPECT_EQ(dialog.Echo()->text(), QStringLiteral("BI|"));

    prompts.PlanText(QStringLiteral("New year"));
    dialog.AddButton()->click();
    EXPECT_EQ(dialog.List()->currentItem()->text(), QStringLiteral("New year (Jan 1, 2024)"));
    // Sorted, the rows are Birthday, New year, Odd line and Trip to Rome. Go To then replaces the
    // day key with the date of row 0.
    dialog.List()->setCurrentRow(0); // Birthday, after the sort
    dialog.GoToButton()->click();
    EXPECT_EQ(dialog.DayKey(), QStringLiteral("20010912"));
}

TEST_F(TopicDialogsTest, GoToWithAnEmptyListKeepsTheDayInView)
{
    CBookmarksDlg dialog(prompts);
    dialog.SetDayKey(QStringLiteral("20240101"));
    // This file does not exist, which gives an empty list with no row to go to.
    dialog.LoadBookmarkFile(dir.filePath("none.BMK"));
    dialog.show();
    dialog.GoToButton()->click();
    EXPECT_EQ(dialog.DayKey(), QStringLiteral("20240101"));
}

} // namespace
