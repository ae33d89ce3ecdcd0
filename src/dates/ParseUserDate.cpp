// Reading a date the user typed. The text is cut into numbers, words and separators; the time of day (numbers
// joined by colons, with an optional AM/PM word) is checked and dropped; month names fix the month; the
// remaining numbers are placed in the order of the locale's date formats, a 3- or 4-digit number first meaning
// year-month-day (ISO).

#include "dates/DateText.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Two-digit years: 00 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
constexpr int kTwoDigitPivot = 30;
constexpr int kMaxNumberDigits = 4;

enum class Field
{
    Day,
    Month,
    Year
};

struct Token
{
    enum Kind
    {
        Number,
        Word,
        Colon
    };
    Kind kind;
    QString word; // folded, full stops removed
    int value = 0;
    int digits = 0;
};

QString Fold(QStringView word)
{
    QString folded = word.toString().toCaseFolded();
    folded.remove(QLatin1Char('.'));
    return folded;
}

// What the locale's date formats tell: the order of day, month and year, the literal characters between them
// (separators) and the literal words they quote ("de" in "d 'de' MMMM 'de' y").
struct FormatFacts
{
    std::vector<Field> shortOrder;
    std::vector<Field> longOrder;
    std::vector<Field> numericOrder; // of a date typed in numbers only
    QSet<QChar> separators;
    QSet<QString> literalWords;
};

