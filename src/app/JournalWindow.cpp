/*
 * Joins one open journal document to its editor view and offers the pair as window content with a
 * title, a path and commands. The factory gets a document from its manager and wraps it; where
 * there is no document there is no content. HandlesCommand and IsCommandEnabled answer for a
 * command id, and ExecuteCommand passes it to the document, to a feature with its own dialogs or,
 * for ids it does not list, to the view. Document and view sit in QPointers, which turn null when
 * their object is destroyed, so the command methods test them first. CloseJournal and
 * OnDocumentClosed share m_closing, which keeps one close from starting another.
 */
#include "app/JournalWindow.h"

#include "app/ProgramDirectory.h"

#include "doc/CDocDialogs.h"
#include "doc/CJournalDoc.h"
#include "doc/CommandIds.h"
#include "editor/CJournalView.h"
#include "locate/QtLocateDialogs.h"
#include "print/PageSetup.h"
#include "store/CJournalStore.h"
#include "thought/CThoughtDlg.h"
#include "thought/ThoughtOfTheDay.h"
#include "topics/QtTopicsDialogs.h"
#include "transfer/BackupCommands.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"
#include "transfer/QtTransferDialogs.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Owns the view only until a parent widget takes it. From then on the parent deletes the view, and
// m_view becomes null by itself.
class CJournalDocWindow : public CJournalWindowContent
{
public:
    // printDialogs and backupDialogs may be null; their commands are then not claimed by this
    // class. The path is made absolute once, here, so HeaderPath keeps its value for the life of
    // the content.
    CJournalDocWindow(CJournalDoc& doc, CUserPrompts& prompts, CDocDialogs& dialogs, CPrintDialogs* printDialogs,
                      const PrintTopics& printTopics, CBackupDialogs* backupDialogs)
        : m_doc(&doc), m_prompts(prompts), m_dialogs(dialogs), m_printDialogs(printDialogs), m_printTopics(printTopics),
          m_backupDialogs(backupDialogs), m_path(QFileInfo(doc.PathName()).absoluteFilePath()),
          m_view(new CJournalView(doc, prompts)), m_locateDialogs(m_view),
          m_transferDialogs(m_view, static_cast<bool>(ProgramTopicFilter()), ProgramMarkTopics())
    {
        m_view->setFrameShape(QFrame::NoFrame);
        QObject::connect(&doc, &CJournalDoc::TitleChanged, &m_context, [this] { NotifyTitleChanged(); });
        QObject::connect(&doc, &CJournalDoc::CloseRequested, &m_context, [this] { OnDocumentClosed(); });
        QObject::connect(doc.Editor(), &QTextDocument::modificationChanged, m_view,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::CommandStatesChanged, &m_context,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::CommandRequested, &m_context, [this](int id) { RequestCommand(id); });
        // Both tests are needed: an id that nothing here handles counts as disabled, whatever
        // IsCommandEnabled alone would answer.
        m_view->SetCommandStates([this](int id) { return HandlesCommand(id) && IsCommandEnabled(id); });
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
        // Set before the document is asked to close, so that a CloseRequested arriving during the
        // call makes OnDocumentClosed return at once.
        m_closing = true;
        if (m_doc && !m_doc->OnCloseDocument(m_prompts)) {
            m_closing = false; // the entry could not be saved and the user keeps the journal open
            return false;
        }
        // Also reached when the document is already gone: with nothing left to save, the window
        // may close.
        return true;
    }

