#include "app/CApplicationStyle.h"
#include "app/CJournalApp.h"
#include "app/CMainFrame.h"
#include "app/JournalWindow.h"
#include "app/QtUserPrompts.h"
#include "doc/QtDocDialogs.h"
#include "transfer/CBackupDlg.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillora %s\n", QUILLORA_VERSION_TEXT);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new CApplicationStyle);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("quillora"));

    QtUserPrompts prompts;
    QtDocDialogs dialogs;
    QtBackupDialogs backupDialogs;
    auto windows = std::make_unique<CJournalDocWindowFactory>(prompts, dialogs);
    windows->SetBackupDialogs(&backupDialogs);
    CJournalApp journalApp(std::move(windows), prompts);
    backupDialogs.SetSettings([&journalApp] { return &journalApp.Settings(); });
    QObject::connect(&journalApp, &CJournalApp::mainFrameCreated, [&](QWidget* frame) {
        prompts.SetOwner(frame);
        dialogs.SetOwner(frame);
        backupDialogs.SetOwner(frame);
    });
    switch (journalApp.Start(CJournalApp::ParseCommandLine(app.arguments()))) {
    case CJournalApp::StartResult::SecondCopy:
        return 0;
    case CJournalApp::StartResult::Failed:
        return 1;
    case CJournalApp::StartResult::Running:
        break;
    }
    return app.exec();
}