void ReadFormat(const QString& format, std::vector<Field>& order, FormatFacts& facts)
{
    // Quoted text gives words to pass over and separators.
    auto addQuoted = [&](QStringView literal) {
        QString word;
        for (QChar q : literal.toString() + QLatin1Char(' ')) {
            if (q.isLetter()) {
                word += q;
                continue;
            }
            if (!word.isEmpty())
                facts.literalWords.insert(Fold(word));
            word.clear();
            if (!q.isSpace())
                facts.separators.insert(q);
        }
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            addQuoted(QStringView(format).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        i += run;
        std::optional<Field> field;
        if (c == QLatin1Char('d') && run <= 2) // "ddd" and "dddd" are the weekday's name
            field = Field::Day;
        else if (c == QLatin1Char('M'))
            field = Field::Month;
        else if (c == QLatin1Char('y'))
            field = Field::Year;
        else if (c != QLatin1Char('d') && !c.isSpace())
            facts.separators.insert(c);
        if (field && std::find(order.begin(), order.end(), *field) == order.end())
            order.push_back(*field);
    }
}

FormatFacts ReadFormats(const QLocale& locale)
{
    FormatFacts facts;
    ReadFormat(locale.dateFormat(QLocale::ShortFormat), facts.shortOrder, facts);
    ReadFormat(locale.dateFormat(QLocale::LongFormat), facts.longOrder, facts);
    const std::vector<Field> usual = {Field::Month, Field::Day, Field::Year};
    if (facts.shortOrder.size() != 3)
        facts.shortOrder = usual;
    if (facts.longOrder.size() != 3)
        facts.longOrder = facts.shortOrder;
    // The C locale names the month in its short form; its numeric dates are month first, as `date +%x` prints
    // them there.
    facts.numericOrder = locale.language() == QLocale::C ? usual : facts.shortOrder;
    return facts;
}

bool IsDayWord(const QLocale& locale, const QString& folded, const QLocale& english)
{
    for (int day = 1; day <= 7; ++day) {
        for (const QLocale* l : {&locale, &english}) {
            if (folded == Fold(l->dayName(day, QLocale::LongFormat)) ||
                folded == Fold(l->dayName(day, QLocale::ShortFormat)) ||
                folded == Fold(l->standaloneDayName(day, QLocale::LongFormat)) ||
                folded == Fold(l->standaloneDayName(day, QLocale::ShortFormat)))
                return true;
        }
    }
    return false;
}

// 1 to 12, or 0 when the word names no month.
int MonthOfWord(const QLocale& locale, const QString& folded, const QLocale& english)
{
    for (const QLocale* l : {&locale, &english}) {
        for (int month = 1; month <= 12; ++month) {
            if (folded == Fold(l->monthName(month, QLocale::LongFormat)) ||
                folded == Fold(l->monthName(month, QLocale::ShortFormat)) ||
                folded == Fold(l->standaloneMonthName(month, QLocale::LongFormat)) ||
                folded == Fold(l->standaloneMonthName(month, QLocale::ShortFormat)))
                return month;
        }
    }
    if (folded == QLatin1String("sept"))
        return 9;
    return 0;
}

bool Tokenize(const QString& text, const FormatFacts& facts, std::vector<Token>& tokens)
{
    static const QString kSeparators = QStringLiteral("/-.,()");
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isDigit()) {
            Token t{Token::Number, {}, 0, 0};
            for (; i < text.size() && text[i].isDigit(); ++i) {
                if (++t.digits > kMaxNumberDigits)
                    return false;
                t.value = t.value * 10 + text[i].digitValue();
            }
            tokens.push_back(t);
        } else if (c == QLatin1Char(':')) {
            tokens.push_back(Token{Token::Colon, {}, 0, 0});
            ++i;
        } else if (c.isLetter()) {
            // A word, with the full stops of abbreviations ("Mär.", "a.m.") kept to it.
            const qsizetype start = i;
            while (i < text.size() && (text[i].isLetter() || text[i] == QLatin1Char('.')))
                ++i;
            tokens.push_back(Token{Token::Word, Fold(QStringView(text).mid(start, i - start)), 0, 0});
        } else if (c.isSpace() || kSeparators.contains(c) || facts.separators.contains(c)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool IsAmPm(const QLocale& locale, const QString& folded)
{
    return folded == QLatin1String("am") || folded == QLatin1String("pm") || folded == Fold(locale.amText()) ||
           folded == Fold(locale.pmText());
}

// Finds the time of day (h:mm or h:mm:ss, then optionally AM or PM), checks it and removes it from tokens.
// Returns false when the text holds a malformed time or more than one.
bool TakeTimeOfDay(const QLocale& locale, std::vector<Token>& tokens, bool* hadTime)
{
    auto isColon = [](const Token& t) { return t.kind == Token::Colon; };
    auto isNumber = [&](std::size_t i) {
        return i < tokens.size() && tokens[i].kind == Token::Number && tokens[i].digits <= 2;
    };
    const auto colon = std::find_if(tokens.begin(), tokens.end(), isColon);
    *hadTime = colon != tokens.end();
    if (!*hadTime)
        return true;
    const std::size_t c = static_cast<std::size_t>(colon - tokens.begin());
    if (c == 0 || !isNumber(c - 1) || !isNumber(c + 1))
        return false;
    const std::size_t start = c - 1;
    std::size_t end = c + 2;
    int hour = tokens[start].value, minute = tokens[c + 1].value, second = 0;
    if (end < tokens.size() && isColon(tokens[end])) {
        if (!isNumber(end + 1))
            return false;
        second = tokens[end + 1].value;
        end += 2;
    }
    bool twelveHour = false;
    if (end < tokens.size() && tokens[end].kind == Token::Word && IsAmPm(locale, tokens[end].word)) {
        twelveHour = true;
        ++end;
    }
    if (hour > (twelveHour ? 12 : 23) || minute > 59 || second > 59)
        return false;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                 tokens.begin() + static_cast<std::ptrdiff_t>(end));
    return std::find_if(tokens.begin(), tokens.end(), isColon) == tokens.end();
}

int YearOf(const Token& t)
{
    if (t.digits > 2)
        return t.value;
    return t.value < kTwoDigitPivot ? 2000 + t.value : 1900 + t.value;
}

// Index of a field in an order of three.
std::size_t Position(const std::vector<Field>& order, Field field)
{
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), field) - order.begin());
}

struct WordContext
{
    const QLocale& locale;
    const FormatFacts& facts;
    bool hadTime;
};

// Takes one word of the date: a month name sets *month (a second one is unreadable); weekday names, the words
// the locale's formats quote, and "T" between an ISO date and its time are passed over. A word the locale's
// formats use as separators ("年" in "yyyy年M月d日") is cut there and its pieces taken one by one, after a
// separator at its start ("日水曜日") has been passed over.
bool TakeWord(const QString& word, const WordContext& context, int* month)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (word.isEmpty())
        return true;
    if (const int m = MonthOfWord(context.locale, word, english)) {
        if (*month != 0)
            return false;
        *month = m;
        return true;
    }
    if (IsDayWord(context.locale, word, english) || context.facts.literalWords.contains(word) ||
        (context.hadTime && word == QLatin1String("t")))
        return true;
    if (context.facts.separators.contains(word[0]))
        return TakeWord(word.mid(1), context, month);
    QString piece;
    bool cut = false;
    for (QChar c : word + QChar(QChar::Space)) {
        if (!context.facts.separators.contains(c) && c != QChar::Space) {
            piece += c;
            continue;
        }
        cut = cut || c != QChar::Space;
        if (cut && !piece.isEmpty() && !TakeWord(piece, context, month))
            return false;
        piece.clear();
    }
    return cut;
}

} // namespace

