// The commands that take entries out of a journal and into it: export, import.
#include "cli/CliCommand.h"
#include "dates/DateText.h"
#include "doc/JournalFont.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "topics/TopicFilter.h"
#include "transfer/BookExport.h"
#include "transfer/ExportFiles.h"
#include "transfer/ForeignImport.h"
#include "transfer/ImportFiles.h"

#include <QFileInfo>
#include <QTextDocument>

namespace {

// Option definitions shared by the parser setup and the lookups: a constructor below hands them to
// its command's option list, and Prepare and Body query the parser with the same objects, so a
// name is spelled in one place.
const QCommandLineOption kTxt(QStringLiteral("txt"), QStringLiteral("Write plain text files (UTF-8) instead of RTF."));
// Export's --from takes a day. Import has its own option of the same name that takes a program
// (kSourceFormat), so the two must never be listed by one command.
const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("The first day to export."),
                               QStringLiteral("DATE"));
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("The last day to export."), QStringLiteral("DATE"));
const QCommandLineOption
    kOnly(QStringLiteral("only-topics"),
          QStringLiteral("Export only these topics (comma-separated, names with commas in double quotes)."),
          QStringLiteral("TOPICS"));
const QCommandLineOption kExcept(QStringLiteral("except-topics"), QStringLiteral("Export everything but these topics."),
                                 QStringLiteral("TOPICS"));
const QCommandLineOption kNoTopicNames(QStringLiteral("no-topic-names"),
                                       QStringLiteral("Leave out the topic headings."));
const QCommandLineOption kOverwrite(QStringLiteral("overwrite"),
                                    QStringLiteral("Replace the entries of days that already have one."));
const QCommandLineOption kMarkdown(QStringLiteral("markdown"),
                                   QStringLiteral("Write one Markdown file per day (YYYY-MM-DD.md, pictures in "
                                                  "assets/) into DIR."),
                                   QStringLiteral("DIR"));
const QCommandLineOption kHtml(QStringLiteral("html"),
                               QStringLiteral("Write the entries as one self-contained HTML book to FILE."),
                               QStringLiteral("FILE"));
// The presence of this option switches import to its second form, in which the positional
// arguments are SOURCE JOURNAL instead of PATH FILE... .
const QCommandLineOption kSourceFormat(QStringLiteral("from"),
                                       QStringLiteral("Import another program's journal: rednotebook, jrnl, dayone "
                                                      "or markdown (then: SOURCE JOURNAL)."),
                                       QStringLiteral("PROGRAM"));
const QCommandLineOption kAppend(QStringLiteral("append"),
                                 QStringLiteral("With --from: add the imported text below the existing entry."));
const QCommandLineOption kDryRun(QStringLiteral("dry-run"),
                                 QStringLiteral("With --from: show what would come in, and write nothing."));

