// Date keys of FoxPro indexes: the Julian day number as a sortable big-endian double.

#include "xbase/Table.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace xbase {

namespace {

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12. JulianDay tests the month before it calls this.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool AllOf(std::string_view s, char c)
{
    for (char ch : s)
        if (ch != c)
            return false;
    return true;
}

// Gives eight bytes whose unsigned byte order is the order of the numbers: -1.0 starts with 40 0F,
// 0.0 with 80 00 and 1.0 with BF F0.
std::string EncodeDouble(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Positive values: flip the sign bit so they sort above negatives; negative values: flip every bit.
    bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    std::string key(8, '\0');
    for (int i = 0; i < 8; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * (7 - i)));
    return key;
}

} // namespace

std::int64_t JulianDay(int year, int month, int day)
{
    // 0 can stand for an invalid date because the smallest valid one, 1 January of year 1, gives
    // 1721426.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month))
        return 0;
    // Counts the year from March, so a leap day comes last: January and February become months 10
    // and 11 of the year before.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    // (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92 and so on. 1 March
    // 2000 has y = 6800 and m = 0 and gives 2451605.
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

std::optional<std::string> DateKey(std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    // An empty date sorts before every real one. DateFromKey returns spaces for it, also when the
    // text was zeros.
    if (AllOf(text, ' ') || AllOf(text, '0'))
        return EncodeDouble(0.0);
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < widths[part]; ++i, ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9')
                return std::nullopt;
            v[part] = v[part] * 10 + (c - '0');
        }
    }
    const std::int64_t jd = JulianDay(v[0], v[1], v[2]);
    // Digits alone do not make a date: "20230229" ends here.
    if (jd == 0)
        return std::nullopt;
    return EncodeDouble(static_cast<double>(jd));
}

std::optional<std::string> DateFromKey(std::string_view key)
{
    if (key.size() != 8)
        return std::nullopt;
    std::uint64_t bits = 0;
    for (char c : key)
        bits = (bits << 8) | static_cast<unsigned char>(c);
    if (!(bits & 0x8000000000000000ULL))
        return std::nullopt; // a negative number: no day
    const double value = std::bit_cast<double>(bits & ~0x8000000000000000ULL);
    if (value == 0.0)
        return std::string(8, ' ');
    const std::int64_t first = JulianDay(1, 1, 1);
    const std::int64_t last = JulianDay(9999, 12, 31);
    // Written as a negation so that NaN, for which both comparisons are false, is rejected too.
    // The range also keeps the conversion to an integer valid.
    if (!(value >= static_cast<double>(first) && value <= static_cast<double>(last)))
        return std::nullopt;
    const auto jd = static_cast<std::int64_t>(value);
    // A fraction is lost in the conversion, so 2451605.5 no longer matches and is no date.
    if (static_cast<double>(jd) != value)
        return std::nullopt;
    // Inverse of JulianDay (Richards' algorithm for the Gregorian calendar).
    const std::int64_t f = jd + 1401 + (((4 * jd + 274277) / 146097) * 3) / 4 - 38;
    // For 2451605, f is 2453019 and e is 9812079; the remainder 3 gives g = 0 and h = 2, hence day
    // 1, month 3 and year 6716 - 4716 = 2000.
    const std::int64_t e = 4 * f + 3;
    const std::int64_t g = (e % 1461) / 4;
    const std::int64_t h = 5 * g + 2;
    const std::int64_t day = (h % 153) / 5 + 1;
    const std::int64_t month = ((h / 153 + 2) % 12) + 1;
    const std::int64_t year = e / 1461 - 4716 + (12 + 2 - month) / 12;
    char out[32];
    std::snprintf(out, sizeof out, "%04d%02d%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    // The range check above keeps the year to four digits, so the text is exactly eight characters
    // long.
    return std::string(out, 8);
}

} // namespace xbase
