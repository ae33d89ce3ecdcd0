/*
 * Turns the text form of a theme into a ThemeSource, and lays out starred paragraphs in a text
 * document. The parser makes one pass over the lines, with the month counter as its state: 0 while
 * the name and information are read, then the number of the month being filled. Too many days are
 * caught at the offending line, too few only after the last line. BuildThoughtDocument is
 * independent of the parser and takes any list of paragraphs.
 */
#include "thought/ThemeSource.h"

#include "dates/JournalDate.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

bool IsPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

} // namespace

std::optional<ThemeSource> ParseThemeSource(const QString& text, QString* error)
{
    // The caller may pass a null error when only success or failure matters.
    auto fail = [error](const QString& why) -> std::optional<ThemeSource> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ThemeSource source;
    std::vector<int> perMonth(12, 0);
    int month = 0; // 1 to 12 once a month heading has been read
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the '\r' that files with CRLF line ends leave after the split.
        // Line numbers in messages count blank and comment lines too.
        const QString line = lines[i].trimmed();
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Any line in square brackets is taken as a heading, so a thought cannot both start with
        // '[' and end with ']'.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            // With month counting from 1 and the table from 0, kMonths[month] is the next month
            // due: after [January] month is 1 and the entry is "February". Testing for 12 first
            // keeps the index inside the table.
            if (month == 12 || name != QLatin1String(kMonths[month]))
                return fail(where + QStringLiteral("expected [%1]").arg(QLatin1String(kMonths[month % 12])));
            ++month;
            continue;
        }
        // These prefixes mean something only before [January]; later a line starting with "name:"
        // is an ordinary thought.
        if (month == 0) {
            if (line.startsWith(QLatin1String("name:"))) {
                source.name = line.mid(5).trimmed();
                // ThemeNameFromInfo ends the name at "ZZZ", so a name containing it would be cut
                // short.
                if (source.name.isEmpty() || !IsPlainAscii(source.name) || source.name.contains(QLatin1String("ZZZ")))
                    return fail(where + QStringLiteral("the name must be plain ASCII text"));
            } else if (line.startsWith(QLatin1String("info:"))) {
                source.info.append(line.mid(5).trimmed());
            } else {
                return fail(where + QStringLiteral("expected name:, info: or [January]"));
            }
            continue;
        }
        // Tested before counting, so the 30th line under [February] is the one reported.
        if (perMonth[month - 1] == DaysInMonth(month, 2000))
            return fail(where + QStringLiteral("%1 has more than %2 days")
                                    .arg(QLatin1String(kMonths[month - 1]))
                                    .arg(DaysInMonth(month, 2000)));
        ++perMonth[month - 1];
        source.days.push_back(line);
    }
    if (source.name.isEmpty())
        return fail(QStringLiteral("the theme has no name"));
    // Months whose heading never came have a count of 0 and fail here as well. Exact counts for
    // every month are what make the flat days list line up with the calendar.
    for (int m = 1; m <= 12; ++m)
        if (perMonth[m - 1] != DaysInMonth(m, 2000))
            return fail(QStringLiteral("%1 has %2 thoughts instead of %3")
                            .arg(QLatin1String(kMonths[m - 1]))
                            .arg(perMonth[m - 1])
                            .arg(DaysInMonth(m, 2000)));
    return source;
}

void BuildThoughtDocument(QTextDocument& document, const QStringList& paragraphs, const QString& fontFamily,
                          int pointSize)
{
    document.clear();
    QTextCharFormat plain;
    plain.setFontFamilies({fontFamily});
    plain.setFontPointSize(pointSize);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);

    QTextCursor cursor(&document);
    // A cleared document already has one empty block, which insertBlock below does not create; its
    // format is set here so that an empty first paragraph has the font too.
    cursor.setBlockCharFormat(plain);
    cursor.setCharFormat(plain);
    for (int p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            cursor.insertBlock(QTextBlockFormat(), plain);
        // Pieces alternate between plain and italic at each asterisk.
        const QStringList pieces = paragraphs[p].split(QLatin1Char('*'));
        // "a *b* c" splits into "a ", "b" and " c", and the odd piece is italic. Empty pieces are
        // skipped but still counted, so "*b*" gives "", "b", "" and b stays at index 1. An
        // unpaired asterisk sets the rest of its paragraph in italics; the next one starts plain
        // again.
        for (int i = 0; i < pieces.size(); ++i)
            if (!pieces[i].isEmpty())
                cursor.insertText(pieces[i], i % 2 ? italic : plain);
    }
}
