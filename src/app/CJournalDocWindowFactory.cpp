#include "app/CJournalDocWindowFactory.h"

#include "base/CUserPrompts.h"
#include "base/ProgramDirectory.h"

#include "base/CommandIds.h"
#include "doc/CDocDialogs.h"
#include "doc/CJournalDoc.h"
#include "doc/JournalMerge.h"
#include "doc/RecoveryCopy.h"
#include "editor/CJournalView.h"
#include "locate/QtLocateDialogs.h"
#include "print/PageSetup.h"
#include "review/QtReviewDialogs.h"
#include "review/ReviewCommands.h"
#include "spell/CSpellCheckDlg.h"
#include "spell/SpellCheckSession.h"
#include "spell/SpellChecker.h"
#include "spell/SpellDictionaries.h"
#include "spell/SpellHighlighter.h"
#include "store/CJournalStore.h"
#include "thought/CThoughtDlg.h"
#include "thought/ThoughtOfTheDay.h"
#include "topics/QtTopicsDialogs.h"
#include "transfer/BackupCommands.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"
#include "transfer/QtForeignTransferDialogs.h"
#include "transfer/QtTransferDialogs.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <functional>

namespace {

// Calls then once, from the event loop, after the first paint of the widget it watches.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), m_then);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_done = false;
};

class CJournalDocWindow : public CJournalWindowContent
{
public:
    CJournalDocWindow(CJournalDoc& doc, CUserPrompts& prompts, CDocDialogs& dialogs, CPrintDialogs* printDialogs,
                      const PrintTopics& printTopics, CBackupDialogs* backupDialogs)
        : m_doc(&doc), m_prompts(prompts), m_dialogs(dialogs), m_printDialogs(printDialogs), m_printTopics(printTopics),
          m_backupDialogs(backupDialogs), m_path(QFileInfo(doc.PathName()).absoluteFilePath()),
          m_view(new CJournalView(doc, prompts)), m_locateDialogs(m_view),
          m_transferDialogs(m_view, static_cast<bool>(ProgramTopicFilter()), ProgramMarkTopics()),
          m_foreignDialogs(m_view, static_cast<bool>(ProgramTopicFilter()), ProgramMarkTopics())
    {
        m_view->setFrameShape(QFrame::NoFrame);
        QObject::connect(&doc, &CJournalDoc::titleChanged, &m_context, [this] { NotifyTitleChanged(); });
        QObject::connect(&doc, &CJournalDoc::closeRequested, &m_context, [this] { OnDocumentClosed(); });
        QObject::connect(doc.Editor(), &QTextDocument::modificationChanged, m_view,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::commandStatesChanged, &m_context,
                         [this] { NotifyCommandStatesChanged(); });
        QObject::connect(m_view, &CJournalView::commandRequested, &m_context, [this](int id) { RequestCommand(id); });
        m_view->SetCommandStates([this](int id) { return HandlesCommand(id) && IsCommandEnabled(id); });
        // Words ignored from the context menu are ignored until the day changes.
        QObject::connect(&doc, &CJournalDoc::titleChanged, &m_context, [this] {
            if (m_highlighter)
                m_highlighter->ClearIgnoredWords();
        });
        m_view->SetContextMenuExtension([this](QMenu& menu, const QPoint& pos) { AddSpellingItems(menu, pos); });
    }

