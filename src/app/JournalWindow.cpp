#include "app/JournalWindow.h"

#include "doc/CDocDialogs.h"
#include "doc/CJournalDoc.h"
#include "doc/CommandIds.h"
#include "editor/CJournalView.h"
#include "store/CJournalStore.h"
#include "transfer/BackupCommands.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextDocument>

namespace {

class CJournalDocWindow : public CJournalWindowContent
{
public:
    CJournalDocWindow(CJournalDoc& doc, CUserPrompts& prompts, CDocDialogs& dialogs, CBackupDialogs* backupDialogs)
        : m_doc(&doc), m_prompts(prompts), m_dialogs(dialogs), m_backupDialogs(backupDialogs),
          m_path(QFileInfo(doc.PathName()).absoluteFilePath()), m_view(new CJournalView(doc, prompts))
    {
        m_view->setFrameShape(QFrame::NoFrame);
        QObject::connect(&doc, &CJournalDoc::TitleChanged, &m_context, [this] { NotifyTitleChanged(); });
        QObject::connect(&doc, &CJournalDoc::CloseRequested, &m_context, [this] { OnDocumentClosed(); });
        QObject::connect(doc.Editor(), &QTextDocument::modificationChanged, m_view,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::CommandStatesChanged, &m_context,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::CommandRequested, &m_context, [this](int id) { RequestCommand(id); });
    }
    ~CJournalDocWindow() override
    {
        // Until placed in a window, the content owns its view.
        if (m_view && !m_view->parent())
            delete m_view;
    }

    CJournalView* View() const { return m_view; }

    QWidget* Widget() override { return m_view; }
    QString Title() const override { return m_doc ? m_doc->Title() : QString(); }
    QString HeaderPath() const override { return m_path; }

    bool CloseJournal() override
    {
        m_closing = true;
        if (m_doc && !m_doc->OnCloseDocument(m_prompts)) {
            m_closing = false; // the entry could not be saved and the user keeps the journal open
            return false;
        }
        return true;
    }

    bool HandlesCommand(int id) const override
    {
        return IsDocumentCommand(id) || IsBackupCommand(id) || (m_view && m_view->HandlesCommand(id));
    }
    bool IsCommandEnabled(int id) const override
    {
        if (!m_doc || !m_view)
            return false;
        if (id == cmd::UndoAllChanges)
            return m_doc->CanUndoAllChanges();
        if (IsDocumentCommand(id) || IsBackupCommand(id))
            return true;
        return m_view->IsCommandEnabled(id);
    }
    std::optional<bool> IsCommandChecked(int id) const override
    {
        if (!m_view || IsDocumentCommand(id) || IsBackupCommand(id))
            return std::nullopt;
        if (const std::optional<TriState> state = m_view->CommandState(id))
            return *state == TriState::On;
        return std::nullopt;
    }
    bool UpdateAction(QAction& action, int id) const override
    {
        if (!m_view || !m_doc || !m_view->CommandState(id))
            return false;
        m_view->UpdateAction(action, id);
        return true;
    }
    void ExecuteCommand(int id) override
    {
        if (!m_doc || !m_view)
            return;
        switch (id) {
        case cmd::FileSave:
            (void)m_doc->OnSaveDocument(m_prompts);
            break;
        case cmd::NameAndPassword:
            m_doc->OnNameAndPassword(m_prompts, m_dialogs);
            break;
        case cmd::DeleteJournal:
            m_doc->OnDeleteJournal(m_prompts);
            break;
        case cmd::Information:
            m_doc->ShowJournalInformation(m_dialogs);
            break;
        case cmd::UndoAllChanges:
            m_doc->UndoAllChanges();
            break;
        case cmd::BackUpJournal:
            if (m_backupDialogs)
                (void)BackUpJournal(m_doc->Store().BasePath(), m_prompts, *m_backupDialogs);
            break;
        case cmd::RebuildIndex:
            if (m_backupDialogs)
                RebuildIndex(*m_doc, m_prompts, *m_backupDialogs);
            break;
        default:
            m_view->ExecuteCommand(id);
            break;
        }
    }

private:
    static bool IsDocumentCommand(int id)
    {
        switch (id) {
        case cmd::FileSave:
        case cmd::NameAndPassword:
        case cmd::DeleteJournal:
        case cmd::Information:
        case cmd::UndoAllChanges:
            return true;
        default:
            return false;
        }
    }

    bool IsBackupCommand(int id) const
    {
        return m_backupDialogs && (id == cmd::BackUpJournal || id == cmd::RebuildIndex);
    }

    // The document closed on its own (the journal was deleted): its window goes without saving anything.
    void OnDocumentClosed()
    {
        if (m_closing || !m_view)
            return;
        m_closing = true;
        for (QWidget* w = m_view; w; w = w->parentWidget()) {
            if (auto* window = qobject_cast<QMdiSubWindow*>(w)) {
                window->close();
                return;
            }
        }
    }

    QPointer<CJournalDoc> m_doc;
    CUserPrompts& m_prompts;
    CDocDialogs& m_dialogs;
    CBackupDialogs* m_backupDialogs;
    QString m_path;
    QPointer<CJournalView> m_view;
    bool m_closing = false;
    // The context of the connections above: they end with the content, not with the view it leaves behind.
    QObject m_context;
};

} // namespace

CJournalDocWindowFactory::CJournalDocWindowFactory(CUserPrompts& prompts, CDocDialogs& dialogs)
    : m_dialogs(dialogs), m_manager(prompts)
{}

CJournalDocWindowFactory::~CJournalDocWindowFactory() = default;

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::OpenJournal(const QString& path, CUserPrompts& prompts)
{
    return WindowFor(m_manager.OpenJournal(path), prompts);
}

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::NewJournal(CUserPrompts& prompts)
{
    return WindowFor(m_manager.NewJournal(m_dialogs), prompts);
}

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::WindowFor(CJournalDoc* doc, CUserPrompts& prompts)
{
    if (!doc)
        return nullptr;
    return std::make_unique<CJournalDocWindow>(*doc, prompts, m_dialogs, m_backupDialogs);
}

CJournalView* JournalViewOf(CJournalWindowContent* content)
{
    auto* window = dynamic_cast<CJournalDocWindow*>(content);
    return window ? window->View() : nullptr;
}
