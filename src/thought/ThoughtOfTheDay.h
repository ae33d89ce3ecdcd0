#pragma once

#include "thought/ThemeCatalog.h"

#include <QList>
#include <QString>

#include <functional>

class CJournalDoc;
class CJournalStore;
class CUserPrompts;
class QMimeData;
class QTextCharFormat;
class QTextCursor;
class QTextDocumentFragment;

// Shows the dialog over the theme list, starting on the month and day given; true when the user chose Paste (the
// clipboard then holds the thought).
using ThoughtDialogRunner =
    std::function<bool(const QList<ThemeEntry>& themes, CJournalStore& store, int month, int day)>;

// The document command: gathers the installed themes of programDirectory, shows "You do not have any themes
// installed." when there are none, else runs the dialog at the month and day of the document's current day.
// True when the user chose Paste: the caller then pastes the clipboard into the entry.
bool ShowThoughtOfTheDay(CJournalDoc& doc, CUserPrompts& prompts, const QString& programDirectory,
                         const ThoughtDialogRunner& runDialog);

// Keeps the chosen theme's file name in the journal's header record. The header file is written only when the
// name differs from the stored one (an unchanged name changes no byte), and a name that does not fit the field
// leaves the stored theme as it is, and so does a journal whose writes are refused. False when the header could not be
// written (the store has told the user and the record in memory keeps the old name).
bool StoreThemeChoice(CJournalStore& store, const QString& fileName);

// What Paste puts on the clipboard: the text as plain text and as RTF.
QMimeData* ThoughtMimeData(const QTextDocumentFragment& selection);

// Puts a pasted thought into the entry at the cursor, over its selection, as one undo step: in a paragraph of its
// own, in the journal's font (face and size; the thought's bold, italics and colours stay).
void InsertThought(QTextCursor& cursor, const QTextDocumentFragment& thought, const QTextCharFormat& journalFormat);
