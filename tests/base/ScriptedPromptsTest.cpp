#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

// The scripted prompts are the seam every logic test relies on: defaults must be the ones a user would get by
// pressing Enter, so a test that forgets to plan an answer never deletes anything by accident.
TEST(ScriptedPrompts, UnplannedQuestionsTakeTheDefaultButton)
{
    ScriptedPrompts p;
    EXPECT_FALSE(p.ConfirmYesNo("Delete the current journal from the disk?"));
    EXPECT_TRUE(p.AskYesNo("Convert?"));
    ASSERT_EQ(p.Messages().size(), 2u);
    EXPECT_EQ(p.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    EXPECT_EQ(p.Messages()[0].buttons, CUserPrompts::Buttons::YesNo);
    EXPECT_EQ(p.Messages()[1].defaultAnswer, CUserPrompts::Answer::Yes);
}

TEST(ScriptedPrompts, PlannedAnswersAreUsedInOrderAndRecorded)
{
    ScriptedPrompts p;
    p.PlanAnswer(CUserPrompts::Answer::Yes);
    p.PlanText(QStringLiteral("a text longer than ten"));
    EXPECT_TRUE(p.ConfirmYesNo("Overwrite?"));
    EXPECT_EQ(p.PromptText("Enter date to jump to", 10, {}), QStringLiteral("a text lon"));
    EXPECT_EQ(p.PromptText("again", 30, {}), std::nullopt);
    p.ShowMessage("File not found");
    EXPECT_EQ(p.Messages().back().icon, CUserPrompts::Icon::Exclamation);
    EXPECT_EQ(p.TextCaptions().size(), 2u);
}

TEST(ScriptedPrompts, WaitWindowReportsCancelOnce)
{
    ScriptedPrompts p;
    p.PlanWaitCancelAt(2);
    auto wait = p.OpenWait("Searching...");
    EXPECT_FALSE(wait->UpdateWaitText("Entries searched: 10"));
    EXPECT_TRUE(wait->UpdateWaitText("Entries searched: 20"));
    EXPECT_TRUE(wait->UpdateWaitText("Entries searched: 30"));
    EXPECT_EQ(p.MessageTexts().count("Operation cancelled."), 1);
    wait.reset();
    EXPECT_TRUE(p.Waits().front()->closed);
}