// export PATH DIR [--txt] [--from DATE] [--to DATE] [--only-topics TOPICS | --except-topics TOPICS]
// [--no-topic-names]: one file per filled day, named by its date, into DIR.
class ExportCommand : public JournalCommand
{
public:
    // The argument count is loose, one or two, because DIR is positional for text and RTF but
    // becomes the value of --markdown or --html for a book; Prepare checks the exact combination.
    // The GUI application is requested since Body lays entries out in a QTextDocument, which needs
    // fonts.
    ExportCommand()
        : JournalCommand(
              {.name = QStringLiteral("export"),
               .summary = QStringLiteral("Write each entry, or those of a range of days, to a file named by its date."),
               .syntax = QStringLiteral("PATH (DIR | --markdown DIR | --html FILE)"),
               .minArguments = 1,
               .maxArguments = 2,
               .options = {kTxt, kFrom, kTo, kOnly, kExcept, kNoTopicNames, kMarkdown, kHtml},
               .application = CliApplication::Gui},
              CliJournal::Access::Read, QStringLiteral("Reading the journal failed"))
    {}

protected:
    // Turns the options into the members that Body reads, and rejects bad combinations with the
    // usage exit code before any entry is exported.
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        // The range stays at the entire journal even with --from or --to: the bounds travel
        // separately, in m_from and m_to, to the export functions.
        m_options.range = ExportOptions::Range::EntireJournal;
        m_options.format = parser.isSet(kTxt) ? ExportOptions::Format::Text : ExportOptions::Format::Rtf;
        m_options.topicNames = !parser.isSet(kNoTopicNames);
        // Handles both bounds alike by pairing each option with the address of its member. A bound
        // that is not given stays empty, which means open at that end.
        for (auto [option, key] : {std::pair{&kFrom, &m_from}, std::pair{&kTo, &m_to}}) {
            if (!parser.isSet(*option))
                continue;
            const std::optional<QString> day = DateArgument(parser.value(*option), io);
            if (!day)
                return kExitUsage;
            *key = *day;
        }
        if (parser.isSet(kOnly) && parser.isSet(kExcept)) {
            io.PrintError(QStringLiteral("--only-topics and --except-topics cannot be given together"));
            return kExitUsage;
        }
        // From here on at most one of the two filters is set, so testing kOnly alone decides both
        // the mode and which value is read.
        if (parser.isSet(kOnly) || parser.isSet(kExcept)) {
            m_options.topics = parser.isSet(kOnly) ? ExportOptions::Topics::Only : ExportOptions::Topics::Except;
            m_options.topicFilter = parser.value(parser.isSet(kOnly) ? kOnly : kExcept);
            // A filter of exactly the maximum length still passes.
            if (m_options.topicFilter.size() > kMaxExportTopicFilterChars) {
                io.PrintError(QStringLiteral("The topic filter is too long."));
                return kExitUsage;
            }
        }
        const bool book = parser.isSet(kMarkdown) || parser.isSet(kHtml);
        // Rejects two book formats at once, and a destination that is missing or given twice. The
        // comparison is true when both sides agree: PATH alone gives false == false and PATH DIR
        // --html FILE gives true == true, both refused, while PATH DIR gives false == true and
        // passes.
        if ((parser.isSet(kMarkdown) && parser.isSet(kHtml)) || (book == (parser.positionalArguments().size() == 2))) {
            io.PrintError(QStringLiteral("usage: quillora-cli export [options] %1").arg(m_spec.syntax));
            return kExitUsage;
        }
        if (parser.isSet(kHtml)) {
            m_book = QFileInfo(parser.value(kHtml)).absoluteFilePath();
            // The book itself may not exist yet, so the folder that is to hold it is tested: for
            // out/book.html that is out, made absolute.
            if (!QFileInfo(QFileInfo(m_book).absolutePath()).isDir()) {
                io.PrintError(QStringLiteral("%1 is no folder.").arg(QFileInfo(m_book).absolutePath()));
                return kExitUsage;
            }
            // Leaves m_folder empty and m_markdown false; Body recognises the HTML book by m_book
            // being filled.
            return kExitOk;
        }
        m_markdown = parser.isSet(kMarkdown);
        const QString dir = m_markdown ? parser.value(kMarkdown) : parser.positionalArguments().at(1);
        m_folder = QFileInfo(dir).absoluteFilePath();
        if (!QFileInfo(m_folder).isDir()) {
            io.PrintError(QStringLiteral("%1 is not a folder.").arg(dir));
            return kExitUsage;
        }
        // The slash goes on after the folder test, so Body passes on and prints a path that ends
        // in one.
        m_folder += QLatin1Char('/');
        return kExitOk;
    }

    // Exports through one of three functions that return the same kind of summary, then reports
    // failures on the error stream, the count on the output, and derives the exit code. It relies
    // on Prepare having filled the members.
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        // One scratch document and one default font serve the whole export.
        QTextDocument text;
        const QTextCharFormat font = JournalFontFormat(journal.Store().Header().journalFont);
        ExportSummary summary;
        if (m_markdown || !m_book.isEmpty()) {
            // Filled by position, so the order of these values must follow the order of the
            // struct's fields.
            BookExportOptions book{m_from,
                                   m_to,
                                   m_options.topics,
                                   m_options.topicFilter,
                                   m_options.topicNames,
                                   journal.Store().Header().Name()};
            // A journal without a name in its header lends the book the file name of its base
            // path.
            if (book.journalName.isEmpty())
                book.journalName = QFileInfo(journal.Store().BasePath()).fileName();
            summary = m_markdown ? ExportMarkdownFolder(*table, book, m_folder, text, font, ProgramTopicFilter())
                                 : ExportHtmlBook(*table, book, m_book, text, font, ProgramTopicFilter());
        } else {
            summary = ExportTableToFolder(*table, m_from, m_to, m_options, m_folder, text, font, ProgramTopicFilter());
        }
        // A range open at one end reaches to the first or last day a journal can hold, as print's does.
        const bool range = !m_from.isEmpty() || !m_to.isEmpty();
        // With --from alone, the upper bound becomes the key of 31 December 9999. These two keys
        // serve the failure messages; the export itself got m_from and m_to, empty where open.
        // Without either bound the messages get two empty strings.
        const QString from = m_from.isEmpty() ? FormatDateKey(JournalDate(100, 1, 1)) : m_from;
        const QString to = m_to.isEmpty() ? FormatDateKey(JournalDate(9999, 12, 31)) : m_to;
        for (const QString& message : ExportFailureMessages(summary, range ? from : QString(), range ? to : QString()))
            io.PrintError(message);
        // An HTML book is one file, so its count is in days; the folder exports count files. The
        // two-value arg() fills %2 and %3 in one pass, so a path that contains a percent sign and
        // a digit is printed unchanged.
        if (!m_book.isEmpty())
            io.Print(QStringLiteral("%1 %2 written to %3")
                         .arg(summary.written)
                         .arg(summary.written == 1 ? "day" : "days", m_book));
        else
            io.Print(QStringLiteral("%1 %2 written to %3")
                         .arg(summary.written)
                         .arg(summary.written == 1 ? "file" : "files", m_folder));
        // The conditional applies to the whole "or". Skipped entries fail the command, and so does
        // a given range that holds no records; exporting an entire journal without records still
        // succeeds.
        return summary.Skipped() || (range && summary.records == 0) ? kExitFailure : kExitOk;
    }

