// Writes pictures of the program's windows to the folder given as the first argument (offscreen), and the
// splash picture data/splash.png is made from with --splash FILE.
#include "AppTestSupport.h"

#include "app/CAboutBoxDlg.h"
#include "app/CChildFrame.h"
#include "app/CJournalDocWindowFactory.h"
#include "app/CMainFrame.h"
#include "app/COptionsDlg.h"
#include "app/CStartupTipDlg.h"
#include "app/ProgramPictures.h"
#include "base/CommandIds.h"
#include "dates/CCalendarWnd.h"
#include "doc/CDocDialogs.h"
#include "editor/CJournalView.h"
#include "editor/CalendarCommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

namespace {

// The suffix of path picks the picture format. Events are handled between show() and grab() so
// that the layout settles first. A failed write is reported on stderr and the run goes on with the
// next picture.
void Save(QWidget* w, const QString& path)
{
    w->show();
    QApplication::processEvents();
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// The name dialog answered with the names of the pictures' journals.
class NamedDialogs : public CDocDialogs
{
public:
    // Answers without showing anything, so name has to be set before the command that asks for it.
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        return JournalNameValues{name, QString()};
    }
    void ShowJournalInfo(const JournalInfo&) override {}
    QString name;
};

// Types a few lines with bold, italic and underlined words as the user would.
void TypeFormattedText(CMainFrame* frame, CJournalView* view)
{
    QTest::keyClicks(view, QStringLiteral("Walked to the harbour before breakfast. "));
    // Each command is triggered before its words and again after them, so that a format covers
    // only its own words: "Calm sea" bold, " and gulls" italic, " everywhere" underlined.
    for (int id : {cmd::Bold, cmd::Italic, cmd::Underline}) {
        frame->TriggerCommand(id);
        QTest::keyClicks(view, id == cmd::Bold     ? QStringLiteral("Calm sea")
                               : id == cmd::Italic ? QStringLiteral(" and gulls")
                                                   : QStringLiteral(" everywhere"));
        frame->TriggerCommand(id);
    }
    QTest::keyClick(view, Qt::Key_Return);
    // Return comes first, so that the bullets start with "bread" and leave the sentence above
    // alone.
    frame->TriggerCommand(cmd::Bullets);
    QTest::keyClicks(view, QStringLiteral("bread"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("stamps"));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which reads it then. A platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // Keeps the standard paths away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = qapp.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--splash"))
        return SplashPicture().save(args[2]) ? 0 : 1;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: app_screenshots FOLDER | --splash FILE\n");
        return 2;
    }
    const QDir out(args[1]);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("run"));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString settingsPath = dir.filePath(QStringLiteral("Quillora.conf"));
    {
        // The block ends the life of the QSettings, which writes the file before the program opens
        // it.
        QSettings s(settingsPath, QSettings::IniFormat);
        s.setValue(QStringLiteral("Startup/Maximized"), 0);
        // The value is inverted: 1 means that no tip is shown at startup.
        s.setValue(QStringLiteral("Tip/StartUp"), 1);
    }
    // Declared before app and so destroyed after it, since the window factory is given both.
    ScriptedPrompts prompts;
    NamedDialogs dialogs;
    CJournalApp app(std::make_unique<CJournalDocWindowFactory>(prompts, dialogs), prompts);
    StartOptions o;
    o.settingsPath = settingsPath;
    o.runtimeDir = dir.filePath(QStringLiteral("run"));
    o.splash = false;
    if (app.Start(o) != CJournalApp::StartResult::Running)
        return 1;
    CMainFrame* frame = app.MainFrame();
    frame->resize(1000, 680);
    Save(frame, out.filePath(QStringLiteral("main-empty.png")));

    for (const char* name : {"Holiday Diary", "Garden Notes"}) {
        dialogs.name = QString::fromLatin1(name);
        // The name and the file are planned before FileNew asks for them, here "Holiday Diary.qlb"
        // and then "Garden Notes.qlb" in the temporary folder.
        prompts.PlanFileName(dir.filePath(dialogs.name + QStringLiteral(".qlb")));
        frame->TriggerCommand(cmd::FileNew);
        TypeFormattedText(frame, JournalViewOf(frame->JournalWindows().back()->Content()));
    }
    // Handling one event can post others, such as layouts and repaints, so several rounds are run
    // before the picture.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    Save(frame, out.filePath(QStringLiteral("main-two-tiled.png")));

    // The calendar is a window of its own: it is drawn into the frame's picture where it stands.
    frame->TriggerCommand(cmd::FileSave);
    CJournalView* view = JournalViewOf(frame->ActiveJournalWindow()->Content());
    RunCalendarCommand(view->Document(), view->viewport(), prompts, [&](CCalendarWnd& calendar) {
        // The zero timer puts the drawing off until the calendar's events are being handled.
        // Escape comes last, because it closes the calendar and lets the command return.
        QTimer::singleShot(0, &calendar, [&] {
            QPixmap picture = frame->grab();
            QPainter painter(&picture);
            // Both positions go through screen coordinates: a calendar at (300, 200) over a frame
            // at (100, 50) is drawn at (200, 150).
            painter.drawPixmap(frame->mapFromGlobal(calendar.mapToGlobal(QPoint(0, 0))), calendar.grab());
            // The painter has to let go of the pixmap before it is saved.
            painter.end();
            if (!picture.save(out.filePath(QStringLiteral("journal-calendar.png"))))
                std::fprintf(stderr, "could not write journal-calendar.png\n");
            QTest::keyClick(&calendar, Qt::Key_Escape);
        });
    });

    // Save only shows the dialogs and does not run them modally, so nothing has to answer them.
    COptionsDlg options(frame);
    options.SetValues(ReadStartupSettings(app.Settings()));
    Save(&options, out.filePath(QStringLiteral("options.png")));

    CStartupTipDlg tip(app.Settings(), app.TipsFilePath(), prompts, frame);
    Save(&tip, out.filePath(QStringLiteral("tip.png")));

    CAboutBoxDlg about(frame);
    Save(&about, out.filePath(QStringLiteral("about.png")));

    QLabel splash;
    // The path is joined without a separator, so ProgramDir() has to end with one.
    splash.setPixmap(QPixmap(app.ProgramDir() + QStringLiteral("splash.png")));
    Save(&splash, out.filePath(QStringLiteral("splash.png")));
    return 0;
}
