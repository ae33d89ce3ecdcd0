/*
 * Checks the rules behind the OK button of the journal name dialog, first through the free
 * function CheckJournalNameOk and then through real CJournalNameDlg widgets. A ScriptedPrompts
 * object plays the user: an answer is planned before the call that asks for it, and the captions
 * and messages it recorded are compared afterwards. The two case tables give the inputs together
 * with the expected return value, messages and focus. The widget tests then cover what the
 * function cannot show: length limits while typing, boxes that enable or tick one another, and a
 * dialog that stays open for a second try. The header byte count and the information dialog have a
 * short test each.
 */
#include "doc/CJournalInfoDlg.h"
#include "doc/CJournalNameDlg.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types text that QTest's key names cannot spell, as an input method would.
void TypeChars(QWidget* target, const QString& text, int times)
{
    // The whole string goes into one key press, so a character made of two QChars arrives in one
    // piece, and a field at its limit takes or refuses it as a unit.
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
}

// One row of the re-entry table: what the user did and what must come of it.
struct OkCase
{
    const char* label;
    // The password before the dialog was opened. Equal to the typed one it means no change, and
    // then nothing is asked.
    QString previous;
    QString typed;
    std::optional<QString> reentered; // planned answer of the re-entry prompt; unused when no prompt is expected
    bool promptExpected;
    bool closes;
    // Kept apart from closes because a cancelled re-entry leaves the dialog open without a
    // message, while a wrong one leaves it open and shows one.
    bool mismatchShown;
};

} // namespace

// OK's re-entry check: only a new, non-empty password asks again.
TEST(JournalNameOk, ReentryRules)
{
    // The wrong re-entry differs from the typed text in case alone, "New" against "new", so the
    // comparison must heed case. The cancelled row has no answer although a prompt is expected,
    // which is why promptExpected cannot be derived from reentered.
    const OkCase cases[] = {
        {"unchanged password", "secret", "secret", std::nullopt, false, true, false},
        {"cleared password", "secret", "", std::nullopt, false, true, false},
        {"no password", "", "", std::nullopt, false, true, false},
        {"new password typed again", "", "abc", QStringLiteral("abc"), true, true, false},
        {"changed password, wrong re-entry", "old", "new", QStringLiteral("New"), true, false, true},
        {"re-entry cancelled", "", "abc", std::nullopt, true, false, false},
    };
    for (const OkCase& c : cases) {
        // The checks below are shared by the rows, so a failure needs the label to tell which row
        // it came from.
        SCOPED_TRACE(c.label);
        ScriptedPrompts prompts;
        // A planned nullopt stands for Cancel. Rows without a prompt plan nothing, and the caption
        // list below proves that nothing was asked.
        if (c.promptExpected)
            prompts.PlanPassword(c.reentered);
        // The typed password comes first and the previous one second. Both are strings, so a swap
        // would compile and turn "cleared" into "new".
        EXPECT_EQ(CheckJournalNameOk(c.typed, c.previous, prompts), c.closes);
        if (c.promptExpected) {
            // An ASSERT, since the next line reads element 0. It leaves the whole test, so later
            // rows do not run after it fails.
            ASSERT_EQ(prompts.PasswordCaptions().size(), 1u);
            EXPECT_EQ(prompts.PasswordCaptions()[0], "Re-enter password to verify...");
        } else {
            EXPECT_TRUE(prompts.PasswordCaptions().empty());
        }
        // The complete list is compared, so a second or unexpected message fails too.
        EXPECT_EQ(prompts.MessageTexts(), c.mismatchShown ? QStringList{"Passwords don't match."} : QStringList{});
    }
}

TEST(JournalNameOk, HeaderTextBytesFollowsStoredForm)
{
    // Eleven letters and a blank, one byte each.
    EXPECT_EQ(HeaderTextBytes(QStringLiteral("Family Notes")), 12);
    // Six characters with the blank. UTF-8 would need nine bytes, two for the accented letter and
    // three for the euro sign, so a result of 6 shows that the one-byte form was counted.
    EXPECT_EQ(HeaderTextBytes(QString::fromUtf8("Caf\u00e9 \u20ac")), 6); // every character has a cp1252 byte
    EXPECT_EQ(HeaderTextBytes(QString::fromUtf8("\u65e5\u8a18")), 6);     // UTF-8: three bytes each
}