private:
    ExportOptions m_options;
    // Date keys of the bounds; empty means open at that end.
    QString m_from;
    QString m_to;
    // Absolute and ending in a slash for text, RTF and Markdown; empty for an HTML book.
    QString m_folder;
    bool m_markdown = false;
    // Absolute path of the HTML book. Not being empty is what selects that format.
    QString m_book;
};

// import PATH FILE... [--overwrite]: date-named .txt and .rtf files into the journal, one line per file.
// import --from PROGRAM SOURCE JOURNAL [--overwrite | --append] [--dry-run]: another program's journal.
class ImportCommand : public JournalCommand
{
public:
    // The upper limit of 1 << 30 stands for any number of files; the --from form takes exactly two
    // arguments, which Prepare enforces. Write access is fixed here for both forms, so a dry run
    // asks for it too.
    ImportCommand()
        : JournalCommand({.name = QStringLiteral("import"),
                          .summary = QStringLiteral(
                              "Bring files named YYYYMMDD.txt or YYYYMMDD.rtf into the entries of those days."),
                          .syntax = QStringLiteral("PATH FILE... | --from PROGRAM SOURCE JOURNAL"),
                          .minArguments = 2,
                          .maxArguments = 1 << 30,
                          .options = {kOverwrite, kSourceFormat, kAppend, kDryRun},
                          .application = CliApplication::Gui},
                         CliJournal::Access::Write, QStringLiteral("Writing the journal failed"))
    {}

protected:
    // The journal is the second argument with --from and the first without: "import J a.txt" gives
    // J, "import --from jrnl S J" gives J as well. The minimum of two arguments keeps index 1 in
    // range.
    QString JournalPath(const QCommandLineParser& parser) const override
    {
        return parser.positionalArguments().at(parser.isSet(kSourceFormat) ? 1 : 0);
    }

    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        if (!parser.isSet(kSourceFormat)) {
            // --overwrite is accepted in both forms, so it is not tested here.
            if (parser.isSet(kAppend) || parser.isSet(kDryRun)) {
                io.PrintError(QStringLiteral("--append and --dry-run go with --from"));
                return kExitUsage;
            }
            return kExitOk;
        }
        // A value here is what sends Body to ImportForeign; for plain files m_format stays empty.
        m_format = ForeignFormatNamed(parser.value(kSourceFormat));
        if (!m_format) {
            io.PrintError(QStringLiteral("'%1' is no program to import from (rednotebook, jrnl, dayone, markdown)")
                              .arg(parser.value(kSourceFormat)));
            return kExitUsage;
        }
        // The declared limits let more than two arguments through, hence the exact count here.
        // Replacing and appending exclude each other.
        if (parser.positionalArguments().size() != 2 || (parser.isSet(kOverwrite) && parser.isSet(kAppend))) {
            io.PrintError(QStringLiteral("usage: quillora-cli import --from PROGRAM [--overwrite | --append] "
                                         "[--dry-run] SOURCE JOURNAL"));
            return kExitUsage;
        }
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        if (m_format)
            return ImportForeign(journal, parser, io);
        // mid(1) drops the journal path and leaves the files, which ImportOrder puts in the
        // sequence they are imported in.
        const QStringList files = ImportOrder(parser.positionalArguments().mid(1));
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        // Set by the callback below for a file that failed. A day left out or a name without a
        // date is reported but keeps the exit code at success.
        bool failed = false;
        QTextDocument text;
        (void)ImportFilesIntoTable(*table, files, parser.isSet(kOverwrite), text,
                                   JournalFontFormat(journal.Store().Header().journalFont),
                                   [&](const ImportFileResult& r) {
                                       using Outcome = ImportFileResult::Outcome;
                                       switch (r.outcome) {
                                       case Outcome::Imported:
                                           io.Print(r.path + QStringLiteral(": imported"));
                                           break;
                                       case Outcome::LeftOut:
                                           io.Print(r.path + QStringLiteral(": left out: day exists"));
                                           break;
                                       case Outcome::NoDateName:
                                           io.Print(r.path + QStringLiteral(": skipped: no date name"));
                                           break;
                                       case Outcome::Failed:
                                           io.Print(r.path + QStringLiteral(": failed: ") + r.reason);
                                           failed = true;
                                           break;
                                       }
                                   });
        return failed ? kExitFailure : kExitOk;
    }

