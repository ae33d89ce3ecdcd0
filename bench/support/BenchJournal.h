#pragma once

#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/SilentPrompts.h"

#include <QString>

#include <cstdlib>

// Makes a journal named Bench at path and writes its entries with fill(table), which says whether every write
// went; a benchmark without its journal cannot run, so any failure ends the program.
template <typename Fill> void MakeBenchJournal(const QString& path, Fill fill)
{
    SilentPrompts prompts;
    CJournalStore store(prompts);
    if (!store.CreateJournal(path) || !store.Header().SetName(QStringLiteral("Bench")) || !store.WriteHeader())
        std::abort();
    auto table = EntriesTable::Open(store.BasePath());
    if (!table.ok() || !fill(**table) || !(*table)->Close().ok())
        std::abort();
}
