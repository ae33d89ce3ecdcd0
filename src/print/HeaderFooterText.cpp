/*
 * Expands the caret codes of a header or footer line in one pass from left to right, then cuts the
 * result at its first two bars into the left, centre and right parts. The split works on the
 * expanded text, after the overall length limit has been applied.
 */
#include "print/HeaderFooterText.h"

#include "dates/DateText.h"

HeaderParts ExpandHeaderText(const QString& text, const QString& journalName, int pageNumber, const QString& today)
{
    QString work = text.left(kHeaderWorkChars);
    qsizetype c = work.indexOf(QLatin1Char('^'));
    while (c >= 0) {
        if (c + 1 >= work.size()) {
            work.truncate(c); // a caret with nothing after it
            break;
        }
        QString replacement;
        switch (work.at(c + 1).unicode()) {
        case 'D':
        case 'd':
            replacement = today;
            break;
        case 'N':
        case 'n':
            replacement = journalName;
            break;
        case 'P':
        case 'p':
            replacement = QString::number(pageNumber);
            break;
        case '^':
            replacement = QStringLiteral("^");
            break;
        default:
            break;
        }
        work.replace(c, 2, replacement);
        work.truncate(kHeaderWorkChars);
        // The search goes on behind the inserted text, so a caret that came from the journal's
        // name or from ^^ is not expanded again. "Page ^P" on page 12 has its caret at 5 and next
        // is 7, the end of the text, which stops the loop.
        const qsizetype next = c + replacement.size();
        c = next < work.size() ? work.indexOf(QLatin1Char('^'), next) : -1;
    }

    HeaderParts parts;
    const qsizetype first = work.indexOf(QLatin1Char('|'));
    if (first < 0) {
        parts.left = work;
    } else {
        parts.left = work.left(first);
        const qsizetype second = work.indexOf(QLatin1Char('|'), first + 1);
        if (second < 0) {
            parts.centre = work.mid(first + 1);
        } else {
            parts.centre = work.mid(first + 1, second - first - 1);
            parts.right = work.mid(second + 1).left(kHeaderRightChars);
        }
    }
    parts.left.truncate(kHeaderPartChars);
    parts.centre.truncate(kHeaderPartChars);
    return parts;
}

HeaderParts ExpandHeaderText(const QString& text, const QString& journalName, int pageNumber)
{
    QString today;
    FormatTodayForDisplay(today, kTitleDisplayFormat);
    return ExpandHeaderText(text, journalName, pageNumber, today);
}
