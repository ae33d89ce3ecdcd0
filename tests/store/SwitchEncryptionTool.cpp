// Turns a journal's encryption on or off in a process of its own, so that a test can kill it anywhere:
//   store_switch_tool JOURNAL on|off   (the password on standard input)
// The key records it writes have the lowest derivation cost, to keep the many runs quick.
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[2]) != "on" && std::string(argv[2]) != "off")) {
        std::fprintf(stderr, "usage: store_switch_tool JOURNAL on|off\n");
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    const QString password = QString::fromStdString(line);
    CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
    ScriptedPrompts prompts;
    prompts.PlanPassword(password);
    CJournalStore store(prompts);
    const bool encrypt = std::string(argv[2]) == "on";
    const bool ok = store.OpenJournal(QString::fromLocal8Bit(argv[1])) == CJournalStore::OpenResult::Opened &&
                    store.TakeJournal() && store.SwitchEncryption(encrypt, password);
    for (const QString& message : prompts.MessageTexts())
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return ok ? 0 : 1;
}
