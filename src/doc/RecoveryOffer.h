#pragma once

#include <QString>

class CJournalDoc;
class CUserPrompts;

// At the opening of a journal: every recovery copy of it left by an earlier run (oldest first) whose text differs
// from the stored entry of its day is offered: "&Show it" shows it as the modified entry of that day, "&Later"
// keeps the file for the next opening, "&Discard" removes it. A copy that matches the stored entry is removed
// without a word; one that cannot be read, or belongs to another journal, is set aside with a message. Nothing is
// asked while the journal refuses writes: the copies wait for an opening that can take them.
void OfferRecoveryCopies(CJournalDoc& doc, CUserPrompts& prompts, const QString& folder);

// Whether two entry texts (RTF, or plain text) read as the same entry.
bool SameEntryText(const QByteArray& a, const QByteArray& b);

// The stored entry of the day with key dayKey (empty when it has none); false when it cannot be read.
bool ReadStoredEntry(CJournalDoc& doc, const QString& dayKey, QByteArray* rtf);