TEST(JournalNameDlg, StaysOpenOnMismatchAndKeepsFields)
{
    ScriptedPrompts prompts;
    // The dialog starts without a password, so "pass" counts as new and accept() asks for it
    // again. The answer has to be in place before that call.
    prompts.PlanPassword(QStringLiteral("other"));
    CJournalNameDlg dlg(prompts);
    dlg.SetCaption(QStringLiteral("Create a New Journal"));
    // Shown first, because a dialog that was never shown would be invisible whether or not
    // accept() closed it.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Create a New Journal");
    dlg.NameEdit()->setText(QStringLiteral("Family Notes"));
    dlg.PasswordEdit()->setText(QStringLiteral("pass"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    // QDialog's result starts out as Rejected, so this tells only that OK did not go through. The
    // visibility check before it tells that the dialog is still open.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Passwords don't match."});
    EXPECT_EQ(dlg.Values().name, "Family Notes");
    EXPECT_EQ(dlg.Values().password, "pass");

    // The fields are left as they were; the new planned answer is the one difference, and it is
    // enough for OK to go through.
    prompts.PlanPassword(QStringLiteral("pass"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(JournalNameDlg, LimitsNameToTheHeaderField)
{
    ScriptedPrompts prompts;
    CJournalNameDlg dlg(prompts);
    // The title a dialog has when SetCaption was not called.
    EXPECT_EQ(dlg.windowTitle(), "Journal Name and Password");
    // A journal that stays unencrypted has the legacy field's ten characters; one to be encrypted 128.
    dlg.SetValues(JournalNameValues{QStringLiteral("Notes"), QStringLiteral("pw")});
    // The values name no encryption, so the box must come up unticked. The limit of ten tested
    // next depends on that state.
    ASSERT_FALSE(dlg.EncryptBox()->isChecked());
    dlg.PasswordEdit()->clear();
    // Set outright, because the box can change together with the password text, as
    // EncryptEntriesFollowsThePassword shows.
    dlg.EncryptBox()->setChecked(false);
    // This character takes two QChars. Ten of them are 20 QChars, so a field that holds exactly
    // ten shows that the limit counts characters and not QChars.
    const QString key = QString::fromUcs4(U"\U0001F511");
    TypeChars(dlg.PasswordEdit(), key, 12);
    EXPECT_EQ(dlg.PasswordEdit()->text(), key.repeated(10));
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    dlg.EncryptBox()->setChecked(true);
    // Ten characters are already there, so 118 of these 130 presses are taken and the last twelve
    // refused.
    TypeChars(dlg.PasswordEdit(), key, 130);
    EXPECT_EQ(dlg.PasswordEdit()->text(), key.repeated(128));
    // Unticked again, the text stays as typed (nothing is cut); OK says it is too long.
    dlg.EncryptBox()->setChecked(false);
    EXPECT_EQ(dlg.PasswordEdit()->text(), key.repeated(128));
    dlg.show();
    dlg.NameEdit()->setFocus();
    // Plain letters take one byte each, so 80 fit and the last five are refused.
    QTest::keyClicks(dlg.NameEdit(), QString(85, QLatin1Char('a')));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 80);

    // 27 characters of three UTF-8 bytes fill 81 bytes: the 27th is refused.
    dlg.NameEdit()->clear();
    // After 26 rounds the field holds 78 bytes. The two bytes left are too few for another
    // character, so the last four rounds change nothing, although insert() is a call and not a key
    // press.
    for (int i = 0; i < 30; ++i)
        dlg.NameEdit()->insert(QString(QChar(0x65E5)));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 26);
}

TEST(JournalInfoDlg, ShowsItsFiveValues)
{
    // ValueText's index follows the order of these values. The number comes back as text, and the
    // empty last value must stay empty.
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

namespace {

// Builds what the dialog would hand to the check. The name is fixed because no row depends on it,
// and the defaults mean "current password left empty" and "remove not ticked".
JournalNameValues Typed(const QString& password, bool encrypt, const QString& current = {}, bool remove = false)
{
    JournalNameValues values;
    values.name = QStringLiteral("Notes");
    values.password = password;
    values.encrypt = encrypt;
    values.currentPassword = current;
    values.removePassword = remove;
    return values;
}

// One row for the full check, which knows the state the journal was opened in as well as what was
// typed.
struct FullOkCase
{
    const char* label;
    bool encrypted; // the journal as the dialog opened it
    JournalNameValues typed;
    std::optional<QString> reentered; // the re-entry prompt's planned answer, when one is expected
    // Set when the question about removing the password must appear; it is also the answer given
    // to it.
    std::optional<CUserPrompts::Answer> removeAnswer;
    bool closes;
    QStringList messages;
    int currentChecks; // how often the current password was derived
    // Where the cursor should go after a refusal. None when the dialog may close, and also after
    // No to the removal question, as no field is at fault then.
    JournalNameField focus;
};

} // namespace

// OK of the whole dialog: the plain journal's length limit, re-entry, the current password of an encrypted
// journal, and the question before its encryption and password go.
TEST(JournalNameOk, EncryptionRules)
{
    // One character over the plain journal's limit, so the same text is refused without encryption
    // and accepted with it.
    const QString eleven = QStringLiteral("elevenchars");
    const QString invalid = QStringLiteral("Invalid Password!");
    const QString question = QStringLiteral("Remove the password and store every entry unencrypted?");
    const QString tooLong =
        QStringLiteral("The password of a journal whose entries are not encrypted has at most 10 characters.");
    using F = JournalNameField;
    // The counts also fix the order of the checks. The long password on an unticked, encrypted
    // journal gives the length message with 0 derivations, so length comes before the current
    // password. The differing re-entry has 1, so the current password is checked before anything
    // is asked again. An empty current password is refused with 0, without deriving it.
    const FullOkCase cases[] = {
        {"plain, too long to stay plain", false, Typed(eleven, false), {}, {}, false, {tooLong}, 0, F::Password},
        {"plain, long password encrypted", false, Typed(eleven, true), eleven, {}, true, {}, 0, F::None},
        {"plain, ten characters",
         false,
         Typed(QStringLiteral("tencharsok"), false),
         QStringLiteral("tencharsok"),
         {},
         true,
         {},
         0,
         F::None},
        {"plain, encrypt ticked, same password",
         false,
         Typed(QStringLiteral("pw"), true),
         {},
         {},
         true,
         {},
         0,
         F::None},
        {"encrypted, unchanged", true, Typed({}, true), {}, {}, true, {}, 0, F::None},
        {"encrypted, new password, right current",
         true,
         Typed(eleven, true, QStringLiteral("right")),
         eleven,
         {},
         true,
         {},
         1,
         F::None},
        {"encrypted, new password, wrong current",
         true,
         Typed(eleven, true, QStringLiteral("wrong")),
         {},
         {},
         false,
         {invalid},
         1,
         F::CurrentPassword},
        {"encrypted, new password, no current",
         true,
         Typed(eleven, true),
         {},
         {},
         false,
         {invalid},
         0,
         F::CurrentPassword},
        {"encrypted, re-entry differs",
         true,
         Typed(eleven, true, QStringLiteral("right")),
         QStringLiteral("Elevenchars"),
         {},
         false,
         {"Passwords don't match."},
         1,
         F::Password},
        {"encrypted, unticked, right current",
         true,
         Typed({}, false, QStringLiteral("right")),
         {},
         {},
         true,
         {},
         1,
         F::None},
        {"encrypted, unticked, wrong current",
         true,
         Typed({}, false, QStringLiteral("wrong")),
         {},
         {},
         false,
         {invalid},
         1,
         F::CurrentPassword},
        {"encrypted, unticked, new long password",
         true,
         Typed(eleven, false, QStringLiteral("right")),
         {},
         {},
         false,
         {tooLong},
         0,
         F::Password},
        {"encrypted, remove, Yes",
         true,
         Typed({}, false, {}, true),
         {},
         CUserPrompts::Answer::Yes,
         true,
         {question},
         0,
         F::None},
        {"encrypted, remove, No",
         true,
         Typed({}, false, {}, true),
         {},
         CUserPrompts::Answer::No,
         false,
         {question},
         0,
         F::None},
    };
    for (const FullOkCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedPrompts prompts;
        // No row here cancels the re-entry, so an empty optional can simply mean that no prompt is
        // expected.
        if (c.reentered)
            prompts.PlanPassword(c.reentered);
        if (c.removeAnswer)
            prompts.PlanAnswer(*c.removeAnswer);
        int checks = 0;
        JournalNameSetup setup;
        setup.encrypted = c.encrypted;
        // An encrypted journal opens with an empty password field, meaning unchanged. A plain one
        // opens with "pw", so the row that types "pw" again counts as no change and asks nothing.
        setup.values = Typed(c.encrypted ? QString() : QStringLiteral("pw"), c.encrypted);
        // Stands for the real derivation and counts its calls. It refers to the counter of this
        // round, so it must not be used after the round ends.
        setup.checkCurrentPassword = [&](const QString& password) {
            ++checks;
            return password == "right";
        };
        JournalNameField focus = F::None;
        EXPECT_EQ(CheckJournalNameOk(c.typed, setup, prompts, &focus), c.closes);
        EXPECT_EQ(prompts.MessageTexts(), c.messages);
        EXPECT_EQ(checks, c.currentChecks);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(prompts.PasswordCaptions().size(), c.reentered ? 1u : 0u);
        if (c.removeAnswer) {
            // The question must come once, with No as its default, so that pressing Enter keeps
            // the password.
            ASSERT_EQ(prompts.Messages().size(), 1u);
            EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
        }
    }
}

TEST(JournalNameDlg, EncryptEntriesFollowsThePassword)
{
    ScriptedPrompts prompts;
    // A journal without a password: the box waits for one, and is ticked when it is first typed.
    CJournalNameDlg fresh(prompts);
    EXPECT_FALSE(fresh.EncryptBox()->isEnabled());
    EXPECT_FALSE(fresh.EncryptBox()->isChecked());
    // isVisibleTo() asks whether the field would show if its dialog did. The dialog is not shown
    // yet, so isVisible() would be false for a field that is meant to appear as well.
    EXPECT_FALSE(fresh.CurrentPasswordEdit()->isVisibleTo(&fresh));
    EXPECT_FALSE(fresh.RemoveBox()->isVisibleTo(&fresh));
    // setText() emits textChanged but not textEdited, so the box has to follow changes made by
    // code too.
    fresh.PasswordEdit()->setText(QStringLiteral("s"));
    EXPECT_TRUE(fresh.EncryptBox()->isEnabled());
    EXPECT_TRUE(fresh.EncryptBox()->isChecked());
    EXPECT_TRUE(fresh.Values().encrypt);
    fresh.PasswordEdit()->clear();
    EXPECT_FALSE(fresh.EncryptBox()->isEnabled());
    EXPECT_FALSE(fresh.Values().encrypt);
    // Once the user has unticked it, typing leaves it so.
    fresh.PasswordEdit()->setText(QStringLiteral("s"));
    fresh.show();
    // click() emits clicked as a mouse click would, while setChecked() emits just toggled. This is
    // the step that stands for the user's own choice.
    fresh.EncryptBox()->click();
    EXPECT_FALSE(fresh.EncryptBox()->isChecked());
    fresh.PasswordEdit()->setText(QStringLiteral("secret"));
    EXPECT_FALSE(fresh.EncryptBox()->isChecked());
    EXPECT_FALSE(fresh.Values().encrypt);

    // A plain journal with a password shows its state: not encrypted, the box free to tick.
    CJournalNameDlg plain(prompts);
    // Filling in a stored password must not tick the box the way a first typed one does, or a
    // plain journal would be encrypted by merely pressing OK.
    plain.SetValues(JournalNameValues{QStringLiteral("Notes"), QStringLiteral("pw")});
    EXPECT_TRUE(plain.EncryptBox()->isEnabled());
    EXPECT_FALSE(plain.EncryptBox()->isChecked());
    EXPECT_EQ(plain.PasswordEdit()->text(), "pw");
}

TEST(JournalNameDlg, AnEncryptedJournalsPasswordIsUnchangedUnlessTyped)
{
    ScriptedPrompts prompts;
    CJournalNameDlg dlg(prompts);
    JournalNameSetup setup;
    setup.encrypted = true;
    setup.values.name = QStringLiteral("Notes");
    setup.values.encrypt = true;
    dlg.SetSetup(setup);
    // The setup carries no password text, so an empty field stands for "keep it" and the
    // placeholder says so.
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
    EXPECT_EQ(dlg.PasswordEdit()->placeholderText(), "(unchanged)");
    EXPECT_TRUE(dlg.CurrentPasswordEdit()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.CurrentPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.RemoveBox()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.EncryptBox()->isEnabled());
    EXPECT_TRUE(dlg.EncryptBox()->isChecked());
    // Both password fields take an encrypted journal's longest password.
    for (QLineEdit* field : {dlg.PasswordEdit(), dlg.CurrentPasswordEdit()}) {
        TypeChars(field, QStringLiteral("x"), 130);
        EXPECT_EQ(field->text().size(), 128);
    }
    // Empties what the length test typed, so that Values() describes a dialog in which no password
    // was entered.
    dlg.PasswordEdit()->clear();
    dlg.CurrentPasswordEdit()->clear();
    JournalNameValues values = dlg.Values();
    EXPECT_TRUE(values.password.isEmpty());
    EXPECT_TRUE(values.encrypt);
    EXPECT_FALSE(values.removePassword);

    // Removing leaves nothing else to set.
    dlg.RemoveBox()->setChecked(true);
    EXPECT_FALSE(dlg.PasswordEdit()->isEnabled());
    EXPECT_FALSE(dlg.CurrentPasswordEdit()->isEnabled());
    EXPECT_FALSE(dlg.EncryptBox()->isEnabled());
    EXPECT_FALSE(dlg.EncryptBox()->isChecked());
    values = dlg.Values();
    EXPECT_TRUE(values.removePassword);
    EXPECT_FALSE(values.encrypt);
    // The tick that Remove took away comes back, so a change of mind leaves the journal encrypted.
    dlg.RemoveBox()->setChecked(false);
    EXPECT_TRUE(dlg.EncryptBox()->isEnabled());
    EXPECT_TRUE(dlg.EncryptBox()->isChecked());

    // OK on a wrong current password keeps the dialog open, with the cursor in that field.
    int checks = 0;
    setup.checkCurrentPassword = [&](const QString& password) {
        ++checks;
        return password == "right";
    };
    // Given to the dialog again, now with a function that checks the current password. It also
    // sets the fields back to the opened state.
    dlg.SetSetup(setup);
    // Dropping encryption needs the current password. The new password stays empty, so no re-entry
    // is asked and no answer has to be planned.
    dlg.EncryptBox()->setChecked(false);
    dlg.CurrentPasswordEdit()->setText(QStringLiteral("wrong"));
    dlg.show();
    // A child widget gets the keyboard focus just in the active window.
    QApplication::setActiveWindow(&dlg);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Invalid Password!"});
    EXPECT_EQ(checks, 1);
    // The wrong text is selected as a whole, so the next key replaces it.
    EXPECT_EQ(dlg.CurrentPasswordEdit()->selectedText(), "wrong");
    dlg.CurrentPasswordEdit()->setText(QStringLiteral("right"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Values().encrypt);
    EXPECT_EQ(dlg.Values().currentPassword, "right");
}
