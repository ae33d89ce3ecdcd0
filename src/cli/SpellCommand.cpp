// Spelling from the command line: spell.
#include "base/ProgramDirectory.h"
#include "cli/CliCommand.h"
#include "spell/SpellChecker.h"
#include "store/CJournalStore.h"

namespace {

// spell PATH DATE: each misspelled word of the day's entry with its suggestions. Exit 0 when there is none, 1 when
// there are some (or the journal cannot be read), 2 without a spelling dictionary.
class SpellCommand : public JournalCommand
{
public:
    SpellCommand()
        : JournalCommand({.name = QStringLiteral("spell"),
                          .summary = QStringLiteral("List the misspelled words of a day's entry with suggestions."),
                          .syntax = QStringLiteral("PATH DATE"),
                          .minArguments = 2,
                          .maxArguments = 2,
                          .application = CliApplication::Gui},
                         CliJournal::Access::Read, QStringLiteral("Reading the journal failed"))
    {}

protected:
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        // The date is the second argument. The command line requires exactly two, which is why the
        // index needs no check of its own.
        const std::optional<QString> key = DateArgument(parser.positionalArguments().at(1), io);
        if (!key)
            return kExitUsage;
        m_key = *key;
        // The checker is kept as a plain pointer and is not deleted here. Body uses it without a
        // test, relying on the refusal just below.
        m_checker = SpellChecker::Shared(ProgramDirectory());
        if (!m_checker) {
            io.PrintError(QStringLiteral("No spelling dictionary is installed."));
            return kExitUsage;
        }
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        auto memo = table->ReadEntry(m_key);
        // Damage is one kind of failed status, so it must be asked about first. After the general
        // test this branch could not be reached, and the message that names the day would be lost.
        if (!memo.ok() && IsDamaged(memo.status()))
            return DamagedEntryFailure(m_key, io);
        if (!memo.ok())
            return Failed(memo.status(), io);
        // The read went well but the day has no entry. Nothing is misspelled then, so the result
        // is kExitOk without a message.
        if (!*memo)
            return kExitOk;
        // The first star opens the result of the read and the second the optional inside it; both
        // were checked above. The words are looked for in the plain text, not in the stored
        // markup.
        const QStringList misspelled = m_checker->MisspelledWords(EntryTextOf(**memo));
        // A word without suggestions still gets its line, ending after the colon.
        for (const QString& word : misspelled)
            io.Print(word + QStringLiteral(": ") + m_checker->Suggestions(word).join(QStringLiteral(", ")));
        return misspelled.isEmpty() ? kExitOk : kExitFailure;
    }

private:
    QString m_key;
    SpellChecker* m_checker = nullptr;
};

} // namespace

void AddSpellCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<SpellCommand>());
}
