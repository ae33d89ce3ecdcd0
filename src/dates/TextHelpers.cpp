/*
 * Edits and slices text, numbers and file names with plain functions that share no state. The
 * in-place editors return the reference they were given, so calls can be chained; the others build
 * a new string. Extension handling rests on one search for the dot, and the trimming and
 * comma-field code on one test for blanks. Absent fields, dots and separators come back as empty
 * text or -1, not as errors.
 */
#include "dates/TextHelpers.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

// Whether a character belongs to Windows-1252 (its byte 128 to 159 being the only ones that are not Latin-1).
bool InWindows1252(char16_t c)
{
    // 27 of the 32 bytes from 128 to 159 have a character here; the control codes U+0080 to U+009F
    // match neither this table nor the range test below, so they count as outside the code page.
    static constexpr char16_t kHigh[] = {u'€', u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰',
                                         u'Š', u'‹', u'Œ', u'Ž', u'‘', u'’', u'“', u'”', u'•',
                                         u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', u'ž', u'Ÿ'};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    for (char16_t h : kHigh) {
        if (h == c)
            return true;
    }
    return false;
}

} // namespace

bool IsBlankLike(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString& UpperCaseText(QString& text)
{
    for (QChar& c : text) {
        // The mapping works on one UTF-16 unit at a time, so ß stays single, and surrogate halves,
        // which have no capital, pass unchanged.
        const QChar upper = c.toUpper();
        if (upper == c)
            continue;
        // A Windows-1252 letter whose capital is not in that code page (µ) keeps its form, as the ANSI
        // upper-casing leaves it; letters from outside the code page take their simple Unicode capital.
        if (InWindows1252(c.unicode()) && !InWindows1252(upper.unicode()))
            continue;
        c = upper;
    }
    return text;
}

QString FormatFixedNumber(long long value, int width)
{
    const qsizetype size = std::abs(width);
    const QString stars(size, QLatin1Char('*'));
    // The magnitude as unsigned, so that the most negative value has one too.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const QString digits = QString::number(magnitude);
    if (digits.size() > size)
        return stars;
    QString out = QString(size - digits.size(), width > 0 ? QLatin1Char(' ') : QLatin1Char('0')) + digits;
    if (value < 0) {
        // A blank in front proves there is room for the sign. (-7, 3) builds "  7" and puts the
        // minus at index 1; (-12, 2) builds "12", has no blank and gives "**".
        if (width < 0 || out[0] != QLatin1Char(' '))
            return stars;
        out[size - digits.size() - 1] = QLatin1Char('-');
    }
    return out;
}

qsizetype FindExtensionDot(QStringView name)
{
    // Searching from the end lets a '/' stop the search before a folder's dot is reached: "a.b/c"
    // gives -1.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == QLatin1Char('.'))
            return i;
        if (name[i] == kPathSeparator)
            return -1;
    }
    return -1;
}

QString& TrimRightText(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlankLike(text[end - 1]))
        --end;
    text.truncate(end);
    return text;
}

QString& TrimText(QString& text)
{
    // With the end trimmed first, text of blanks only is already empty when the leading scan
    // starts.
    TrimRightText(text);
    qsizetype start = 0;
    while (start < text.size() && IsBlankLike(text[start]))
        ++start;
    text.remove(0, start);
    return text;
}

qsizetype FindText(QStringView what, QStringView text)
{
    return text.indexOf(what);
}

QString& DeleteChars(QString& text, qsizetype position, qsizetype count)
{
    return text.remove(position, count);
}

QString& InsertText(QString& text, QStringView what, qsizetype position)
{
    return text.insert(position, what);
}

QString CopySubstring(QStringView source, qsizetype start, qsizetype n)
{
    if (start < 0 || start >= source.size() || n <= 0)
        return QString();
    return source.mid(start, n).toString();
}

QString NthField(QStringView text, int n, qsizetype maxLength, QChar separator)
{
    qsizetype start = 0;
    for (int skipped = 1; skipped < n; ++skipped) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    qsizetype end = text.indexOf(separator, start);
    if (end < 0)
        end = text.size();
    // A negative maxLength becomes 0 because mid() takes a length of -1 as "up to the end".
    return text.mid(start, std::min(end - start, std::max<qsizetype>(maxLength, 0))).toString();
}

QString CommaField(int n, QStringView line)
{
    const QChar comma = QLatin1Char(',');
    const QChar quote = QLatin1Char('"');
    // The quote state carries over from skipped fields to the wanted one, so an unclosed quote
    // makes the rest of the line one field.
    bool quoted = false;
    qsizetype i = 0;
    // Separating commas at the start count as the separator before field 1.
    while (i < line.size() && line[i] == comma)
        ++i;
    for (int field = 1; field < n; ++field) {
        while (i < line.size() && (quoted || line[i] != comma)) {
            if (line[i] == quote)
                quoted = !quoted;
            ++i;
        }
        while (i < line.size() && line[i] == comma)
            ++i;
        // A trailing comma opens no further field: field 2 of "a," ends here.
        if (i >= line.size())
            return QString();
    }
    const qsizetype start = i;
    while (i < line.size() && (quoted || line[i] != comma)) {
        if (line[i] == quote)
            quoted = !quoted;
        ++i;
    }
    QString field = line.mid(start, i - start).toString();
    // Trimming comes before the quote test, so blanks outside the quotes cannot hide them, while
    // blanks inside are kept. A lone quote stays, and "" becomes empty.
    TrimText(field);
    if (field.size() > 1 && field.startsWith(quote) && field.endsWith(quote))
        field = field.mid(1, field.size() - 2);
    return field;
}

QString ChangeExtension(QStringView name, QStringView extension)
{
    if (name.isEmpty())
        return QString();
    const qsizetype dot = FindExtensionDot(name);
    const QStringView stem = dot >= 0 ? name.left(dot) : name;
    return stem.toString() + QLatin1Char('.') + extension.toString();
}

QString RemoveExtension(QStringView name)
{
    const qsizetype dot = FindExtensionDot(name);
    return (dot >= 0 ? name.left(dot) : name).toString();
}

QString GetExtension(QStringView name)
{
    const qsizetype dot = FindExtensionDot(name);
    return dot >= 0 ? name.mid(dot + 1, 3).toString() : QString();
}

QString& AddTrailingSeparator(QString& path)
{
    if (!path.isEmpty() && !path.endsWith(kPathSeparator))
        path += kPathSeparator;
    return path;
}

QString FileNamePart(QStringView path)
{
    // Without a '/', lastIndexOf gives -1 and the slice starts at 0; a path ending in '/' gives
    // empty text.
    return path.mid(path.lastIndexOf(kPathSeparator) + 1).toString();
}

QString DirectoryPart(QStringView path)
{
    return path.left(path.lastIndexOf(kPathSeparator) + 1).toString();
}
