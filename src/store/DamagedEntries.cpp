/*
 * Words the messages about unreadable entries: one for a single day, and a summary built from a
 * running count and the first key.
 */
#include "store/DamagedEntries.h"

#include "dates/DateText.h"

namespace {

QString DayText(const QString& key)
{
    QString day;
    FormatDisplayDate(day, key, kTitleDisplayFormat);
    return day;
}

} // namespace

QString DamagedEntryText(const QString& key)
{
    return QStringLiteral("The entry for %1 is damaged and cannot be read.").arg(DayText(key));
}

void DamagedEntries::Add(const QString& key)
{
    // The test sees the count before the increment: adding two keys leaves count 2 and firstKey at
    // the first one.
    if (count++ == 0)
        firstKey = key;
}

QString DamagedEntries::Summary() const
{
    if (count == 0)
        return {};
    if (count == 1)
        return QStringLiteral("1 entry is damaged and could not be read: %1.").arg(DayText(firstKey));
    return QStringLiteral("%1 entries are damaged and could not be read; the first is %2.")
        .arg(count)
        .arg(DayText(firstKey));
}
