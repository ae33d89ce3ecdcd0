/*
 * Filters a text by topic and writes new topic headings into one. Filtering first flattens the
 * document into lines with their positions, marks each line by the verdict on the heading above
 * it, and only then deletes, so the scan sees the text unchanged. The verdict is a string search:
 * heading and filter names are both upper-cased and enclosed in kEntrySeparator, so a substring
 * match finds whole names. Insertion is independent of this and works on the caller's cursor.
 */
#include "topics/TopicSections.h"

#include "dates/TextHelpers.h"
#include "topics/ListFileEntries.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace {

// A line of the plain text: where it starts in the document and what it holds.
struct TextLine
{
    int position;
    QString text;
    bool inTable = false; // a table is part of the section it stands in: no line of it is a heading
};

// Each block gives at least one line, an empty one included. A block at position 10 holding "a", a
// soft break and "b" gives lines at 10 and 12, since the break takes one position.
std::vector<TextLine> PlainLines(const QTextDocument& document)
{
    std::vector<TextLine> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const bool inTable = QTextCursor(block).currentTable() != nullptr;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = text.indexOf(QChar::LineSeparator, start);
            lines.push_back({block.position() + int(start), text.mid(start, end < 0 ? -1 : end - start), inTable});
            if (end < 0)
                break;
            start = end + 1;
        }
    }
    return lines;
}

// "[]" is no heading, because a name must stand between the brackets. A longer line is cut first,
// so its closing bracket has to be the last character examined.
bool IsHeadingLine(const QString& line)
{
    const QString examined = line.left(kHeadingExamineLength);
    return examined.size() > 2 && examined.front() == QLatin1Char('[') && examined.back() == QLatin1Char(']');
}

// Call it only for a line that IsHeadingLine accepts: the first and last characters are
// overwritten unchecked. "[Work:Plan]" becomes WORK:PLAN between two separators.
QString HeadingTextOf(const QString& line)
{
    QString heading = line.left(kHeadingExamineLength);
    UpperCaseText(heading);
    heading[0] = kEntrySeparator;
    heading[heading.size() - 1] = kEntrySeparator;
    return heading;
}

// Blanks and control characters at either end; the filter treats them alike.
QString TrimName(QString name)
{
    return TrimText(name);
}

} // namespace

