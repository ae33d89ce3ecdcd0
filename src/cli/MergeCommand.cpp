// merge: the entries of other versions of a journal into it, from a sync program's conflict copies or from another
// journal.
#include "cli/CliCommand.h"
#include "cli/CliPrompts.h"
#include "doc/JournalMerge.h"
#include "store/CJournalStore.h"
#include "store/SyncFiles.h"

#include <QDateTime>

namespace {

// With this option the command takes one path, without it two; Execute enforces that.
const QCommandLineOption kConflicts(QStringLiteral("conflicts"),
                                    QStringLiteral("Merge the sync program's conflict copies beside JOURNAL."));
const QCommandLineOption kDryRun(QStringLiteral("dry-run"), QStringLiteral("Say what would be merged; write nothing."));

// True if a companion file of the journal changed less than kFreshCompanionSeconds ago, which is
// taken as a sync still copying.
bool CopyUnderWay(const QString& basePath)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The validity check matters because secsTo gives 0 for an invalid time, which would count as
    // fresh. A time in the future gives a negative number and does count as fresh.
    for (const SyncCompanion& c : FindSyncCompanions(basePath))
        if (c.changed.isValid() && c.changed.secsTo(now) < kFreshCompanionSeconds)
            return true;
    return false;
}

class MergeCommand : public CliCommand
{
public:
    MergeCommand()
        : CliCommand({.name = QStringLiteral("merge"),
                      .summary = QStringLiteral("Merge the entries of a journal's conflict copies, or of another "
                                                "journal, into the journal."),
                      .syntax = QStringLiteral("--conflicts JOURNAL | OTHER JOURNAL"),
                      .minArguments = 1,
                      .maxArguments = 2,
                      .options = {kConflicts, kDryRun, PasswordStdinOption()},
                      .details = QStringLiteral(
                          "A day only in the other version is added; a day with another text keeps the journal's and "
                          "gets the other below a line \"From the other copy (saved DATE TIME):\". Topics and "
                          "bookmarks become the sorted union of both. Merged conflict copies go into the folder "
                          "JOURNAL.merged-YYYYMMDD-HHMMSS beside it. With --password-stdin, JOURNAL's password is "
                          "the first line and OTHER's the next."),
                      .application = CliApplication::Gui})
    {}

protected:
    // Opens JOURNAL, takes it unless this is a dry run, checks that it may be written, and then
    // merges from conflict copies or from a second store. Errors return before the report is
    // printed.
    int Execute(const QCommandLineParser& parser, CliIo& io) override
    {
        const QStringList args = parser.positionalArguments();
        const bool conflicts = parser.isSet(kConflicts);
        // The parser lets 1 or 2 paths through, so the pairing is checked here. --conflicts with 2
        // paths gives true against false and is refused; 1 path without it gives false against
        // true and is refused too.
        if (conflicts != (args.size() == 1)) {
            io.PrintError(QStringLiteral("merge takes --conflicts JOURNAL or OTHER JOURNAL."));
            return kExitUsage;
        }
        const bool dryRun = parser.isSet(kDryRun);
        CliPrompts prompts(io, parser.isSet(PasswordStdinOption()));
        CJournalStore store(prompts);
        // JOURNAL is the last path in both forms. It is opened before OTHER, which keeps the order
        // of the passwords on standard input: JOURNAL's line first.
        if (!OpenJournalForCommand(store, prompts, args.last(), io, false))
            return kExitFailure;
        // A dry run takes nothing: it reads copies of the files.
        if (!dryRun) {
            if (!store.TakeJournal())
                return kExitFailure;
            // Files of two moments are what a merge of conflict copies puts right; a copy still under way is not.
            const bool mixedByConflicts =
                conflicts && !CopyUnderWay(store.BasePath()) && !FindConflictCopies(store.BasePath()).isEmpty();
            // A store held for sync goes on only if the reason is the mixed set of files, conflict
            // copies exist and no copy is under way. Any other reason is printed and ends the
            // command.
            if (store.HeldForSync() && (!mixedByConflicts || store.SyncRefusal() != MixedSetText())) {
                io.PrintError(store.SyncRefusal());
                return kExitFailure;
            }
            // The second condition keeps a store that was just let through while held for sync
            // from being stopped here after all.
            if (store.WritesRefused() && !store.HeldForSync()) {
                io.PrintError(store.DamageReport() +
                              QStringLiteral("\nNothing is written until it is repaired (quillora-cli rebuild)."));
                return kExitFailure;
            }
        }
        MergeReport report;
        QString error;
        bool merged = false;
        if (conflicts) {
            merged = MergeConflictCopies(store, dryRun, report, error);
        } else {
            // The other journal gets its own prompts over the same io, and its own store that
            // lives until the merge is done.
            CliPrompts otherPrompts(io, parser.isSet(PasswordStdinOption()));
            CJournalStore other(otherPrompts);
            if (!OpenJournalForCommand(other, otherPrompts, args.first(), io, false))
                return kExitFailure;
            // The store merged into comes first, the one read from second; swapping them would
            // merge the wrong way round.
            merged = MergeOtherJournal(store, other, dryRun, report, error);
        }
        if (!merged) {
            io.PrintError(QStringLiteral("Merging failed (%1).").arg(error));
            return kExitFailure;
        }
        // A dry run prints its summary here as well, since both kinds of run fill the same report.
        io.Print(report.Summary());
        return kExitOk;
    }
};

} // namespace

void AddMergeCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<MergeCommand>());
}
