// locate: the entries that contain or lack words or a phrase.
#include "cli/CliCommand.h"
#include "dates/DateText.h"
#include "locate/LocateCriteria.h"
#include "locate/LocateSearch.h"
#include "store/CJournalStore.h"

namespace {

// Exit codes of locate: matches, none, a wrong command line (kExitUsage), a search that could not be done.
constexpr int kExitMatches = 0;
// Scripts can rely on 1 meaning that the search ran and found nothing, so failures inside this
// command must return another code.
constexpr int kExitNoMatches = 1;
// Used for a journal that does not open, a missing table and a scan that ends with an error, so
// that none of them looks like an empty result.
constexpr int kExitCannotSearch = 3;

// These option objects serve twice: the constructor registers them with the parser, and Prepare
// looks their values up through the same objects, so the two cannot drift apart in spelling.
const QCommandLineOption kAll(QStringLiteral("all"),
                              QStringLiteral("Words that must all occur (separated by single spaces)."),
                              QStringLiteral("WORDS"));
const QCommandLineOption kAny(QStringLiteral("any"), QStringLiteral("Words of which at least one must occur."),
                              QStringLiteral("WORDS"));
const QCommandLineOption kNone(QStringLiteral("none"), QStringLiteral("Words none of which may occur."),
                               QStringLiteral("WORDS"));
const QCommandLineOption kPhrase(QStringLiteral("phrase"), QStringLiteral("Text that must occur exactly as given."),
                                 QStringLiteral("TEXT"));
const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("First day to search."), QStringLiteral("DATE"));
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("Last day to search."), QStringLiteral("DATE"));
const QCommandLineOption kMatchCase(QStringLiteral("match-case"), QStringLiteral("Letters must match in case."));

// locate PATH [--all WORDS] [--any WORDS] [--none WORDS] [--phrase TEXT] [--from DATE] [--to DATE] [--match-case]:
// one line per matching entry, as Locate finds them; writes no result table.
class LocateCommand : public JournalCommand
{
public:
    LocateCommand()
        : JournalCommand({.name = QStringLiteral("locate"),
                          .summary = QStringLiteral("List the entries that contain or lack words or a phrase."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1,
                          .options = {kAll, kAny, kNone, kPhrase, kFrom, kTo, kMatchCase},
                          .application = CliApplication::Gui},
                         CliJournal::Access::Read, QStringLiteral("Reading the journal failed"))
    {}

protected:
    // Without this override a journal that does not open would end with the base class's code,
    // which need not differ from the 1 that means no matches here.
    int OpenFailureCode() const override { return kExitCannotSearch; }

    // Turns the command line into m_criteria, which Body then searches with. kExitOk means go on
    // here; it says nothing about matches.
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        // An option that was not given yields an empty string, so its list stays empty.
        m_criteria.allWords = parser.value(kAll);
        m_criteria.anyWords = parser.value(kAny);
        m_criteria.noneWords = parser.value(kNone);
        m_criteria.phrase = parser.value(kPhrase);
        m_criteria.matchCase = parser.isSet(kMatchCase);
        // A search takes so many words in each list; one beyond them would be dropped unseen.
        for (const QCommandLineOption* option : {&kAll, &kAny, &kNone}) {
            // Empty parts are skipped, so doubled spaces do not count: "red  blue" is 2 words. An
            // option not given counts 0 and passes.
            const qsizetype words = parser.value(*option).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
            // Exactly kMaxSearchWords words are still accepted; one more is refused before any
            // journal data is searched.
            if (words > kMaxSearchWords) {
                io.PrintError(QStringLiteral("--%1 takes at most %2 words; %3 were given.")
                                  .arg(option->names().first())
                                  .arg(kMaxSearchWords)
                                  .arg(words));
                return kExitUsage;
            }
        }
        // Without either date, range and the two days keep the defaults of LocateCriteria.
        if (parser.isSet(kFrom) || parser.isSet(kTo)) {
            m_criteria.range = 1;
            // Both ends are filled in before the options are read, so --from alone searches up to
            // the last journal day and --to alone starts at the first.
            QString from = FormatDateKey(JournalDate::FirstJournalDay());
            QString to = FormatDateKey(JournalDate::LastJournalDay());
            if (!DateRangeOptions(parser, io, kFrom, from, kTo, to))
                return kExitUsage;
            m_criteria.startDate = DateFromKey(from);
            m_criteria.endDate = DateFromKey(to);
        }
        return kExitOk;
    }

    // Runs after Prepare. Prints hits while the scan is going on, then picks the exit code: a scan
    // error first, then damaged entries, then whether there were hits.
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitCannotSearch;
        long long hits = 0;
        // The callback changes hits and prints without a lock, so it must be called by one thread
        // at a time, however many workers scan.
        const LocateScanCounts counts = ScanEntries(
            *table, LocateMatcher(m_criteria), RangeOf(m_criteria), {},
            [&](const QString& key, const QString& text) {
                QString day;
                FormatDisplayDate(day, key, kSearchResultDisplayFormat);
                QString snippet = ContextSnippet(text);
                // Trailing spaces are cut so that the output line ends with text. A snippet of
                // spaces alone becomes empty, which also ends the loop.
                while (snippet.endsWith(QLatin1Char(' ')))
                    snippet.chop(1);
                // Three fields parted by tabs: the raw key for scripts, the readable day, the
                // snippet.
                io.Print(key + QLatin1Char('\t') + day + QLatin1Char('\t') + snippet);
                ++hits;
                return true;
            },
            LocateWorkers());
        if (!counts.status.ok()) {
            (void)Failed(counts.status, io);
            // Lines already printed stay, but the result is 3 and not the code Failed returns,
            // even if hits were found before the error.
            return kExitCannotSearch;
        }
        if (counts.unreadable > 0)
            io.PrintError(QStringLiteral("%1 entries could not be read and were not searched.").arg(counts.unreadable));
        // The hits are listed; that some entries could not be searched is told and makes the search fail.
        if (counts.damaged.Any())
            return DamagedSummaryFailure(counts.damaged, io);
        // Reached only after a scan without an error or damaged entries, so 1 really means that
        // nothing matched.
        return hits > 0 ? kExitMatches : kExitNoMatches;
    }

private:
    // Filled by Prepare and read by Body, so Prepare has to come first.
    LocateCriteria m_criteria;
};

} // namespace

void AddLocateCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<LocateCommand>());
}