std::optional<JournalDate> ParseUserDate(const QString& text, const QLocale& locale)
{
    const FormatFacts facts = ReadFormats(locale);
    std::vector<Token> tokens;
    if (!Tokenize(text, facts, tokens))
        return std::nullopt;
    bool hadTime = false;
    if (!TakeTimeOfDay(locale, tokens, &hadTime))
        return std::nullopt;

    const WordContext words{locale, facts, hadTime};
    int month = 0;
    std::vector<Token> numbers;
    for (const Token& t : tokens) {
        if (t.kind == Token::Number) {
            numbers.push_back(t);
            continue;
        }
        if (t.kind != Token::Word || !TakeWord(t.word, words, &month))
            return std::nullopt;
    }

    int year = 0;
    int day = 0;
    const int currentYear = JournalDate::Today().Year();
    if (month != 0) {
        // Month by name: the numbers are the day and, unless only the day is given, the year.
        if (numbers.size() == 1 && numbers[0].digits <= 2) {
            day = numbers[0].value;
            year = currentYear;
        } else if (numbers.size() == 2) {
            bool yearFirst;
            if ((numbers[0].digits > 2) != (numbers[1].digits > 2))
                yearFirst = numbers[0].digits > 2;
            else if (numbers[0].digits <= 2)
                yearFirst = Position(facts.longOrder, Field::Year) < Position(facts.longOrder, Field::Day);
            else
                return std::nullopt;
            const Token& y = numbers[yearFirst ? 0 : 1];
            const Token& d = numbers[yearFirst ? 1 : 0];
            year = YearOf(y);
            day = d.value;
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        std::vector<Field> order = facts.numericOrder;
        if (numbers[0].digits > 2)
            order = {Field::Year, Field::Month, Field::Day};
        const Token& d = numbers[Position(order, Field::Day)];
        const Token& m = numbers[Position(order, Field::Month)];
        if (d.digits > 2 || m.digits > 2)
            return std::nullopt;
        day = d.value;
        month = m.value;
        year = YearOf(numbers[Position(order, Field::Year)]);
    } else if (numbers.size() == 2) {
        // Day and month alone: the current year.
        if (numbers[0].digits > 2 || numbers[1].digits > 2)
            return std::nullopt;
        const bool dayFirst = Position(facts.numericOrder, Field::Day) < Position(facts.numericOrder, Field::Month);
        day = numbers[dayFirst ? 0 : 1].value;
        month = numbers[dayFirst ? 1 : 0].value;
        year = currentYear;
    } else {
        return std::nullopt;
    }

    const JournalDate date(year, month, day);
    if (!date.IsInJournalRange())
        return std::nullopt;
    return date;
}

std::optional<JournalDate> ParseUserDate(const QString& text)
{
    return ParseUserDate(text, QLocale());
}

QString UserDateFormsHint(const QDate& day, const QLocale& locale)
{
    // The short form with a four-digit year: a two-digit one reads too, but the full year is what it means. A
    // short form that names the month (the C locale's) gives way to the numbers in the order they are read.
    QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    if (shortFormat.contains(QLatin1String("MMM"))) {
        QStringList fields;
        for (const Field field : ReadFormats(locale).numericOrder)
            fields << (field == Field::Day     ? QStringLiteral("d")
                       : field == Field::Month ? QStringLiteral("M")
                                               : QStringLiteral("yyyy"));
        shortFormat = fields.join(QLatin1Char('/'));
    }
    if (!shortFormat.contains(QLatin1String("yyyy")))
        shortFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QStringLiteral("For example: %1, %2 or %3")
        .arg(locale.toString(day, shortFormat), locale.toString(day, QLocale::LongFormat), day.toString(Qt::ISODate));
}
