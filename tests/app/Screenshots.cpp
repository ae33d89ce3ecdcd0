// Writes pictures of the program's windows to the folder given as the first argument (offscreen), and the
// splash picture data/splash.png is made from with --splash FILE.
#include "AppTestSupport.h"

#include "app/CAboutBoxDlg.h"
#include "app/CMainFrame.h"
#include "app/COptionsDlg.h"
#include "app/CStartupTipDlg.h"
#include "app/ProgramPictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void Save(QWidget* w, const QString& path)
{
    w->show();
    QApplication::processEvents();
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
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
        QSettings s(settingsPath, QSettings::IniFormat);
        s.setValue(QStringLiteral("Startup/Maximized"), 0);
        s.setValue(QStringLiteral("Tip/StartUp"), 1);
    }
    ScriptedPrompts prompts;
    auto log = std::make_shared<FakeJournalLog>();
    CJournalApp app(std::make_unique<FakeJournalFactory>(log), prompts);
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
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".qlb"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.close();
        app.OpenJournal(path);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    Save(frame, out.filePath(QStringLiteral("main-two-tiled.png")));

    COptionsDlg options(frame);
    options.SetValues(ReadStartupSettings(app.Settings()));
    Save(&options, out.filePath(QStringLiteral("options.png")));

    CStartupTipDlg tip(app.Settings(), app.TipsFilePath(), prompts, frame);
    Save(&tip, out.filePath(QStringLiteral("tip.png")));

    CAboutBoxDlg about(frame);
    Save(&about, out.filePath(QStringLiteral("about.png")));

    QLabel splash;
    splash.setPixmap(QPixmap(app.ProgramDir() + QStringLiteral("splash.png")));
    Save(&splash, out.filePath(QStringLiteral("splash.png")));
    return 0;
}
