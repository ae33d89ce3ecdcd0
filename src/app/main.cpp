/*
 * Wires the interactive program together and runs its event loop. The prompt and dialog objects
 * are built first and lent by reference or pointer to the window factory, which then moves into
 * the journal application; the callbacks that need that application are completed once it exists.
 * Start() decides whether the event loop runs at all: a second copy or a failed start leaves
 * main() before it. The objects live on main()'s stack and go in reverse order, so the application
 * is destroyed before the dialogs lent to it.
 */
#include "app/AppSettings.h"
#include "app/CApplicationStyle.h"
#include "app/CJournalApp.h"
#include "app/CJournalDocWindowFactory.h"
#include "app/CMainFrame.h"
#include "app/PrintFontChooser.h"
#include "app/QtUserPrompts.h"
#include "app/SessionEndSignals.h"
#include "doc/QtDocDialogs.h"
#include "print/QtPrintDialogs.h"
#include "topics/CMarkTopicsDlg.h"
#include "transfer/CBackupDlg.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before anything else, so that they answer even while another copy runs.
    for (int i = 1; i < argc; ++i) {
        // The first match in argument order wins: "--version --help" prints the version alone. No
        // QApplication exists yet, so this needs no display.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillora %s\n", QUILLORA_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: quillora [--no-splash] [--open JOURNAL...]\n"
                        "Keeps a journal: one rich-text entry for each day.\n"
                        "\n"
                        "Options:\n"
                        "  --open JOURNAL...   open these journals (header files, diary.qlb); a copy that\n"
                        "                      runs already opens them\n"
                        "  --no-splash         start without the splash screen and the tip of the day\n"
                        "  --quit-after-start  start up fully, then close as File > Exit would\n"
                        "  --version           show the program's version\n"
                        "  --help              show this help\n");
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
    CPrintFontChooser printFonts;
    QtPrintDialogs printDialogs(prompts, &printFonts);
    QtBackupDialogs backupDialogs;
    auto factory = std::make_unique<CJournalDocWindowFactory>(prompts, dialogs);
    PrintTopics printTopics;
    // The active window is looked up at each call, so the chooser gets the window in use at that
    // moment, not one fixed at startup.
    printTopics.markTopics = [](const QStringList& entries) {
        return MarkTopicsDialogChooser(QApplication::activeWindow())(entries);
    };
    factory->SetPrinting(&printDialogs, printTopics);
    factory->SetBackupDialogs(&backupDialogs);
    // The factory takes its settings callbacks before the application that holds the settings
    // exists. They capture this pointer by reference, so they answer false until it is set below,
    // and later read the current settings at each call.
    CJournalApp* running = nullptr;
    factory->SetSpellingAsYouType(
        [&running] { return running && ReadStartupSettings(running->Settings()).checkSpellingAsYouType != 0; });
    factory->SetRecoveryCopies(
        [&running] { return running && ReadStartupSettings(running->Settings()).recoveryCopies != 0; });
    CJournalApp journalApp(std::move(factory), prompts);
    running = &journalApp;
    printDialogs.SetHelp([&journalApp](const QString& topic) { journalApp.ShowHelp(topic); });
    backupDialogs.SetSettings([&journalApp] { return &journalApp.Settings(); });
    // The dialogs are built before there is a window to own them, so they get their owner here.
    // Connected before Start(), so that a frame created during it is not missed.
    QObject::connect(&journalApp, &CJournalApp::mainFrameCreated, [&](QWidget* frame) {
        prompts.SetOwner(frame);
        dialogs.SetOwner(frame);
        printDialogs.SetOwner(frame);
        printFonts.SetParent(frame);
        backupDialogs.SetOwner(frame);
    });
    // A logout, a shutdown or a closed terminal saves what is being typed on the way out.
    SessionEndSignals sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndSignals::received, &journalApp,
                     [&journalApp] { journalApp.EndSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &journalApp,
                     [&journalApp](QSessionManager&) { journalApp.SaveForSession(); });
    // A second copy counts as success and exits with 0; only Running goes on to the event loop.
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
