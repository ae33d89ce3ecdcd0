#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"

#include <QColor>
#include <QFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Typing in the program starts in the journal font; text written from the command line starts the same way.
void ApplyJournalFont(QTextDocument& document, const EntryFontSpec& font)
{
    QTextCharFormat format;
    format.setFontFamilies({font.Face()});
    format.setFontPointSize(font.height / 20.0);
    format.setForeground(QColor(static_cast<int>(font.colour & 0xFF), static_cast<int>((font.colour >> 8) & 0xFF),
                                static_cast<int>((font.colour >> 16) & 0xFF)));
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    QTextCursor cursor(&document);
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

} // namespace

std::vector<CliCommand::Option> WriteCommand::Options() const
{
    return {{{QStringLiteral("rtf")}, QStringLiteral("The input is RTF, stored as it is."), {}},
            {{QStringLiteral("text")}, QStringLiteral("The input is plain text (the default)."), {}},
            {{QStringLiteral("password-stdin")},
             QStringLiteral("Read the password from the first line of standard input (the entry follows it when "
                            "no FILE is given)."),
             {}},
            JournalOptions().back()};
}

int WriteCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const bool rtf = parser.isSet(QStringLiteral("rtf"));
    if (rtf && parser.isSet(QStringLiteral("text"))) {
        io.PrintError(QStringLiteral("Choose one of --rtf and --text."));
        return kExitUsage;
    }
    const QStringList args = parser.positionalArguments();
    const auto key = DateArgument(args.at(1), io);
    if (!key)
        return kExitUsage;
    QByteArray input;
    if (args.size() > 2) {
        QFile file(args.at(2));
        if (!file.open(QIODevice::ReadOnly)) {
            io.PrintError(QStringLiteral("Cannot read %1: %2").arg(args.at(2), file.errorString()));
            return kExitFailure;
        }
        input = file.readAll();
    }

    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    if (!store.TakeJournal())
        return kExitFailure;
    if (store.WritesRefused()) {
        io.PrintError(store.DamageReport() + QStringLiteral("\nNothing is written until it is repaired "
                                                            "(quillora-cli rebuild)."));
        return kExitFailure;
    }
    if (args.size() <= 2 && io.in)
        input = io.in->readAll();

    QTextDocument document;
    ApplyJournalFont(document, store.Header().journalFont);
    QByteArray memo;
    if (rtf) {
        QString error;
        if (!input.trimmed().isEmpty() && (!LooksLikeRtf(input) || !ReadRtf(document, input, &error))) {
            io.PrintError(QStringLiteral("The input is not sound RTF%1.")
                              .arg(error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error)));
            return kExitFailure;
        }
        memo = input;
    } else {
        ReadPlainText(document, input);
        memo = WriteRtf(document);
    }

    if (!store.OpenEntriesTable()) {
        io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                          .arg(store.BasePath(), QString::fromStdString(store.LastTableStatus().message())));
        return kExitFailure;
    }
    // An emptied entry is no entry: its record goes, as when the program saves an emptied day.
    xbase::Status written;
    if (input.trimmed().isEmpty() || EntryIsEmpty(document)) {
        auto deleted = store.Entries()->DeleteEntry(*key);
        if (!deleted)
            written = deleted.status();
    } else {
        written = store.Entries()->WriteEntry(*key, memo);
    }
    const bool closed = store.CloseEntriesTable();
    if (!written || !closed) {
        const std::string& why = !written ? written.message() : store.LastTableStatus().message();
        io.PrintError(QStringLiteral("Writing the entry failed (%1).").arg(QString::fromStdString(why)));
        return kExitFailure;
    }
    return kExitOk;
}

int RebuildCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    if (!store.TakeJournal())
        return kExitFailure;
    // The program's own repair: the index from the records, deleted records gone, every memo copied afresh.
    return store.RepairJournal() ? kExitOk : kExitFailure;
}
