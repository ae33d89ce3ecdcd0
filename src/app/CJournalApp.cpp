/*
 * Takes the program from its command line to its end: it settles whether this process is the copy
 * that runs, builds the main frame with its commands, reopens journals and answers later starts.
 * The settings, the frame and the recent list's contents come into being in Start, and only when
 * this is the first copy; the other methods build on them. A path from the command line, a drop,
 * the recent list or a later copy ends in OpenJournal, which keeps the recent list, its menu and
 * the window arrangement in step. The end of a desktop session has its own route, which saves
 * without asking.
 */
#include "app/CJournalApp.h"

#include "app/CAboutBoxDlg.h"
#include "app/CChildFrame.h"
#include "app/CHelpWnd.h"
#include "app/CInstanceGuard.h"
#include "app/CMainFrame.h"
#include "app/COptionsDlg.h"
#include "app/CSplashScreenWnd.h"
#include "app/CStartupTipDlg.h"
#include "app/PrintSetup.h"
#include "app/ProgramPictures.h"
#include "app/TipOfTheDay.h"
#include "base/CUserPrompts.h"
#include "base/ProgramDirectory.h"
#include "print/QtPrintDialogs.h"
#include "transfer/BackupMenuActions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <cstdio>

namespace {

// GuardName builds the guard's name from this title, and the socket path comes from that name, so
// a copy with another title would not find this one.
const QString kProgramTitle = QStringLiteral("Quillora");

// Makes two paths comparable by the file they lead to: the canonical path resolves links and dots,
// so a link to a journal and the journal itself give one key. It is empty for a file that does not
// exist; the absolute path then stands in, as otherwise two missing files would share the empty
// key and count as the same.
QString SameFileKey(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

} // namespace

// The prompts are held by reference and must outlive this object. The settings and the frame stay
// null until Start makes them, so Settings() must not be called before that.
CJournalApp::CJournalApp(std::unique_ptr<CJournalWindowFactory> factory, CUserPrompts& prompts, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_prompts(prompts), m_helpOpener([this](const QUrl& url) {
          // A modal dialog (Page Setup, whose Help asks) blocks every window but its own: help then opens as a
          // window of that dialog, above it, else as one of the main window.
          QWidget* owner = QApplication::activeModalWidget();
          // m_frame is read when help is asked for, not when this function is made; in the
          // constructor there is no frame yet.
          if (!owner)
              owner = m_frame.get();
          // The pointer is a QPointer: when a dialog that owns the help window is destroyed, the
          // help window goes with it, the pointer turns null and the next request makes a new one.
          // Moving it to another owner needs Qt::Window, without which it would become a part
          // inside that owner.
          if (!m_helpWindow)
              m_helpWindow = new CHelpWnd(owner);
          else if (m_helpWindow->parentWidget() != owner)
              m_helpWindow->setParent(owner, Qt::Window);
          return m_helpWindow->ShowTopic(url);
      }),
      m_printerNames([] { return QPrinterInfo::availablePrinterNames(); })
{}

CJournalApp::~CJournalApp()
{
    if (CSplashScreenWnd* splash = CSplashScreenWnd::Current())
        splash->HideSplashScreen();
    // The frame goes while the other members still exist. Left to the members' own destruction it
    // would outlive m_recent and m_lastDir, which its command handlers use.
    m_frame.reset();
}

// After "--open" the arguments are files until the next option: "--open a.qlb b.qlb --no-splash
// c.qlb" opens a.qlb and b.qlb, turns the splash off and ignores c.qlb. A repeated "--open" adds
// to the list.
StartOptions CJournalApp::ParseCommandLine(const QStringList& arguments)
{
    StartOptions o;
    bool opening = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--open")) {
            opening = true;
        } else if (a == QLatin1String("--quit-after-start")) {
            o.quitAfterStart = true;
            opening = false;
        } else if (a == QLatin1String("--no-splash")) {
            o.splash = false;
            opening = false;
        } else if (a.startsWith(QLatin1String("--"))) {
            // An unknown option is ignored but still ends the file list, so a value that follows
            // it is not taken for a journal.
            opening = false;
        } else if (opening) {
            o.openFiles << a;
        }
    }
    return o;
}

