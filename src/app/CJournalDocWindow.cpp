/*
 * Joins one open journal document, its view and the dialogs that work on them into the content of
 * a journal window. Commands arrive by id: a table holds the document commands with what each
 * needs, and other ids go to the view. The highlighter for spelling as you type is made late,
 * since ApplySpellingSetting may first wait for a paint and then for a letter, and is called again
 * after each wait. A close can start from the window or from the document, and m_closing keeps one
 * from setting off the other again.
 */
#include "app/CJournalDocWindow.h"

#include "base/CUserPrompts.h"
#include "base/CommandIds.h"
#include "base/ProgramDirectory.h"
#include "doc/CDocDialogs.h"
#include "doc/JournalMerge.h"
#include "doc/RecoveryCopy.h"
#include "print/PageSetup.h"
#include "review/QtReviewDialogs.h"
#include "review/ReviewCommands.h"
#include "spell/CSpellCheckDlg.h"
#include "spell/SpellCheckSession.h"
#include "spell/SpellChecker.h"
#include "spell/SpellDictionaries.h"
#include "store/CJournalStore.h"
#include "thought/CThoughtDlg.h"
#include "thought/ThoughtOfTheDay.h"
#include "topics/QtTopicsDialogs.h"
#include "transfer/BackupMenuActions.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>

namespace {

// Calls then once, from the event loop, after the first paint of the widget it watches.
class AfterFirstPaint : public QObject
{
public:
    // The watched widget is the parent, so if it is destroyed without ever being painted, this
    // object goes too and the function is not called.
    AfterFirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            watched->removeEventFilter(this);
            // The filter sees the event before the widget has painted, so the call is queued to
            // come after it. The widget is the context, not this object, which deleteLater may
            // remove first; if the widget goes, the call is dropped.
            QTimer::singleShot(0, parent(), m_then);
            deleteLater();
        }
        // False lets the paint go on to the widget.
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_done = false;
};

// Digits, spaces and punctuation do not count: "12:30" gives false, "12 May" gives true, and an
// empty entry gives false. The whole text is copied on each call.
bool HoldsALetter(const QTextDocument& document)
{
    const QString text = document.toPlainText();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

} // namespace

// The print and backup dialogs may be null; the table commands that need them are then not run.
// m_view must stay declared before the dialog members, because they are given it while the members
// are being set up.
CJournalDocWindow::CJournalDocWindow(CJournalDoc& doc, CUserPrompts& prompts, CDocDialogs& dialogs,
                                     CPrintDialogs* printDialogs, const PrintTopics& printTopics,
                                     CBackupDialogs* backupDialogs)
    : m_doc(&doc), m_prompts(prompts), m_dialogs(dialogs), m_printDialogs(printDialogs), m_printTopics(printTopics),
      m_backupDialogs(backupDialogs), m_path(QFileInfo(doc.PathName()).absoluteFilePath()),
      m_view(new CJournalView(doc, prompts)), m_locateDialogs(m_view),
      m_transferDialogs(m_view, static_cast<bool>(ProgramTopicFilter()), ProgramMarkTopics()),
      m_foreignDialogs(m_view, static_cast<bool>(ProgramTopicFilter()), ProgramMarkTopics())
{
    m_view->setFrameShape(QFrame::NoFrame);
    // m_context is a member, so the connections that name it as receiver end with this object and
    // their handlers cannot run on it afterwards.
    QObject::connect(&doc, &CJournalDoc::titleChanged, &m_context, [this] { NotifyTitleChanged(); });
    QObject::connect(&doc, &CJournalDoc::closeRequested, &m_context, [this] { OnDocumentClosed(); });
    QObject::connect(doc.Editor(), &QTextDocument::modificationChanged, m_view,
                     [this] { NotifyCommandStatesChanged(); });
    QObject::connect(m_view, &CJournalView::commandStatesChanged, &m_context, [this] { NotifyCommandStatesChanged(); });
    QObject::connect(m_view, &CJournalView::commandRequested, &m_context, [this](int id) { RequestCommand(id); });
    // HandlesCommand is asked first, so an id that neither the table nor the view handles counts
    // as disabled.
    m_view->SetCommandStates([this](int id) { return HandlesCommand(id) && IsCommandEnabled(id); });
    // Words ignored from the context menu are ignored until the day changes.
    QObject::connect(&doc, &CJournalDoc::titleChanged, &m_context, [this] {
        if (m_highlighter)
            m_highlighter->ClearIgnoredWords();
    });
    m_view->SetContextMenuExtension([this](QMenu& menu, const QPoint& pos) { AddSpellingItems(menu, pos); });
}

