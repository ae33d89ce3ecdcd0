// Changes a journal's encryption in a process of its own, so that a test can kill it anywhere:
//   store_switch_tool JOURNAL on|off   turns encryption on or off (the password on standard input)
//   store_switch_tool JOURNAL rewrap   changes an encrypted journal's password (the current password and the new
//                                      one on two lines of standard input)
// The key records it writes have the lowest derivation cost, to keep the many runs quick.
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[2] : "";
    if (mode != "on" && mode != "off" && mode != "rewrap") {
        std::fprintf(stderr, "usage: store_switch_tool JOURNAL on|off|rewrap\n");
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    const QString password = QString::fromStdString(line);
    std::getline(std::cin, line);
    const QString newPassword = QString::fromStdString(line);
    CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
    ScriptedPrompts prompts;
    prompts.PlanPassword(password);
    CJournalStore store(prompts);
    bool ok =
        store.OpenJournal(QString::fromLocal8Bit(argv[1])) == CJournalStore::OpenResult::Opened && store.TakeJournal();
    if (ok && mode == "rewrap")
        ok = store.ChangeEncryptedPassword(password, newPassword) == KeyStatus::Ok;
    else if (ok)
        ok = store.SwitchEncryption(mode == "on", password);
    for (const QString& message : prompts.MessageTexts())
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return ok ? 0 : 1;
}
