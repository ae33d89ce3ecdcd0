#include "doc/CJournalInfoDlg.h"
#include "doc/CJournalNameDlg.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types text that QTest's key names cannot spell, as an input method would.
void TypeChars(QWidget* target, const QString& text, int times)
{
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
}

struct OkCase
{
    const char* label;
    QString previous;
    QString typed;
    std::optional<QString> reentered; // planned answer of the re-entry prompt; unused when no prompt is expected
    bool promptExpected;
    bool closes;
    bool mismatchShown;
};

} // namespace

// OK's re-entry check: only a new, non-empty password asks again.
TEST(JournalNameOk, ReentryRules)
{
    const OkCase cases[] = {
        {"unchanged password", "secret", "secret", std::nullopt, false, true, false},
        {"cleared password", "secret", "", std::nullopt, false, true, false},
        {"no password", "", "", std::nullopt, false, true, false},
        {"new password typed again", "", "abc", QStringLiteral("abc"), true, true, false},
        {"changed password, wrong re-entry", "old", "new", QStringLiteral("New"), true, false, true},
        {"re-entry cancelled", "", "abc", std::nullopt, true, false, false},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPrompts prompts;
        if (c.promptExpected)
            prompts.PlanPassword(c.reentered);
        EXPECT_EQ(CheckJournalNameOk(c.typed, c.previous, prompts), c.closes);
        if (c.promptExpected) {
            ASSERT_EQ(prompts.PasswordCaptions().size(), 1u);
            EXPECT_EQ(prompts.PasswordCaptions()[0], "Re-enter password to verify...");
        } else {
            EXPECT_TRUE(prompts.PasswordCaptions().empty());
        }
        EXPECT_EQ(prompts.MessageTexts(), c.mismatchShown ? QStringList{"Passwords don't match."} : QStringList{});
    }
}

TEST(JournalNameOk, HeaderTextBytesFollowsStoredForm)
{
    EXPECT_EQ(HeaderTextBytes(QStringLiteral("Family Notes")), 12);
    EXPECT_EQ(HeaderTextBytes(QString::fromUtf8("Caf\u00e9 \u20ac")), 6); // every character has a cp1252 byte
    EXPECT_EQ(HeaderTextBytes(QString::fromUtf8("\u65e5\u8a18")), 6);     // UTF-8: three bytes each
}

TEST(JournalNameDlg, StaysOpenOnMismatchAndKeepsFields)
{
    ScriptedPrompts prompts;
    prompts.PlanPassword(QStringLiteral("other"));
    CJournalNameDlg dlg(prompts);
    dlg.SetCaption(QStringLiteral("Create a New Journal"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Create a New Journal");
    dlg.NameEdit()->setText(QStringLiteral("Family Notes"));
    dlg.PasswordEdit()->setText(QStringLiteral("pass"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Passwords don't match."});
    EXPECT_EQ(dlg.Values().name, "Family Notes");
    EXPECT_EQ(dlg.Values().password, "pass");

    prompts.PlanPassword(QStringLiteral("pass"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(JournalNameDlg, LimitsNameToTheHeaderField)
{
    ScriptedPrompts prompts;
    CJournalNameDlg dlg(prompts);
    EXPECT_EQ(dlg.windowTitle(), "Journal Name and Password");
    TypeChars(dlg.PasswordEdit(), QString::fromUcs4(U"\U0001F511"), 12);
    EXPECT_EQ(dlg.PasswordEdit()->text(), QString::fromUcs4(U"\U0001F511").repeated(10));
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    dlg.show();
    dlg.NameEdit()->setFocus();
    QTest::keyClicks(dlg.NameEdit(), QString(85, QLatin1Char('a')));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 80);

    // 27 characters of three UTF-8 bytes fill 81 bytes: the 27th is refused.
    dlg.NameEdit()->clear();
    for (int i = 0; i < 30; ++i)
        dlg.NameEdit()->insert(QString(QChar(0x65E5)));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 26);
}

TEST(JournalInfoDlg, ShowsItsFiveValues)
{
    JournalInfo info{QStringLiteral("/tmp/diary"), QStringLiteral("Family Notes"), 3,
                     QStringLiteral("Tuesday March 3, 1998"), QString()};
    CJournalInfoDlg dlg(info);
    EXPECT_EQ(dlg.windowTitle(), "Journal Information");
    EXPECT_EQ(dlg.ValueText(0), "/tmp/diary");
    EXPECT_EQ(dlg.ValueText(1), "Family Notes");
    EXPECT_EQ(dlg.ValueText(2), "3");
    EXPECT_EQ(dlg.ValueText(3), "Tuesday March 3, 1998");
    EXPECT_EQ(dlg.ValueText(4), "");
}