// When the result is SecondCopy or Failed, it returns before the settings and the frame are made:
// MainFrame() is then null and Settings() has nothing to refer to.
CJournalApp::StartResult CJournalApp::Start(const StartOptions& options)
{
    // 1. One copy per user: a second start hands its files to the first and ends without a word.
    m_guard = new CInstanceGuard(
        CInstanceGuard::SocketPath(CInstanceGuard::GuardName(kProgramTitle), options.runtimeDir), this);
    switch (m_guard->Acquire(options.openFiles)) {
    case CInstanceGuard::Result::HandedOver:
        return StartResult::SecondCopy;
    case CInstanceGuard::Result::NotAnswering:
        m_prompts.ShowMessage(QStringLiteral("Quillora is running but does not answer; close it and try again."),
                              CUserPrompts::Icon::Stop);
        return StartResult::Failed;
    case CInstanceGuard::Result::Failed:
        m_prompts.ShowMessage(QStringLiteral("Failed to register window class!"), CUserPrompts::Icon::Stop);
        return StartResult::Failed;
    case CInstanceGuard::Result::First:
        break;
    }
    // The slot uses m_frame, which is made further down, so nothing between here and there may run
    // the event loop and let a request through.
    connect(m_guard, &CInstanceGuard::activationRequested, this, &CJournalApp::OnActivationRequested);

    // Reading the font list takes longer than anything else at start and the first text measured waits for it:
    // it is read on another thread while the settings, menus and toolbar are made, and so is the splash picture.
    m_fontsRead = std::async(std::launch::async, [] { QFontDatabase::families(); });
    // The same switch is asked again below: without the splash there is neither a tip dialog nor a
    // step to the next tip.
    CSplashScreenWnd::EnableSplashScreen(options.splash);
    CSplashScreenWnd::PreloadPicture();
    m_programDir = ProgramDirectory();

    m_settings = OpenAppSettings(options.settingsPath);
    m_recent.Load(*m_settings);
    const StartupSettings startup = ReadStartupSettings(*m_settings);
    // Kept as a copy for ArrangeJournalWindows; ShowOptions renews it when the user accepts new
    // values.
    m_arrangement = startup.fileOpenTiling;

    m_frame = std::make_unique<CMainFrame>(options.screenWidth);
    m_frame->setWindowIcon(ProgramIcon());
    emit mainFrameCreated(m_frame.get());
    RegisterCommands();
    m_frame->SetRecentFiles(m_recent.Paths());
    // The record is made from the windows that are open, so it must come before closing takes them
    // away.
    m_frame->SetBeforeClose([this] { RecordOpenJournals(); });
    connect(m_frame.get(), &CMainFrame::filesDropped, this, [this](const QStringList& paths) {
        for (const QString& p : paths)
            OpenJournal(p);
    });
    connect(m_frame.get(), &CMainFrame::helpRequested, this, &CJournalApp::ShowHelp);
    connect(m_frame.get(), &CMainFrame::journalWindowClosed, this, [this](const QString& headerPath) {
        // A deleted journal leaves the recent list; the windows left are arranged as Options says.
        if (!QFileInfo::exists(headerPath) && m_recent.Paths().contains(headerPath)) {
            // The contains test above makes sure that indexOf finds the path, so Remove never gets
            // -1 here.
            m_recent.Remove(static_cast<int>(m_recent.Paths().indexOf(headerPath)));
            m_recent.Save(*m_settings);
            m_frame->SetRecentFiles(m_recent.Paths());
        }
        ArrangeJournalWindows();
    });
    CSplashScreenWnd::ShowSplashScreen(m_frame.get());

    if (ShouldStartMaximized(startup)) {
        // Given its full size at once: a window manager maximizes later, and a dialog that comes up before then
        // (a journal's password) would be centred over the window's first, smaller place.
        if (QScreen* screen = m_frame->screen())
            m_frame->setGeometry(screen->availableGeometry());
        m_frame->showMaximized();
    } else
        m_frame->show();
    // repaint draws at once instead of waiting for the event loop, so the window is not left blank
    // while the journals below are opened.
    m_frame->repaint();

    if (startup.openLastJournals != 0) {
        // A journal that cannot be opened has said why; the next one is still tried.
        for (const QString& path : ReadRecordedJournals(*m_settings))
            OpenJournal(path);
    }
    // A journal that is both recorded and named on the command line is not opened twice:
    // OpenJournal only activates its window.
    for (const QString& path : options.openFiles)
        OpenJournal(path);
    if (startup.onThisDayAtStart != 0 && !options.quitAfterStart)
        if (CChildFrame* active = m_frame->ActiveJournalWindow())
            active->Content()->ShowOnThisDayIfAny();

    if (CSplashScreenWnd::IsEnabled() && !options.quitAfterStart)
        ShowStartupTip();
    else if (CSplashScreenWnd::IsEnabled()) {
        // Even unseen, each start moves on by one tip; no dialog needs making for that.
        CTipOfTheDay tip(*m_settings, TipsFilePath(), m_prompts);
    }
    // Exit is queued rather than run here, so Start returns Running first. With the frame as
    // context, the call is dropped if the frame goes before it is due.
    if (options.quitAfterStart)
        QTimer::singleShot(0, m_frame.get(), [this] { m_frame->TriggerCommand(cmd::AppExit); });
    return StartResult::Running;
}

