/*
 * Runs each review window as a modal dialog on the stack and reads the chosen day from it before
 * it is destroyed; closing it without accepting gives no day.
 */
#include "review/QtReviewDialogs.h"

#include "review/CJournalOverviewDlg.h"
#include "review/COnThisDayDlg.h"

std::optional<JournalDate> QtReviewDialogs::ShowOverview(const std::vector<ReviewDay>& days,
                                                         const JournalFigures& figures, const JournalDate& day)
{
    // The parent is the owner's top-level window, even when the owner is a widget inside it.
    // Without an owner the dialog has no parent.
    CJournalOverviewDlg dialog(days, figures, day, m_owner ? m_owner->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ChosenDay();
}

std::optional<JournalDate> QtReviewDialogs::ChooseOnThisDay(const JournalDate& inView,
                                                            const std::vector<OnThisDayEntry>& entries)
{
    COnThisDayDlg dialog(inView, entries, m_owner ? m_owner->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ChosenDay();
}
