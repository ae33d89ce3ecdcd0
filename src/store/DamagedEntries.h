#pragma once

#include <QString>

// What the user reads about entries that do not open (xbase::StatusCode::Damaged): an altered memo, one moved to
// another day, a sealed memo in a journal without its key.

// "The entry for DATE is damaged and cannot be read.", DATE the day of key in display format 0.
QString DamagedEntryText(const QString& key);

// The damaged entries a pass over the journal (Locate, print, export) skipped, told once at its end.
struct DamagedEntries
{
    long long count = 0;
    QString firstKey; // the first in date order: passes walk in date order

    // Counts the entry of key; the first one counted stays the first.
    void Add(const QString& key);
    bool Any() const { return count > 0; }
    // "N entries are damaged and could not be read; the first is DATE." (one entry: "1 entry is damaged and could
    // not be read: DATE."); empty when there is none.
    QString Summary() const;
};
