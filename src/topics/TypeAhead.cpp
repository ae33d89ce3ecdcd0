/*
 * Keeps the search text of a list box as a prefix that some entry matches: each key edits the
 * text, the entries are searched from the top, and a failed search takes the last character off
 * again.
 */
#include "topics/TypeAhead.h"

#include "dates/TextHelpers.h"
#include "topics/ListFileEntries.h"

namespace {

QString Upper(QString text)
{
    return UpperCaseText(text);
}

} // namespace

bool CTypeAhead::Type(QChar c, const QStringList& entries, int current, int* row)
{
    *row = current;
    if (c == QChar(8)) {
        m_search.chop(1);
    } else if (c == QLatin1Char(':') && m_colonJump) {
        if (current < 0 || current >= entries.size())
            return true;
        // The separator after the topic makes the search skip an entry that holds the topic alone
        // and stop at its first subtopic.
        m_search = Upper(SplitTopicEntry(entries.at(current)).topic) + kEntrySeparator;
    } else if (c.isPrint()) {
        if (m_search.size() < kMaxSearchLength)
            m_search += Upper(QString(c));
    } else {
        return false;
    }
    const int found = Search(entries);
    if (found >= 0)
        *row = found;
    else if (!m_search.isEmpty())
        m_search.chop(1);
    return true;
}

int CTypeAhead::Search(const QStringList& entries) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (Upper(entries.at(i)).startsWith(m_search))
            return i;
    return -1;
}

QString CTypeAhead::EchoText() const
{
    QString echo = m_search;
    echo.replace(kEntrySeparator, QLatin1Char(':'));
    return echo + QLatin1Char('|');
}