void CJournalApp::RegisterCommands()
{
    // The second function, where given, tells whether the command is enabled. The handlers capture
    // this object, so the frame that holds them must not outlive it.
    CMainFrame* f = m_frame.get();
    f->SetCommandHandler(
        cmd::FileNew,
        [this] {
            auto content = m_factory->NewJournal(m_prompts);
            if (!content)
                return;
            // Taken before the move in the next line, after which content is null.
            const QString path = content->HeaderPath();
            m_frame->AddJournalWindow(std::move(content));
            m_recent.Add(path);
            m_recent.Save(*m_settings);
            m_frame->SetRecentFiles(m_recent.Paths());
            ArrangeJournalWindows();
            emit journalOpened(path);
        },
        [this] { return m_factory->CanCreateJournals(); });
    f->SetCommandHandler(cmd::FileOpen, [this] {
        const QString path =
            m_prompts.OpenFileName(QStringLiteral("Open"), m_lastDir, QStringLiteral("Quillora (*.qlb *.QLB)"));
        if (path.isEmpty())
            return;
        // Remembered even if the journal then fails to open, so that the next try starts in the
        // same folder.
        m_lastDir = QFileInfo(path).absolutePath();
        OpenJournal(path);
    });
    // Command RecentFile1 + i stands for entry i, so these ids must be consecutive. With three
    // paths in the list, the commands for i = 0, 1 and 2 are enabled.
    for (int i = 0; i < cmd::kRecentFileCount; ++i)
        f->SetCommandHandler(
            cmd::RecentFile1 + i, [this, i] { OpenRecentFile(i); }, [this, i] { return i < m_recent.Paths().size(); });
    f->SetCommandHandler(cmd::FilePrintSetup,
                         [this] { RunPrintSetup(*Printer(), m_printerNames(), m_prompts, m_frame.get()); });
    f->SetCommandHandler(cmd::Options, [this] { ShowOptions(); });
    f->SetCommandHandler(
        cmd::CloseAll, [this] { CloseAll(); }, [this] { return !m_frame->JournalWindows().empty(); });
    f->SetCommandHandler(cmd::RestoreBackup, [this] {
        ::RestoreBackup(m_prompts, [this](const QString& header) {
            // Tells the restore whether a journal is open here. Both sides go through SameFileKey,
            // so a link to an open journal counts as open too.
            const QString key = SameFileKey(header);
            for (CChildFrame* w : m_frame->JournalWindows())
                if (SameFileKey(w->HeaderPath()).compare(key, Qt::CaseSensitive) == 0)
                    return true;
            return false;
        });
    });
    f->SetCommandHandler(cmd::TipOfTheDay, [this] { ShowTipOfTheDay(); });
    f->SetCommandHandler(cmd::AppAbout, [this] { ShowAbout(); });
    f->SetCommandHandler(cmd::HelpTopics, [this] { ShowHelp(QString()); });
    f->SetCommandHandler(cmd::DefaultHelp, [this] { ShowHelp(QString()); });
}

bool CJournalApp::OpenJournal(const QString& path)
{
    // Windows are known by their header path, so path is turned into one before the comparison.
    const QString key = SameFileKey(JournalHeaderPathFor(path));
    for (CChildFrame* w : m_frame->JournalWindows()) {
        if (SameFileKey(w->HeaderPath()) == key) {
            m_frame->ActivateJournalWindow(w);
            return true;
        }
    }
    auto content = m_factory->OpenJournal(path, m_prompts);
    if (!content)
        return false;
    // The list gets the path the content reports, not the one asked for, because the
    // journalWindowClosed handler looks entries up by header path.
    const QString header = content->HeaderPath();
    m_frame->AddJournalWindow(std::move(content));
    m_recent.Add(header);
    m_recent.Save(*m_settings);
    m_frame->SetRecentFiles(m_recent.Paths());
    ArrangeJournalWindows();
    // Sent only for a newly opened journal, not when an open window was activated above.
    emit journalOpened(header);
    return true;
}

void CJournalApp::OpenRecentFile(int index)
{
    if (index < 0 || index >= m_recent.Paths().size())
        return;
    // A copy and not a reference, since OpenJournal can change the list while the path is still
    // needed.
    const QString path = m_recent.Paths()[index];
    // Only a journal that is gone leaves the list: a wrong password, a newer version or a refused conversion
    // keep it there for another try.
    if (!OpenJournal(path) && !QFileInfo::exists(JournalHeaderPathFor(path))) {
        m_recent.Remove(static_cast<int>(m_recent.Paths().indexOf(path)));
        m_recent.Save(*m_settings);
        m_frame->SetRecentFiles(m_recent.Paths());
    }
}

