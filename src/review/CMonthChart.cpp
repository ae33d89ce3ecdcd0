/*
 * Draws a pair of bars for each of twelve months and offers the same figures as text, one item a
 * month. SetMonths copies the tallies and asks for a repaint. Positions are not stored: PlotArea
 * and ItemRect work them out from the current font and widget size whenever they are needed, so a
 * resize needs no extra handling. Entries and words have separate scales, so the heights of the
 * two colours cannot be compared with each other.
 */
#include "review/CMonthChart.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

// Only exactly 1 takes the singular; 0 gives "0 entries".
QString Count(long long n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(QLocale().toString(n), QLatin1String(many));
}

} // namespace

CMonthChart::CMonthChart(QWidget* parent) : QWidget(parent)
{
    InstallPaintedItemsAccessibility();
    setAccessibleName(QStringLiteral("Entries and words per month"));
}

void CMonthChart::SetMonths(int year, const std::array<ReviewTally, 12>& months)
{
    m_year = year;
    m_months = months;
    setAccessibleDescription(QStringLiteral("Entries and words per month of %1").arg(year));
    update();
}

// Index 0 is January, while QLocale counts months from 1. A result reads like "March 2024: 1
// entry, 250 words"; an index outside 0 to 11 gives an empty string.
QString CMonthChart::ItemText(int index) const
{
    if (index < 0 || index >= 12)
        return {};
    const ReviewTally& t = m_months[std::size_t(index)];
    return QStringLiteral("%1 %2: %3, %4")
        .arg(QLocale::c().monthName(index + 1))
        .arg(m_year)
        .arg(Count(t.entries, "entry", "entries"), Count(t.words, "word", "words"));
}

// Leaves a strip above for the legend and one below for the month names, both sized by the font:
// at a font height of 16 the plot starts 26 pixels down and ends 22 above the bottom.
QRect CMonthChart::PlotArea() const
{
    const QFontMetrics fm(font());
    const int legend = fm.height() + 6;
    return rect().adjusted(8, legend + 4, -8, -(fm.height() + 6));
}

QRect CMonthChart::ItemRect(int index) const
{
    const QRect plot = PlotArea();
    // Whole pixels only, so a remainder stays unused at the right: a plot 614 wide gives slots of
    // 51 and leaves 2 over.
    const int width = plot.width() / 12;
    // The item reaches below the plot to take in the month's name.
    return {plot.left() + index * width, plot.top(), width, plot.height() + QFontMetrics(font()).height() + 4};
}

void CMonthChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    const QColor entriesColour = pal.color(QPalette::Highlight);
    // Words in the text colour, lighter: set apart from entries on light and dark desktops alike.
    QColor wordsColour = text;
    wordsColour.setAlphaF(0.45f);
    const QFontMetrics fm(font());

    // Both maxima stay 0 in a year without entries, and the checks below then avoid a division by
    // zero.
    long long mostEntries = 0;
    long long mostWords = 0;
    for (const ReviewTally& t : m_months) {
        mostEntries = std::max(mostEntries, t.entries);
        mostWords = std::max(mostWords, t.words);
    }

    // The legend: what each colour stands for, with the tallest bar's figure.
    int x = 8;
    const int legendY = 4;
    for (auto [colour, label] : {std::pair{entriesColour, Count(mostEntries, "entry", "entries")},
                                 std::pair{wordsColour, Count(mostWords, "word", "words")}}) {
        p.fillRect(QRect(x, legendY + 2, fm.height() - 4, fm.height() - 4), colour);
        x += fm.height();
        const QString caption = QStringLiteral("%1 at most").arg(label);
        p.setPen(text);
        p.drawText(QPoint(x, legendY + fm.ascent()), caption);
        x += fm.horizontalAdvance(caption) + 16;
    }

    const QRect plot = PlotArea();
    p.setPen(QColor(text.red(), text.green(), text.blue(), 90));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    for (int m = 0; m < 12; ++m) {
        const QRect slot = ItemRect(m);
        // A slot of 52 gives bars of 22 with 2 between them and 3 free on either side; in narrow
        // slots a bar keeps at least 3 pixels.
        const int barWidth = std::max(3, (slot.width() - 8) / 2);
        const ReviewTally& t = m_months[std::size_t(m)];
        // Multiplying first matters in whole numbers: 5 of at most 20 entries in a plot 100 high
        // gives 500 / 20 = 25, whereas 5 / 20 alone would be 0.
        const int entriesHeight = mostEntries > 0 ? int(plot.height() * t.entries / mostEntries) : 0;
        const int wordsHeight = mostWords > 0 ? int(plot.height() * t.words / mostWords) : 0;
        const int left = slot.left() + (slot.width() - 2 * barWidth - 2) / 2;
        // QRect::bottom() is the last row inside the rectangle, so the + 1 makes the bar end
        // exactly on that row.
        p.fillRect(QRect(left, plot.bottom() - entriesHeight + 1, barWidth, entriesHeight), entriesColour);
        p.fillRect(QRect(left + barWidth + 2, plot.bottom() - wordsHeight + 1, barWidth, wordsHeight), wordsColour);
        p.setPen(text);
        p.drawText(QRect(slot.left(), plot.bottom() + 3, slot.width(), fm.height()), Qt::AlignHCenter,
                   QLocale::c().monthName(m + 1, QLocale::ShortFormat));
    }
}
