/*
 * Converts between days and text: keys are cut into year, month and day numbers, and days are
 * written out by expanding percent patterns. Both key overloads pass pointer and length to one
 * template reader, so UTF-16 and byte text are read by the same rules. The display functions look
 * up a pattern by index, sort out empty and out-of-range days, and only then expand it. Apart from
 * constant tables nothing is shared, so calls may come in any order.
 */
#include "dates/DateText.h"

#include <array>

namespace {

// The position is the format index, so the order must stay: kTitleDisplayFormat,
// kBookmarkDisplayFormat and kSearchResultDisplayFormat point into it. Index 16 writes 19980304 as
// "Mar 4, 1998 (Wed)".
constexpr std::array<std::string_view, kDisplayFormatCount> kDisplayPatterns = {
    "%A %B %#d, %Y",  "%A %#d %B, %Y",  "%a %b %#d, %Y",   "%a %#d %b %Y",    "%a %#d-%b-%Y",    "%a %m/%#d/%Y",
    "%a %#d/%m/%Y",   "%B %#d, %Y",     "%#d %B, %Y",      "%b %#d, %Y",      "%#d %b %Y",       "%#d-%b-%Y",
    "%m/%#d/%Y",      "%#d/%m/%Y",      "%B %#d, %Y (%A)", "%#d %B, %Y (%A)", "%b %#d, %Y (%a)", "%#d %b %Y (%a)",
    "%#d-%b-%Y (%a)", "%m/%#d/%Y (%a)", "%#d/%m/%Y (%a)",
};

// English names, indexed by month 1 to 12 (0 unused) and by weekday Sunday = 1 to Saturday = 7.
constexpr std::array<const char*, 13> kMonthNames = {"",        "January",  "February", "March",  "April",
                                                     "May",     "June",     "July",     "August", "September",
                                                     "October", "November", "December"};
constexpr std::array<const char*, 8> kWeekdayNames = {"",          "Sunday",   "Monday", "Tuesday",
                                                      "Wednesday", "Thursday", "Friday", "Saturday"};

// The C library's atoi on one piece of a key: leading blanks, an optional sign, digits up to the first non-digit.
template <typename Char> int KeyPieceValue(const Char* piece, std::size_t length)
{
    std::size_t i = 0;
    auto isSpace = [](auto c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (i < length && isSpace(piece[i]))
        ++i;
    bool negative = false;
    if (i < length && (piece[i] == '+' || piece[i] == '-')) {
        negative = piece[i] == '-';
        ++i;
    }
    int value = 0;
    // Cannot overflow here, as ReadKeyParts passes at most four characters.
    for (; i < length && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

struct KeyParts
{
    int year;
    int month;
    int day;
};

template <typename Char> KeyParts ReadKeyParts(const Char* key, std::size_t length)
{
    auto piece = [&](std::size_t start, std::size_t size) {
        // Must come before the subtraction below: length - start is unsigned and would wrap for a
        // short key. "199803" gives day 0 this way.
        if (start >= length)
            return 0;
        return KeyPieceValue(key + start, std::min(size, length - start));
    };
    return {piece(0, 4), piece(4, 2), piece(6, 2)};
}

bool PlausibleKey(std::size_t length, const KeyParts& parts)
{
    // The length needs its own test because the reader tolerates other lengths: "1998031" would
    // read as day 1, and characters past the eighth are ignored.
    return length == 8 && parts.year >= 100 && parts.year <= 9999 && parts.month >= 1 && parts.month <= 12 &&
           parts.day >= 1 && parts.day <= 31;
}

// Callers pass valid dates only; month or weekday 0 would pick the empty name.
QString ExpandPattern(std::string_view pattern, const JournalDate& date)
{
    QString out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A lone '%' at the very end has no code after it and is copied as it is.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += QLatin1Char(pattern[i]);
            continue;
        }
        char spec = pattern[++i];
        if (spec == '#' && i + 1 < pattern.size())
            spec = pattern[++i] == 'd' ? 'e' : pattern[i]; // "%#d": the day without leading zero
        switch (spec) {
        case 'A':
            out += QLatin1String(kWeekdayNames[date.DayOfWeek()]);
            break;
        case 'a':
            // The first three letters serve as the abbreviation, "Wednesday" giving "Wed".
            out += QLatin1String(kWeekdayNames[date.DayOfWeek()]).left(3);
            break;
        case 'B':
            out += QLatin1String(kMonthNames[date.Month()]);
            break;
        case 'b':
            out += QLatin1String(kMonthNames[date.Month()]).left(3);
            break;
        case 'm':
            out += QStringLiteral("%1").arg(date.Month(), 2, 10, QLatin1Char('0'));
            break;
        case 'd':
            out += QStringLiteral("%1").arg(date.Day(), 2, 10, QLatin1Char('0'));
            break;
        case 'e':
            out += QString::number(date.Day());
            break;
        case 'Y':
            // Not padded, unlike in the key: year 100 is "100" here and "0100" there.
            out += QString::number(date.Year());
            break;
        default:
            out += QLatin1Char('%');
            out += QLatin1Char(spec);
            break;
        }
    }
    return out;
}

} // namespace

QString FormatDatePattern(const JournalDate& date, std::string_view pattern)
{
    // Validity is enough here; a day in year 50 is written out, while FormatDisplayDate gives
    // kInvalidDateText for it.
    return date.IsValid() ? ExpandPattern(pattern, date) : QString();
}

QString FormatDateKey(const JournalDate& date)
{
    if (!date.IsValid())
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(date.Year(), 4, 10, QLatin1Char('0'))
        .arg(date.Month(), 2, 10, QLatin1Char('0'))
        .arg(date.Day(), 2, 10, QLatin1Char('0'));
}

JournalDate DateFromKey(QStringView key)
{
    const KeyParts p = ReadKeyParts(key.utf16(), static_cast<std::size_t>(key.size()));
    return JournalDate(p.year, p.month, p.day);
}

JournalDate DateFromKey(std::string_view key)
{
    const KeyParts p = ReadKeyParts(key.data(), key.size());
    return JournalDate(p.year, p.month, p.day);
}

bool IsValidDateKey(QStringView key)
{
    return PlausibleKey(static_cast<std::size_t>(key.size()),
                        ReadKeyParts(key.utf16(), static_cast<std::size_t>(key.size())));
}

bool IsValidDateKey(std::string_view key)
{
    return PlausibleKey(key.size(), ReadKeyParts(key.data(), key.size()));
}

std::string_view DisplayFormatPattern(int index)
{
    if (index < 0 || index >= kDisplayFormatCount)
        return {};
    return kDisplayPatterns[static_cast<std::size_t>(index)];
}

QString& FormatDisplayDate(QString& output, const JournalDate& date, int index)
{
    const std::string_view pattern = DisplayFormatPattern(index);
    // Tested before the date, so a bad index leaves output alone even for an empty date.
    if (pattern.empty())
        return output;
    // Must precede the range test, which an empty date also fails.
    if (date.IsEmpty())
        output.clear();
    else if (!date.IsInJournalRange())
        output = QLatin1String(kInvalidDateText);
    else
        output = ExpandPattern(pattern, date);
    return output;
}

QString& FormatDisplayDate(QString& output, QStringView key, int index)
{
    // DateFromKey never returns an empty date, so an empty key shows kInvalidDateText, not empty
    // text.
    return FormatDisplayDate(output, DateFromKey(key), index);
}

QString& FormatTodayForDisplay(QString& output, int index)
{
    return FormatDisplayDate(output, FormatDateKey(JournalDate::Today()), index);
}

QString NoEntriesBetweenText(QStringView fromKey, QStringView toKey)
{
    // Two buffers are needed: FormatDisplayDate returns a reference to the one it fills, so a
    // shared one would show the same day twice.
    QString from;
    QString to;
    return QStringLiteral("There are no entries between %1 and %2.")
        .arg(FormatDisplayDate(from, fromKey, kTitleDisplayFormat), FormatDisplayDate(to, toKey, kTitleDisplayFormat));
}