    // Whether misspelled words are marked as the user types; asked again when the settings change.
    void SetSpellingAsYouType(std::function<bool()> enabled)
    {
        m_spellingAsYouType = std::move(enabled);
        ApplySpellingSetting();
    }
    void OnSettingsChanged() override
    {
        ApplySpellingSetting();
        if (m_doc && m_recoveryCopies)
            m_doc->SetRecoveryCopies(m_recoveryCopies() ? RecoveryFolder() : QString());
    }
    void SetRecoveryCopies(std::function<bool()> enabled) { m_recoveryCopies = std::move(enabled); }
    void ShowOnThisDayIfAny() override
    {
        if (!m_doc || !m_view)
            return;
        QtReviewDialogs dialogs(m_view);
        ShowOnThisDay(*m_doc, dialogs, m_prompts, true);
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
        return IsDocumentCommand(id) || (m_printDialogs && IsPrintCommand(id)) || IsBackupCommand(id) ||
               (m_view && m_view->HandlesCommand(id));
    }
    bool IsCommandEnabled(int id) const override
    {
        if (!m_doc || !m_view)
            return false;
        if (id == cmd::UndoAllChanges)
            return m_doc->CanUndoAllChanges();
        // The commands that put text into the entry take none on a read-only one, as typing does not.
        if (TakesText(id) && m_view->isReadOnly())
            return false;
        if (IsDocumentCommand(id) || (m_printDialogs && IsPrintCommand(id)) || IsBackupCommand(id))
            return true;
        return m_view->IsCommandEnabled(id);
    }
    std::optional<bool> IsCommandChecked(int id) const override
    {
        if (!m_view || IsDocumentCommand(id) || IsPrintCommand(id) || IsBackupCommand(id))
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
        if (!m_doc || !m_view || (TakesText(id) && m_view->isReadOnly()))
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
        case cmd::MergeJournal:
            MergeAnotherJournal(*m_doc, m_prompts);
            break;
        case cmd::BackUpJournal:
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
            QTextCursor caret = m_view->textCursor();
            if (InsertTopicHeading(*m_doc, caret, dialogs))
                m_view->setTextCursor(caret);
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
        case cmd::JournalOverview: {
            QtReviewDialogs dialogs(m_view);
            ShowJournalOverview(*m_doc, dialogs, m_prompts, JournalDate::Today());
            break;
        }
        case cmd::OnThisDay: {
            QtReviewDialogs dialogs(m_view);
            ShowOnThisDay(*m_doc, dialogs, m_prompts);
            break;
        }
        case cmd::SpellCheck:
            RunSpellCheck(*m_view, SpellChecker::Shared(ProgramDirectory()), UserDictionaryPath(), m_prompts);
            if (m_highlighter)
                m_highlighter->rehighlight(); // words added in the check are known now
            m_view->setFocus();
            break;
        case cmd::Locate:
            LocateEntries(*m_doc, m_locateDialogs, m_prompts);
            break;
        case cmd::RepeatLocate:
            RepeatLastLocate(*m_doc, m_locateDialogs, m_prompts);
            break;
        case cmd::ImportBatch:
            ImportBatch(*m_doc, m_prompts, m_transferDialogs);
            break;
        case cmd::ImportEntry: {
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
        case cmd::ImportForeign:
            ImportFromAnotherProgram(*m_doc, m_prompts, m_foreignDialogs);
            break;
        case cmd::ExportBook:
            ExportAsMarkdownOrHtml(*m_doc, m_prompts, m_foreignDialogs);
            break;
        default:
            m_view->ExecuteCommand(id);
            break;
        }
    }

private:
    // Document commands that put text into the entry (the spelling check changes its words).
    static bool TakesText(int id) { return id == cmd::TopicList || id == cmd::ImportEntry || id == cmd::SpellCheck; }

    static bool IsDocumentCommand(int id)
    {
        switch (id) {
        case cmd::FileSave:
        case cmd::NameAndPassword:
        case cmd::DeleteJournal:
        case cmd::Information:
        case cmd::UndoAllChanges:
        case cmd::MergeJournal:
        case cmd::TopicList:
        case cmd::Bookmarks:
        case cmd::ThoughtOfTheDay:
        case cmd::JournalOverview:
        case cmd::OnThisDay:
        case cmd::SpellCheck:
        case cmd::Locate:
        case cmd::RepeatLocate:
        case cmd::ImportBatch:
        case cmd::ImportEntry:
        case cmd::ExportMultiple:
        case cmd::ExportEntry:
        case cmd::ImportForeign:
        case cmd::ExportBook:
            return true;
        default:
            return false;
        }
    }

    bool IsBackupCommand(int id) const
    {
        return m_backupDialogs && (id == cmd::BackUpJournal || id == cmd::RebuildIndex);
    }

    static bool IsPrintCommand(int id)
    {
        return id == cmd::PageSetup || id == cmd::FilePrint || id == cmd::FilePrintPreview;
    }

    void ApplySpellingSetting()
    {
        const bool wanted = m_spellingAsYouType && m_spellingAsYouType();
        // The dictionary is loaded once the entry has been shown: the first window does not wait for it, nor
        // carry it before it is seen.
        if (wanted && m_doc && m_view && !m_shown) {
            if (!m_waitingForPaint) {
                m_waitingForPaint = true;
                new AfterFirstPaint(m_view->viewport(), [this] {
                    m_shown = true;
                    ApplySpellingSetting();
                });
            }
            return;
        }
        SpellChecker* checker = wanted ? SpellChecker::Shared(ProgramDirectory()) : nullptr;
        if (!checker || !m_doc) {
            delete m_highlighter;
            return;
        }
        if (!m_highlighter)
            m_highlighter = new SpellHighlighter(m_doc->Editor(), *checker);
    }

