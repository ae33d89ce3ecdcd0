/*
 * Drives the search dialog through its widgets as a user would, and checks the criteria it hands
 * back. Accepting with a date that cannot be read leaves the dialog open, tells which date is
 * wrong and puts the focus in its field. Only an accept with usable dates closes it with a result.
 */
#include "locate/CLocateDlg.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LocateDlgTest, RangeFieldsFollowTheRadiosAndBadDatesKeepTheDialogOpen)
{
    ScriptedPrompts prompts;
    CLocateDlg dlg(prompts);
    dlg.show();
    // Focus is given only in an active window, so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Locate text in journal");
    EXPECT_TRUE(dlg.EntireJournalRadio()->isChecked());
    EXPECT_FALSE(dlg.StartEdit()->isEnabled());
    EXPECT_FALSE(dlg.EndEdit()->isEnabled());
    dlg.RangeRadio()->click();
    EXPECT_TRUE(dlg.StartEdit()->isEnabled());
    EXPECT_TRUE(dlg.EndEdit()->isEnabled());

    dlg.AllWordsEdit()->setText(QStringLiteral("rain cold"));
    dlg.PhraseEdit()->setText(QStringLiteral("went to the"));
    dlg.MatchCaseCheck()->setChecked(true);
    dlg.StartEdit()->setText(QStringLiteral("not a date"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.StartEdit());

    dlg.StartEdit()->setText(QStringLiteral("1998-03-01"));
    dlg.EndEdit()->setText(QStringLiteral("31.31.31"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EndEdit());
    EXPECT_EQ(prompts.MessageTexts(), (QStringList{"Invalid start date", "Invalid end date"}));

    // An empty end date is valid and stands for the last possible day, December 31, 9999.
    dlg.EndEdit()->clear();
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const LocateCriteria& c = dlg.Criteria();
    EXPECT_EQ(c.allWords, "rain cold");
    EXPECT_EQ(c.phrase, "went to the");
    EXPECT_TRUE(c.matchCase);
    EXPECT_EQ(c.range, 1);
    EXPECT_EQ(c.startDate, JournalDate(1998, 3, 1));
    EXPECT_EQ(c.endDate, JournalDate(9999, 12, 31));

    dlg.EntireJournalRadio()->click();
    EXPECT_FALSE(dlg.StartEdit()->isEnabled());
}

} // namespace
