/*
 * Tests the import and export dialogs without running them: widgets are clicked or filled in by
 * code, accept() stands for the OK button, and the chosen options are read back. Message boxes go
 * to scripted prompts and the topic list is a function passed in, so no test waits for a user. Qt
 * widgets need an application object, which the test program must have created before these tests
 * run.
 */
#include "support/ScriptedPrompts.h"
#include "transfer/CExportDlg.h"
#include "transfer/CImportDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using Range = ExportOptions::Range;
using Topics = ExportOptions::Topics;
using Format = ExportOptions::Format;

TEST(ImportDlgTest, OverwriteStartsOff)
{
    CImportDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Import");
    EXPECT_FALSE(dialog.Overwrite());
    dialog.OverwriteBox()->click();
    EXPECT_TRUE(dialog.Overwrite());
    // Looks through all child buttons because the dialog offers no accessor for them here. The
    // ampersand marks the shortcut key and is part of the text.
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QStringList texts;
    for (QPushButton* b : buttons)
        texts << b->text();
    EXPECT_TRUE(texts.contains("&Continue") && texts.contains("Cancel"));
}

TEST(ExportDlgTest, ChoicesEnableWhatTheyUse)
{
    ScriptedPrompts prompts;
    QString askedFor;
    // Stands in for the topic list window and notes the file it was asked to show. askedFor is
    // captured by reference, so it is declared before the dialog and outlives it.
    CExportDlg dialog(prompts, true, [&](QWidget*, const QString& topicFile) {
        askedFor = topicFile;
        return std::optional<QString>(QStringLiteral("Work,\"Home, garden\""));
    });
    dialog.SetTopicFilePath("/j/diary.TPC");
    EXPECT_EQ(dialog.windowTitle(), "Export your journal");
    EXPECT_TRUE(dialog.RangeButton(Range::CurrentEntry)->isChecked());
    EXPECT_TRUE(dialog.TopicsButton(Topics::All)->isChecked());
    EXPECT_TRUE(dialog.FormatButton(Format::Rtf)->isChecked());
    EXPECT_TRUE(dialog.TopicNamesBox()->isChecked());
    // These belong to choices not selected at the start, a date range and a topic filter.
    for (QWidget* w :
         std::initializer_list<QWidget*>{dialog.StartLabel(), dialog.StartEdit(), dialog.EndLabel(), dialog.EndEdit(),
                                         dialog.TopicFilterEdit(), dialog.TopicListButton()})
        EXPECT_FALSE(w->isEnabled());

    dialog.RangeButton(Range::DateRange)->click();
    EXPECT_TRUE(dialog.StartEdit()->isEnabled() && dialog.EndEdit()->isEnabled() && dialog.StartLabel()->isEnabled());
    dialog.RangeButton(Range::EntireJournal)->click();
    EXPECT_FALSE(dialog.StartEdit()->isEnabled() || dialog.EndLabel()->isEnabled());

    dialog.TopicsButton(Topics::Except)->click();
    EXPECT_TRUE(dialog.TopicFilterEdit()->isEnabled() && dialog.TopicListButton()->isEnabled());
    // The list's answer must replace this text, not be added to it. In that answer the quotes keep
    // "Home, garden" one topic despite its comma.
    dialog.TopicFilterEdit()->setText("Old");
    dialog.TopicListButton()->click();
    EXPECT_EQ(askedFor, "/j/diary.TPC");
    EXPECT_EQ(dialog.TopicFilterEdit()->text(), "Work,\"Home, garden\"");
    dialog.TopicsButton(Topics::All)->click();
    EXPECT_FALSE(dialog.TopicFilterEdit()->isEnabled() || dialog.TopicListButton()->isEnabled());

    dialog.TopicsButton(Topics::Only)->click();
    dialog.FormatButton(Format::Text)->click();
    dialog.TopicNamesBox()->click();
    // The range is still the entire journal from the clicks above, so no dates are checked here.
    // The filter text was kept while All had its box disabled.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const ExportOptions options = dialog.Options();
    EXPECT_EQ(options.range, Range::EntireJournal);
    EXPECT_EQ(options.topics, Topics::Only);
    EXPECT_EQ(options.topicFilter, "Work,\"Home, garden\"");
    EXPECT_EQ(options.format, Format::Text);
    EXPECT_FALSE(options.topicNames);
}

TEST(ExportDlgTest, RangeDatesAreCheckedOnOk)
{
    ScriptedPrompts prompts;
    // The topic list function can stay empty, because this test does not open the list.
    CExportDlg dialog(prompts, true, {});
    dialog.RangeButton(Range::DateRange)->click();
    struct Case
    {
        const char* start;
        const char* end;
        const char* message;
        QLineEdit* focus;
    };
    // 1998-02-31 is well formed but no real day. The third case needs a valid start, or the check
    // would stop before reaching the end date.
    const Case cases[] = {{"no date", "", "Invalid start date", dialog.StartEdit()},
                          {"1998-02-31", "", "Invalid start date", dialog.StartEdit()},
                          {"1998-05-01", "soon", "Invalid end date", dialog.EndEdit()}};
    // The refusals run before any successful accept, since the dialog's result stays Accepted once
    // set and the first check would then fail.
    for (const Case& c : cases) {
        prompts.Clear();
        dialog.StartEdit()->setText(c.start);
        dialog.EndEdit()->setText(c.end);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.start;
        EXPECT_EQ(prompts.MessageTexts(), QStringList{c.message});
        // focusWidget() gives the child that last asked for focus, so it works although the dialog
        // is not shown.
        EXPECT_EQ(dialog.focusWidget(), c.focus) << c.start;
    }
    // Empty fields are valid and mean no bound: the first and last day a journal can hold.
    dialog.StartEdit()->clear();
    dialog.EndEdit()->clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().start, JournalDate::FirstJournalDay());
    EXPECT_EQ(dialog.Options().end, JournalDate::LastJournalDay());
    dialog.StartEdit()->setText("1998-05-03");
    dialog.EndEdit()->setText("1998-05-07");
    // The result is already Accepted from before, so the proof lies in the dates read back.
    dialog.accept();
    EXPECT_EQ(dialog.Options().start, JournalDate(1998, 5, 3));
    EXPECT_EQ(dialog.Options().end, JournalDate(1998, 5, 7));
}

TEST(ExportDlgTest, WithoutATopicFilterOnlyTheWholeTextGoesOut)
{
    ScriptedPrompts prompts;
    // The false argument is what differs from the tests above: there is no topic filter, so both
    // filtering choices and the topic names box are off and All remains.
    CExportDlg dialog(prompts, false, {});
    EXPECT_FALSE(dialog.TopicsButton(Topics::Only)->isEnabled());
    EXPECT_FALSE(dialog.TopicsButton(Topics::Except)->isEnabled());
    EXPECT_FALSE(dialog.TopicNamesBox()->isEnabled());
    EXPECT_TRUE(dialog.TopicsButton(Topics::All)->isEnabled());
}

} // namespace