private:
    // Imports in three steps: read the whole source, merge it into the table, report. The source
    // comes first, so one that cannot be read ends the command before the table is asked for.
    int ImportForeign(CliJournal& journal, const QCommandLineParser& parser, CliIo& io)
    {
        const ForeignSource source = ReadForeignSource(*m_format, parser.positionalArguments().at(0));
        if (!source.error.isEmpty()) {
            io.PrintError(source.error);
            return kExitFailure;
        }
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        ForeignImportRequest request;
        // Prepare has refused both options together, so the order of the tests does not matter;
        // with neither, days that already have an entry are skipped.
        request.existing = parser.isSet(kOverwrite) ? ExistingDay::Replace
                           : parser.isSet(kAppend)  ? ExistingDay::Append
                                                    : ExistingDay::Skip;
        request.dryRun = parser.isSet(kDryRun);
        const JournalHeader& header = journal.Store().Header();
        QTextDocument text;
        const ForeignImportSummary summary =
            ImportForeignEntries(*table, source, request, text, JournalFontFormat(header.journalFont),
                                 JournalFontFormat(header.topicFont), TopicFilePath(journal.Store()));
        // A dry run prints the preview; a real run prints the count, the days left out, the notes
        // and the new topics.
        if (request.dryRun) {
            for (const QString& line : ForeignImportPreview(summary, request.existing, false))
                io.Print(line);
        } else {
            io.Print(QStringLiteral("%1 %2 written").arg(summary.written).arg(summary.written == 1 ? "day" : "days"));
            for (const QString& day : summary.skipped)
                io.Print(day + QStringLiteral(": left out: day exists"));
            for (const QString& note : summary.notes)
                io.Print(note);
            for (const QString& topic : summary.newTopics)
                io.Print(QStringLiteral("new topic: ") + topic);
        }
        // Tested after the report, so the days written before an error are still listed.
        if (!summary.error.isEmpty()) {
            io.PrintError(summary.error);
            return kExitFailure;
        }
        return kExitOk;
    }

    std::optional<ForeignFormat> m_format;
};

} // namespace

// The list takes ownership of both commands.
void AddTransferCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
}
