#include "review/JournalFigures.h"

#include "dates/DateText.h"
#include "locate/LocateSearch.h"
#include "spell/SpellWords.h"
#include "store/EntriesTable.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace {

bool IsCharacterWordScript(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// The words by spelling's split, and the characters outside them of the scripts that have no word boundaries.
long long CountWordsExactly(QStringView text)
{
    const QList<WordSpan> words = SplitWords(text);
    long long count = words.size();
    qsizetype next = 0; // the first word not yet passed
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at], text[++i]);
        while (next < words.size() && words[next].start + words[next].length <= at)
            ++next;
        const bool inWord = next < words.size() && words[next].start <= at;
        if (!inWord && IsCharacterWordScript(c))
            ++count;
    }
    return count;
}

// What CountText sees in a character.
enum CharacterKind : std::uint8_t
{
    kOther,       // anything that sends its piece to the exact count
    kLetter,      // a letter the boundaries take as an ordinary word letter
    kSpace,       // a space or a tab: between pieces
    kLineBreak,   // CR or LF: between pieces, and no character
    kPunctuation, // never joins letters into one word, never part of an address: , ; ! ? ( ) [ ] " -
    kApostrophe,  // joins the letters on either side
    kFullStop,    // joins nothing here, but "www." may begin an address
};

constexpr std::array<CharacterKind, 128> MakeAsciiKinds()
{
    std::array<CharacterKind, 128> kinds{};
    for (char c = 'a'; c <= 'z'; ++c)
        kinds[std::size_t(c)] = kLetter;
    for (char c = 'A'; c <= 'Z'; ++c)
        kinds[std::size_t(c)] = kLetter;
    kinds[' '] = kinds['\t'] = kSpace;
    kinds['\r'] = kinds['\n'] = kLineBreak;
    for (char c : {',', ';', '!', '?', '(', ')', '[', ']', '"', '-'})
        kinds[std::size_t(c)] = kPunctuation;
    kinds['\''] = kApostrophe;
    kinds['.'] = kFullStop;
    return kinds;
}
constexpr std::array<CharacterKind, 128> kAsciiKinds = MakeAsciiKinds();

// Beyond ASCII: the typographic apostrophe, and the letters of Latin, Greek and Cyrillic without the modifier
// letters and combining marks between them.
CharacterKind KindBeyondAscii(char16_t c)
{
    if (c == 0x2019)
        return kApostrophe;
    return c < 0x0530 && !(c >= 0x02B0 && c < 0x0370) && QChar::isLetter(c) ? kLetter : kOther;
}

} // namespace

// Word boundaries lie at every space, tab and line break, and no word or address spans one. A piece between them
// that holds only plain letters, plain punctuation, full stops and apostrophes is counted here: each run of letters
// is one word, an apostrophe between two letters joining them as the boundaries do. Runs of other pieces (and
// anything that might be a web address) go to the exact count. The result is the exact count's.
TextCounts CountText(QStringView text)
{
    TextCounts counts;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    counts.characters = n;
    qsizetype slowFrom = -1;   // start of the run of pieces left to the exact count, or -1
    qsizetype pieceStart = -1; // start of the piece being read, or -1 between pieces
    bool plain = true;
    long long pieceWords = 0;
    CharacterKind previous = kSpace;
    bool joining = false; // an apostrophe right after a letter
    const auto endPiece = [&] {
        if (!plain) {
            if (slowFrom < 0)
                slowFrom = pieceStart;
        } else {
            if (slowFrom >= 0) {
                counts.words += CountWordsExactly(text.sliced(slowFrom, pieceStart - slowFrom));
                slowFrom = -1;
            }
            counts.words += pieceWords;
        }
        pieceStart = -1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        CharacterKind kind;
        if (c < 128) {
            kind = kAsciiKinds[c];
        } else {
            kind = KindBeyondAscii(c);
            if ((c & 0xFC00) == 0xDC00 && i > 0 && (p[i - 1] & 0xFC00) == 0xD800)
                --counts.characters; // the second half of a pair
        }
        if (kind == kSpace || kind == kLineBreak) {
            if (kind == kLineBreak)
                --counts.characters;
            if (pieceStart >= 0)
                endPiece();
            continue;
        }
        if (pieceStart < 0) {
            pieceStart = i;
            plain = true;
            pieceWords = 0;
            previous = kSpace;
            joining = false;
        }
        if (!plain)
            continue;
        switch (kind) {
        case kLetter:
            if (previous != kLetter && !joining)
                ++pieceWords;
            joining = false;
            // The rest of a run of ASCII letters, at once.
            while (i + 1 < n && p[i + 1] < 128 && kAsciiKinds[p[i + 1]] == kLetter)
                ++i;
            break;
        case kApostrophe:
            joining = previous == kLetter;
            break;
        case kFullStop:
            joining = false;
            if (i - pieceStart >= 3 && p[i - 3] == u'w' && p[i - 2] == u'w' && p[i - 1] == u'w')
                plain = false;
            break;
        case kPunctuation:
            joining = false;
            break;
        default:
            plain = false;
            break;
        }
        previous = kind;
    }
    if (pieceStart >= 0)
        endPiece();
    if (slowFrom >= 0)
        counts.words += CountWordsExactly(text.sliced(slowFrom));
    return counts;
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
    ReviewScan scan;
    // Empty criteria match every entry: each one is counted where it was decoded, and its figures come back in
    // date order.
    const LocateMatcher everything{LocateCriteria{}};
    const LocateScanCounts counts = MeasureEntries(
        table, everything, {fromKey, toKey},
        [](QStringView text) {
            const TextCounts c = CountText(text);
            return EntryFigures{c.words, c.characters};
        },
        [&](const QString& key, const EntryFigures& figures) {
            if (const JournalDate day = DateFromKey(key); day.IsValid())
                scan.days.push_back({day, figures[0], figures[1], false});
            return true;
        },
        LocateWorkers());
    scan.status = counts.status;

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
