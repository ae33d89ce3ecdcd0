/*
 * Drives the password dialog first as a plain widget, for its caption, prompt and length limit,
 * and then through Ask, which blocks in a modal loop until a key ends it.
 */
#include "store/CPasswordDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(CPasswordDlg, TakesAnEncryptedJournalsLongestPasswordMaskedUnderTheGivenCaption)
{
    CPasswordDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Re-enter password to verify...");
    // A null caption leaves the default one in place.
    dlg.SetCaption(QString());
    EXPECT_EQ(dlg.windowTitle(), "Re-enter password to verify...");
    dlg.SetCaption(QStringLiteral("Enter password for FAMILY.QLB"));
    EXPECT_EQ(dlg.windowTitle(), "Enter password for FAMILY.QLB");
    // The prompt stands in the dialog too, and the dialog is wide enough for its caption.
    EXPECT_EQ(dlg.PromptLabel()->text(), "&" + dlg.windowTitle()) << "with its keyboard letter";
    dlg.show();
    QFont bold = dlg.font();
    bold.setBold(true);
    EXPECT_GT(dlg.width(), QFontMetrics(bold).horizontalAdvance(dlg.windowTitle()) + 100);
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    // An encrypted journal's password may have 128 characters; the field takes no more.
    const QString longest = QStringLiteral("0123456789abcdef").repeated(8);
    QTest::keyClicks(dlg.PasswordEdit(), longest + QStringLiteral("XY"));
    EXPECT_EQ(dlg.Password(), longest);
}

TEST(CPasswordDlg, AskGivesTheTypedPasswordOrNothingOnCancel)
{
    for (bool ok : {true, false}) {
        // Queued before Ask is called, because Ask does not return until the dialog ends; the
        // timer fires inside its modal loop and finds the dialog there.
        QTimer::singleShot(0, [ok] {
            auto* dlg = qobject_cast<CPasswordDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(dlg->PasswordEdit(), QStringLiteral("Secret"));
            QTest::keyClick(dlg->PasswordEdit(), ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        // Cancel gives no value at all, which differs from an empty password.
        const auto typed = CPasswordDlg::Ask(QStringLiteral("Enter password for X.QLB"));
        if (ok)
            EXPECT_EQ(typed, QStringLiteral("Secret"));
        else
            EXPECT_EQ(typed, std::nullopt);
    }
}
