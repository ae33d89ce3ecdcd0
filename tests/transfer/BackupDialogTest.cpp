/*
 * Drives the backup dialog from inside its own modal loop. ChooseBackup does not return until the
 * dialog closes, so each test first queues a zero timer; its lambda finds the dialog as the active
 * modal widget, works the controls and closes it. The choice then comes back as the return value,
 * and the part size is also kept in a settings file in a temporary folder.
 */
#include "transfer/CBackupDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(BackupDialogTest, OffersBothKindsAndKeepsThePartSize)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    QtBackupDialogs dialogs;
    // Both ChooseBackup calls below use these settings, which is how the size accepted in the
    // first reaches the second.
    dialogs.SetSettings([&] { return &settings; });

    // First time: a normal backup is proposed; the part size box waits for the spanning choice.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CBackupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Backup Current Journal");
        EXPECT_TRUE(dlg->NormalButton()->isChecked());
        EXPECT_EQ(dlg->NormalButton()->text(), "&Normal compressed backup");
        EXPECT_EQ(dlg->SpanningButton()->text(), "&Disk-spanning backup");
        EXPECT_FALSE(dlg->PartSizeBox()->isEnabled());
        dlg->SpanningButton()->setChecked(true);
        EXPECT_TRUE(dlg->PartSizeBox()->isEnabled());
        dlg->PartSizeBox()->setCurrentText("0"); // no part size: OK waits
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // The click on OK was refused, so the dialog is still open and can be given a usable size.
        EXPECT_TRUE(dlg->isVisible());
        dlg->PartSizeBox()->setCurrentText("250");
        // A failed ASSERT leaves only the lambda, not the test, so this flag tells the test that
        // the steps got this far. It is set before the click that closes the dialog.
        checked = true;
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto choice = dialogs.ChooseBackup(std::nullopt);
    ASSERT_TRUE(checked);
    ASSERT_TRUE(choice.has_value());
    EXPECT_TRUE(choice->spanning);
    EXPECT_EQ(choice->partSizeMiB, 250);
    EXPECT_EQ(settings.value("Backup/PartSizeMiB").toInt(), 250);

    // The next time the size typed last is shown; Cancel gives nothing.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CBackupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->PartSizeBox()->currentText(), "250");
        dlg->reject();
    });
    EXPECT_FALSE(dialogs.ChooseBackup(std::nullopt).has_value());
}

// A number typed into the part-size box is taken as typed: the list's "100" does not complete a typed "1".
TEST(BackupDialogTest, ATypedPartSizeIsTakenAsTyped)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    QtBackupDialogs dialogs;
    dialogs.SetSettings([&] { return &settings; });
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CBackupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // The part size box takes input only once the spanning choice has enabled it.
        dlg->SpanningButton()->setChecked(true);
        QLineEdit* edit = dlg->PartSizeBox()->lineEdit();
        dlg->activateWindow();
        edit->setFocus();
        // With everything selected, the typed digit replaces the text in the box instead of adding
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("1"));
        EXPECT_EQ(edit->text(), QStringLiteral("1"));
        // Return in the editor accepts the dialog, so the size goes straight from typing to the
        // result without a click on OK.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const auto choice = dialogs.ChooseBackup(std::nullopt);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->partSizeMiB, 1);
}

} // namespace