    bool HandlesCommand(int id) const override
    {
        // Without print dialogs the print ids fall through to the view's own answer.
        // IsBackupCommand makes the same test for its dialogs itself.
        return IsDocumentCommand(id) || (m_printDialogs && IsPrintCommand(id)) || IsBackupCommand(id) ||
               (m_view && m_view->HandlesCommand(id));
    }
    bool IsCommandEnabled(int id) const override
    {
        if (!m_doc || !m_view)
            return false;
        // Must come before the group test below: UndoAllChanges is also a document command, and
        // that test would enable it even with nothing to undo.
        if (id == cmd::UndoAllChanges)
            return m_doc->CanUndoAllChanges();
        if (IsDocumentCommand(id) || (m_printDialogs && IsPrintCommand(id)) || IsBackupCommand(id))
            return true;
        return m_view->IsCommandEnabled(id);
    }
    // nullopt means that the id has no check mark at all, while false means an unchecked one.
    std::optional<bool> IsCommandChecked(int id) const override
    {
        if (!m_view || IsDocumentCommand(id) || IsPrintCommand(id) || IsBackupCommand(id))
            return std::nullopt;
        // Every state other than On comes out as false, since a bool has no room for a third one.
        // UpdateAction leaves the action to the view instead.
        if (const std::optional<TriState> state = m_view->CommandState(id))
            return *state == TriState::On;
        return std::nullopt;
    }
    // False leaves the action untouched: the id has no state in the view, or the view or document
    // is gone.
    bool UpdateAction(QAction& action, int id) const override
    {
        if (!m_view || !m_doc || !m_view->CommandState(id))
            return false;
        m_view->UpdateAction(action, id);
        return true;
    }
    // Does not consult IsCommandEnabled, so a caller that wants disabled commands refused has to
    // ask before calling.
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
            // HandlesCommand does not claim this id for missing dialogs, but ExecuteCommand can be
            // called without asking it, so the pointer is tested again here. The index and print
            // cases do the same.
            if (m_backupDialogs)
                (void)BackUpJournal(m_doc->Store().BasePath(), m_prompts, *m_backupDialogs);
            break;
        case cmd::RebuildIndex:
            if (m_backupDialogs)
                RebuildIndex(*m_doc, m_prompts, *m_backupDialogs);
            break;
        case cmd::PageSetup:
            if (m_printDialogs)
                (void)EditPageSetup(m_doc->Store(), *m_printDialogs);
            break;
        case cmd::FilePrint:
            if (m_printDialogs)
                PrintJournal(*m_doc, m_prompts, *m_printDialogs, m_printTopics);
            break;
        case cmd::FilePrintPreview:
            if (m_printDialogs)
                PrintPreview(*m_doc, m_prompts, *m_printDialogs, m_printTopics);
            break;
        case cmd::TopicList: {
            CQtTopicsDialogs dialogs(m_view, m_prompts, ProgramDirectory());
            // textCursor() returns a copy. The view's own caret follows it only through
            // setTextCursor, so a refused insertion leaves the caret and selection as they were.
            QTextCursor caret = m_view->textCursor();
            if (InsertTopicHeading(*m_doc, caret, dialogs))
                m_view->setTextCursor(caret);
            // Gives the keyboard back to the entry text after the dialog, whether or not a heading
            // was inserted.
            m_view->setFocus();
            break;
        }
        case cmd::Bookmarks: {
            CQtTopicsDialogs dialogs(m_view, m_prompts, ProgramDirectory());
            (void)GoToBookmark(*m_doc, dialogs, m_prompts);
            m_view->setFocus();
            break;
        }
        case cmd::ThoughtOfTheDay:
            ShowThought();
            break;
        case cmd::Locate:
            // Locate and RepeatLocate use the same member object, which lasts as long as the
            // content, unlike the topics dialogs built anew for each command.
            LocateEntries(*m_doc, m_locateDialogs, m_prompts);
            break;
        case cmd::RepeatLocate:
            RepeatLastLocate(*m_doc, m_locateDialogs, m_prompts);
            break;
        case cmd::ImportBatch:
            ImportBatch(*m_doc, m_prompts, m_transferDialogs);
            break;
        case cmd::ImportEntry: {
            // Works on a copy of the caret, as TopicList does, but sets it back in every case; an
            // unmoved cursor changes nothing.
            QTextCursor cursor = m_view->textCursor();
            ImportIntoEntry(*m_doc, cursor, m_prompts);
            m_view->setTextCursor(cursor);
            break;
        }
        case cmd::ExportMultiple:
            ExportEntries(*m_doc, m_prompts, m_transferDialogs);
            break;
        case cmd::ExportEntry:
            ExportCurrentEntry(*m_doc, m_prompts);
            break;
        default:
            m_view->ExecuteCommand(id);
            break;
        }
    }

