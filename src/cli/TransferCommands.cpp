// The commands that take entries out of a journal and into it: export, import.
#include "cli/CliCommand.h"
#include "doc/JournalFont.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"

#include <QFileInfo>
#include <QTextDocument>

namespace {

const QCommandLineOption kTxt(QStringLiteral("txt"), QStringLiteral("Write plain text files (UTF-8) instead of RTF."));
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

// export PATH DIR [--txt] [--from DATE] [--to DATE] [--only-topics TOPICS | --except-topics TOPICS]
// [--no-topic-names]: one file per filled day, named by its date, into DIR.
class ExportCommand : public JournalCommand
{
public:
    ExportCommand()
        : JournalCommand(
              {.name = QStringLiteral("export"),
               .summary = QStringLiteral("Write each entry, or those of a range of days, to a file named by its date."),
               .syntax = QStringLiteral("PATH DIR"),
               .minArguments = 2,
               .maxArguments = 2,
               .options = {kTxt, kFrom, kTo, kOnly, kExcept, kNoTopicNames},
               .application = CliApplication::Gui},
              CliJournal::Access::Read, QStringLiteral("Reading the journal failed"))
    {}

protected:
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        m_options.range = ExportOptions::Range::EntireJournal;
        m_options.format = parser.isSet(kTxt) ? ExportOptions::Format::Text : ExportOptions::Format::Rtf;
        m_options.topicNames = !parser.isSet(kNoTopicNames);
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
        if (parser.isSet(kOnly) || parser.isSet(kExcept)) {
            m_options.topics = parser.isSet(kOnly) ? ExportOptions::Topics::Only : ExportOptions::Topics::Except;
            m_options.topicFilter = parser.value(parser.isSet(kOnly) ? kOnly : kExcept);
            if (m_options.topicFilter.size() > kMaxExportTopicFilterChars) {
                io.PrintError(QStringLiteral("The topic filter is too long."));
                return kExitUsage;
            }
        }
        const QString dir = parser.positionalArguments().at(1);
        m_folder = QFileInfo(dir).absoluteFilePath();
        if (!QFileInfo(m_folder).isDir()) {
            io.PrintError(QStringLiteral("%1 is not a folder.").arg(dir));
            return kExitUsage;
        }
        m_folder += QLatin1Char('/');
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        QTextDocument text;
        const ExportSummary summary =
            ExportTableToFolder(*table, m_from, m_to, m_options, m_folder, text,
                                JournalFontFormat(journal.Store().Header().journalFont), ProgramTopicFilter());
        for (const QString& message : ExportFailureMessages(summary))
            io.PrintError(message);
        io.Print(QStringLiteral("%1 %2 written to %3")
                     .arg(summary.written)
                     .arg(summary.written == 1 ? "file" : "files", m_folder));
        return summary.failed > 0 || !summary.readError.isEmpty() || summary.damaged.Any() ? kExitFailure : kExitOk;
    }

private:
    ExportOptions m_options;
    QString m_from;
    QString m_to;
    QString m_folder;
};

// import PATH FILE... [--overwrite]: date-named .txt and .rtf files into the journal, one line per file.
class ImportCommand : public JournalCommand
{
public:
    ImportCommand()
        : JournalCommand({.name = QStringLiteral("import"),
                          .summary = QStringLiteral(
                              "Bring files named YYYYMMDD.txt or YYYYMMDD.rtf into the entries of those days."),
                          .syntax = QStringLiteral("PATH FILE..."),
                          .minArguments = 2,
                          .maxArguments = 1 << 30,
                          .options = {kOverwrite},
                          .application = CliApplication::Gui},
                         CliJournal::Access::Write, QStringLiteral("Writing the journal failed"))
    {}

protected:
    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        const QStringList files = ImportOrder(parser.positionalArguments().mid(1));
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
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
};

} // namespace

void AddTransferCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
}