void CJournalApp::ArrangeJournalWindows()
{
    m_frame->ArrangeLater(ArrangementFor(m_arrangement));
}

void CJournalApp::OnActivationRequested(const QStringList& files)
{
    // A later start without files still brings the window forward; the loop then has nothing to
    // open.
    m_frame->BringToFront();
    for (const QString& f : files)
        OpenJournal(f);
    emit activated(files);
}

void CJournalApp::RecordOpenJournals()
{
    // The list is passed on even when it is empty; leaving that out would keep the journals of an
    // earlier run recorded.
    QStringList paths;
    for (CChildFrame* w : m_frame->JournalWindows())
        paths << w->HeaderPath();
    ::RecordOpenJournals(*m_settings, paths);
}

void CJournalApp::ShowOptions()
{
    COptionsDlg dialog(m_frame.get());
    AttachHelpKey(&dialog, QStringLiteral("options"));
    dialog.SetValues(ReadStartupSettings(*m_settings));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const StartupSettings values = dialog.Values();
    WriteStartupSettings(*m_settings, values);
    // Takes effect the next time windows are arranged; those open now are not moved here.
    m_arrangement = values.fileOpenTiling;
    for (CChildFrame* w : m_frame->JournalWindows())
        w->Content()->OnSettingsChanged();
}

void CJournalApp::ShowStartupTip()
{
    CStartupTipDlg dialog(*m_settings, TipsFilePath(), m_prompts, m_frame.get());
    AttachHelpKey(&dialog, QStringLiteral("tips"));
    // Only the tip at start asks this; ShowTipOfTheDay, run from its command, shows the dialog
    // regardless.
    if (dialog.ShowAtStartup())
        dialog.exec();
}

void CJournalApp::ShowTipOfTheDay()
{
    CStartupTipDlg dialog(*m_settings, TipsFilePath(), m_prompts, m_frame.get());
    AttachHelpKey(&dialog, QStringLiteral("tips"));
    dialog.exec();
}

void CJournalApp::ShowAbout()
{
    CAboutBoxDlg dialog(m_frame.get());
    dialog.exec();
}

namespace {

void TellOnStandardError(const QString& failure)
{
    // The temporary byte array lives until fprintf returns, which keeps the pointer from constData
    // valid.
    std::fprintf(stderr, "quillora: %s\n", failure.toLocal8Bit().constData());
}

} // namespace

// Closes nothing and leaves m_ending alone, so work can go on if the desktop session does not end
// after all.
void CJournalApp::SaveForSession()
{
    (void)m_factory->SaveEveryEntry(TellOnStandardError);
}

void CJournalApp::EndSession()
{
    // A second call while the first is still saving or closing does nothing; m_ending is not set
    // back, as the program quits.
    if (m_ending)
        return;
    m_ending = true;
    // With every entry saved, closing asks nothing and removes each journal's Locate results. An entry that could
    // not be saved would have closing ask: the journals then go without it, with the program, its text in its
    // recovery copy.
    if (m_factory->SaveEveryEntry(TellOnStandardError) && m_frame)
        m_frame->close();
    QCoreApplication::quit();
}

void CJournalApp::CloseAll()
{
    m_frame->CloseAllJournalWindows();
}

QString CJournalApp::HelpFilePath() const
{
    // Joined without a separator, so m_programDir has to end with one. It is empty until Start
    // sets it.
    return m_programDir + QStringLiteral("help/quillora.html");
}

QString CJournalApp::TipsFilePath() const
{
    return m_programDir + QStringLiteral("tips.txt");
}

void CJournalApp::ShowHelp(const QString& topic)
{
    const QString path = HelpFilePath();
    if (!QFileInfo::exists(path)) {
        m_prompts.ShowMessage(QStringLiteral("The help file %1 is missing.").arg(path));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // The topic becomes the anchor: "options" gives an address ending in quillora.html#options.
    if (!topic.isEmpty())
        url.setFragment(topic);
    if (!m_helpOpener(url))
        m_prompts.ShowMessage(QStringLiteral("The help file %1 could not be opened.").arg(path));
}

void CJournalApp::AttachHelpKey(QDialog* dialog, const QString& topic)
{
    // The dialog owns the shortcut, so both end together. The topic is copied into the handler,
    // which runs after this method has returned.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    connect(key, &QShortcut::activated, this, [this, topic] { ShowHelp(topic); });
}

QPrinter* CJournalApp::Printer()
{
    return SessionPrinter(); // the same printer as printing uses
}