QStringList TopicFilterNames(const QString& filterText)
{
    QString text = filterText;
    UpperCaseText(text);
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = TrimName(CommaField(n, text));
        if (name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

QString TopicFilterList(const QString& filterText)
{
    QString list(kEntrySeparator);
    for (const QString& name : TopicFilterNames(filterText))
        list += name + kEntrySeparator;
    return list;
}

// For WORK:PLAN the list may hold "WORK:PLAN", "WORK" or ":PLAN"; for plain WORK it may hold
// "WORK" or "WORK:". The unassigned text matches nothing, so it goes without exclude and stays
// with it.
bool IsSectionRemoved(const QString& headingText, const QString& filterList, bool filterEmpty, bool exclude)
{
    bool matched = false;
    if (headingText != QLatin1String(kUnassignedTopic)) {
        const QString name = headingText.mid(1, headingText.size() - 2);
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        const auto listed = [&](const QString& form) {
            // The separators on both sides keep WORK from matching inside HOMEWORK.
            return filterList.contains(kEntrySeparator + form + kEntrySeparator);
        };
        if (listed(name))
            matched = true;
        else if (colon >= 0)
            matched = listed(name.left(colon)) || listed(name.mid(colon));
        else
            matched = listed(name + QLatin1Char(':'));
    }
    if (exclude)
        return matched && !filterEmpty;
    return filterEmpty || !matched;
}

void FilterTopicSections(QTextDocument& text, const QString& filterText, bool exclude, bool removeHeadings)
{
    QString trimmed = filterText;
    const bool filterEmpty = TrimText(trimmed).isEmpty();
    const QString filterList = TopicFilterList(filterText);

    const std::vector<TextLine> lines = PlainLines(text);
    std::vector<bool> removed(lines.size(), false);
    // Lines before the first heading take the verdict on the unassigned text; each heading then
    // replaces it for the lines that follow.
    bool sectionGoes = IsSectionRemoved(QLatin1String(kUnassignedTopic), filterList, filterEmpty, exclude);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].inTable && IsHeadingLine(lines[i].text)) {
            sectionGoes = IsSectionRemoved(HeadingTextOf(lines[i].text), filterList, filterEmpty, exclude);
            removed[i] = sectionGoes || removeHeadings;
        } else {
            removed[i] = sectionGoes;
        }
    }

    // Runs of removed lines go from the last to the first, so the positions of earlier lines stay true. A run
    // that reaches the last line goes to the end of the text.
    const int end = text.characterCount() - 1;
    // One edit block makes all the removals a single undo step.
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    for (std::size_t i = lines.size(); i > 0;) {
        if (!removed[i - 1]) {
            --i;
            continue;
        }
        const std::size_t last = i;
        while (i > 0 && removed[i - 1])
            --i;
        cursor.setPosition(lines[i].position);
        // The end computed before the edits is still right, because the run that uses it is
        // deleted first.
        cursor.setPosition(last < lines.size() ? lines[last].position : end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

QString TopicHeadingText(const QString& topic, const QString& subtopic)
{
    QString heading = QLatin1Char('[') + topic;
    if (!subtopic.isEmpty())
        heading += QLatin1Char(':') + subtopic;
    return heading + QLatin1Char(']');
}

void InsertTopicHeadingAt(QTextCursor& cursor, const QString& heading, const QTextCharFormat& headingFormat)
{
    QTextCursor at(cursor.document());
    at.setPosition(cursor.selectionStart());
    // Never inside a table: the heading goes before the outermost table there, on a line of its own.
    QTextTable* outer = nullptr;
    // currentTable gives the innermost table, so the walk climbs through parent frames until one
    // lies in no table.
    for (QTextTable* t = at.currentTable(); t;
         t = QTextCursor(t->parentFrame()->firstCursorPosition()).currentTable()) {
        outer = t;
        if (!t->parentFrame())
            break;
    }
    if (outer) {
        const QTextBlock previous = cursor.document()->findBlock(outer->firstPosition()).previous();
        QTextCursor before(cursor.document());
        // A block's length counts its closing separator, so this is the end of the paragraph's
        // text, and a length of 1 means an empty paragraph.
        before.setPosition(previous.position() + previous.length() - 1);
        const QTextCharFormat blockCharFormat = before.block().charFormat();
        QTextCharFormat format = blockCharFormat;
        // The merge lets the heading font override only the properties it sets; the rest of the
        // paragraph's format stays.
        format.merge(headingFormat);
        before.beginEditBlock();
        if (before.block().length() > 1) // an empty paragraph before the table takes the heading itself
            before.insertBlock(before.block().blockFormat(), blockCharFormat);
        before.insertText(heading, format);
        before.setBlockCharFormat(format);
        before.endEditBlock();
        cursor = QTextCursor(cursor.document());
        cursor.setPosition(outer->firstPosition());
        return;
    }
    const QTextBlock block = at.block();
    const QTextBlockFormat blockFormat = block.blockFormat();
    const QTextCharFormat blockCharFormat = block.charFormat();
    at.setPosition(block.position());
    at.beginEditBlock();
    // Splitting at the paragraph's start leaves an empty paragraph above the text. The heading is
    // written there, and both paragraphs carry the same block format.
    at.insertBlock(blockFormat, blockCharFormat);
    at.movePosition(QTextCursor::PreviousBlock);
    QTextCharFormat format = blockCharFormat;
    format.merge(headingFormat);
    at.insertText(heading, format);
    at.setBlockCharFormat(format);
    at.endEditBlock();
    at.movePosition(QTextCursor::NextBlock);
    cursor = at;
}
