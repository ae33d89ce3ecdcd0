#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

// Find and Replace within the entry in view. One search runs from the selection to the end (or, upwards, to the
// start) of the entry; the view goes on once from the other end up to where it started.
struct FindOptions
{
    QString what;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
    bool operator==(const FindOptions&) const = default;
};

// The next match after the selection (before it, upwards); a null cursor when there is none.
QTextCursor FindInEntry(const QTextDocument& document, const QTextCursor& from, const FindOptions& options);
// True when the selection is exactly a match (what Replace replaces before it looks for the next).
bool SelectionIsMatch(const QTextCursor& selection, const FindOptions& options);
// Replaces every match in the entry as one undo step; returns how many were replaced.
int ReplaceAllInEntry(QTextDocument& document, const FindOptions& options, const QString& with);
