#pragma once

#include "app/CJournalWindowContent.h"
#include "doc/CJournalDoc.h"
#include "editor/CJournalView.h"
#include "locate/QtLocateDialogs.h"
#include "print/PrintJournal.h"
#include "spell/SpellHighlighter.h"
#include "transfer/QtForeignTransferDialogs.h"
#include "transfer/QtTransferDialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CBackupDialogs;
class CDocDialogs;
class CPrintDialogs;
class CUserPrompts;
class QAction;
class QMenu;
class QPoint;

// The content of a journal window: one document in its entry view, and the router of every command the window
// gets. The document's own commands (saving, the journal's dialogs, topics, Locate, import and export, ...) run
// here; printing and backup only when their dialogs were given; every other command goes to the view.
class CJournalDocWindow : public CJournalWindowContent
{
public:
    // prompts and dialogs must outlive the window; printDialogs and backupDialogs may be null (their commands are
    // then left alone).
    CJournalDocWindow(CJournalDoc& doc, CUserPrompts& prompts, CDocDialogs& dialogs, CPrintDialogs* printDialogs,
                      const PrintTopics& printTopics, CBackupDialogs* backupDialogs);
    ~CJournalDocWindow() override;

    // Whether misspelled words are marked as the user types; asked again when the settings change.
    void SetSpellingAsYouType(std::function<bool()> enabled);
    // Whether the journal keeps recovery copies of the text being typed; asked again when the settings change.
    void SetRecoveryCopies(std::function<bool()> enabled) { m_recoveryCopies = std::move(enabled); }

    CJournalView* View() const { return m_view; }

    QWidget* Widget() override { return m_view; }
    QString Title() const override { return m_doc ? m_doc->Title() : QString(); }
    QString HeaderPath() const override { return m_path; }
    bool CloseJournal() override;
    void OnSettingsChanged() override;
    void ShowOnThisDayIfAny() override;

    bool HandlesCommand(int id) const override;
    bool IsCommandEnabled(int id) const override;
    std::optional<bool> IsCommandChecked(int id) const override;
    bool UpdateAction(QAction& action, int id) const override;
    void ExecuteCommand(int id) override;

private:
    // What a document command needs besides the journal; a window without it leaves the command alone.
    enum class Needs
    {
        Nothing,
        PrintDialogs,
        BackupDialogs
    };
    struct DocumentCommand
    {
        int id;
        Needs needs;
        bool takesText; // puts text into the entry, so a read-only entry takes none (the spelling check changes words)
        void (*run)(CJournalDocWindow& window);
    };
    // The one list of the document's commands; null for an id that is none of them.
    static const DocumentCommand* FindDocumentCommand(int id);
    bool HasWhatItNeeds(const DocumentCommand& command) const;

    void ApplySpellingSetting();
    void AddSpellingItems(QMenu& menu, const QPoint& pos);
    void ShowThought();
    void OnDocumentClosed();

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
    bool m_shown = false;                     // the entry has been painted once
    bool m_waitingForPaint = false;           // for that first paint, to load the dictionary after it
    QMetaObject::Connection m_waitingForWord; // for the entry to hold a word, to load it then
    QtLocateDialogs m_locateDialogs;
    QtTransferDialogs m_transferDialogs;
    QtForeignTransferDialogs m_foreignDialogs;
    bool m_closing = false;
    // The context of the connections the window makes: they end with the content, not with the view it leaves
    // behind.
    QObject m_context;
};
