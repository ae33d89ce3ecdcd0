#pragma once

#include "app/CJournalWindowContent.h"

// Journal windows until the journal document is in place: a journal's header file opens into an empty,
// read-only page titled with the file's name and today, handling no journal command.
class CBasicJournalWindowFactory : public CJournalWindowFactory
{
public:
    std::unique_ptr<CJournalWindowContent> OpenJournal(const QString& path, CUserPrompts& prompts) override;
};
