// recover: the recovery copies of unsaved typing that the program left, for a journal whose program cannot start.
#include "cli/CliCommand.h"
#include "dates/DateText.h"
#include "doc/CJournalDocManager.h"
#include "doc/RecoveryCopy.h"
#include "store/CJournalStore.h"

#include <QFile>

namespace {

// Body never tests this option. Listing is what happens when no option supplies a day, so --list
// counts only in Prepare's check that the modes exclude each other.
const QCommandLineOption kList(QStringLiteral("list"),
                               QStringLiteral("Name the day and journal of every recovery copy (the default)."));
const QCommandLineOption kShow(QStringLiteral("show"), QStringLiteral("Write the recovered text of DATE."),
                               QStringLiteral("DATE"));
const QCommandLineOption kApply(QStringLiteral("apply"),
                                QStringLiteral("Save the recovered text of DATE as the day's entry."),
                                QStringLiteral("DATE"));
const QCommandLineOption kDiscard(QStringLiteral("discard"), QStringLiteral("Remove the recovery copy of DATE."),
                                  QStringLiteral("DATE"));

// Cuts an eight-character day key by position and puts dashes between the parts: 20240229 becomes
// 2024-02-29. It checks nothing, so an empty key would come out as two dashes.
QString IsoDay(const QString& key)
{
    return key.left(4) + QLatin1Char('-') + key.mid(4, 2) + QLatin1Char('-') + key.mid(6, 2);
}

class RecoverCommand : public JournalCommand
{
public:
    RecoverCommand()
        : JournalCommand(
              {.name = QStringLiteral("recover"),
               .summary = QStringLiteral("List, show, save or discard the text the program kept of unsaved typing."),
               .syntax = QStringLiteral("PATH [--list | --show DATE | --apply DATE | --discard DATE]"),
               .minArguments = 1,
               .maxArguments = 1,
               .options = {kList, kShow, kApply, kDiscard},
               .details = QStringLiteral("While an entry is typed, the program keeps a copy of its text in "
                                         "~/.local/state/quillora; the copy goes when the entry is saved. A copy "
                                         "left by a crash is offered when the journal is next opened, or here.")},
              CliJournal::Access::Read, QStringLiteral("Recovering the entry failed"))
    {}

protected:
    // Only --apply writes to the journal itself. --discard removes a file kept outside it, so read
    // access is enough there.
    CliJournal::Access AccessFor(const QCommandLineParser& parser) const override
    {
        return parser.isSet(kApply) ? CliJournal::Access::Write : CliJournal::Access::Read;
    }

    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        int modes = 0;
        // The options are counted rather than compared in pairs: --show together with --apply
        // gives 2 and is refused, while none at all gives 0 and means the list.
        for (const QCommandLineOption* option : {&kList, &kShow, &kApply, &kDiscard})
            modes += parser.isSet(*option) ? 1 : 0;
        if (modes > 1) {
            io.PrintError(QStringLiteral("Choose one of --list, --show, --apply and --discard."));
            return kExitUsage;
        }
        // At most one option is set by now, so m_key is assigned once or not at all. When it stays
        // empty, Body takes that as the request to list.
        for (const QCommandLineOption* option : {&kShow, &kApply, &kDiscard}) {
            if (!parser.isSet(*option))
                continue;
            const auto key = DateArgument(parser.value(*option), io);
            if (!key)
                return kExitUsage;
            m_key = *key;
        }
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        // The canonical form is what the recovery copies are matched against below. The error
        // message uses the path as it was typed.
        const QString path = CanonicalHeaderPath(parser.positionalArguments().at(0));
        const QStringList files = RecoveryFilesOf(RecoveryFolderPath(), path);
        if (m_key.isEmpty())
            return List(files, io);
        // The newest copy of the day is the one that holds the last typing.
        RecoveryCopy copy;
        QString file;
        // The files are walked from the back, where the newest is taken to be. A filled file name
        // ends the loop, so older copies of the day are not read once one has matched.
        for (auto it = files.rbegin(); it != files.rend() && file.isEmpty(); ++it) {
            QFile in(*it);
            RecoveryCopy read;
            // The tests run from left to right, so the fields of read are looked at only after
            // decoding succeeded. A file that does not open, does not decode with this journal's
            // key, or belongs to another journal or day is passed over without a message, and the
            // next older one is tried.
            if (in.open(QIODevice::ReadOnly) &&
                DecodeRecoveryCopy(in.readAll(), journal.Store().JournalKey(), &read) == RecoveryReadResult::Ok &&
                RecoveryCopyBelongsTo(read, path) && read.dayKey == m_key) {
                copy = std::move(read);
                file = *it;
            }
        }
        if (file.isEmpty()) {
            io.PrintError(QStringLiteral("There is no recovery copy of %1 for %2.")
                              .arg(IsoDay(m_key), parser.positionalArguments().at(0)));
            return kExitFailure;
        }
        // Showing returns before the removal at the end, so the copy can still be applied or
        // discarded afterwards.
        if (parser.isSet(kShow)) {
            QString text = EntryTextOf(copy.rtf);
            // The text goes out with plain line feeds and at least one at its end: a, CR LF, b is
            // written as a, LF, b, LF. An empty text becomes a single line feed.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (!text.endsWith(QLatin1Char('\n')))
                text += QLatin1Char('\n');
            io.Write(text.toUtf8());
            return kExitOk;
        }
        if (parser.isSet(kApply)) {
            // This is asked before the table is fetched or anything is written. Returning here
            // also leaves the recovery copy in place for another try after the repair.
            if (journal.Store().WritesRefused()) {
                io.PrintError(journal.Store().DamageReport() +
                              QStringLiteral("\nNothing is written until it is repaired (quillora-cli rebuild)."));
                return kExitFailure;
            }
            EntriesTable* table = journal.Table();
            if (!table)
                return kExitFailure;
            // The write must come before the removal below. A failed write returns here, so the
            // recovered text is not lost with its only file.
            if (const xbase::Status written = table->WriteEntry(m_key, copy.rtf); !written)
                return Failed(written, io);
        }
        // Both --apply and --discard end here. After --apply the entry has already been written,
        // so a failure at this point means that the copy was left behind, not that the text was
        // not saved.
        if (!QFile::remove(file)) {
            io.PrintError(QStringLiteral("%1 could not be removed.").arg(file));
            return kExitFailure;
        }
        return kExitOk;
    }

private:
    // Prints one line a file, whichever journal it names. No journal key is passed to the decoder,
    // and only the day, the path and the time are used. An unreadable file gets a line of its own
    // and does not change the exit code; with no files nothing is printed and the result is still
    // kExitOk.
    static int List(const QStringList& files, CliIo& io)
    {
        for (const QString& file : files) {
            QFile in(file);
            RecoveryCopy copy;
            if (!in.open(QIODevice::ReadOnly) ||
                DecodeRecoveryCopy(in.readAll(), nullptr, &copy, true) != RecoveryReadResult::Ok) {
                io.Print(QStringLiteral("%1: not a readable recovery copy").arg(file));
                continue;
            }
            io.Print(QStringLiteral("%1 %2 (kept %3)")
                         .arg(IsoDay(copy.dayKey), copy.journalPath,
                              copy.written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        }
        return kExitOk;
    }

    // The day chosen by --show, --apply or --discard, as a key without dashes. Empty means list.
    QString m_key;
};

} // namespace

void AddRecoverCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<RecoverCommand>());
}
