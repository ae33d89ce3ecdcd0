// print: the journal, or a range of days, into a PDF or text file.
#include "cli/CliCommand.h"
#include "cli/CliPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "print/PrintJournal.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"

#include <QFile>
#include <QTextDocument>

namespace {

// Exactly one of --pdf and --text has to be given; OptionsFrom checks it, and Execute later takes
// the output path from the one that was.
const QCommandLineOption kPdf(QStringLiteral("pdf"), QStringLiteral("Write the pages into this PDF file."),
                              QStringLiteral("OUT.pdf"));
const QCommandLineOption kText(QStringLiteral("text"), QStringLiteral("Write the entries' text into this text file."),
                               QStringLiteral("OUT"));
// Refused together with --pdf, even with the default kind.
const QCommandLineOption
    kSeparator(QStringLiteral("separator"),
               QStringLiteral("After each entry in a text file: an empty line (blank, the default), a line of hyphens "
                              "(line) or a form feed (formfeed)."),
               QStringLiteral("KIND"));
const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("Print from this day on."),
                               QStringLiteral("DATE"));
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("Print up to this day."), QStringLiteral("DATE"));
// The limits in this help text are written out by hand, while OptionsFrom checks against
// kMinStartingPage and kMaxStartingPage; a change to those needs a change here.
const QCommandLineOption kStartPage(QStringLiteral("start-page"),
                                    QStringLiteral("Number of the first page (1 to 1000000)."), QStringLiteral("N"));
const QCommandLineOption kNewPage(QStringLiteral("new-page-per-day"), QStringLiteral("Start each day on a new page."));
// Not part of PrintOptions: Execute applies it to the header of the opened journal instead.
const QCommandLineOption kNoDates(QStringLiteral("no-dates"), QStringLiteral("Leave out the date lines this time."));
const QCommandLineOption kOnly(QStringLiteral("only-topics"),
                               QStringLiteral("Print only these topics (comma-separated)."), QStringLiteral("TOPICS"));
const QCommandLineOption kExcept(QStringLiteral("except-topics"), QStringLiteral("Print everything but these topics."),
                                 QStringLiteral("TOPICS"));
const QCommandLineOption kNoTopicNames(QStringLiteral("no-topic-names"),
                                       QStringLiteral("Leave out the topic headings."));

// The options of the command line as the print dialog would have set them; nullopt after printing why not.
std::optional<PrintOptions> OptionsFrom(const QCommandLineParser& parser, CliIo& io)
{
    PrintOptions options;
    // Equal flags mean that both or neither were given, so one comparison catches the two
    // mistakes.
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
        // A missing option is treated as if "blank" had been typed. The comparisons below are
        // exact, so "Line" is refused.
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
        // An end that is not given stays open: --from alone prints up to the end of the year 9999,
        // --to alone from the year 100 on.
        QString from = FormatDateKey(JournalDate(100, 1, 1));
        QString to = FormatDateKey(JournalDate(9999, 12, 31));
        if (!DateRangeOptions(parser, io, kFrom, from, kTo, to))
            return std::nullopt;
        // The range is handled as key text while the options are read and turned into dates only
        // once it has been accepted.
        options.startDate = DateFromKey(from);
        options.endDate = DateFromKey(to);
    }
    if (parser.isSet(kStartPage)) {
        bool ok = false;
        const int page = parser.value(kStartPage).toInt(&ok);
        // toInt must succeed for the whole text, so "12a" and an empty value are refused, as is a
        // number outside the limits. Both limits themselves are allowed.
        if (!ok || page < kMinStartingPage || page > kMaxStartingPage) {
            io.PrintError(QStringLiteral("--start-page is a whole number from %1 to %2")
                              .arg(kMinStartingPage)
                              .arg(kMaxStartingPage));
            return std::nullopt;
        }
        options.startingPage = page;
    }
    // topicMode and topicFilter hold one choice, so a second list would have nowhere to go.
    if (parser.isSet(kOnly) && parser.isSet(kExcept)) {
        io.PrintError(QStringLiteral("--only-topics and --except-topics cannot be given together"));
        return std::nullopt;
    }
    if (parser.isSet(kOnly)) {
        // The list is handed on as typed, commas included. With neither topic option, topicMode
        // and topicFilter keep the defaults of PrintOptions.
        options.topicMode = PrintOptions::OnlyTopics;
        options.topicFilter = parser.value(kOnly);
    } else if (parser.isSet(kExcept)) {
        options.topicMode = PrintOptions::ExceptTopics;
        options.topicFilter = parser.value(kExcept);
    }
    options.newPagePerDay = parser.isSet(kNewPage);
    // Turned round because the option leaves the headings out while the field says to print them.
    options.printTopicNames = !parser.isSet(kNoTopicNames);
    return options;
}

