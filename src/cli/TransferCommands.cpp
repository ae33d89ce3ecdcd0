#include "cli/TransferCommands.h"

#include "cli/CliPrompts.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"

#include <QColor>
#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {

const QString kTxt = QStringLiteral("txt");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kOnly = QStringLiteral("only-topics");
const QString kExcept = QStringLiteral("except-topics");
const QString kNoTopicNames = QStringLiteral("no-topic-names");
const QString kOverwrite = QStringLiteral("overwrite");

// The format an entry's text starts with in the program: the journal font.
QTextCharFormat JournalFormat(const EntryFontSpec& font)
{
    QTextCharFormat format;
    format.setFontFamilies({font.Face()});
    if (font.height > 0)
        format.setFontPointSize(font.height / 20.0);
    format.setForeground(QColor(static_cast<int>(font.colour & 0xFF), static_cast<int>((font.colour >> 8) & 0xFF),
                                static_cast<int>((font.colour >> 16) & 0xFF)));
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    return format;
}

QString Reason(const xbase::Status& status)
{
    return QString::fromStdString(status.message());
}

} // namespace

std::vector<CliCommand::Option> ExportCommand::Options() const
{
    std::vector<Option> options{
        {{kTxt}, QStringLiteral("Write plain text files (UTF-8) instead of RTF."), {}},
        {{kFrom}, QStringLiteral("The first day to export."), QStringLiteral("DATE")},
        {{kTo}, QStringLiteral("The last day to export."), QStringLiteral("DATE")},
        {{kOnly},
         QStringLiteral("Export only these topics (comma-separated, names with commas in double quotes)."),
         QStringLiteral("TOPICS")},
        {{kExcept}, QStringLiteral("Export everything but these topics."), QStringLiteral("TOPICS")},
        {{kNoTopicNames}, QStringLiteral("Leave out the topic headings."), {}},
    };
    for (const Option& o : JournalOptions())
        options.push_back(o);
    return options;
}

int ExportCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QStringList args = parser.positionalArguments();
    ExportOptions options;
    options.range = ExportOptions::Range::EntireJournal;
    options.format = parser.isSet(kTxt) ? ExportOptions::Format::Text : ExportOptions::Format::Rtf;
    options.topicNames = !parser.isSet(kNoTopicNames);
    QString from;
    QString to;
    for (const auto& [name, key] : {std::pair{kFrom, &from}, std::pair{kTo, &to}}) {
        if (!parser.isSet(name))
            continue;
        const std::optional<QString> day = DateArgument(parser.value(name), io);
        if (!day)
            return kExitUsage;
        *key = *day;
    }
    if (parser.isSet(kOnly) && parser.isSet(kExcept)) {
        io.PrintError(QStringLiteral("--only-topics and --except-topics cannot be given together"));
        return kExitUsage;
    }
    if (parser.isSet(kOnly) || parser.isSet(kExcept)) {
        options.topics = parser.isSet(kOnly) ? ExportOptions::Topics::Only : ExportOptions::Topics::Except;
        options.topicFilter = parser.value(parser.isSet(kOnly) ? kOnly : kExcept);
        if (options.topicFilter.size() > kMaxExportTopicFilterChars) {
            io.PrintError(QStringLiteral("The topic filter is too long."));
            return kExitUsage;
        }
    }
    QString folder = QFileInfo(args.at(1)).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        io.PrintError(QStringLiteral("%1 is no folder.").arg(args.at(1)));
        return kExitUsage;
    }
    folder += QLatin1Char('/');

    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    // Exporting reads the journal only.
    xbase::Result<std::unique_ptr<EntriesTable>> table = EntriesTable::Open(store.BasePath(), xbase::Access::ReadOnly);
    if (!table.ok()) {
        io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                          .arg(store.BasePath(), Reason(table.status())));
        return kExitFailure;
    }
    QTextDocument text;
    const ExportSummary summary = ExportTableToFolder(**table, from, to, options, folder, text,
                                                      JournalFormat(store.Header().journalFont), ProgramTopicFilter());
    (void)(*table)->Close();
    for (const QString& message : ExportFailureMessages(summary))
        io.PrintError(message);
    io.Print(QStringLiteral("%1 %2 written to %3")
                 .arg(summary.written)
                 .arg(summary.written == 1 ? "file" : "files", folder));
    return summary.failed > 0 || !summary.readError.isEmpty() ? kExitFailure : kExitOk;
}

std::vector<CliCommand::Option> ImportCommand::Options() const
{
    std::vector<Option> options{
        {{kOverwrite}, QStringLiteral("Replace the entries of days that already have one."), {}},
    };
    for (const Option& o : JournalOptions())
        options.push_back(o);
    return options;
}

int ImportCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QStringList files = ImportOrder(parser.positionalArguments().mid(1));
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    if (!store.TakeJournal())
        return kExitFailure;
    if (!store.OpenEntriesTable()) {
        io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                          .arg(store.BasePath(), Reason(store.LastTableStatus())));
        return kExitFailure;
    }
    bool failed = false;
    QTextDocument text;
    (void)ImportFilesIntoTable(*store.Entries(), files, parser.isSet(kOverwrite), text,
                               JournalFormat(store.Header().journalFont), [&](const ImportFileResult& r) {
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
    if (!store.CloseEntriesTable()) {
        io.PrintError(QStringLiteral("Writing the journal failed (%1).").arg(Reason(store.LastTableStatus())));
        return kExitFailure;
    }
    return failed ? kExitFailure : kExitOk;
}