CJournalDocWindow::~CJournalDocWindow()
{
    // Until placed in a window, the content owns its view.
    if (m_view && !m_view->parent())
        delete m_view;
}

void CJournalDocWindow::SetSpellingAsYouType(std::function<bool()> enabled)
{
    // Kept as a function and not as a value, so that each ApplySpellingSetting reads the choice as
    // it is then.
    m_spellingAsYouType = std::move(enabled);
    ApplySpellingSetting();
}

void CJournalDocWindow::OnSettingsChanged()
{
    ApplySpellingSetting();
    // Without a function in m_recoveryCopies the document's setting is left alone; one that
    // answers false gives the document an empty path instead of the folder.
    if (m_doc && m_recoveryCopies)
        m_doc->SetRecoveryCopies(m_recoveryCopies() ? RecoveryFolder() : QString());
}

void CJournalDocWindow::ShowOnThisDayIfAny()
{
    if (!m_doc || !m_view)
        return;
    QtReviewDialogs dialogs(m_view);
    ShowOnThisDay(*m_doc, dialogs, m_prompts, true);
}

bool CJournalDocWindow::CloseJournal()
{
    // Set before the document closes, so that a closeRequested it sends on the way is ignored by
    // OnDocumentClosed. A refusal sets it back, or a later deletion of the journal would leave its
    // window standing. With no document there is nothing to save and the close succeeds.
    m_closing = true;
    if (m_doc && !m_doc->OnCloseDocument(m_prompts)) {
        m_closing = false; // the entry could not be saved and the user keeps the journal open
        return false;
    }
    return true;
}

