/*
 * Runs the journal dialogs modally over the owner window, with both name dialogs sharing one path
 * and a cancelled one giving nullopt.
 */
#include "doc/QtDocDialogs.h"

#include "doc/CJournalInfoDlg.h"
#include "doc/CJournalNameDlg.h"

std::optional<JournalNameValues> QtDocDialogs::EditJournalName(const QString& caption, const JournalNameValues& initial,
                                                               CUserPrompts& prompts)
{
    // Only the values are filled in; the rest of the setup stays as constructed.
    JournalNameSetup setup;
    setup.values = initial;
    return EditNameAndPassword(caption, setup, prompts);
}

std::optional<JournalNameValues> QtDocDialogs::EditNameAndPassword(const QString& caption,
                                                                   const JournalNameSetup& setup, CUserPrompts& prompts)
{
    CJournalNameDlg dlg(prompts, m_owner);
    dlg.SetSetup(setup);
    // An empty caption leaves the dialog's own title in place.
    if (!caption.isEmpty())
        dlg.SetCaption(caption);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Values();
}

void QtDocDialogs::ShowJournalInfo(const JournalInfo& info)
{
    CJournalInfoDlg dlg(info, m_owner);
    dlg.exec();
}
