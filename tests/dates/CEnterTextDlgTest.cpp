/*
 * Drives the text entry dialog with real key and mouse events and checks the title, the length
 * limit, the selection and what each way of closing returns. The tests that run it go through a
 * helper that queues an action, enters the modal loop and reads the result once the loop has
 * ended. The result is optional: a cancelled dialog gives no value, while OK on an empty line
 * gives an empty text. Comparing it directly with a string therefore also fails when the dialog
 * was cancelled.
 */
#include "dates/CEnterTextDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Types text that QTest's key names cannot spell, as an input method would.
void TypeChars(QWidget* target, const QString& text, int times)
{
    for (int i = 0; i < times; ++i) {
        // The whole text rides on one key event, so a character made of two UTF-16 units arrives
        // in one piece and not as two halves.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
}

// Runs the dialog modally and lets `act` work on it once it is on screen.
std::optional<QString> RunDialog(CEnterTextDlg& dialog, const std::function<void(CEnterTextDlg&)>& act)
{
    // The zero timer fires only once exec() runs its event loop, by which time the dialog is
    // shown. The action has to close the dialog, or exec() would not return. Capturing by
    // reference works because this function stays blocked until then.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isVisible());
        act(dialog);
    });
    dialog.exec();
    return dialog.EnteredText();
}

} // namespace

