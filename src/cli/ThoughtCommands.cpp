// Thought of the Day from the command line: themes, thought.
#include "base/ProgramDirectory.h"
#include "cli/CliCommand.h"
#include "dates/JournalDate.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "thought/ThemeCatalog.h"
#include "thought/ThoughtPage.h"

#include <QRegularExpression>

namespace {

const QCommandLineOption kTheme(QStringLiteral("theme"),
                                QStringLiteral("The theme, by its name or file name (any case)."),
                                QStringLiteral("NAME"));
const QCommandLineOption kDay(QStringLiteral("day"), QStringLiteral("The month and day (default: today)."),
                              QStringLiteral("MM-DD"));

// themes: the names of the installed themes of Thought of the Day, one a line.
class ThemesCommand : public CliCommand
{
public:
    ThemesCommand()
        : CliCommand({.name = QStringLiteral("themes"),
                      .summary = QStringLiteral("List the installed themes of Thought of the Day."),
                      .syntax = QString(),
                      .minArguments = 0,
                      .maxArguments = 0})
    {}

protected:
    // Having no themes at all counts as a failure, so a script can tell it from a list by the exit
    // code as well as by the empty output.
    int Execute(const QCommandLineParser&, CliIo& io) override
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
};

// thought [--theme NAME] [--day MM-DD]: a day's thought as plain text (today's month and day, the first theme by
// default). Exit 1 when the theme has no thought for that day, 2 for a theme that is not installed.
class ThoughtCommand : public CliCommand
{
public:
    ThoughtCommand()
        : CliCommand({.name = QStringLiteral("thought"),
                      .summary = QStringLiteral("Print the Thought of the Day."),
                      .syntax = QString(),
                      .minArguments = 0,
                      .maxArguments = 0,
                      .options = {kTheme, kDay}})
    {}

protected:
    int Execute(const QCommandLineParser& parser, CliIo& io) override
    {
        const QString programDirectory = ProgramDirectory();
        const QList<ThemeEntry> themes = FindThemes(programDirectory);
        if (themes.isEmpty()) {
            io.PrintError(QStringLiteral("You do not have any themes installed."));
            return kExitFailure;
        }
        // Without --theme the first theme found is used. Index 0 is valid because an empty list
        // has returned above.
        int chosen = 0;
        if (parser.isSet(kTheme)) {
            const QString name = parser.value(kTheme);
            // -1 marks that nothing has matched yet. It also keeps the loop running, so the first
            // theme in list order wins when several would match.
            chosen = -1;
            for (int i = 0; i < themes.size() && chosen < 0; ++i)
                if (themes[i].name.compare(name, Qt::CaseInsensitive) == 0 ||
                    themes[i].fileName.compare(name, Qt::CaseInsensitive) == 0)
                    chosen = i;
            if (chosen < 0) {
                // The message names the installed themes, so that the user can correct the name
                // without running the themes command first.
                QStringList names;
                for (const ThemeEntry& theme : themes)
                    names << theme.name;
                io.PrintError(QStringLiteral("No theme is called %1. The installed themes: %2.")
                                  .arg(name, names.join(QStringLiteral(", "))));
                return kExitUsage;
            }
        }
        // Only the month and day of this date are used further down. The year does not matter,
        // whether it is today's or the 2000 put in for --day.
        JournalDate day = JournalDate::Today();
        if (parser.isSet(kDay)) {
            // One or two digits are accepted on each side, so 2-9 and 02-09 mean the same day.
            // This is looser than the --day of on-this-day, which insists on two.
            static const QRegularExpression form(QStringLiteral("^(\\d{1,2})-(\\d{1,2})$"));
            const QRegularExpressionMatch m = form.match(parser.value(kDay));
            // The year 2000 is a leap year, so 02-29 passes while 02-30 gives an invalid date.
            // Text that does not fit the pattern is made invalid too, which lets the one test
            // below catch both.
            day =
                m.hasMatch() ? JournalDate(2000, m.captured(1).toInt(), m.captured(2).toInt()) : JournalDate::Invalid();
            if (!day.IsValid()) {
                io.PrintError(QStringLiteral("--day needs a month and day such as 02-29."));
                return kExitUsage;
            }
        }
        // The page turns the month and day into the key under which the theme's record is looked
        // up.
        const ThoughtPage page(day.Month(), day.Day());
        std::optional<QByteArray> memo;
        // Two outcomes must be kept apart. A false return means that the theme could not be read,
        // and this is reported; a true return with memo still empty means that the theme has
        // nothing for the day, and the command then fails without a message.
        if (!ReadThemeRecord(programDirectory, themes[chosen].fileName, page.Key(), &memo)) {
            io.PrintError(QStringLiteral("The theme %1 cannot be read.").arg(themes[chosen].fileName));
            return kExitFailure;
        }
        if (!memo)
            return kExitFailure;
        // The record is RTF. Blank lines and spaces around the converted text are dropped, while
        // those inside it stay.
        io.Print(RtfToPlainText(*memo).trimmed());
        return kExitOk;
    }
};

} // namespace

void AddThoughtCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<ThemesCommand>());
    commands.push_back(std::make_unique<ThoughtCommand>());
}
