/*
 * Turns journal paths and New requests into window contents, with one document manager owning all
 * the documents behind them. Each open or create first hands the manager the recovery folder in
 * force, then wraps the document it returns. A null document ends the path early and the caller
 * gets null. The settings callbacks are copied into each window, so setting them later changes
 * only windows made afterwards.
 */
#include "app/CJournalDocWindowFactory.h"

#include "app/CJournalDocWindow.h"
#include "doc/CJournalDoc.h"
#include "doc/RecoveryCopy.h"

#include <QTimer>

CJournalDocWindowFactory::CJournalDocWindowFactory(CUserPrompts& prompts, CDocDialogs& dialogs)
    : m_dialogs(dialogs), m_manager(prompts)
{}

CJournalDocWindowFactory::~CJournalDocWindowFactory() = default;

std::unique_ptr<CJournalWindowContent> CJournalDocWindowFactory::OpenJournal(const QString& path, CUserPrompts& prompts)
{
    m_manager.SetRecoveryCopies(m_recoveryCopies && m_recoveryCopies() ? RecoveryFolder() : QString());
    CJournalDoc* doc = m_manager.OpenJournal(path);
    auto window = WindowFor(doc, prompts);
    // The document is the timer's context, so the question is dropped if the journal is deleted
    // before the event loop runs.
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
    // The manager's callback is passed even when unsaved is empty; a failure then shows only in
    // the returned value.
    return m_manager.SaveEveryEntry([&](CJournalDoc& doc, const QString& reason) {
        if (unsaved)
            unsaved(QStringLiteral("The entry in %1 could not be saved: %2").arg(doc.Title(), reason));
    });
}
