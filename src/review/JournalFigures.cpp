#include "review/JournalFigures.h"

#include "dates/DateText.h"
#include "locate/LocateSearch.h"
#include "spell/SpellWords.h"
#include "store/EntriesTable.h"

#include <QChar>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <set>

namespace {

bool IsCharacterWordScript(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// Visits each code point of text with its position.
template <typename F> void ForEachCodePoint(QStringView text, F&& visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const qsizetype at = i;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at], text[++i]);
        visit(c, at);
    }
}

// Words of one entry counted on the workers: the texts of a batch go in, the days come out.
constexpr std::size_t kCountBatch = 512;

struct CountBatch
{
    std::vector<QString> keys;
    std::vector<QString> texts;
    std::vector<ReviewDay> days;

    void Count()
    {
        days.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            days.push_back({DateFromKey(keys[i]), CountWords(texts[i]), CountCharacters(texts[i]), false});
            texts[i] = QString();
        }
    }
};

} // namespace

namespace {

// The words by spelling's split and the characters of the scripts that have no word boundaries.
long long CountWordsExactly(QStringView text)
{
    const QList<WordSpan> words = SplitWords(text);
    long long count = words.size();
    qsizetype next = 0; // the first word not yet passed
    ForEachCodePoint(text, [&](char32_t c, qsizetype at) {
        while (next < words.size() && words[next].start + words[next].length <= at)
            ++next;
        const bool inWord = next < words.size() && words[next].start <= at;
        if (!inWord && IsCharacterWordScript(c))
            ++count;
    });
    return count;
}

// A letter the boundaries take as an ordinary word letter: Latin, Greek and Cyrillic, without the modifier
// letters and combining marks between them.
bool IsPlainLetter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c < 0x0530 && !(c >= 0x02B0 && c < 0x0370) && QChar::isLetter(c);
}

bool IsSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Punctuation that never joins letters into one word and never belongs to an address or a URL.
bool IsPlainPunctuation(char16_t c)
{
    return QStringView(u",;!?()[]\"-").contains(QChar(c));
}

// The words of a piece between separators, when it holds only plain letters, plain punctuation, full stops and
// apostrophes: each run of letters is one word, an apostrophe between two letters joining them as the boundaries
// do. -1 for any other piece, and for one that might be a web address.
long long PlainPieceWords(QStringView piece)
{
    long long words = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (IsPlainLetter(c)) {
            if (i == 0 || !IsPlainLetter(piece[i - 1].unicode()))
                ++words;
            continue;
        }
        if (c == u'\'' || c == 0x2019) {
            if (i > 0 && i + 1 < piece.size() && IsPlainLetter(piece[i - 1].unicode()) &&
                IsPlainLetter(piece[i + 1].unicode()))
                --words; // the run after it continues this word
            continue;
        }
        if (c == u'.') {
            if (i >= 3 && piece.sliced(i - 3, 3) == u"www")
                return -1;
            continue;
        }
        if (!IsPlainPunctuation(c))
            return -1;
    }
    return words;
}

} // namespace

