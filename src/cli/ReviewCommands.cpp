// stats and on-this-day: the journal's figures, and the entries of one month and day over the years.
#include "cli/CliCommand.h"
#include "dates/DateText.h"
#include "review/JournalFigures.h"
#include "review/OnThisDay.h"
#include "store/DamagedEntries.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kReadFailed = QStringLiteral("Reading the journal failed");

const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("First day to count."), QStringLiteral("DATE"));
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("Last day to count."), QStringLiteral("DATE"));
const QCommandLineOption kJson(QStringLiteral("json"), QStringLiteral("Write the figures as one JSON object."));
// Shared by both commands. For stats it is the day the figures are reckoned from; for on-this-day
// it gives the year, and also the month and day when --day is absent.
const QCommandLineOption kToday(QStringLiteral("today"),
                                QStringLiteral("The day taken as today (default: the clock's)."),
                                QStringLiteral("YYYY-MM-DD"));
const QCommandLineOption kDay(QStringLiteral("day"), QStringLiteral("The month and day (default: today's)."),
                              QStringLiteral("MM-DD"));

// --today, or the clock's day; nullopt after saying why not.
std::optional<JournalDate> TodayArgument(const QCommandLineParser& parser, CliIo& io)
{
    if (!parser.isSet(kToday))
        return JournalDate::Today();
    const std::optional<QString> key = DateArgument(parser.value(kToday), io);
    if (!key)
        return std::nullopt;
    // DateArgument hands back a day key, while the callers need a date whose year, month and day
    // they can ask for.
    return DateFromKey(*key);
}

// An invalid day, such as the first entry of a journal that has none, gives an empty string
// instead of a malformed date.
QString IsoDate(const JournalDate& day)
{
    return day.IsValid() ? day.ToQDate().toString(Qt::ISODate) : QString();
}

// Writes null where IsoDate would give an empty string, so a reader of the JSON can tell a missing
// date from a text value.
QJsonValue JsonDate(const JournalDate& day)
{
    return day.IsValid() ? QJsonValue(IsoDate(day)) : QJsonValue(QJsonValue::Null);
}

// Names in English whatever the locale, as every text of the program.
QString MonthName(int month)
{
    // Months count from 1, as in QLocale: 1 is January and 12 is December.
    return QLocale::c().standaloneMonthName(month);
}

QString WeekdayName(int weekday)
{
    // Weekdays count from 1 with Monday first, as in QLocale, so 7 is Sunday.
    return QLocale::c().standaloneDayName(weekday);
}

// The formatter takes a day key, so the date is turned into one first. An invalid day skips the
// formatter and leaves the text empty, which the text output shows as a label without a value.
QString DisplayDate(const JournalDate& day)
{
    QString text;
    if (day.IsValid())
        FormatDisplayDate(text, FormatDateKey(day), kTitleDisplayFormat);
    return text;
}

// Turns the tallies of months or weekdays into an array of objects. indexName is the JSON key for
// the number, and name is the function that turns the number into a word, so MonthName and
// WeekdayName must keep the same signature.
QJsonArray JsonTallies(const auto& tallies, const char* indexName, QString (*name)(int))
{
    QJsonArray array;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        // The tallies are stored from 0 but numbered from 1: slot 0 becomes month 1, January, or
        // weekday 1, Monday. The name functions expect the number, not the slot.
        const int index = int(i) + 1;
        array.append(QJsonObject{{QLatin1String(indexName), index},
                                 {QStringLiteral("name"), name(index)},
                                 {QStringLiteral("entries"), tallies[i].entries},
                                 {QStringLiteral("words"), tallies[i].words}});
    }
    return array;
}

