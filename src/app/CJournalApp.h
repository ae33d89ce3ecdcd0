#pragma once

#include "app/AppSettings.h"
#include "app/CJournalWindowContent.h"
#include "app/CRecentFileList.h"
#include "base/CommandIds.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class CHelpWnd;
class CInstanceGuard;
class CMainFrame;
class CUserPrompts;
class QDialog;
class QPrinter;
class QWidget;

// How this run was asked to start.
struct StartOptions
{
    QString settingsPath;           // empty: the user's settings, QSettings("Vantrel", "Quillora")
    QString runtimeDir;             // empty: the user's runtime folder, where the single-instance socket lives
    std::optional<int> screenWidth; // empty: the primary screen's
    bool splash = true;             // "--no-splash" starts without the splash screen and the tip of the day
    bool quitAfterStart = false;    // "--quit-after-start": start up fully, then close as Exit would
    QStringList openFiles;          // "--open FILE...": journals to open in the copy that runs
};

// The application object: single instance, preferences, the main frame, reopening the last journals, window
// arrangement, and the commands New, Open, the recent files, Close All, Options, Tip of the Day, About and Help.
class CJournalApp : public QObject
{
    Q_OBJECT

public:
    enum class StartResult
    {
        Running,    // the main window is up
        SecondCopy, // another copy runs and took the files; exit silently
        Failed      // start-up ended; what the user must know was shown
    };

    CJournalApp(std::unique_ptr<CJournalWindowFactory> factory, CUserPrompts& prompts, QObject* parent = nullptr);
    ~CJournalApp() override;

    // A bare path on the command line is not opened: only "--open" names journals to open.
    static StartOptions ParseCommandLine(const QStringList& arguments);
    StartResult Start(const StartOptions& options);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    QSettings& Settings() const { return *m_settings; }
    const QString& ProgramDir() const { return m_programDir; }
    int ArrangementPreference() const { return m_arrangement; }
    CRecentFileList& RecentFiles() { return m_recent; }

    // Opens the journal at path, or activates its window when it is open already. False when it was not opened;
    // the factory has shown why.
    bool OpenJournal(const QString& path);
    // Arranges the journal windows by the preference, after the events already queued.
    void ArrangeJournalWindows();

    void ShowOptions();
    void ShowTipOfTheDay();
    void ShowAbout();
    void CloseAll();
    // The session ends under the program (a signal, see SessionEndSignals): every open entry is saved, the journals
    // are closed and the program quits, asking nothing; what could not be saved is told on standard error.
    void EndSession();
    // The desktop session's request to save (commitDataRequest): every open entry is saved, asking nothing; the
    // session ends the program afterwards as it sees fit.
    void SaveForSession();
    // Opens the help file at topic (an anchor of the contents page; empty for its top).
    void ShowHelp(const QString& topic);
    // Replaces how the help file is opened (the program's help window by default); returns false when it could
    // not be.
    void SetHelpOpener(std::function<bool(const QUrl&)> opener) { m_helpOpener = std::move(opener); }
    QString HelpFilePath() const;
    QString TipsFilePath() const;
    // The printer chosen in Print Setup, shared by everything that prints.
    QPrinter* Printer();
    // The machine's printers as Print Setup sees them; replaceable for tests.
    void SetPrinterNames(std::function<QStringList()> names) { m_printerNames = std::move(names); }

signals:
    // The main window exists, before any journal is reopened: what asks the user during start-up (a password,
    // a journal that is gone) belongs to it.
    void mainFrameCreated(QWidget* frame);
    void journalOpened(const QString& headerPath);
    void activated(const QStringList& files);

private:
    void RegisterCommands();
    void OnActivationRequested(const QStringList& files);
    void ShowStartupTip();
    void OpenRecentFile(int index);
    void RecordOpenJournals();
    void AttachHelpKey(QDialog* dialog, const QString& topic);

    std::unique_ptr<CJournalWindowFactory> m_factory;
    CUserPrompts& m_prompts;
    bool m_ending = false;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<CMainFrame> m_frame;
    CInstanceGuard* m_guard = nullptr;
    CRecentFileList m_recent{cmd::kRecentFileCount};
    QString m_programDir;
    QString m_lastDir;
    int m_arrangement = 0;
    std::function<bool(const QUrl&)> m_helpOpener;
    QPointer<CHelpWnd> m_helpWindow;
    std::function<QStringList()> m_printerNames;
    std::future<void> m_fontsRead; // its thread ends with the app object at the latest
};
