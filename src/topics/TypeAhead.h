#pragma once

#include <QString>
#include <QStringList>

// The type-ahead of the topic and bookmark list boxes: typed characters build an upper-cased search text, and the
// first entry whose whole text (separator and second part included) begins with it is highlighted. A character
// no entry continues is dropped again. In the topic list a colon jumps to the first subtopic of the highlighted
// topic. The owner calls Reset when the highlight moves by any other means.
class CTypeAhead
{
public:
    static constexpr int kMaxSearchLength = 101;

    explicit CTypeAhead(bool colonJump) : m_colonJump(colonJump) {}

    // One typed character (a backspace included). current is the highlighted row or -1. Returns false for a
    // character that is not the type-ahead's (a control character), which the list box handles itself; else true,
    // with *row set to the row to highlight (current when nothing matched).
    bool Type(QChar c, const QStringList& entries, int current, int* row);
    void Reset() { m_search.clear(); }

    const QString& SearchText() const { return m_search; }
    // The echo line above the list: the search text, its separator shown as ":", then "|".
    QString EchoText() const;

private:
    int Search(const QStringList& entries) const;

    bool m_colonJump;
    QString m_search;
};
