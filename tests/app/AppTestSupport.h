#pragma once

#include "app/CJournalApp.h"
#include "app/CJournalWindowContent.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

class QTimer;
class QWidget;

// What the fake journals saw, shared by the factory and its contents.
struct FakeJournalLog
{
    QStringList opened;
    QStringList closed;
    std::vector<int> executed;
    // Called as each journal closes (to look at the settings at that moment).
    std::function<void(const QString&)> onClose;
};

// A journal window content over any existing file; handles the commands in handled.
class FakeJournalContent : public CJournalWindowContent
{
public:
    FakeJournalContent(QString path, std::shared_ptr<FakeJournalLog> log, std::set<int> handled);
    ~FakeJournalContent() override;
    QWidget* Widget() override { return m_widget; }
    QString Title() const override;
    QString HeaderPath() const override { return m_path; }
    bool CloseJournal() override;
    bool HandlesCommand(int id) const override { return m_handled.count(id) > 0; }
    bool IsCommandEnabled(int) const override { return true; }
    void ExecuteCommand(int id) override { m_log->executed.push_back(id); }

private:
    QString m_path;
    std::shared_ptr<FakeJournalLog> m_log;
    std::set<int> m_handled;
    QWidget* m_widget;
};

class FakeJournalFactory : public CJournalWindowFactory
{
public:
    explicit FakeJournalFactory(std::shared_ptr<FakeJournalLog> log, std::set<int> handled = {})
        : m_log(std::move(log)), m_handled(std::move(handled))
    {}
    std::unique_ptr<CJournalWindowContent> OpenJournal(const QString& path, CUserPrompts& prompts) override;

private:
    std::shared_ptr<FakeJournalLog> m_log;
    std::set<int> m_handled;
};

// A started application over a temporary settings file, runtime folder and journals.
class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString SettingsPath() const { return dir.filePath(QStringLiteral("Quillora.conf")); }
    QString RuntimeDir() const { return dir.filePath(QStringLiteral("run")); }
    std::unique_ptr<QSettings> Settings() const;
    // Creates an empty journal header file.
    QString MakeJournal(const QString& name);
    StartOptions Options() const;
    CJournalApp::StartResult Start(StartOptions options, std::set<int> handled = {});
    // Runs queued events until the queued arrangement has happened.
    void WaitForArrangement();

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::shared_ptr<FakeJournalLog> log = std::make_shared<FakeJournalLog>();
    std::unique_ptr<CJournalApp> app;
};

using testgui::WhenModal;
