/*
 * Lists the installed themes, prints a theme's thought for a month and day, and lists the
 * misspelled words of a journal entry. The first two read theme data found through the program
 * directory and need no journal. The spelling check opens a journal itself, reads one entry,
 * closes the table and then works through the text line by line. Results and errors go out through
 * the CliIo passed in, and the exit code tells wrong usage from failure. Nothing is kept in
 * members between calls.
 */
#include "cli/ThoughtSpellCommands.h"

#include "app/ProgramDirectory.h"
#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "dates/JournalDate.h"
#include "rtf/RtfReader.h"
#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"
#include "store/CJournalStore.h"
#include "thought/ThemeCatalog.h"
#include "thought/ThoughtDay.h"

#include <QRegularExpression>

int ThemesCommand::Execute(const QCommandLineParser&, CliIo& io)
{
    const QList<ThemeEntry> themes = FindThemes(ProgramDirectory());
    if (themes.isEmpty()) {
        io.PrintError(QStringLiteral("You do not have any themes installed."));
        return kExitFailure;
    }
    for (const ThemeEntry& theme : themes)
        io.Print(theme.name);
    return kExitOk;
}

// The option names are repeated as text in Execute. A name changed only here would no longer be
// found there, and isSet would answer false for it.
std::vector<CliCommand::Option> ThoughtCommand::Options() const
{
    return {{{QStringLiteral("theme")},
             QStringLiteral("The theme, by its name or file name (any case)."),
             QStringLiteral("NAME")},
            {{QStringLiteral("day")}, QStringLiteral("The month and day (default: today)."), QStringLiteral("MM-DD")}};
}

int ThoughtCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QString programDirectory = ProgramDirectory();
    const QList<ThemeEntry> themes = FindThemes(programDirectory);
    if (themes.isEmpty()) {
        io.PrintError(QStringLiteral("You do not have any themes installed."));
        return kExitFailure;
    }
    // The first theme is the default, which is valid because an empty list has already returned.
    // With --theme the index is set to -1 until a name or file name matches regardless of case,
    // and the first match in list order is kept.
    int chosen = 0;
    if (parser.isSet(QStringLiteral("theme"))) {
        const QString name = parser.value(QStringLiteral("theme"));
        chosen = -1;
        for (int i = 0; i < themes.size() && chosen < 0; ++i)
            if (themes[i].name.compare(name, Qt::CaseInsensitive) == 0 ||
                themes[i].fileName.compare(name, Qt::CaseInsensitive) == 0)
                chosen = i;
        // This test must stay ahead of the uses of themes[chosen] below, which would otherwise
        // index the list with -1.
        if (chosen < 0) {
            QStringList names;
            for (const ThemeEntry& theme : themes)
                names << theme.name;
            io.PrintError(QStringLiteral("No theme is called %1. The installed themes: %2.")
                              .arg(name, names.join(QStringLiteral(", "))));
            return kExitUsage;
        }
    }
    JournalDate day = JournalDate::Today();
    if (parser.isSet(QStringLiteral("day"))) {
        static const QRegularExpression form(QStringLiteral("^(\\d{1,2})-(\\d{1,2})$"));
        const QRegularExpressionMatch m = form.match(parser.value(QStringLiteral("day")));
        // The date is built in 2000, a leap year, so that 02-29 is accepted. 13-01 fits the
        // pattern but gives an invalid date, and text that does not fit is made invalid as well,
        // so one test covers both.
        day = m.hasMatch() ? JournalDate(2000, m.captured(1).toInt(), m.captured(2).toInt()) : JournalDate::Invalid();
        if (!day.IsValid()) {
            io.PrintError(QStringLiteral("--day needs a month and day such as 02-29."));
            return kExitUsage;
        }
    }
    const ThoughtDay page(day.Month(), day.Day());
    std::optional<QByteArray> memo;
    // A false return means an unreadable theme and is reported. A successful read can still leave
    // memo empty when the day has no thought; that case ends below with the same exit code but no
    // message.
    if (!ReadThemeRecord(programDirectory, themes[chosen].fileName, page.Key(), &memo)) {
        io.PrintError(QStringLiteral("The theme %1 cannot be read.").arg(themes[chosen].fileName));
        return kExitFailure;
    }
    if (!memo)
        return kExitFailure;
    io.Print(RtfToPlainText(*memo).trimmed());
    return kExitOk;
}

int SpellCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QStringList args = parser.positionalArguments();
    // args[1] is the date and args[0] the journal, so two arguments must have been given before
    // this runs. A bad date ends the command before the journal is touched.
    const std::optional<QString> key = DateArgument(args[1], io);
    if (!key)
        return kExitUsage;
    // The dictionary is looked up before the journal is opened, so a missing one is reported
    // without going through the opening first.
    SpellChecker* checker = SpellChecker::Shared(ProgramDirectory());
    if (!checker) {
        io.PrintError(QStringLiteral("No spelling dictionary is installed."));
        return kExitUsage;
    }
    // The store is constructed with prompts, so prompts has to be declared first. It is then also
    // destroyed last and outlives the store.
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    if (!store.OpenEntriesTable()) {
        io.PrintError(QStringLiteral("The entries of %1 cannot be read.").arg(args[0]));
        return kExitFailure;
    }
    // The table is closed straight after the one read and before the result is examined, so none
    // of the returns below has to close it. The outcome of closing is dropped on purpose; what
    // decides from here on is the status of the read.
    auto memo = store.Entries()->ReadEntry(*key);
    (void)store.CloseEntriesTable();
    if (!memo.ok()) {
        io.PrintError(QString::fromStdString(memo.status().message()));
        return kExitFailure;
    }
    // A day without an entry is no error: nothing is printed and the exit code is kExitOk.
    if (!*memo)
        return kExitOk;
    // Counts occurrences, not different words. A word misspelled three times is printed three
    // times.
    int misspelled = 0;
    // The pair CR LF stands first in the pattern so that it counts as one break. With the single
    // characters first, a, CR LF, b would split into three lines with an empty one in the middle.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n]"));
    for (const QString& line : EntryTextOf(**memo).split(lineBreak)) {
        for (const WordSpan& span : SplitWords(line)) {
            // The positions in a span count from the start of this line, not of the whole entry,
            // so the word must be cut from line.
            const QString word = line.mid(span.start, span.length);
            if (checker->IsCorrect(word))
                continue;
            ++misspelled;
            io.Print(word + QStringLiteral(": ") + checker->Suggestions(word).join(QStringLiteral(", ")));
        }
    }
    // Finding misspelled words gives kExitFailure, the same code as a journal that cannot be read.
    // A caller that must tell them apart has to look at the output.
    return misspelled ? kExitFailure : kExitOk;
}