TEST(CEnterTextDlg, WithoutCaptionItIsEnterText)
{
    CEnterTextDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter Text"));
    // An empty caption counts as none and leaves the default title.
    dialog.SetCaption(QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter Text"));
    dialog.SetCaption(QStringLiteral("Enter date to jump to"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter date to jump to"));
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.Edit()->objectName(), QStringLiteral("edit"));
}

TEST(CEnterTextDlg, OkReturnsTheTypedTextCutToTheLimit)
{
    CEnterTextDlg dialog;
    dialog.SetCaption(QStringLiteral("Enter a bookmark for the current entry"));
    dialog.SetMaxLength(10);
    const auto text = RunDialog(dialog, [](CEnterTextDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter a bookmark for the current entry"));
        EXPECT_EQ(d.focusWidget(), d.Edit()); // the edit line has the focus once the window is active
        QTest::keyClicks(d.Edit(), QStringLiteral("a text longer than ten"));
        // The edit line itself stops at ten characters, so the user sees the cut before pressing
        // OK.
        EXPECT_EQ(d.Edit()->text(), QStringLiteral("a text lon"));
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("a text lon"));
}

TEST(CEnterTextDlg, TheLimitCountsCharactersAndNeverSplitsOne)
{
    // U+1F600 is two UTF-16 units: three of them are three characters.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    CEnterTextDlg dialog;
    dialog.SetMaxLength(4);
    dialog.SetInitialText(QStringLiteral("a") + smile + smile + smile + smile);
    // The text has five characters in nine units. A limit of four keeps "a" and three smiles,
    // seven units; counting units instead would have cut the second smile in half.
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("a") + smile + smile + smile);
    const auto text = RunDialog(dialog, [&](CEnterTextDlg& d) {
        d.Edit()->clear();
        TypeChars(d.Edit(), smile, 6);
        // Typing is held to the same count as the initial text: four of the six smiles stay, eight
        // units long.
        EXPECT_EQ(d.Edit()->text(), smile + smile + smile + smile);
        d.accept();
    });
    EXPECT_EQ(text, smile + smile + smile + smile);
}

TEST(CEnterTextDlg, EnterPressesOkAndKeepsTheInitialText)
{
    CEnterTextDlg dialog;
    dialog.SetCaption(QStringLiteral("Edit topic"));
    dialog.SetMaxLength(50);
    dialog.SetInitialText(QStringLiteral("Holidays"));
    const auto text = RunDialog(dialog, [](CEnterTextDlg& d) {
        EXPECT_EQ(d.Edit()->text(), QStringLiteral("Holidays"));
        // The initial text starts out selected, so End comes first to drop the selection;
        // otherwise " 1998" would replace "Holidays".
        QTest::keyClick(d.Edit(), Qt::Key_End);
        QTest::keyClicks(d.Edit(), QStringLiteral(" 1998"));
        QTest::keyClick(d.Edit(), Qt::Key_Return);
    });
    EXPECT_EQ(text, QStringLiteral("Holidays 1998"));
}

TEST(CEnterTextDlg, InitialTextIsSelectedSoTypingReplacesIt)
{
    CEnterTextDlg dialog;
    dialog.SetInitialText(QStringLiteral("old bookmark"));
    const auto text = RunDialog(dialog, [](CEnterTextDlg& d) {
        QTest::keyClicks(d.Edit(), QStringLiteral("new"));
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(text, QStringLiteral("new"));
}

TEST(CEnterTextDlg, CancelReturnsNothing)
{
    CEnterTextDlg dialog;
    dialog.SetInitialText(QStringLiteral("kept?"));
    const auto clicked = RunDialog(dialog, [](CEnterTextDlg& d) {
        QTest::keyClicks(d.Edit(), QStringLiteral("typed"));
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(clicked.has_value());
    // The same dialog is run a second time, now closed with Escape, which counts as Cancel.
    const auto escaped = RunDialog(dialog, [](CEnterTextDlg& d) { QTest::keyClick(d.Edit(), Qt::Key_Escape); });
    EXPECT_FALSE(escaped.has_value());
}

TEST(CEnterTextDlg, CancelAfterAnEarlierOkLeavesNothingToRead)
{
    CEnterTextDlg dialog;
    // Accepting an empty line gives an empty text, which is not the same as no value. The
    // cancelled run after it must not hand out that earlier result.
    EXPECT_EQ(RunDialog(dialog, [](CEnterTextDlg& d) { d.accept(); }), QString());
    EXPECT_FALSE(RunDialog(dialog, [](CEnterTextDlg& d) { d.reject(); }).has_value());
}

TEST(CEnterTextDlg, ZeroMaximumKeepsTheEditLinesOwnLimit)
{
    CEnterTextDlg dialog;
    // Read before any change, since the value belongs to the edit line. Setting 30 first shows
    // that zero brings the old limit back and does more than leave the current one alone.
    const int ownLimit = dialog.Edit()->maxLength();
    dialog.SetMaxLength(30);
    dialog.SetMaxLength(0);
    EXPECT_EQ(dialog.Edit()->maxLength(), ownLimit);
    const QString longText(200, QLatin1Char('x'));
    dialog.SetInitialText(longText);
    EXPECT_EQ(dialog.Edit()->text(), longText);
}

TEST(CEnterTextDlg, OpensCentredOverItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    // The owner's position on screen is only dependable once its window is really shown, and the
    // dialog is placed by it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CEnterTextDlg dialog(&owner);
    dialog.SetCaption(QStringLiteral("Edit bookmark"));
    QPoint dialogCentre;
    RunDialog(dialog, [&](CEnterTextDlg& d) {
        // Taken while the dialog is still on screen, as closing it hides the window.
        dialogCentre = d.frameGeometry().center();
        d.reject();
    });
    const QPoint ownerCentre = owner.frameGeometry().center();
    // The length adds the horizontal and vertical distances: 2 and 2 pixels pass, 3 and 2 do not.
    EXPECT_LE((dialogCentre - ownerCentre).manhattanLength(), 4)
        << dialogCentre.x() << "," << dialogCentre.y() << " vs " << ownerCentre.x() << "," << ownerCentre.y();
    // The template's 186 by 42 dialog units: wider than tall, room for a line of text.
    EXPECT_GT(dialog.width(), 2 * dialog.height());
}

TEST(CEnterTextDlg, AskShowsTheDialogModally)
{
    // Ask() builds its own dialog and blocks, so this action is queued beforehand and finds the
    // dialog as the active modal window. Accepting it untouched returns the initial text.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CEnterTextDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit subtopic"));
        EXPECT_EQ(d->Edit()->text(), QStringLiteral("Rain"));
        d->accept();
    });
    EXPECT_EQ(CEnterTextDlg::Ask(nullptr, QStringLiteral("Edit subtopic"), 50, QStringLiteral("Rain")),
              QStringLiteral("Rain"));
}