// print PATH (--pdf OUT.pdf | --text OUT [--separator KIND]) [--from DATE] [--to DATE] ...: the journal printed
// with its own page setup into a PDF or text file written exactly as named. It opens the journal in a document of
// its own, which the print engine reads through.
class PrintCommand : public CliCommand
{
public:
    // Every option OptionsFrom and Execute ask about has to be in this list, or the parser does
    // not know it.
    PrintCommand()
        : CliCommand({.name = QStringLiteral("print"),
                      .summary = QStringLiteral("Print the journal, or a range of days, into a PDF or text file."),
                      .syntax = QStringLiteral("PATH"),
                      .minArguments = 1,
                      .maxArguments = 1,
                      .options = {kPdf, kText, kSeparator, kFrom, kTo, kStartPage, kNewPage, kNoDates, kOnly, kExcept,
                                  kNoTopicNames, PasswordStdinOption(), ConvertOption()},
                      .application = CliApplication::Gui})
    {}

protected:
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// Works in a fixed order: check the options, open the journal, clear the way for the output file,
// then print. Each step returns on failure, so a wrong command line never leads to a password
// prompt, and a journal that does not open leaves an existing output file alone.
int PrintCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const std::optional<PrintOptions> options = OptionsFrom(parser, io);
    if (!options)
        return kExitUsage;
    CliPrompts prompts(io, parser.isSet(PasswordStdinOption()));
    // The document owns the store, and store is only a reference into it, so doc has to stay alive
    // until printing is over. prompts is declared before it and therefore outlives it.
    CJournalDoc doc(prompts);
    CJournalStore& store = doc.Store();
    if (!OpenJournalForCommand(store, prompts, parser.positionalArguments().at(0), io, parser.isSet(ConvertOption())))
        return kExitFailure;
    // Has to come after opening, because the setting is changed in the header of the opened
    // journal.
    if (parser.isSet(kNoDates))
        store.Header().printEntryDate = 0; // for this run: the header file is not written

    // OptionsFrom made sure that one of the two options is set, and printTo tells which.
    const QString out = parser.value(options->printTo == PrintOptions::PdfFile ? kPdf : kText);
    // An existing file is removed before the target is made. If that fails, for example because
    // the path is a folder, nothing is printed.
    if (QFile::exists(out) && !QFile::remove(out)) {
        io.PrintError(QStringLiteral("%1 cannot be replaced.").arg(out));
        return kExitFailure;
    }
    // All three text kinds share one target, which is given printTo to tell them apart; the PDF
    // target gets a page layout instead.
    const std::unique_ptr<CPrintTarget> target = options->printTo == PrintOptions::PdfFile
                                                     ? MakePdfFileTarget(out, DefaultPdfPageLayout())
                                                     : MakeTextFileTarget(out, options->printTo);
    // The lambda holds doc by reference and the source refers to the store and the scratch text
    // inside it, so the source must not be used after this function.
    PrintSource source{store, *doc.Scratch(), [&doc](QTextDocument& text) { doc.ResetText(text); }, QString(), true};
    // The summary of damaged entries is told by the print run itself.
    DamagedEntries damaged;
    // There is no default case, so compilers that warn about unhandled enum values point here when
    // PrintResult grows.
    switch (PrintEntries(source, *options, *target, prompts, PrintTopics{}, &damaged)) {
    case PrintResult::Printed:
        // With damaged entries the file has been printed, yet the exit code is a failure, so that
        // a script notices that the output may lack days.
        return damaged.Any() ? kExitFailure : kExitOk;
    case PrintResult::Nothing:
        // Having nothing to print is told but counts as success, unless damaged entries were met.
        io.PrintError(
            QStringLiteral("nothing to print: no entry in the range has text to print; %1 was not written").arg(out));
        return damaged.Any() ? kExitFailure : kExitOk;
    // These three results end in kExitFailure below, with no further message from this function.
    case PrintResult::NoEntries:
    case PrintResult::Cancelled:
    case PrintResult::Failed:
        break;
    }
    return kExitFailure;
}

} // namespace

void AddPrintCommands(CliCommandList& commands)
{
    // The list takes over ownership of the command.
    commands.push_back(std::make_unique<PrintCommand>());
}