// stats PATH [--from DATE] [--to DATE] [--json] [--today DATE]: the figures of the journal or a range of it.
class StatsCommand : public JournalCommand
{
public:
    StatsCommand()
        : JournalCommand({.name = QStringLiteral("stats"),
                          .summary = QStringLiteral("Show how much was written and when: entries, words, streaks."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1,
                          .options = {kFrom, kTo, kJson, kToday},
                          .application = CliApplication::Gui},
                         CliJournal::Access::Read, kReadFailed)
    {}

protected:
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        // The range is settled before the today option is looked at, so when both are wrong the
        // complaint is about the range. The bounds reach the scan in Body through m_from and m_to.
        if (!DateRangeOptions(parser, io, kFrom, m_from, kTo, m_to))
            return kExitUsage;
        const std::optional<JournalDate> today = TodayArgument(parser, io);
        if (!today)
            return kExitUsage;
        m_today = *today;
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        // Without a table the command ends with kExitFailure and adds no message of its own.
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        // The status has to be checked before the days are summed up. Otherwise a scan that broke
        // off could be printed as if it were the figures of the whole range.
        const ReviewScan scan = ReadReviewDays(*table, m_from, m_to);
        if (!scan.status.ok())
            return Failed(scan.status, io);
        // The current streak and the days of this year and month depend on the day taken as today,
        // so a fixed --today gives figures that do not move with the clock.
        const JournalFigures f = SummarizeDays(scan.days, m_today);
        if (parser.isSet(kJson))
            PrintJson(f, io);
        else
            PrintText(f, io);
        // Damaged entries are reported as a figure and do not make the command fail. This differs
        // from on-this-day, which returns a failure for them.
        return kExitOk;
    }

private:
    static void PrintJson(const JournalFigures& f, CliIo& io)
    {
        // QJsonObject keeps its keys sorted, so the output does not follow the order written here.
        // The busiest weekday and month are numbered from 1, which leaves 0 to mean that there is
        // none; it becomes null and must not reach the name functions.
        const QJsonObject o{
            {QStringLiteral("entries"), f.entries},
            {QStringLiteral("words"), f.words},
            {QStringLiteral("characters"), f.characters},
            {QStringLiteral("average_words"), f.averageWords},
            {QStringLiteral("days_this_year"), f.daysThisYear},
            {QStringLiteral("days_this_month"), f.daysThisMonth},
            {QStringLiteral("longest_streak"), f.longestStreak},
            {QStringLiteral("current_streak"), f.currentStreak},
            {QStringLiteral("busiest_weekday"),
             f.busiestWeekday ? QJsonValue(WeekdayName(f.busiestWeekday)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("busiest_month"),
             f.busiestMonth ? QJsonValue(MonthName(f.busiestMonth)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("first_entry"), JsonDate(f.firstEntry)},
            {QStringLiteral("last_entry"), JsonDate(f.lastEntry)},
            {QStringLiteral("per_month"), JsonTallies(f.perMonth, "month", MonthName)},
            {QStringLiteral("per_weekday"), JsonTallies(f.perWeekday, "weekday", WeekdayName)},
            {QStringLiteral("damaged"), f.damaged},
        };
        // Indented JSON from toJson ends with a line feed. It is trimmed off because Print is
        // given the text of a line, not its ending.
        io.Print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
    }

    static void PrintText(const JournalFigures& f, CliIo& io)
    {
        // The values start in column 27. The longest labels have 24 characters, which leaves two
        // spaces; a label of more than 26 would not be cut but would push its value to the right.
        const auto line = [&](const char* label, const QString& value) {
            io.Print(QString::fromLatin1(label).leftJustified(26) + value);
        };
        // Only 1 takes the singular, so an empty journal shows 0 days.
        const auto days = [](long long n) {
            return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n);
        };
        line("Entries:", QString::number(f.entries));
        line("Words:", QString::number(f.words));
        line("Characters:", QString::number(f.characters));
        line("Average words per entry:", QString::number(f.averageWords));
        line("Days written this year:", QString::number(f.daysThisYear));
        line("Days written this month:", QString::number(f.daysThisMonth));
        line("Longest streak:", days(f.longestStreak));
        line("Current streak:", days(f.currentStreak));
        // Here too 0 means that there is no busiest weekday. The label is still printed, with
        // nothing after it, so the number of lines stays the same.
        line("Busiest weekday:", f.busiestWeekday ? WeekdayName(f.busiestWeekday) : QString());
        line("Busiest month:", f.busiestMonth ? MonthName(f.busiestMonth) : QString());
        line("First entry:", DisplayDate(f.firstEntry));
        line("Last entry:", DisplayDate(f.lastEntry));
        line("Damaged entries:", QString::number(f.damaged));
        io.Print(QString());
        // A negative width aligns to the left and a positive one to the right. The month takes 12
        // columns, the entries 9 and the words 12. The rows below repeat these widths and must
        // change together with them.
        io.Print(QStringLiteral("%1%2%3")
                     .arg(QStringLiteral("Month"), -12)
                     .arg(QStringLiteral("Entries"), 9)
                     .arg(QStringLiteral("Words"), 12));
        // Months without entries are printed as well, with zeros, since the loop runs over the
        // tallies and not over the months written in. The slot is raised by 1 for the name, so
        // slot 0 prints January.
        for (std::size_t m = 0; m < f.perMonth.size(); ++m)
            io.Print(QStringLiteral("%1%2%3")
                         .arg(MonthName(int(m) + 1), -12)
                         .arg(f.perMonth[m].entries, 9)
                         .arg(f.perMonth[m].words, 12));
    }

    // The bounds of the scan as DateRangeOptions left them, kept from Prepare for Body.
    QString m_from;
    QString m_to;
    JournalDate m_today;
};

// on-this-day PATH [--day MM-DD] [--today DATE]: every year's entry of that month and day, newest first.
class OnThisDayCommand : public JournalCommand
{
public:
    OnThisDayCommand()
        : JournalCommand({.name = QStringLiteral("on-this-day"),
                          .summary = QStringLiteral("List every year's entry of one month and day, newest first."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1,
                          .options = {kDay, kToday},
                          .details = QStringLiteral("One line an entry: the date, its words and its first line, "
                                                    "separated by tabs. In a year without 29 February, 28 "
                                                    "February lists the 29th of the years that have one."),
                          .application = CliApplication::Gui},
                         CliJournal::Access::Read, kReadFailed)
    {}

protected:
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        const std::optional<JournalDate> today = TodayArgument(parser, io);
        if (!today)
            return kExitUsage;
        // The year comes from today even when --day is given; that option replaces just the month
        // and the day. With --today 2023-03-05 and --day 02-29, Body searches with month 2, day 29
        // and year 2023.
        m_year = today->Year();
        m_month = today->Month();
        m_day = today->Day();
        if (parser.isSet(kDay)) {
            // Two digits are required on both sides, so 2-29 is refused and 02-29 is accepted. The
            // pattern is static and is therefore built once.
            static const QRegularExpression pattern(QStringLiteral("^(\\d{2})-(\\d{2})$"));
            const QRegularExpressionMatch match = pattern.match(parser.value(kDay));
            // A leap year holds every month and day there is.
            if (!match.hasMatch() ||
                !JournalDate(2000, match.captured(1).toInt(), match.captured(2).toInt()).IsValid()) {
                io.PrintError(QStringLiteral("'%1' is not a month and day (write MM-DD).").arg(parser.value(kDay)));
                return kExitUsage;
            }
            // The match was checked above, so both captures are present and form a real month and
            // day. 02-30 matches the pattern but has already been turned away by the date test.
            m_month = match.captured(1).toInt();
            m_day = match.captured(2).toInt();
        }
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        // The year goes along with the month and day because the treatment of 28 February depends
        // on whether that year has a 29th.
        const OnThisDayList list = FindOnThisDay(*table, m_month, m_day, m_year);
        if (!list.status.ok())
            return Failed(list.status, io);
        DamagedEntries damaged;
        // The entries come newest first, so walking them backwards adds the damaged days from the
        // oldest on.
        for (auto it = list.entries.rbegin(); it != list.entries.rend(); ++it)
            if (it->damaged)
                damaged.Add(FormatDateKey(it->day)); // the summary names the first in date order
        // Damaged entries are left out of the lines and show up in the summary instead. A readable
        // one prints as 2024-02-29, a tab, its word count, a tab and its first line.
        for (const OnThisDayEntry& e : list.entries)
            if (!e.damaged)
                io.Print(IsoDate(e.day) + QLatin1Char('\t') + QString::number(e.words) + QLatin1Char('\t') +
                         e.firstLine);
        // This comes after the loop so that one damaged entry does not hide the readable ones.
        // Their lines are already out when the command reports the failure.
        if (damaged.Any())
            return DamagedSummaryFailure(damaged, io);
        return kExitOk;
    }

private:
    // The month and day to look for and the year to reckon from. Prepare sets all three before it
    // returns kExitOk, so the zeros, which are no date, never stand for a default.
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
};

} // namespace

void AddReviewCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<StatsCommand>());
    commands.push_back(std::make_unique<OnThisDayCommand>());
}