const CJournalDocWindow::DocumentCommand* CJournalDocWindow::FindDocumentCommand(int id)
{
    using W = CJournalDocWindow;
    // Each row holds the id, the dialogs needed, whether the command puts text into the entry, and
    // the action. The table is static, so the pointer returned stays valid, and null means the id
    // is not a document command. The actions use the document, the view and the dialogs without
    // testing them; ExecuteCommand does that beforehand.
    static const DocumentCommand kCommands[] = {
        {cmd::FileSave, Needs::Nothing, false, [](W& w) { (void)w.m_doc->OnSaveDocument(w.m_prompts); }},
        {cmd::NameAndPassword, Needs::Nothing, false,
         [](W& w) { w.m_doc->OnNameAndPassword(w.m_prompts, w.m_dialogs); }},
        {cmd::DeleteJournal, Needs::Nothing, false, [](W& w) { w.m_doc->OnDeleteJournal(w.m_prompts); }},
        {cmd::Information, Needs::Nothing, false, [](W& w) { w.m_doc->ShowJournalInformation(w.m_dialogs); }},
        {cmd::UndoAllChanges, Needs::Nothing, false, [](W& w) { w.m_doc->UndoAllChanges(); }},
        {cmd::MergeJournal, Needs::Nothing, false, [](W& w) { MergeAnotherJournal(*w.m_doc, w.m_prompts); }},
        {cmd::BackUpJournal, Needs::BackupDialogs, false,
         [](W& w) { (void)BackUpJournal(w.m_doc->Store().BasePath(), w.m_prompts, *w.m_backupDialogs); }},
        {cmd::RebuildIndex, Needs::BackupDialogs, false,
         [](W& w) { RebuildIndex(*w.m_doc, w.m_prompts, *w.m_backupDialogs); }},
        {cmd::PageSetup, Needs::PrintDialogs, false,
         [](W& w) { (void)EditPageSetup(w.m_doc->Store(), *w.m_printDialogs); }},
        {cmd::FilePrint, Needs::PrintDialogs, false,
         [](W& w) { PrintJournal(*w.m_doc, w.m_prompts, *w.m_printDialogs, w.m_printTopics); }},
        {cmd::FilePrintPreview, Needs::PrintDialogs, false,
         [](W& w) { PrintPreview(*w.m_doc, w.m_prompts, *w.m_printDialogs, w.m_printTopics); }},
        {cmd::TopicList, Needs::Nothing, true,
         [](W& w) {
             CQtTopicsDialogs dialogs(w.m_view, w.m_prompts, ProgramDirectory());
             // textCursor returns a copy, so the view's own caret moves only when the copy is set
             // back, which is done here only if a heading went in.
             QTextCursor caret = w.m_view->textCursor();
             if (InsertTopicHeading(*w.m_doc, caret, dialogs))
                 w.m_view->setTextCursor(caret);
             w.m_view->setFocus();
         }},
        {cmd::Bookmarks, Needs::Nothing, false,
         [](W& w) {
             CQtTopicsDialogs dialogs(w.m_view, w.m_prompts, ProgramDirectory());
             (void)GoToBookmark(*w.m_doc, dialogs, w.m_prompts);
             w.m_view->setFocus();
         }},
        {cmd::ThoughtOfTheDay, Needs::Nothing, false, [](W& w) { w.ShowThought(); }},
        {cmd::JournalOverview, Needs::Nothing, false,
         [](W& w) {
             QtReviewDialogs dialogs(w.m_view);
             ShowJournalOverview(*w.m_doc, dialogs, w.m_prompts, JournalDate::Today());
         }},
        {cmd::OnThisDay, Needs::Nothing, false,
         [](W& w) {
             QtReviewDialogs dialogs(w.m_view);
             ShowOnThisDay(*w.m_doc, dialogs, w.m_prompts);
         }},
        {cmd::SpellCheck, Needs::Nothing, true,
         [](W& w) {
             // Takes the shared checker itself, so the check does not depend on the highlighter or
             // on spelling as you type being turned on.
             RunSpellCheck(*w.m_view, SpellChecker::Shared(ProgramDirectory()), UserDictionaryPath(), w.m_prompts);
             if (w.m_highlighter)
                 w.m_highlighter->rehighlight(); // words added in the check are known now
             w.m_view->setFocus();
         }},
        {cmd::Locate, Needs::Nothing, false, [](W& w) { LocateEntries(*w.m_doc, w.m_locateDialogs, w.m_prompts); }},
        {cmd::RepeatLocate, Needs::Nothing, false,
         [](W& w) { RepeatLastLocate(*w.m_doc, w.m_locateDialogs, w.m_prompts); }},
        {cmd::ImportBatch, Needs::Nothing, false,
         [](W& w) { ImportBatch(*w.m_doc, w.m_prompts, w.m_transferDialogs); }},
        {cmd::ImportEntry, Needs::Nothing, true,
         [](W& w) {
             // The import works on a copy of the cursor, which is then set back so that the caret
             // follows it.
             QTextCursor cursor = w.m_view->textCursor();
             ImportIntoEntry(*w.m_doc, cursor, w.m_prompts);
             w.m_view->setTextCursor(cursor);
         }},
        {cmd::ExportMultiple, Needs::Nothing, false,
         [](W& w) { ExportEntries(*w.m_doc, w.m_prompts, w.m_transferDialogs); }},
        {cmd::ExportEntry, Needs::Nothing, false, [](W& w) { ExportCurrentEntry(*w.m_doc, w.m_prompts); }},
        {cmd::ImportForeign, Needs::Nothing, false,
         [](W& w) { ImportFromAnotherProgram(*w.m_doc, w.m_prompts, w.m_foreignDialogs); }},
        {cmd::ExportBook, Needs::Nothing, false,
         [](W& w) { ExportAsMarkdownOrHtml(*w.m_doc, w.m_prompts, w.m_foreignDialogs); }},
    };
    for (const DocumentCommand& command : kCommands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

// This test stands behind the unchecked use of m_printDialogs and m_backupDialogs in the table, so
// a new row that uses one of them must name it in its needs.
bool CJournalDocWindow::HasWhatItNeeds(const DocumentCommand& command) const
{
    switch (command.needs) {
    case Needs::PrintDialogs:
        return m_printDialogs != nullptr;
    case Needs::BackupDialogs:
        return m_backupDialogs != nullptr;
    case Needs::Nothing:
        break;
    }
    return true;
}

bool CJournalDocWindow::HandlesCommand(int id) const
{
    // Tells whether the id belongs here, not whether the command can run now; that is the part of
    // IsCommandEnabled.
    const DocumentCommand* command = FindDocumentCommand(id);
    return (command && HasWhatItNeeds(*command)) || (m_view && m_view->HandlesCommand(id));
}

bool CJournalDocWindow::IsCommandEnabled(int id) const
{
    if (!m_doc || !m_view)
        return false;
    // Asked before the table is searched, as the table would count the command as enabled even
    // with nothing to undo.
    if (id == cmd::UndoAllChanges)
        return m_doc->CanUndoAllChanges();
    // On a read-only entry, for example, TopicList is disabled, while FilePrint stays enabled if
    // print dialogs were given.
    const DocumentCommand* command = FindDocumentCommand(id);
    // The commands that put text into the entry take none on a read-only one, as typing does not.
    if (command && command->takesText && m_view->isReadOnly())
        return false;
    if (command && HasWhatItNeeds(*command))
        return true;
    return m_view->IsCommandEnabled(id);
}

std::optional<bool> CJournalDocWindow::IsCommandChecked(int id) const
{
    // No value means that the command has no check mark, which is so for each command in the
    // table.
    if (!m_view || FindDocumentCommand(id))
        return std::nullopt;
    // Any state other than On gives false, so a command that is neither clearly on nor off shows
    // unchecked.
    if (const std::optional<TriState> state = m_view->CommandState(id))
        return *state == TriState::On;
    return std::nullopt;
}

bool CJournalDocWindow::UpdateAction(QAction& action, int id) const
{
    // False tells the caller that the action was left untouched, because the view keeps no state
    // for this id.
    if (!m_view || !m_doc || !m_view->CommandState(id))
        return false;
    m_view->UpdateAction(action, id);
    return true;
}

void CJournalDocWindow::ExecuteCommand(int id)
{
    if (!m_doc || !m_view)
        return;
    const DocumentCommand* command = FindDocumentCommand(id);
    if (!command) {
        m_view->ExecuteCommand(id);
        return;
    }
    // Repeats the tests of IsCommandEnabled, so that an id sent without asking first neither
    // reaches a null dialog pointer nor puts text into a read-only entry. Such a command is
    // dropped without a message.
    if (HasWhatItNeeds(*command) && !(command->takesText && m_view->isReadOnly()))
        command->run(*this);
}

void CJournalDocWindow::ApplySpellingSetting()
{
    // This method can be called again at each change: it works out from the present state whether
    // to wait, to make the highlighter or to remove it. A setting function that was never given
    // counts as off.
    const bool wanted = m_spellingAsYouType && m_spellingAsYouType();
    // The dictionary is loaded once the entry has been shown, and only when there is a word to mark: the first
    // window does not wait for it, and a new day's empty entry does not carry it until the first word is typed.
    if (wanted && m_doc && m_view && !m_shown) {
        // One watcher is enough however often the settings change before the paint, since the
        // setting is read afresh when it fires.
        if (!m_waitingForPaint) {
            m_waitingForPaint = true;
            // A scroll area paints its contents on the viewport, so that is the widget to watch.
            new AfterFirstPaint(m_view->viewport(), [this] {
                m_shown = true;
                ApplySpellingSetting();
            });
        }
        return;
    }
    // Once the dictionary is loaded, for another journal say, waiting would save nothing, and the
    // highlighter is made even for an empty entry.
    if (wanted && m_doc && !m_highlighter && !SpellChecker::IsSharedLoaded() && !HoldsALetter(*m_doc->Editor())) {
        // The connection serves as its own flag: it tests true while it stands, so a second call
        // does not add a second handler.
        if (!m_waitingForWord)
            m_waitingForWord = QObject::connect(m_doc->Editor(), &QTextDocument::contentsChanged, &m_context, [this] {
                if (m_doc && HoldsALetter(*m_doc->Editor())) {
                    // Cut at the first letter, as otherwise each later change would read the whole
                    // text again.
                    QObject::disconnect(m_waitingForWord);
                    ApplySpellingSetting();
                }
            });
        return;
    }
    // Also ends the wait when spelling was turned off before a letter came. Without a standing
    // connection this does nothing.
    QObject::disconnect(m_waitingForWord);
    SpellChecker* checker = wanted ? SpellChecker::Shared(ProgramDirectory()) : nullptr;
    if (!checker || !m_doc) {
        // Reached when spelling is off, when no checker could be had or when the document is gone.
        // Deleting a null pointer does nothing, so no test is needed.
        delete m_highlighter;
        return;
    }
    // An existing highlighter is kept, and with it the words ignored so far.
    if (!m_highlighter)
        m_highlighter = new SpellHighlighter(m_doc->Editor(), *checker);
}

// Over a marked word: its suggestions, Add to dictionary and Ignore, above the menu's own items.
void CJournalDocWindow::AddSpellingItems(QMenu& menu, const QPoint& pos)
{
    QString word;
    int start = 0;
    // The word is looked up where the menu was asked for, which need not be where the caret
    // stands. pos has to be in viewport coordinates, as cursorForPosition expects.
    if (!m_highlighter || !m_view ||
        !m_highlighter->IsMisspelledAt(m_view->cursorForPosition(pos).position(), &word, &start))
        return;
    // Everything goes in before this item, so the order stays suggestions, Add to dictionary,
    // Ignore, separator. In an empty menu it is null, which makes Qt append instead.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    const bool editable = !m_view->isReadOnly();
    // At most five; mid gives a shorter list as it is.
    const QStringList suggestions = m_highlighter->Checker().Suggestions(word).mid(0, 5);
    for (const QString& suggestion : suggestions) {
        auto* item = new QAction(suggestion, &menu);
        item->setEnabled(editable);
        // The values are copied because the item is triggered after this method has returned. For
        // "teh" at position 10, the three characters from 10 on are replaced.
        QObject::connect(item, &QAction::triggered, m_view, [this, start, word, suggestion] {
            ReplaceWord(*m_view->document(), start, int(word.size()), suggestion);
        });
        menu.insertAction(first, item);
    }
    auto* add = new QAction(QStringLiteral("Add to dictionary"), &menu);
    QObject::connect(add, &QAction::triggered, m_view, [this, word] {
        // The checker learns the word first, so it is known in this run even when writing it to
        // the user's dictionary fails.
        m_highlighter->Checker().AddWord(word);
        if (!AddToWordList(UserDictionaryPath(), word))
            m_prompts.ShowMessage(QStringLiteral("The word could not be added to your dictionary."));
        m_highlighter->rehighlight();
    });
    auto* ignore = new QAction(QStringLiteral("Ignore"), &menu);
    // Goes to the highlighter alone, not to the checker or the dictionary file, and is forgotten
    // when a title change clears the ignored words.
    QObject::connect(ignore, &QAction::triggered, m_view, [this, word] { m_highlighter->IgnoreWord(word); });
    menu.insertAction(first, add);
    menu.insertAction(first, ignore);
    menu.insertSeparator(first);
}

void CJournalDocWindow::ShowThought()
{
    const QString programDirectory = ProgramDirectory();
    QTextDocumentFragment thought;
    // Handed to ShowThoughtOfTheDay, which supplies the themes and the date. It captures local
    // variables by reference, so it must not be kept beyond this method. The pasted text comes
    // back through thought, which stays empty if the dialog is cancelled.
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
        // The view, the document and the read-only state are tested after the dialog, because its
        // event loop can let the journal close or change meanwhile.
        QTextCursor caret = m_view->textCursor();
        InsertThought(caret, thought, m_doc->JournalCharFormat());
        m_view->setTextCursor(caret);
    }
}

// The document closed on its own (the journal was deleted): its window goes without saving anything.
void CJournalDocWindow::OnDocumentClosed()
{
    if (m_closing || !m_view)
        return;
    // Set before the window closes, so a further closeRequested in the meantime is ignored.
    m_closing = true;
    // The view may sit several levels below its window, so the parents are followed up to the
    // first QMdiSubWindow. A view not yet placed in one leaves nothing to close.
    for (QWidget* w = m_view; w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(w)) {
            window->close();
            return;
        }
    }
}
