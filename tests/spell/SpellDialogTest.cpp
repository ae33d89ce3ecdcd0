/*
 * Drives a modal spelling dialog from within its own event loop. RunSpellCheck does not return
 * until the check is over, so Run queues timers that find the active dialog and hand it to the
 * planned steps in turn. The steps click real buttons and compare the dialog with the editor, and
 * the assertions after Run look at the text and at the closing message recorded by the scripted
 * prompts.
 */
#include "spell/CSpellCheckDlg.h"
#include "spell/SpellChecker.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kData = QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell");

class SpellDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A shown editor gives its viewport a place on the screen, which the first test compares
        // with the dialog's position.
        editor.resize(500, 300);
        editor.show();
    }
    // Runs the check; each step acts on the dialog while it waits for the user.
    void Run(std::vector<std::function<void(CSpellCheckDlg&)>> steps)
    {
        QObject guard; // ends the steps still waiting when the check is over
        std::size_t taken = 0;
        std::function<void()> next = [&] {
            auto* dialog = qobject_cast<CSpellCheckDlg*>(QApplication::activeModalWidget());
            // With no spelling dialog active yet, look again in 10 ms without using up a step.
            if (!dialog) {
                QTimer::singleShot(10, &guard, next);
                return;
            }
            if (taken == steps.size()) {
                ADD_FAILURE() << "the dialog asked more than planned";
                dialog->reject();
                return;
            }
            steps[taken++](*dialog);
            // Queued after the step returns, so the dialog has handled the click before the next
            // step looks at it.
            if (taken < steps.size())
                QTimer::singleShot(0, &guard, next);
        };
        // Must be queued before RunSpellCheck, which blocks while the dialog is open.
        QTimer::singleShot(0, &guard, next);
        RunSpellCheck(editor, &checker, QString(), prompts);
        // Fails when the check ended before the dialog had come up for each planned step.
        EXPECT_EQ(taken, steps.size());
    }
    QString Completion() const { return prompts.Messages().empty() ? QString() : prompts.Messages().back().text; }

    QTextEdit editor;
    SpellChecker checker{{kData + "/test.aff", kData + "/test.dic"}};
    ScriptedPrompts prompts;
};

TEST_F(SpellDialogTest, AsksEachWordWithTheWordSelectedInTheEditor)
{
    editor.setPlainText(QStringLiteral("the catt sat on teh mat"));
    Run({[&](CSpellCheckDlg& d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Check Spelling"));
             EXPECT_EQ(d.WordField()->text(), QStringLiteral("catt"));
             EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("catt"));
             EXPECT_EQ(d.pos(), editor.viewport()->mapToGlobal(QPoint(0, 0)));
             d.ChangeToField()->setText(QStringLiteral("cat"));
             d.Button(QStringLiteral("&Change"))->click();
         },
         [&](CSpellCheckDlg& d) {
             EXPECT_EQ(d.WordField()->text(), QStringLiteral("teh"));
             ASSERT_GT(d.SuggestionList()->count(), 0);
             EXPECT_EQ(d.ChangeToField()->text(), d.SuggestionList()->item(0)->text());
             d.Button(QStringLiteral("&Ignore"))->click();
         }});
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("the cat sat on teh mat"));
    // The ignored "teh" counts among the six words but not among the changes.
    EXPECT_EQ(Completion(), QStringLiteral("Spell Check Complete\n\nWords in entry: 6\nWords changed: 1"));
    EXPECT_EQ(prompts.Messages().back().icon, CUserPrompts::Icon::None);
}

TEST_F(SpellDialogTest, CancelAtOnceAndAnEmptyEntryStillGiveTheMessage)
{
    editor.setPlainText(QStringLiteral("a cat sat on a matt"));
    Run({[](CSpellCheckDlg& d) { d.Button(QStringLiteral("Cancel"))->click(); }});
    // Five words come before "matt"; the word on show at Cancel is not counted.
    EXPECT_EQ(Completion(), QStringLiteral("Spell Check Complete\n\nWords in entry: 5\nWords changed: 0"));

    editor.clear();
    // Called without Run, because an empty text brings up no dialog for a step to act on.
    RunSpellCheck(editor, &checker, QString(), prompts);
    EXPECT_EQ(Completion(), QStringLiteral("Spell Check Complete\n\nWords in entry: 0\nWords changed: 0"));
}

TEST_F(SpellDialogTest, AReadOnlyEntryCannotBeChanged)
{
    editor.setPlainText(QStringLiteral("teh"));
    editor.setReadOnly(true);
    Run({[](CSpellCheckDlg& d) {
        EXPECT_FALSE(d.Button(QStringLiteral("&Change"))->isEnabled());
        EXPECT_FALSE(d.Button(QStringLiteral("Change A&ll"))->isEnabled());
        d.Button(QStringLiteral("I&gnore All"))->click();
    }});
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("teh"));
}

TEST_F(SpellDialogTest, NoDictionaryIsSaidAndNothingElse)
{
    editor.setPlainText(QStringLiteral("teh"));
    // A null checker stands for a missing dictionary and leads to one message, though "teh" would
    // be misspelled.
    RunSpellCheck(editor, nullptr, QString(), prompts);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(Completion(), QStringLiteral("No spelling dictionary is installed."));
    EXPECT_EQ(prompts.Messages().back().icon, CUserPrompts::Icon::Exclamation);
}

} // namespace
