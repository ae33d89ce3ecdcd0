/*
 * Drives the review windows and the commands that open them. The year view and the month chart are
 * checked through their texts, keys, clicks and accessibility interfaces, all fed from the same
 * few days of SomeDays. The dialogs are shown for real and answered with keys, after which their
 * result and chosen day are read. The commands run against a real journal document, but with
 * ScriptedReviewDialogs in place of the windows: it records what it was given and returns a day
 * fixed beforehand, so a test can follow the document to that day.
 */
#include "locate/LocateTestJournal.h"
#include "review/CJournalOverviewDlg.h"
#include "review/CMonthChart.h"
#include "review/COnThisDayDlg.h"
#include "review/CYearView.h"
#include "review/ReviewCommands.h"
#include "support/ModalDialogs.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using locatetest::TestJournal;

// Days in ascending order over two years, with a leap day, a gap on 2 and 3 March and a damaged
// entry on 1 March; the first number of each is its words.
std::vector<ReviewDay> SomeDays()
{
    return {{JournalDate(2023, 12, 31), 40, 200, false},
            {JournalDate(2024, 2, 28), 6, 6, false},
            {JournalDate(2024, 2, 29), 6, 30, false},
            {JournalDate(2024, 3, 1), 0, 0, true},
            {JournalDate(2024, 3, 4), 120, 600, false}};
}

TEST(YearViewTest, DaysTheirTextsAndPlacesForTooltipsAndScreenReaders)
{
    // The view is handed a pointer to the days, so the vector is declared before the view and
    // outlives it.
    const std::vector<ReviewDay> days = SomeDays();
    CYearView view;
    view.SetDays(&days);
    view.SetCurrentDay(JournalDate(2024, 2, 28));
    ASSERT_EQ(view.Year(), 2024);
    EXPECT_EQ(view.ItemCount(), 366);
    // Items count from 0 at 1 January: 31 days of January and 28 of February put the leap day at
    // 59, and 1 March at 60.
    EXPECT_EQ(view.DayText(59), "Thursday February 29, 2024: 6 words");
    EXPECT_EQ(view.DayText(60), "Friday March 1, 2024: the entry is damaged");
    EXPECT_EQ(view.DayText(61), "Saturday March 2, 2024: no entry");
    // 1 January 2024 was a Monday: the first column's top row; 7 January its bottom row.
    EXPECT_EQ(view.ItemRect(0).x(), view.ItemRect(6).x());
    EXPECT_LT(view.ItemRect(0).y(), view.ItemRect(6).y());
    EXPECT_EQ(view.ItemRect(7).y(), view.ItemRect(0).y());
    // Place and index must be each other's inverse, at both ends of the year and on the leap day.
    for (int i : {0, 59, 365})
        EXPECT_EQ(view.IndexAt(view.ItemRect(i).center()), i);
    // The corner belongs to no day, which is -1 and not the nearest item.
    EXPECT_EQ(view.IndexAt(QPoint(0, 0)), -1);

    view.resize(view.sizeHint());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Item 63 is 31 + 29 + 3 days after 1 January, so 4 March. The event is sent straight to the
    // view, so the test needs neither a moving pointer nor the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, view.ItemRect(63).center(), view.mapToGlobal(view.ItemRect(63).center()));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(QToolTip::text(), "Monday March 4, 2024: 120 words");
    QToolTip::hideText();

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->role(), QAccessible::List);
    ASSERT_EQ(access->childCount(), 366);
    QAccessibleInterface* leapDay = access->child(59);
    ASSERT_TRUE(leapDay);
    EXPECT_EQ(leapDay->text(QAccessible::Name), "Thursday February 29, 2024: 6 words");
    EXPECT_EQ(leapDay->role(), QAccessible::ListItem);
    EXPECT_EQ(access->indexOfChild(leapDay), 59);
    EXPECT_TRUE(access->child(58)->state().selected); // 28 February is current
    // Accessibility rectangles are in screen coordinates and childAt takes the same, so nothing is
    // mapped here. The child found must be the very interface handed out before, not a second one
    // for the same day.
    const QRect r = leapDay->rect();
    EXPECT_EQ(access->childAt(r.center().x(), r.center().y()), leapDay);

    // Changing the year keeps month and day of the current day, and the interface already held
    // must follow with the new number of children.
    view.SetYear(2023);
    EXPECT_EQ(access->childCount(), 365);
    EXPECT_EQ(view.CurrentDay(), JournalDate(2023, 2, 28));
}

