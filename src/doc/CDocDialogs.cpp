#include "doc/CDocDialogs.h"

#include "base/CUserPrompts.h"
#include "store/HeaderText.h"
#include "store/JournalHeader.h"

int HeaderTextBytes(const QString& text)
{
    return static_cast<int>(EncodeHeaderText(text).size());
}

bool CheckJournalNameOk(const QString& password, const QString& previousPassword, CUserPrompts& prompts)
{
    if (password.isEmpty() || password == previousPassword)
        return true;
    const std::optional<QString> again = prompts.PromptPassword(QStringLiteral("Re-enter password to verify..."));
    if (!again)
        return false;
    if (*again != password) {
        prompts.ShowMessage(QStringLiteral("Passwords don't match."));
        return false;
    }
    return true;
}

bool CheckJournalNameOk(const JournalNameValues& values, const JournalNameSetup& setup, CUserPrompts& prompts,
                        JournalNameField* focus)
{
    const auto wanting = [&](JournalNameField field) {
        if (focus)
            *focus = field;
        return false;
    };
    if (focus)
        *focus = JournalNameField::None;
    if (setup.encrypted && values.removePassword)
        return prompts.ConfirmYesNo(QStringLiteral("Remove the password and store every entry unencrypted?"));
    const bool encrypt = values.encrypt && (setup.encrypted || !values.password.isEmpty());
    if (!encrypt && values.password.toUcs4().size() > JournalHeader::kMaxPasswordChars) {
        prompts.ShowMessage(QStringLiteral("The password of a journal whose entries are not encrypted has at most %1 "
                                           "characters.")
                                .arg(JournalHeader::kMaxPasswordChars));
        return wanting(JournalNameField::Password);
    }
    // The store keeps no password of an encrypted journal: a new one, or the one a plain journal is to keep, is
    // taken only from someone who knows the current one (asked first, so that a wrong one costs no re-entry).
    const bool needsCurrent = setup.encrypted && (!values.password.isEmpty() || !values.encrypt);
    if (needsCurrent && (values.currentPassword.isEmpty() || !setup.checkCurrentPassword ||
                         !setup.checkCurrentPassword(values.currentPassword))) {
        prompts.ShowMessage(QStringLiteral("Invalid Password!"));
        return wanting(JournalNameField::CurrentPassword);
    }
    // An encrypted journal's password is never shown, so whatever is typed there is new.
    const QString previous = setup.encrypted ? QString() : setup.values.password;
    if (!CheckJournalNameOk(values.password, previous, prompts))
        return wanting(JournalNameField::Password);
    return true;
}
