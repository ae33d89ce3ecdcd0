/*
 * Builds a window from three parts: a form of ready-made figures, a grid of one year's days and a
 * chart of that year's months. The arrow buttons change only the grid; its yearChanged signal then
 * runs ShowYear, which sets the year label and refills the chart, so both follow the year the grid
 * really shows. Opening a day in the grid stores it in m_chosen and accepts the dialog, while
 * Close rejects it and leaves m_chosen empty. The dialog and the grid both read the caller's list
 * of days instead of a copy.
 */
#include "review/CJournalOverviewDlg.h"

#include "dates/DateText.h"
#include "review/CMonthChart.h"
#include "review/CYearView.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Number(long long n)
{
    // The default locale writes the digits and groups them, so 12345 becomes "12,345" under US
    // English settings.
    return QLocale().toString(n);
}

QString Days(long long n)
{
    return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(Number(n));
}

// An invalid date skips the formatting, so the text stays empty and "none" is shown, as for a
// journal without entries.
QString DateText(const JournalDate& day)
{
    QString text;
    if (day.IsValid())
        FormatDisplayDate(text, FormatDateKey(day), kTitleDisplayFormat);
    return text.isEmpty() ? QStringLiteral("none") : text;
}

QLabel* Value(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

CJournalOverviewDlg::CJournalOverviewDlg(const std::vector<ReviewDay>& days, const JournalFigures& f,
                                         const JournalDate& day, QWidget* parent)
    : QDialog(parent), m_days(days), m_yearView(new CYearView(this)), m_chart(new CMonthChart(this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this)), m_yearLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("JournalOverview"));
    setWindowTitle(QStringLiteral("Journal overview"));

    auto* figures = new QGroupBox(QStringLiteral("Figures"), this);
    auto* columns = new QHBoxLayout(figures);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    const QString none = QStringLiteral("none");
    left->addRow(QStringLiteral("Entries:"), Value(Number(f.entries), figures));
    left->addRow(QStringLiteral("Words:"), Value(Number(f.words), figures));
    left->addRow(QStringLiteral("Characters:"), Value(Number(f.characters), figures));
    left->addRow(QStringLiteral("Average words per entry:"), Value(Number(f.averageWords), figures));
    left->addRow(QStringLiteral("Days written this year:"), Value(Number(f.daysThisYear), figures));
    left->addRow(QStringLiteral("Days written this month:"), Value(Number(f.daysThisMonth), figures));
    right->addRow(QStringLiteral("Longest streak:"), Value(Days(f.longestStreak), figures));
    right->addRow(QStringLiteral("Current streak:"), Value(Days(f.currentStreak), figures));
    // SummarizeDays leaves 0 here when no entry could be read; otherwise 1 is Monday, the same
    // numbering dayName uses. The C locale keeps day and month names English to match the fixed
    // labels, whatever the user's locale.
    right->addRow(QStringLiteral("Busiest weekday:"),
                  Value(f.busiestWeekday ? QLocale::c().dayName(f.busiestWeekday) : none, figures));
    right->addRow(QStringLiteral("Busiest month:"),
                  Value(f.busiestMonth ? QLocale::c().monthName(f.busiestMonth) : none, figures));
    right->addRow(QStringLiteral("First entry:"), Value(DateText(f.firstEntry), figures));
    right->addRow(QStringLiteral("Last entry:"), Value(DateText(f.lastEntry), figures));
    // Damaged days are not part of the Entries figure, so they get a row of their own, and only
    // when there are some.
    if (f.damaged > 0)
        right->addRow(QStringLiteral("Damaged entries:"), Value(Number(f.damaged), figures));
    columns->addLayout(left);
    columns->addSpacing(24);
    columns->addLayout(right);
    columns->addStretch(1);

    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setAccessibleName(QStringLiteral("Previous year"));
    m_previous->setToolTip(QStringLiteral("Previous year"));
    m_next->setArrowType(Qt::RightArrow);
    m_next->setAccessibleName(QStringLiteral("Next year"));
    m_next->setToolTip(QStringLiteral("Next year"));
    QFont bold = m_yearLabel->font();
    bold.setBold(true);
    m_yearLabel->setFont(bold);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(m_previous);
    yearRow->addWidget(m_yearLabel);
    yearRow->addWidget(m_next);
    yearRow->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Click a day or press Enter to open it."), this);
    yearRow->addWidget(hint);

    // m_days is a reference, so this hands over the address of the caller's own vector. It comes
    // before SetCurrentDay below, so that a change of year there already finds the entries.
    m_yearView->SetDays(&m_days);
    m_yearLabel->setBuddy(m_yearView);
    // The buttons don't touch the label or the chart. When the view refuses a year, it sends no
    // yearChanged, and both stay as they are.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_yearView->SetYear(m_yearView->Year() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_yearView->SetYear(m_yearView->Year() + 1); });
    connect(m_yearView, &CYearView::yearChanged, this, &CJournalOverviewDlg::ShowYear);
    // The day is stored before accept() closes the dialog, so whoever waits for the dialog finds
    // ChosenDay() already set.
    connect(m_yearView, &CYearView::dayActivated, this, [this](const JournalDate& opened) {
        m_chosen = opened;
        accept();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Tab follows the layout (the year's arrows stand above its days); the days have the keyboard first.
    setTabOrder(m_previous, m_next);
    setTabOrder(m_next, m_yearView);
    m_yearView->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(figures);
    layout->addLayout(yearRow);
    layout->addWidget(m_yearView);
    // Only the chart has a stretch factor, so it takes the spare height when the window grows.
    layout->addWidget(m_chart, 1);
    layout->addWidget(buttons);

    m_yearView->SetCurrentDay(day);
    // The view starts on today's date and sends yearChanged only when the year differs. For a day
    // in the current year nothing would have filled the label and the chart, hence the direct
    // call; after a change of year it merely sets the same values again.
    ShowYear(m_yearView->Year());
    m_yearView->setFocus();
}

// Runs for every year change of the view and once from the constructor. MonthsOfYear goes through
// the whole list each time and leaves damaged days out.
void CJournalOverviewDlg::ShowYear(int year)
{
    m_yearLabel->setText(QStringLiteral("&Year %1").arg(year)); // Alt+Y takes the keyboard to the days
    // Set apart from the visible text so that the shortcut's ampersand does not get into the name.
    m_yearLabel->setAccessibleName(QStringLiteral("Year %1").arg(year));
    m_chart->SetMonths(year, MonthsOfYear(m_days, year));
}