TEST(YearViewTest, KeysMoveAndOpenAClickOpens)
{
    const std::vector<ReviewDay> days = SomeDays();
    CYearView view;
    view.SetDays(&days);
    view.SetCurrentDay(JournalDate(2024, 2, 28));
    view.resize(view.sizeHint());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy opened(&view, &CYearView::dayActivated);
    QSignalSpy years(&view, &CYearView::yearChanged);

    struct Step
    {
        Qt::Key key;
        JournalDate after;
    };
    // Up and Down go by a day, Left and Right by a week, across months and years. Page Down from
    // 29 February 2024 lands on 28 February 2025, and Page Up then gives 28 February 2024: the
    // 29th is not remembered. End on 31 December stays where it is.
    const Step steps[] = {
        {Qt::Key_Down, JournalDate(2024, 2, 29)},   {Qt::Key_Down, JournalDate(2024, 3, 1)},
        {Qt::Key_Left, JournalDate(2024, 2, 23)},   {Qt::Key_Right, JournalDate(2024, 3, 1)},
        {Qt::Key_Up, JournalDate(2024, 2, 29)},     {Qt::Key_PageDown, JournalDate(2025, 2, 28)},
        {Qt::Key_PageUp, JournalDate(2024, 2, 28)}, {Qt::Key_Home, JournalDate(2024, 1, 1)},
        {Qt::Key_Up, JournalDate(2023, 12, 31)},    {Qt::Key_End, JournalDate(2023, 12, 31)},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&view, s.key);
        EXPECT_EQ(view.CurrentDay(), s.after) << s.key;
    }
    // The year changes three times: at Page Down, at Page Up, and at Up from 1 January 2024 to 31
    // December 2023. Moving alone opens nothing.
    EXPECT_EQ(years.count(), 3);
    EXPECT_EQ(opened.count(), 0);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    // Taking the signal out empties the spy, so the count after the click starts from 0 again.
    EXPECT_EQ(opened.takeFirst().at(0).value<JournalDate>(), JournalDate(2023, 12, 31));

    // The keys left the view in 2023, where item 90 is 1 April and so item 100 is 11 April. One
    // click is enough to open it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.ItemRect(100).center());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<JournalDate>(), JournalDate(2023, 4, 11));
}

TEST(MonthChartTest, ScreenReadersReadOneItemAMonth)
{
    const std::vector<ReviewDay> days = SomeDays();
    CMonthChart chart;
    chart.SetMonths(2024, MonthsOfYear(days, 2024));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->role(), QAccessible::Chart);
    ASSERT_EQ(access->childCount(), 12);
    EXPECT_EQ(access->child(1)->text(QAccessible::Name), "February 2024: 2 entries, 12 words");
    // The damaged entry of 1 March counts neither as an entry nor with words, so 4 March stands
    // alone.
    EXPECT_EQ(access->child(2)->text(QAccessible::Name), "March 2024: 1 entry, 120 words");
    EXPECT_EQ(access->child(0)->text(QAccessible::Name), "January 2024: 0 entries, 0 words");
}

TEST(JournalOverviewDlgTest, TheArrowsChooseTheYearAndEnterOpensADay)
{
    const std::vector<ReviewDay> days = SomeDays();
    const JournalFigures figures = SummarizeDays(days, JournalDate(2024, 3, 4));
    CJournalOverviewDlg dialog(days, figures, JournalDate(2024, 3, 4));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.YearLabel()->text(), "&Year 2024");
    dialog.PreviousYearButton()->click();
    EXPECT_EQ(dialog.YearLabel()->text(), "&Year 2023");
    // Child 11 is December. The chart must change year together with the view, here to the single
    // entry of 31 December 2023.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.MonthChart())->child(11)->text(QAccessible::Name),
              "December 2023: 1 entry, 40 words");
    dialog.NextYearButton()->click();
    // 4 March exists in both years, so going a year back and forth again ends on the day the
    // dialog started with.
    EXPECT_EQ(dialog.YearView()->CurrentDay(), JournalDate(2024, 3, 4));
    testgui::SaveScreenshot(dialog.grab().toImage(), QStringLiteral("journal-overview"));

    dialog.YearView()->setFocus();
    QTest::keyClick(dialog.YearView(), Qt::Key_Up);
    // Key_Enter is the keypad's key, where the year view's own test uses Key_Return. The day
    // chosen, 3 March, has no entry: an empty day can be opened too.
    QTest::keyClick(dialog.YearView(), Qt::Key_Enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenDay(), JournalDate(2024, 3, 3));
}

// Records what the commands showed and answers as planned.
class ScriptedReviewDialogs : public CReviewDialogs
{
public:
    std::optional<JournalDate> ShowOverview(const std::vector<ReviewDay>& days, const JournalFigures& figures,
                                            const JournalDate& day) override
    {
        // Copies are kept because the arguments are references, which need not last beyond the
        // command that passed them.
        shownDays = days;
        shownFigures = figures;
        startDay = day;
        return answer;
    }
    std::optional<JournalDate> ChooseOnThisDay(const JournalDate& inView,
                                               const std::vector<OnThisDayEntry>& entries) override
    {
        onThisDay = inView;
        onThisDayEntries = entries;
        ++onThisDayShown;
        return answer;
    }

