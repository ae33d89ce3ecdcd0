// The commands that change a journal: write, rebuild.
#include "cli/CliCommand.h"
#include "doc/JournalFont.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"

#include <QFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// These commands alter a journal in place. Writing an entry runs in two steps: Prepare checks the
// options and date and loads FILE if there is one, then Body takes standard input otherwise,
// brings the input into a document and a memo, and stores or deletes the day's record. The checks
// in Body stand before the first change to the table, so a refused input leaves the entry as it
// was. Rebuilding is a single call to the store's own repair.
const QCommandLineOption kRtf(QStringLiteral("rtf"), QStringLiteral("The input is RTF, stored as it is."));
const QCommandLineOption kText(QStringLiteral("text"), QStringLiteral("The input is plain text (the default)."));

// Typing in the program starts in the journal font; text written from the command line starts the same way.
void ApplyJournalFont(QTextDocument& document, const EntryFontSpec& font)
{
    const QTextCharFormat format = JournalFontFormat(font);
    QTextCursor cursor(&document);
    // The paragraph's own character format is set while the document is still empty, so this has
    // to run before any text is read into it.
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

// write PATH DATE [--rtf|--text] [FILE]
class WriteCommand : public JournalCommand
{
public:
    WriteCommand()
        : JournalCommand(
              {.name = QStringLiteral("write"),
               .summary =
                   QStringLiteral("Replace the entry of a day with a file or standard input; empty text deletes it."),
               .syntax = QStringLiteral("PATH DATE [FILE]"),
               .minArguments = 2,
               .maxArguments = 3,
               .options = {kRtf, kText},
               .details = QStringLiteral("Without FILE the entry is read from standard input, after the password "
                                         "line when --password-stdin is given."),
               .application = CliApplication::Gui},
              CliJournal::Access::Write, QStringLiteral("Writing the entry failed"))
    {}

protected:
    // A file is read here, so an unreadable one ends the command before Body runs. Standard input
    // has to wait for Body, because the password line may come first on it.
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        if (parser.isSet(kRtf) && parser.isSet(kText)) {
            io.PrintError(QStringLiteral("Choose one of --rtf and --text."));
            return kExitUsage;
        }
        const QStringList args = parser.positionalArguments();
        const auto key = DateArgument(args.at(1), io);
        if (!key)
            return kExitUsage;
        m_key = *key;
        // FILE is the optional third argument, so only a size of 3 has one.
        if (args.size() > 2) {
            QFile file(args.at(2));
            if (!file.open(QIODevice::ReadOnly)) {
                io.PrintError(QStringLiteral("Cannot read %1: %2").arg(args.at(2), file.errorString()));
                return kExitFailure;
            }
            m_input = file.readAll();
            // Needed besides m_input, because an empty file leaves m_input empty too and must not
            // send Body to standard input.
            m_fromFile = true;
        }
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        // Tested before standard input is read, so a journal that refuses writes does not leave
        // the user typing an entry for nothing.
        if (journal.Store().WritesRefused()) {
            io.PrintError(journal.Store().DamageReport() +
                          QStringLiteral("\nNothing is written until it is repaired (quillora-cli rebuild)."));
            return kExitFailure;
        }
        // Input that stays empty here is not an error: further down it means that the day's entry
        // is deleted.
        if (!m_fromFile && io.in)
            m_input = io.in->readAll();

        QTextDocument document;
        ApplyJournalFont(document, journal.Store().Header().journalFont);
        QByteArray memo;
        if (parser.isSet(kRtf)) {
            QString error;
            // Blank input skips both tests, since it is a deletion and need not be RTF. If
            // LooksLikeRtf already says no, ReadRtf is not run and error stays empty, so the
            // message comes without brackets. ReadRtf also fills the document, which the test for
            // an empty entry needs later.
            if (!m_input.trimmed().isEmpty() && (!LooksLikeRtf(m_input) || !ReadRtf(document, m_input, &error))) {
                io.PrintError(QStringLiteral("The input is not sound RTF%1.")
                                  .arg(error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error)));
                return kExitFailure;
            }
            // The bytes are stored as given, not written anew from the document, so RTF that the
            // reader passes over is kept.
            memo = m_input;
        } else {
            ReadPlainText(document, m_input);
            // Plain text is turned into RTF by way of the document, which is how the journal font
            // gets into the stored entry.
            memo = WriteRtf(document);
        }

        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        // A damaged entry may yet be had back (with the journal's right header, say): it is not replaced unseen.
        if (auto existing = table->ReadEntry(m_key); !existing && IsDamaged(existing.status())) {
            io.PrintError(m_key + QStringLiteral(": ") + DamagedEntryText(m_key) +
                          QStringLiteral(" Nothing was written."));
            return kExitFailure;
        }
        // An emptied entry is no entry: its record goes, as when the program saves an emptied day.
        if (m_input.trimmed().isEmpty() || EntryIsEmpty(document)) {
            // Two tests lead here because neither covers the other: blank input has no bytes worth
            // storing, while RTF made up only of formatting codes has bytes but yields an empty
            // document.
            auto deleted = table->DeleteEntry(m_key);
            return deleted ? kExitOk : Failed(deleted.status(), io);
        }
        const xbase::Status written = table->WriteEntry(m_key, memo);
        return written ? kExitOk : Failed(written, io);
    }

private:
    QString m_key;
    // The raw bytes from FILE or standard input, not yet decoded.
    QByteArray m_input;
    bool m_fromFile = false;
};

// rebuild PATH: pack the entries table and compact its memo file.
class RebuildCommand : public JournalCommand
{
public:
    RebuildCommand()
        : JournalCommand(
              {.name = QStringLiteral("rebuild"),
               .summary = QStringLiteral("Remove deleted entries, rebuild the index and compact the memo file."),
               .syntax = QStringLiteral("PATH"),
               .minArguments = 1,
               .maxArguments = 1},
              CliJournal::Access::Write, QStringLiteral("Rebuilding the journal failed"))
    {}

protected:
    // Takes no arguments beyond the journal itself and prints nothing here; the outcome shows in
    // the exit code.
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo&) override
    {
        // The program's own repair: the index from the records, deleted records gone, every memo copied afresh.
        return journal.Store().RepairJournal() ? kExitOk : kExitFailure;
    }
};

} // namespace

// Passes ownership of one object of each command to the list.
void AddWriteCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<WriteCommand>());
    commands.push_back(std::make_unique<RebuildCommand>());
}