// Word boundaries lie at every space, tab and line break, and no word or address spans one: the pieces between
// them that hold plain English words are counted at once, and only the runs of other pieces go to the slower
// exact count. The result is the exact count's.
long long CountWords(QStringView plainText)
{
    long long count = 0;
    qsizetype slowFrom = -1; // start of the run of pieces not yet counted, or -1
    qsizetype i = 0;
    const qsizetype n = plainText.size();
    while (i < n) {
        if (IsSeparator(plainText[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !IsSeparator(plainText[end].unicode()))
            ++end;
        const long long words = PlainPieceWords(plainText.sliced(i, end - i));
        if (words < 0) {
            if (slowFrom < 0)
                slowFrom = i;
        } else {
            if (slowFrom >= 0) {
                count += CountWordsExactly(plainText.sliced(slowFrom, i - slowFrom));
                slowFrom = -1;
            }
            count += words;
        }
        i = end;
    }
    if (slowFrom >= 0)
        count += CountWordsExactly(plainText.sliced(slowFrom));
    return count;
}

long long CountCharacters(QStringView plainText)
{
    long long count = 0;
    ForEachCodePoint(plainText, [&](char32_t c, qsizetype) {
        if (c != u'\r' && c != u'\n')
            ++count;
    });
    return count;
}

JournalFigures SummarizeDays(const std::vector<ReviewDay>& days, const JournalDate& today)
{
    JournalFigures f;
    if (days.empty())
        return f;
    f.firstEntry = days.front().day;
    f.lastEntry = days.back().day;

    long long run = 0;
    JournalDate previous;
    for (const ReviewDay& d : days) {
        run = (previous.IsValid() && JournalDate::DaysBetween(previous, d.day) == 1) ? run + 1 : 1;
        previous = d.day;
        f.longestStreak = std::max(f.longestStreak, run);
        if (today.IsValid() && d.day.Year() == today.Year()) {
            ++f.daysThisYear;
            if (d.day.Month() == today.Month())
                ++f.daysThisMonth;
        }
        if (d.damaged) {
            ++f.damaged;
            continue;
        }
        ++f.entries;
        f.words += d.words;
        f.characters += d.characters;
        // JournalDate counts weekdays from Sunday (1); the figures from Monday.
        const int weekday = (d.day.DayOfWeek() + 5) % 7;
        for (ReviewTally* t : {&f.perMonth[std::size_t(d.day.Month() - 1)], &f.perWeekday[std::size_t(weekday)]}) {
            ++t->entries;
            t->words += d.words;
        }
    }

    if (today.IsValid()) {
        // The run that ends today, or yesterday: walk back from the last day not after today.
        auto it = std::upper_bound(days.begin(), days.end(), today,
                                   [](const JournalDate& t, const ReviewDay& d) { return t < d.day; });
        if (it != days.begin()) {
            --it;
            if (JournalDate::DaysBetween(it->day, today) <= 1) {
                f.currentStreak = 1;
                while (it != days.begin() && JournalDate::DaysBetween((it - 1)->day, it->day) == 1) {
                    ++f.currentStreak;
                    --it;
                }
            }
        }
    }

    if (f.entries > 0) {
        f.averageWords = (f.words * 2 + f.entries) / (f.entries * 2);
        auto busiest = [](const auto& tallies) {
            const auto most = std::max_element(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) {
                return a.entries < b.entries; // max_element keeps the first of equals
            });
            return int(most - tallies.begin()) + 1;
        };
        f.busiestMonth = busiest(f.perMonth);
        f.busiestWeekday = busiest(f.perWeekday);
    }
    return f;
}

std::array<ReviewTally, 12> MonthsOfYear(const std::vector<ReviewDay>& days, int year)
{
    std::array<ReviewTally, 12> months{};
    for (const ReviewDay& d : days) {
        if (d.damaged || d.day.Year() != year)
            continue;
        ReviewTally& t = months[std::size_t(d.day.Month() - 1)];
        ++t.entries;
        t.words += d.words;
    }
    return months;
}

ReviewScan ReadReviewDays(EntriesTable& table, const QString& fromKey, const QString& toKey)
{
    const int workers = LocateWorkers();
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    std::vector<std::unique_ptr<CountBatch>> batches;
    batches.push_back(std::make_unique<CountBatch>());
    const auto dispatch = [&] {
        CountBatch* batch = batches.back().get();
        if (workers > 1)
            pool.start([batch] { batch->Count(); });
        else
            batch->Count();
        batches.push_back(std::make_unique<CountBatch>());
    };

    // Empty criteria match every entry: each one's text comes to the hit, in date order.
    const LocateMatcher everything{LocateCriteria{}};
    const LocateScanCounts counts = ScanEntries(
        table, everything, {fromKey, toKey}, {},
        [&](const QString& key, const QString& text) {
            CountBatch& batch = *batches.back();
            batch.keys.push_back(key);
            batch.texts.push_back(text);
            if (batch.keys.size() >= kCountBatch)
                dispatch();
            return true;
        },
        workers);
    dispatch();
    pool.waitForDone();

    ReviewScan scan;
    scan.status = counts.status;
    for (const auto& batch : batches)
        for (const ReviewDay& d : batch->days)
            if (d.day.IsValid())
                scan.days.push_back(d);

    // The scan names only the first entry that does not open; the days of them all come from a walk over the
    // keys alone, made only when there are such entries.
    if (counts.damaged.Any() || counts.unreadable > 0) {
        std::set<QString> read;
        for (const ReviewDay& d : scan.days)
            read.insert(FormatDateKey(d.day));
        std::vector<ReviewDay> damaged;
        const xbase::Status walked = table.Walk(
            [&](const QString& key) {
                const JournalDate day = DateFromKey(key);
                if (day.IsValid() && !read.contains(key))
                    damaged.push_back({day, 0, 0, true});
                return true;
            },
            fromKey, toKey);
        if (scan.status.ok())
            scan.status = walked;
        std::vector<ReviewDay> all;
        all.reserve(scan.days.size() + damaged.size());
        std::merge(scan.days.begin(), scan.days.end(), damaged.begin(), damaged.end(), std::back_inserter(all),
                   [](const ReviewDay& a, const ReviewDay& b) { return a.day < b.day; });
        scan.days = std::move(all);
    }
    return scan;
}
