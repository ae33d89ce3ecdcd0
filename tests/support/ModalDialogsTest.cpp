/*
 * Checks that the watchdog ends a blocked exec() with a failure, and that a typed answer reaches
 * its dialog.
 */
#include "support/ModalDialogs.h"

#include <QDialog>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void LeaveADialogUnanswered()
{
    // Must exist before exec(), which blocks here until a watchdog tick rejects the dialog.
    const testgui::ModalWatchdog watchdog(std::chrono::milliseconds(100));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Forgotten"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace

TEST(ModalDialogs, AnUnansweredDialogIsRejectedAndFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(LeaveADialogUnanswered(), "\"Forgotten\" (QDialog) was still open after 100 ms");
}

TEST(ModalDialogs, WhenModalAnswersTheNextDialogOfItsType)
{
    QDialog dialog;
    testgui::WhenModal<QDialog>([](QDialog& d) { d.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}
