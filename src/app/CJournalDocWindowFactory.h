#pragma once

#include <functional>

#include "app/CJournalWindowContent.h"
#include "doc/CJournalDocManager.h"
#include "print/PrintJournal.h"

#include <memory>

class CBackupDialogs;
class CDocDialogs;
class CPrintDialogs;
class CJournalDoc;
class CJournalView;

// Journal windows over journal documents: each window shows one document in its entry view. The documents belong
// to the manager; the shell keeps the recent-file list, the rule that a journal is open once and the arrangement.
class CJournalDocWindowFactory : public CJournalWindowFactory
{
public:
    // prompts and dialogs must outlive the factory and every window it made.
    CJournalDocWindowFactory(CUserPrompts& prompts, CDocDialogs& dialogs);
    ~CJournalDocWindowFactory() override;

    std::unique_ptr<CJournalWindowContent> OpenJournal(const QString& path, CUserPrompts& prompts) override;
    bool CanCreateJournals() const override { return true; }
    std::unique_ptr<CJournalWindowContent> NewJournal(CUserPrompts& prompts) override;
    bool SaveEveryEntry(const std::function<void(const QString& failure)>& unsaved) override;

    CJournalDocManager& Manager() { return m_manager; }
    // Whether the windows made after this mark misspelled words as the user types (asked again when the
    // settings change); without it they do not.
    void SetSpellingAsYouType(std::function<bool()> enabled) { m_spellingAsYouType = std::move(enabled); }
    // Whether the journals opened after this keep recovery copies of the text being typed (asked again when the
    // settings change); without it they do not.
    void SetRecoveryCopies(std::function<bool()> enabled) { m_recoveryCopies = std::move(enabled); }
    // Page setup, Print and Print Preview work in the windows made after this; dialogs must outlive them.
    void SetPrinting(CPrintDialogs* dialogs, PrintTopics topics)
    {
        m_printDialogs = dialogs;
        m_printTopics = std::move(topics);
    }
    // The backup's dialog, for Back up journal and Rebuild index in the windows made after this; it must outlive
    // them. Without it the windows leave those commands alone.
    void SetBackupDialogs(CBackupDialogs* dialogs) { m_backupDialogs = dialogs; }

private:
    std::unique_ptr<CJournalWindowContent> WindowFor(CJournalDoc* doc, CUserPrompts& prompts);

    CDocDialogs& m_dialogs;
    CBackupDialogs* m_backupDialogs = nullptr;
    CJournalDocManager m_manager;
    CPrintDialogs* m_printDialogs = nullptr;
    PrintTopics m_printTopics;
    std::function<bool()> m_spellingAsYouType;
    std::function<bool()> m_recoveryCopies;
};

// The view of a journal window's content, for tests and pictures; null for another kind of content.
CJournalView* JournalViewOf(CJournalWindowContent* content);