private:
    // An id added here also needs a case in ExecuteCommand. Without one it would count as handled
    // and enabled, yet end up in the view's ExecuteCommand.
    static bool IsDocumentCommand(int id)
    {
        switch (id) {
        case cmd::FileSave:
        case cmd::NameAndPassword:
        case cmd::DeleteJournal:
        case cmd::Information:
        case cmd::UndoAllChanges:
        case cmd::TopicList:
        case cmd::Bookmarks:
        case cmd::ThoughtOfTheDay:
        case cmd::Locate:
        case cmd::RepeatLocate:
        case cmd::ImportBatch:
        case cmd::ImportEntry:
        case cmd::ExportMultiple:
        case cmd::ExportEntry:
            return true;
        default:
            return false;
        }
    }

    // Includes the test for missing dialogs, so callers need not add it.
    bool IsBackupCommand(int id) const
    {
        return m_backupDialogs && (id == cmd::BackUpJournal || id == cmd::RebuildIndex);
    }

    // Looks at the id alone. HandlesCommand and IsCommandEnabled add the m_printDialogs test;
    // IsCommandChecked can do without it, as these ids have no check mark either way.
    static bool IsPrintCommand(int id)
    {
        return id == cmd::PageSetup || id == cmd::FilePrint || id == cmd::FilePrintPreview;
    }

    // The dialog runs its own event loop, in which the view can be destroyed; that is why m_view
    // is tested again before pasting.
    void ShowThought()
    {
        const QString programDirectory = ProgramDirectory();
        // Captures by reference, so it may be called only while ShowThought is running. The result
        // is true only if the dialog was accepted, not when it was closed or cancelled.
        auto runDialog = [&](const QList<ThemeEntry>& themes, CJournalStore& store, int month, int day) {
            CThoughtDlg dialog(themes, store, programDirectory, month, day, m_view->window());
            return dialog.exec() == QDialog::Accepted;
        };
        // Paste has filled the clipboard: it replaces the selection or goes in at the caret.
        if (ShowThoughtOfTheDay(*m_doc, m_prompts, programDirectory, runDialog) && m_view)
            m_view->ExecuteCommand(cmd::EditPaste);
    }

    // The document closed on its own (the journal was deleted): its window goes without saving anything.
    void OnDocumentClosed()
    {
        if (m_closing || !m_view)
            return;
        m_closing = true;
        // Other widgets may lie between the view and its MDI window, so the search climbs the
        // parents and closes the nearest QMdiSubWindow. If there is none, no window is closed.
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
    CPrintDialogs* m_printDialogs;
    PrintTopics m_printTopics;
    CBackupDialogs* m_backupDialogs;
    QString m_path;
    // Must stay declared before the two dialog members: members are initialized in declaration
    // order, and both of them receive this view.
    QPointer<CJournalView> m_view;
    QtLocateDialogs m_locateDialogs;
    QtTransferDialogs m_transferDialogs;
    bool m_closing = false;
    // The context of the connections above: they end with the content, not with the view it leaves behind.
    QObject m_context;
};

} // namespace

CJournalDocWindowFactory::CJournalDocWindowFactory(CUserPrompts& prompts, CDocDialogs& dialogs)
    : m_dialogs(dialogs), m_manager(prompts)
{}

CJournalDocWindowFactory::~CJournalDocWindowFactory() = default;

// The manager keeps the prompts given to the factory's constructor; the ones passed here go to the
// new window content.
std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::OpenJournal(const QString& path, CUserPrompts& prompts)
{
    return WindowFor(m_manager.OpenJournal(path), prompts);
}

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::NewJournal(CUserPrompts& prompts)
{
    return WindowFor(m_manager.NewJournal(m_dialogs), prompts);
}

// A null doc is passed on as a null content, so callers of OpenJournal and NewJournal must test
// the result.
std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::WindowFor(CJournalDoc* doc, CUserPrompts& prompts)
{
    if (!doc)
        return nullptr;
    return std::make_unique<CJournalDocWindow>(*doc, prompts, m_dialogs, m_printDialogs, m_printTopics,
                                               m_backupDialogs);
}

// Gives nullptr for null content and for content of another class, as dynamic_cast does, and also
// once the view has been destroyed. The content class is local to this file, so other code cannot
// make this cast itself.
CJournalView* JournalViewOf(CJournalWindowContent* content)
{
    auto* window = dynamic_cast<CJournalDocWindow*>(content);
    return window ? window->View() : nullptr;
}
