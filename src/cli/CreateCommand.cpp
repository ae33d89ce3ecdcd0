// create PATH --name NAME [--password-stdin [--no-encrypt]]
#include "cli/CliCommand.h"
#include "cli/CliPrompts.h"
#include "store/CJournalStore.h"

#include <QFile>

namespace {

const QCommandLineOption kName({QStringLiteral("n"), QStringLiteral("name")},
                               QStringLiteral("The journal's name (required)."), QStringLiteral("NAME"));
const QCommandLineOption kNoEncrypt(QStringLiteral("no-encrypt"),
                                    QStringLiteral("Protect the journal by its password only; its entries are not "
                                                   "encrypted."));

// Execute checks the whole command line first, then creates a plain journal, stores its name and
// password in the header, and only then switches it to encrypted entries. A step that fails once
// the files exist deletes them again.
class CreateCommand : public CliCommand
{
public:
    CreateCommand()
        : CliCommand(
              {.name = QStringLiteral("create"),
               .summary = QStringLiteral("Create a new, empty journal."),
               .syntax = QStringLiteral("PATH"),
               .minArguments = 1,
               .maxArguments = 1,
               .options = {kName, PasswordStdinOption(), kNoEncrypt},
               .details = QStringLiteral(
                              "With --password-stdin, that password (up to %1 characters) protects the journal and "
                              "its entries are encrypted with it;\nwith --no-encrypt as well, the password (up to %2 "
                              "characters) only guards the opening and the entries stay in the plain format.")
                              .arg(JournalHeader::kMaxEncryptedPasswordChars)
                              .arg(JournalHeader::kMaxPasswordChars)})
    {}

protected:
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

int CreateCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QString path = parser.positionalArguments().at(0);
    if (!parser.isSet(kName)) {
        io.PrintError(QStringLiteral("create needs --name NAME."));
        return kExitUsage;
    }
    // Everything is checked before the first file is made.
    JournalHeader probe;
    // SetName refuses a name that does not fit, so trying it on a throwaway header finds that out
    // while the disk is still untouched.
    if (!probe.SetName(parser.value(kName))) {
        io.PrintError(
            QStringLiteral("The name does not fit the journal's %1 characters.").arg(JournalHeader::kMaxNameChars));
        return kExitUsage;
    }
    // Encryption is the default but needs a password: without --password-stdin the password stays
    // empty and the switch further down is skipped, whatever this says.
    const bool encrypt = !parser.isSet(kNoEncrypt);
    QString password;
    if (parser.isSet(PasswordStdinOption())) {
        const auto line = ReadPasswordLine(io);
        // End of input and an empty first line are both refused, so the option can never lead to
        // an unprotected journal.
        if (!line || line->isEmpty()) {
            io.PrintError(QStringLiteral("No password on standard input."));
            return kExitUsage;
        }
        // The limit depends on the kind of protection, so --no-encrypt has to be evaluated before
        // the length is checked.
        const int most = encrypt ? JournalHeader::kMaxEncryptedPasswordChars : JournalHeader::kMaxPasswordChars;
        if (line->size() > most) {
            io.PrintError(QStringLiteral("The password is longer than %1 characters.").arg(most));
            return kExitUsage;
        }
        password = *line;
    }

    // The password line has already been taken from standard input, so the prompts are told not to
    // read one there.
    CliPrompts prompts(io, false);
    CJournalStore store(prompts);
    store.SetBasePath(path);
    // This check must come before CreateJournal: the failure paths below delete the journal's
    // files, which must be the ones made here and not those of an older journal.
    if (QFile::exists(store.HeaderFilePath())) {
        io.PrintError(QStringLiteral("A journal with that filename already exists."));
        return kExitFailure;
    }
    if (!store.CreateJournal(path))
        return kExitFailure;
    // The chain stops at the first failure, so the header is written only once it has accepted
    // both name and password. SetPassword is also called with an empty password when none was
    // given.
    if (!store.Header().SetName(parser.value(kName)) || !store.SetPassword(password) || !store.WriteHeader()) {
        // A journal without the asked-for protection is not left behind.
        store.DeleteJournalFiles();
        io.PrintError(QStringLiteral("The journal's name and password could not be stored; nothing was created."));
        return kExitFailure;
    }
    // The empty journal is switched as the program switches a full one: it then keeps a key record and no hash.
    if (encrypt && !password.isEmpty() && (!store.TakeJournal() || !store.SwitchEncryption(true, password))) {
        // TakeJournal or SwitchEncryption may have failed here, so this call can follow a take
        // that did not succeed. The journal is released before its files are deleted.
        store.ReleaseJournal();
        store.DeleteJournalFiles();
        io.PrintError(QStringLiteral("The journal's entries could not be set up encrypted; nothing was created."));
        return kExitFailure;
    }
    store.ReleaseJournal();
    return kExitOk;
}

} // namespace

void AddCreateCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<CreateCommand>());
}
