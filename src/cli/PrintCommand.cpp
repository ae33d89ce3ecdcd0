#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "print/PrintJournal.h"
#include "store/CJournalStore.h"

#include <QFile>
#include <QTextDocument>

namespace {

const QString kPdf = QStringLiteral("pdf");
const QString kText = QStringLiteral("text");
const QString kSeparator = QStringLiteral("separator");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kStartPage = QStringLiteral("start-page");
const QString kNewPage = QStringLiteral("new-page-per-day");
const QString kNoDates = QStringLiteral("no-dates");
const QString kOnly = QStringLiteral("only-topics");
const QString kExcept = QStringLiteral("except-topics");
const QString kNoTopicNames = QStringLiteral("no-topic-names");

// The options of the command line as the print dialog would have set them; nullopt after printing why not.
std::optional<PrintOptions> OptionsFrom(const QCommandLineParser& parser, CliIo& io)
{
    PrintOptions options;
    if (parser.isSet(kPdf) == parser.isSet(kText)) {
        io.PrintError(QStringLiteral("print needs exactly one of --pdf and --text"));
        return std::nullopt;
    }
    if (parser.isSet(kPdf)) {
        if (parser.isSet(kSeparator)) {
            io.PrintError(QStringLiteral("--separator goes with --text only"));
            return std::nullopt;
        }
        options.printTo = PrintOptions::PdfFile;
    } else {
        const QString separator = parser.isSet(kSeparator) ? parser.value(kSeparator) : QStringLiteral("blank");
        if (separator == QLatin1String("blank"))
            options.printTo = PrintOptions::TextContinuous;
        else if (separator == QLatin1String("line"))
            options.printTo = PrintOptions::TextLines;
        else if (separator == QLatin1String("formfeed"))
            options.printTo = PrintOptions::TextFormFeeds;
        else {
            io.PrintError(QStringLiteral("--separator is blank, line or formfeed, not '%1'").arg(separator));
            return std::nullopt;
        }
    }
    options.what = PrintOptions::EntireJournal;
    if (parser.isSet(kFrom) || parser.isSet(kTo)) {
        options.what = PrintOptions::DateRange;
        options.startDate = JournalDate(100, 1, 1);
        options.endDate = JournalDate(9999, 12, 31);
        if (parser.isSet(kFrom)) {
            const std::optional<QString> key = DateArgument(parser.value(kFrom), io);
            if (!key)
                return std::nullopt;
            options.startDate = DateFromKey(*key);
        }
        if (parser.isSet(kTo)) {
            const std::optional<QString> key = DateArgument(parser.value(kTo), io);
            if (!key)
                return std::nullopt;
            options.endDate = DateFromKey(*key);
        }
    }
    if (parser.isSet(kStartPage)) {
        bool ok = false;
        const int page = parser.value(kStartPage).toInt(&ok);
        if (!ok || page < kMinStartingPage || page > kMaxStartingPage) {
            io.PrintError(QStringLiteral("--start-page is a whole number from %1 to %2")
                              .arg(kMinStartingPage)
                              .arg(kMaxStartingPage));
            return std::nullopt;
        }
        options.startingPage = page;
    }
    if (parser.isSet(kOnly) && parser.isSet(kExcept)) {
        io.PrintError(QStringLiteral("--only-topics and --except-topics cannot be given together"));
        return std::nullopt;
    }
    if (parser.isSet(kOnly)) {
        options.topicMode = PrintOptions::OnlyTopics;
        options.topicFilter = parser.value(kOnly);
    } else if (parser.isSet(kExcept)) {
        options.topicMode = PrintOptions::ExceptTopics;
        options.topicFilter = parser.value(kExcept);
    }
    options.newPagePerDay = parser.isSet(kNewPage);
    options.printTopicNames = !parser.isSet(kNoTopicNames);
    return options;
}

} // namespace

std::vector<CliCommand::Option> PrintCommand::Options() const
{
    std::vector<Option> options = {
        {{kPdf}, QStringLiteral("Write the pages into this PDF file."), QStringLiteral("OUT.pdf")},
        {{kText}, QStringLiteral("Write the entries' text into this text file."), QStringLiteral("OUT")},
        {{kSeparator},
         QStringLiteral("After each entry in a text file: an empty line (blank, the default), a line of hyphens "
                        "(line) or a form feed (formfeed)."),
         QStringLiteral("KIND")},
        {{kFrom}, QStringLiteral("Print from this day on."), QStringLiteral("DATE")},
        {{kTo}, QStringLiteral("Print up to this day."), QStringLiteral("DATE")},
        {{kStartPage}, QStringLiteral("Number of the first page (1 to 1000000)."), QStringLiteral("N")},
        {{kNewPage}, QStringLiteral("Start each day on a new page."), {}},
        {{kNoDates}, QStringLiteral("Leave out the date lines this time."), {}},
        {{kOnly}, QStringLiteral("Print only these topics (comma-separated)."), QStringLiteral("TOPICS")},
        {{kExcept}, QStringLiteral("Print everything but these topics."), QStringLiteral("TOPICS")},
        {{kNoTopicNames}, QStringLiteral("Leave out the topic headings."), {}},
    };
    for (Option& option : JournalOptions())
        options.push_back(std::move(option));
    return options;
}

int PrintCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const std::optional<PrintOptions> options = OptionsFrom(parser, io);
    if (!options)
        return kExitUsage;
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalDoc doc(prompts);
    CJournalStore& store = doc.Store();
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    if (parser.isSet(kNoDates))
        store.Header().printEntryDate = 0; // for this run: the header file is not written

    const QString out = parser.value(options->printTo == PrintOptions::PdfFile ? kPdf : kText);
    if (QFile::exists(out) && !QFile::remove(out)) {
        io.PrintError(QStringLiteral("%1 cannot be replaced.").arg(out));
        return kExitFailure;
    }
    const std::unique_ptr<CPrintTarget> target = options->printTo == PrintOptions::PdfFile
                                                     ? MakePdfFileTarget(out, DefaultPdfPageLayout())
                                                     : MakeTextFileTarget(out, options->printTo);
    PrintSource source{store, *doc.Scratch(), [&doc](QTextDocument& text) { doc.ResetText(text); }, QString(), true};
    switch (PrintEntries(source, *options, *target, prompts, PrintTopics{})) {
    case PrintResult::Printed:
        return kExitOk;
    case PrintResult::Nothing:
        io.PrintError(
            QStringLiteral("nothing to print: no entry in the range has text to print; %1 was not written").arg(out));
        return kExitOk;
    case PrintResult::Cancelled:
    case PrintResult::Failed:
        break;
    }
    return kExitFailure;
}
