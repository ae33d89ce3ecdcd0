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
    return AskYesNo(text, icon, Answer::No);
}