    // Returned by both dialogs; empty until a test sets it.
    std::optional<JournalDate> answer;
    std::vector<ReviewDay> shownDays;
    JournalFigures shownFigures;
    JournalDate startDay;
    JournalDate onThisDay;
    std::vector<OnThisDayEntry> onThisDayEntries;
    // Counts the calls, so that a test can tell a dialog that was not shown from one shown with an
    // empty list.
    int onThisDayShown = 0;
};

TEST(ReviewCommandsTest, TheOverviewCountsTheEntryInViewAndOpensTheDayChosen)
{
    TestJournal j;
    ASSERT_TRUE(j.Write({{"20230305", "one two three"}, {"20240305", "four five"}}));
    CJournalDoc& doc = j.Doc();
    ASSERT_TRUE(doc.GoToDay(JournalDate(2024, 3, 6), j.Prompts()));
    doc.Editor()->setPlainText(QStringLiteral("typed but not saved"));
    // The mark is set by hand so that the text stands as typed and unsaved, whatever setting it by
    // code does to the mark.
    doc.Editor()->setModified(true);

    ScriptedReviewDialogs dialogs;
    dialogs.answer = JournalDate(2023, 3, 5);
    ShowJournalOverview(doc, dialogs, j.Prompts(), JournalDate(2024, 3, 6));
    // Two entries written and the one in the editor make 3, with 3 + 2 + 4 = 9 words. The streak
    // of 2 is 5 March with the unsaved 6 March, so the editor's text must be counted before the
    // figures are made.
    EXPECT_EQ(dialogs.shownFigures.entries, 3);
    EXPECT_EQ(dialogs.shownFigures.words, 9);
    EXPECT_EQ(dialogs.shownFigures.currentStreak, 2);
    EXPECT_EQ(dialogs.startDay, JournalDate(2024, 3, 6));
    EXPECT_EQ(doc.CurrentDay(), JournalDate(2023, 3, 5));
    EXPECT_TRUE(j.Prompts().MessageTexts().isEmpty());
}

TEST(ReviewCommandsTest, OnThisDayShowsEarlierYearsOrSaysThereAreNone)
{
    TestJournal j;
    ASSERT_TRUE(j.Write({{"20200229", "leap"}, {"20220228", "cold"}, {"20230228", "today's"}}));
    CJournalDoc& doc = j.Doc();
    ScriptedReviewDialogs dialogs;

    ASSERT_TRUE(doc.GoToDay(JournalDate(2023, 2, 28), j.Prompts()));
    dialogs.answer = JournalDate(2020, 2, 29);
    // 2023 has no 29 February, so the leap day of 2020 is offered with 28 February 2022, and the
    // entry in view is not. The planned answer then takes the document to 29 February 2020, from
    // where the next call starts.
    ShowOnThisDay(doc, dialogs, j.Prompts());
    ASSERT_EQ(dialogs.onThisDayEntries.size(), 2u);
    EXPECT_EQ(dialogs.onThisDayEntries[0].day, JournalDate(2022, 2, 28));
    EXPECT_EQ(dialogs.onThisDayEntries[1].day, JournalDate(2020, 2, 29));
    EXPECT_EQ(doc.CurrentDay(), JournalDate(2020, 2, 29));

    // 29 February 2020 has no earlier years: told so, and at the start nothing at all.
    ShowOnThisDay(doc, dialogs, j.Prompts());
    EXPECT_EQ(j.Prompts().MessageTexts(), QStringList{"There are no entries of this day in earlier years."});
    // Cleared so that the check below sees messages of the last call alone.
    j.Prompts().Clear();
    ShowOnThisDay(doc, dialogs, j.Prompts(), true);
    EXPECT_TRUE(j.Prompts().MessageTexts().isEmpty());
    // Of the three calls just the first had entries to show; the other two must not open an empty
    // list.
    EXPECT_EQ(dialogs.onThisDayShown, 1);
}

TEST(OnThisDayDlgTest, EnterOpensTheChosenEntry)
{
    const std::vector<OnThisDayEntry> entries = {{JournalDate(2022, 2, 28), 3, QStringLiteral("Cold and clear"), false},
                                                 {JournalDate(2020, 2, 29), 3, QStringLiteral("The extra day"), false},
                                                 {JournalDate(2019, 2, 28), 0, {}, true}};
    COnThisDayDlg dialog(JournalDate(2023, 2, 28), entries);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The dialog is for 28 February, so the row of the leap day has to say which day it is beside
    // its year.
    EXPECT_EQ(list->topLevelItem(1)->text(0), "2020 (Feb 29)");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "The extra day");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "(the entry is damaged)");
    testgui::SaveScreenshot(dialog.grab().toImage(), QStringLiteral("on-this-day"));
    list->setFocus();
    // The first row is current once the list has the focus, so one Down reaches the leap day in
    // row 1.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenDay(), JournalDate(2020, 2, 29));
}

} // namespace
