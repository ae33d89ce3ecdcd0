/*
 * Runs the GoogleTest suite inside one QApplication, guarded by a modal watchdog.
 */
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Must come before the QApplication constructor, which picks the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const testgui::ModalWatchdog watchdog(std::chrono::seconds(30));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