    // Over a marked word: its suggestions, Add to dictionary and Ignore, above the menu's own items.
    void AddSpellingItems(QMenu& menu, const QPoint& pos)
    {
        QString word;
        int start = 0;
        if (!m_highlighter || !m_view ||
            !m_highlighter->IsMisspelledAt(m_view->cursorForPosition(pos).position(), &word, &start))
            return;
        QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
        const bool editable = !m_view->isReadOnly();
        const QStringList suggestions = m_highlighter->Checker().Suggestions(word).mid(0, 5);
        for (const QString& suggestion : suggestions) {
            auto* item = new QAction(suggestion, &menu);
            item->setEnabled(editable);
            QObject::connect(item, &QAction::triggered, m_view, [this, start, word, suggestion] {
                ReplaceWord(*m_view->document(), start, int(word.size()), suggestion);
            });
            menu.insertAction(first, item);
        }
        auto* add = new QAction(QStringLiteral("Add to dictionary"), &menu);
        QObject::connect(add, &QAction::triggered, m_view, [this, word] {
            m_highlighter->Checker().AddWord(word);
            if (!AddToWordList(UserDictionaryPath(), word))
                m_prompts.ShowMessage(QStringLiteral("The word could not be added to your dictionary."));
            m_highlighter->rehighlight();
        });
        auto* ignore = new QAction(QStringLiteral("Ignore"), &menu);
        QObject::connect(ignore, &QAction::triggered, m_view, [this, word] { m_highlighter->IgnoreWord(word); });
        menu.insertAction(first, add);
        menu.insertAction(first, ignore);
        menu.insertSeparator(first);
    }

    void ShowThought()
    {
        const QString programDirectory = ProgramDirectory();
        QTextDocumentFragment thought;
        auto runDialog = [&](const QList<ThemeEntry>& themes, CJournalStore& store, int month, int day) {
            CThoughtDlg dialog(themes, store, programDirectory, month, day, m_view->window());
            dialog.SetPasteAllowed(!m_view->isReadOnly());
            if (dialog.exec() != QDialog::Accepted)
                return false;
            thought = dialog.Pasted();
            return true;
        };
        // Paste has filled the clipboard too; the thought replaces the selection or goes in at the caret.
        if (ShowThoughtOfTheDay(*m_doc, m_prompts, programDirectory, runDialog) && m_view && m_doc &&
            !m_view->isReadOnly()) {
            QTextCursor caret = m_view->textCursor();
            InsertThought(caret, thought, m_doc->JournalCharFormat());
            m_view->setTextCursor(caret);
        }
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
    CPrintDialogs* m_printDialogs;
    PrintTopics m_printTopics;
    CBackupDialogs* m_backupDialogs;
    QString m_path;
    QPointer<CJournalView> m_view;
    std::function<bool()> m_spellingAsYouType;
    std::function<bool()> m_recoveryCopies;
    QPointer<SpellHighlighter> m_highlighter;
    bool m_shown = false;           // the entry has been painted once
    bool m_waitingForPaint = false; // for that first paint, to load the dictionary after it
    QtLocateDialogs m_locateDialogs;
    QtTransferDialogs m_transferDialogs;
    QtForeignTransferDialogs m_foreignDialogs;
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
    m_manager.SetRecoveryCopies(m_recoveryCopies && m_recoveryCopies() ? RecoveryFolder() : QString());
    CJournalDoc* doc = m_manager.OpenJournal(path);
    auto window = WindowFor(doc, prompts);
    if (window) {
        // Asked once the window shows, so the user sees which journal the question is about.
        QTimer::singleShot(0, doc, [this, doc] { m_manager.OfferRecoveryCopies(*doc); });
    }
    return window;
}

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::NewJournal(CUserPrompts& prompts)
{
    m_manager.SetRecoveryCopies(m_recoveryCopies && m_recoveryCopies() ? RecoveryFolder() : QString());
    return WindowFor(m_manager.NewJournal(m_dialogs), prompts);
}

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::WindowFor(CJournalDoc* doc, CUserPrompts& prompts)
{
    if (!doc)
        return nullptr;
    auto window =
        std::make_unique<CJournalDocWindow>(*doc, prompts, m_dialogs, m_printDialogs, m_printTopics, m_backupDialogs);
    window->SetSpellingAsYouType(m_spellingAsYouType);
    window->SetRecoveryCopies(m_recoveryCopies);
    return window;
}

CJournalView* JournalViewOf(CJournalWindowContent* content)
{
    auto* window = dynamic_cast<CJournalDocWindow*>(content);
    return window ? window->View() : nullptr;
}

bool CJournalDocWindowFactory::SaveEveryEntry(const std::function<void(const QString& failure)>& unsaved)
{
    return m_manager.SaveEveryEntry([&](CJournalDoc& doc, const QString& reason) {
        if (unsaved)
            unsaved(QStringLiteral("The entry in %1 could not be saved: %2").arg(doc.Title(), reason));
    });
}
