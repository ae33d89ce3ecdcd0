#include "doc/CDocDialogs.h"

#include "base/CUserPrompts.h"
#include "store/HeaderText.h"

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
