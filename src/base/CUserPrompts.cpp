/*
 * Builds the simple questions and the fallback file dialogs from the calls an implementation has
 * to supply.
 */
#include "base/CUserPrompts.h"

void CUserPrompts::ShowMessage(const QString& text, Icon icon)
{
    Message(text, icon, Buttons::Ok, Answer::Ok);
}

bool CUserPrompts::AskYesNo(const QString& text, Icon icon, Answer defaultAnswer)
{
    return Message(text, icon, Buttons::YesNo, defaultAnswer) == Answer::Yes;
}

bool CUserPrompts::ConfirmYesNo(const QString& text, Icon icon)
{
    // With No as the default, pressing Enter by habit destroys nothing.
    return AskYesNo(text, icon, Answer::No);
}

// Implementations without a multiple-selection dialog offer one file.
QStringList CUserPrompts::OpenFileNames(const QString& caption, const QString& directory, const QString& filter)
{
    const QString path = OpenFileName(caption, directory, filter);
    return path.isEmpty() ? QStringList{} : QStringList{path};
}

CUserPrompts::SaveFileChoice CUserPrompts::ChooseSaveFile(const QString& caption, const QString& directory,
                                                          const QString& filter)
{
    // SaveFileName does not tell which filter was chosen, so the index is 0, the first item,
    // whatever the user picked.
    return SaveFileChoice{SaveFileName(caption, directory, filter), 0};
}
