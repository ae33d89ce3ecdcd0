#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "dates/DateText.h"
#include "locate/LocateSearch.h"
#include "store/CJournalStore.h"

namespace {

// Exit codes of locate: matches, none, a wrong command line (kExitUsage), a search that could not be done.
constexpr int kExitMatches = 0;
constexpr int kExitNoMatches = 1;
constexpr int kExitCannotSearch = 3;

} // namespace

std::vector<CliCommand::Option> LocateCommand::Options() const
{
    std::vector<Option> options = {
        {{QStringLiteral("all")},
         QStringLiteral("Words that must all occur (separated by single spaces)."),
         QStringLiteral("WORDS")},
        {{QStringLiteral("any")}, QStringLiteral("Words of which at least one must occur."), QStringLiteral("WORDS")},
        {{QStringLiteral("none")}, QStringLiteral("Words none of which may occur."), QStringLiteral("WORDS")},
        {{QStringLiteral("phrase")}, QStringLiteral("Text that must occur exactly as given."), QStringLiteral("TEXT")},
        {{QStringLiteral("from")}, QStringLiteral("First day to search."), QStringLiteral("DATE")},
        {{QStringLiteral("to")}, QStringLiteral("Last day to search."), QStringLiteral("DATE")},
        {{QStringLiteral("match-case")}, QStringLiteral("Letters must match in case."), {}}};
    for (Option& option : JournalOptions())
        options.push_back(std::move(option));
    return options;
}

int LocateCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    LocateCriteria criteria;
    criteria.allWords = parser.value(QStringLiteral("all"));
    criteria.anyWords = parser.value(QStringLiteral("any"));
    criteria.noneWords = parser.value(QStringLiteral("none"));
    criteria.phrase = parser.value(QStringLiteral("phrase"));
    criteria.matchCase = parser.isSet(QStringLiteral("match-case"));
    if (parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"))) {
        criteria.range = 1;
        criteria.startDate = JournalDate::FirstJournalDay();
        criteria.endDate = JournalDate::LastJournalDay();
        for (auto [name, day] : {std::pair{QStringLiteral("from"), &criteria.startDate},
                                 std::pair{QStringLiteral("to"), &criteria.endDate}}) {
            if (!parser.isSet(name))
                continue;
            const auto key = DateArgument(parser.value(name), io);
            if (!key)
                return kExitUsage;
            *day = DateFromKey(*key);
        }
    }

    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitCannotSearch;
    auto table = EntriesTable::Open(store.BasePath(), xbase::Access::ReadOnly);
    if (!table) {
        io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                          .arg(store.BasePath(), QString::fromStdString(table.message())));
        return kExitCannotSearch;
    }
    long long hits = 0;
    const LocateScanCounts counts = ScanEntries(
        **table, LocateMatcher(criteria), RangeOf(criteria), {}, [&](const QString& key, const QString& text) {
            QString day;
            FormatDisplayDate(day, key, kSearchResultDisplayFormat);
            QString snippet = ContextSnippet(text);
            while (snippet.endsWith(QLatin1Char(' ')))
                snippet.chop(1);
            io.Print(key + QLatin1Char('\t') + day + QLatin1Char('\t') + snippet);
            ++hits;
            return true;
        });
    (void)(*table)->Close();
    if (!counts.status.ok()) {
        io.PrintError(
            QStringLiteral("Reading the journal failed (%1).").arg(QString::fromStdString(counts.status.message())));
        return kExitCannotSearch;
    }
    if (counts.unreadable > 0)
        io.PrintError(QStringLiteral("%1 entries could not be read and were not searched.").arg(counts.unreadable));
    return hits > 0 ? kExitMatches : kExitNoMatches;
}
