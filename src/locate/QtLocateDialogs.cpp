/*
 * Runs each dialog modally over the owner window and returns its result by value, since the dialog
 * is destroyed on return; anything but Accepted gives nullopt.
 */
#include "locate/QtLocateDialogs.h"

#include "locate/CLocateDlg.h"
#include "locate/CSearchResultsDlg.h"

std::optional<LocateCriteria> QtLocateDialogs::EditCriteria(CUserPrompts& prompts)
{
    CLocateDlg dlg(prompts, m_owner);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Criteria();
}

std::optional<JournalDate> QtLocateDialogs::ChooseSearchResult(const QString& tablePath)
{
    CSearchResultsDlg dlg(tablePath, m_owner);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.ChosenDay();
}
