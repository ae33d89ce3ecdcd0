/*
 * Runs a real CJournalApp over fake journals in a temporary folder. AppFixture::Start gives the
 * application a FakeJournalFactory, which turns the path of an existing file into a
 * FakeJournalContent. Factory and contents write to one shared FakeJournalLog, which the test can
 * still read after the application is gone.
 */
#include "AppTestSupport.h"

#include "app/CMainFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

FakeJournalContent::FakeJournalContent(QString path, std::shared_ptr<FakeJournalLog> log, std::set<int> handled)
    : m_path(std::move(path)), m_log(std::move(log)), m_handled(std::move(handled)), m_widget(new QLabel)
{}

FakeJournalContent::~FakeJournalContent()
{
    // A widget that was given a parent is left to that parent.
    if (m_widget && !m_widget->parent())
        delete m_widget;
}

QString FakeJournalContent::Title() const
{
    return QFileInfo(m_path).completeBaseName() + QStringLiteral(" (Monday June 3, 2024)");
}

bool FakeJournalContent::CloseJournal()
{
    // Runs before the path is logged, so the callback does not yet find this journal in closed.
    if (m_log->onClose)
        m_log->onClose(m_path);
    m_log->closed << m_path;
    return true;
}

std::unique_ptr<CJournalWindowContent> FakeJournalFactory::OpenJournal(const QString& path, CUserPrompts& prompts)
{
    const QString header = JournalHeaderPathFor(path);
    if (!QFileInfo(header).isFile()) {
        prompts.ShowMessage(QStringLiteral("File not found"));
        return nullptr;
    }
    m_log->opened << header;
    return std::make_unique<FakeJournalContent>(QFileInfo(header).absoluteFilePath(), m_log, m_handled);
}

void AppFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("run")));
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication::setQuitOnLastWindowClosed(false);
}

void AppFixture::TearDown()
{
    app.reset();
}

std::unique_ptr<QSettings> AppFixture::Settings() const
{
    return std::make_unique<QSettings>(SettingsPath(), QSettings::IniFormat);
}

QString AppFixture::MakeJournal(const QString& name)
{
    const QString path = dir.filePath(name + QStringLiteral(".qlb"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return QFileInfo(path).absoluteFilePath();
}

StartOptions AppFixture::Options() const
{
    StartOptions o;
    o.settingsPath = SettingsPath();
    o.runtimeDir = RuntimeDir();
    o.splash = false;
    return o;
}

CJournalApp::StartResult AppFixture::Start(StartOptions options, std::set<int> handled)
{
    // The new application is built before the assignment destroys an old one, so a test that
    // starts twice should reset app in between.
    app = std::make_unique<CJournalApp>(std::make_unique<FakeJournalFactory>(log, std::move(handled)), prompts);
    return app->Start(options);
}

void AppFixture::WaitForArrangement()
{
    // The spy sees signals from here on; an arrangement that has already happened makes this time
    // out after two seconds.
    QSignalSpy spy(app->MainFrame(), &CMainFrame::windowsArranged);
    ASSERT_TRUE(spy.wait(2000));
}
