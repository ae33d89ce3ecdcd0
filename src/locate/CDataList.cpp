/*
 * Shows a window of records from a database table as rows it paints itself, with keyboard, mouse,
 * scroll bar and screen reader access. m_rows holds the record number of each visible row, 0 for
 * an empty one, and m_texts the matching cell texts, so the two must change together. The table
 * has a single current record that filling and scrolling move about; handlers therefore end with
 * UpdateScrollPos, which returns it to the highlighted row before placing the thumb. SetTable and
 * AddColumn only store their data: rows and column edges are worked out in resizeEvent, through
 * Metrics and then Home.
 */
#include "locate/CDataList.h"

#include "base/AccessibleLeaf.h"
#include "xbase/Table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

// The list paints its rows itself: screen readers get one child a filled row, named by its cells.
class DataListAccessible : public QAccessibleWidget
{
public:
    explicit DataListAccessible(CDataList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~DataListAccessible() override
    {
        // The rows were registered with Qt's accessibility cache, which holds them by id; they
        // point back at this list and so must go with it.
        for (QAccessibleInterface* row : m_rows)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(row));
    }

    CDataList* List() const { return static_cast<CDataList*>(widget()); }
    int childCount() const override
    {
        int filled = 0;
        // Filled rows run from the top without gaps, so the first row without a record ends the
        // count: 3 records in a window of 10 rows give 3.
        while (filled < List()->VisibleRows() && List()->RowRecord(filled + 1) != 0)
            ++filled;
        return filled;
    }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto it = std::find(m_rows.begin(), m_rows.end(), child);
        // m_rows does not shrink, so a row made when more were filled may be found here and still
        // be no child now.
        return it == m_rows.end() || int(it - m_rows.begin()) >= childCount() ? -1 : int(it - m_rows.begin());
    }

private:
    // Grows inside the const child(); entry i stands for list row i + 1.
    mutable std::vector<QAccessibleInterface*> m_rows;
};

// Holds a row number, not a record, and asks the list for text, place and state at each call. The
// same object therefore stays right when other records scroll into its row.
class DataRowAccessible : public CAccessibleLeaf
{
public:
    DataRowAccessible(const DataListAccessible* list, int row) : m_list(list), m_row(row) {}
    bool isValid() const override { return m_list->isValid(); }
    QAccessibleInterface* parent() const override { return const_cast<DataListAccessible*>(m_list); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return {};
        QStringList cells;
        for (int column = 1; column <= m_list->List()->ColumnCount(); ++column)
            cells << m_list->List()->CellText(m_row, column).trimmed();
        return cells.join(QStringLiteral(", "));
    }
    QRect rect() const override
    {
        const CDataList* list = m_list->List();
        const QRect row = list->RowRect(m_row);
        // RowRect counts from the viewport's corner, while accessibility wants screen coordinates.
        return QRect(list->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const CDataList* list = m_list->List();
        s.selectable = true;
        s.selected = list->CurrentRow() == m_row;
        s.focused = s.selected && list->hasFocus();
        return s;
    }

private:
    const DataListAccessible* m_list;
    int m_row; // 1-based, as the list counts them
};

QAccessibleInterface* DataListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Makes the missing rows in order, so position and row number keep in step: asking first for
    // child 2 creates rows 1, 2 and 3. Later calls return the same objects.
    while (int(m_rows.size()) <= index) {
        auto* row = new DataRowAccessible(this, int(m_rows.size()) + 1);
        QAccessible::registerAccessibleInterface(row);
        m_rows.push_back(row);
    }
    return m_rows[size_t(index)];
}

QAccessibleInterface* CreateDataListAccessible(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<CDataList*>(object))
        return new DataListAccessible(list);
    // Null lets Qt try its other factories for this object.
    return nullptr;
}

} // namespace

CDataList::CDataList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A function static, so the factory is installed once, by the first list, however many follow.
    static const bool accessible = [] {
        QAccessible::installFactory(&CreateDataListAccessible);
        return true;
    }();
    (void)accessible;
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* bar = verticalScrollBar();
    // The bar counts percent of the table, not records.
    bar->setRange(0, 100);
    // Without tracking the value stays put while the thumb is dragged, and the rows are read once,
    // on release.
    bar->setTracking(false);
    connect(bar, &QScrollBar::actionTriggered, this, &CDataList::OnScrollAction);
    connect(bar, &QScrollBar::sliderReleased, this, &CDataList::OnSliderReleased);
    m_mouseTimer.setInterval(kMouseScrollMs);
    connect(&m_mouseTimer, &QTimer::timeout, this, &CDataList::MouseTurn);
    // Entry 0 is a filler that lets rows count from 1.
    m_rows.assign(1, 0);
}

CDataList::~CDataList() = default;

void CDataList::SetTable(xbase::Table* table)
{
    m_table = table;
    // Stays true until both ends of the table have been found, so a missing table, an empty one or
    // a failed move leaves a list that ignores navigation.
    m_empty = true;
    m_topRecord = m_bottomRecord = 0;
    if (!m_table)
        return;
    const xbase::Result<bool> top = m_table->Top();
    if (!top.ok() || !*top)
        return;
    // Both end records are kept for UpdateScrollPos, which compares against them.
    m_topRecord = m_table->RecNo();
    const xbase::Result<bool> bottom = m_table->Bottom();
    if (!bottom.ok() || !*bottom)
        return;
    m_bottomRecord = m_table->RecNo();
    m_empty = false;
}

// The width is in average characters, or -1 for the column that takes the space left over; a
// sample text can widen a counted column. Columns beyond kMaxColumns are dropped.
void CDataList::AddColumn(const QString& title, int width, const QStringList& samples)
{
    if (ColumnCount() >= kMaxColumns)
        return;
    m_titles.append(title);
    m_widths.push_back(width);
    m_samples.push_back(samples);
    m_texts.resize(m_titles.size());
}

void CDataList::GetCellText(QString& text, int)
{
    text.clear();
}

// Takes the two named ends, a positive record number, or 0 to -100 as a percentage of the table.
// Returns the record reached, or 0 on failure or an empty list.
std::uint32_t CDataList::GoToRecord(long code)
{
    if (m_empty || !m_table)
        return 0;
    // Tested first, so the two named codes are not taken for a record number or a percentage.
    if (code == kFirstRecord || code == kLastRecord) {
        const xbase::Result<bool> on = code == kFirstRecord ? m_table->Top() : m_table->Bottom();
        return on.ok() && *on ? m_table->RecNo() : 0;
    }
    if (code > 0 || code < -100) {
        if (code > 0 && m_table->Go(static_cast<std::uint32_t>(code)).ok())
            return m_table->RecNo();
        return GoToRecord(kFirstRecord); // a record the engine refuses: the first one
    }
    // -25 becomes 0.25, a quarter of the way into the table.
    const xbase::Result<bool> on = m_table->SetRelativePosition(double(-code) / 100.0);
    return on.ok() && *on ? m_table->RecNo() : 0;
}

// Moves from the table's current record and stops at either end instead of running off. A caller
// sees the end by getting the same record back: on the last record, skipping 1 returns that record
// again. 0 means failure.
std::uint32_t CDataList::SkipRecords(long n)
{
    if (m_empty || !m_table)
        return 0;
    const xbase::Result<xbase::SkipResult> moved = m_table->Skip(n);
    if (!moved.ok())
        return 0;
    if (*moved == xbase::SkipResult::Eof) {
        // Past the end the table has no record to read, so it is put back on the last one.
        const xbase::Result<bool> bottom = m_table->Bottom();
        return bottom.ok() && *bottom ? m_table->RecNo() : 0;
    }
    return m_table->RecNo(); // Bof leaves the first record current
}

void CDataList::UpdateScrollPos()
{
    // Filling and scrolling leave the table on some other row's record; this brings it back to the
    // highlighted one, also for whoever reads the table afterwards.
    if (m_empty || !GoToCurrentRecord())
        return;
    const std::uint32_t record = m_table->RecNo();
    int thumb = 0;
    // The ends are told by record number, so they show exactly 0 and 100 whatever fraction the
    // engine reports.
    if (record == m_topRecord) {
        thumb = 0;
    } else if (record == m_bottomRecord) {
        thumb = 100;
    } else {
        const xbase::Result<double> position = m_table->RelativePosition();
        // Cut, not rounded: 0.379 gives 37. A failed query puts the thumb at the top.
        thumb = position.ok() ? std::clamp(int(*position * 100), 0, 100) : 0;
    }
    QScrollBar* bar = verticalScrollBar();
    // During a scroll bar action Qt takes the final value from the slider position once the slot
    // returns, so this replaces the step Qt had worked out itself.
    bar->setSliderPosition(thumb);
    bar->setValue(thumb);
}

bool CDataList::GoToCurrentRecord()
{
    const std::uint32_t record = CurrentRecord();
    return record != 0 && m_table && m_table->Go(record).ok();
}

std::uint32_t CDataList::RowRecord(int row) const
{
    // Rows out of range answer 0 like empty ones, so callers may ask for the row after the last.
    return row >= 1 && row <= m_visibleRows ? m_rows[std::size_t(row)] : 0;
}

QString CDataList::CellText(int row, int column) const
{
    if (column < 1 || column > ColumnCount() || row < 1)
        return {};
    const QStringList& texts = m_texts[std::size_t(column - 1)];
    // The texts cover filled rows only and count from 0; an empty row has no entry and reads as an
    // empty string.
    return row <= texts.size() ? texts.at(row - 1) : QString();
}

void CDataList::ClearTexts()
{
    for (QStringList& texts : m_texts)
        texts.clear();
}

void CDataList::AppendCurrentTexts(Side side)
{
    for (int k = 1; k <= ColumnCount(); ++k) {
        QString text;
        // The table must already stand on the record whose texts are wanted, so callers move it
        // right before.
        GetCellText(text, k);
        QStringList& texts = m_texts[std::size_t(k - 1)];
        if (side == Side::Front)
            texts.prepend(text);
        else
            texts.append(text);
    }
}

// Goes to start, a code for GoToRecord, moves on by skip records and reads one record a row from
// there. The highlight and the repaint are left to the caller.
void CDataList::FillRows(long start, long skip)
{
    ClearTexts();
    if (m_empty)
        return;
    std::uint32_t p = GoToRecord(start);
    if (skip != 0)
        p = SkipRecords(skip);
    for (int i = 1; i <= m_visibleRows; ++i) {
        // Once p is 0 it stays 0, which marks all the remaining rows empty.
        m_rows[std::size_t(i)] = p;
        if (p == 0)
            continue;
        AppendCurrentTexts(Side::Back);
        const std::uint32_t next = SkipRecords(1);
        // The same record again means the end was reached: a table of 3 records in 5 rows gives
        // three records and then 0, 0.
        p = next == m_rows[std::size_t(i)] ? 0 : next;
    }
}

int CDataList::LastFilledRow() const
{
    for (int i = m_visibleRows; i >= 1; --i) {
        if (m_rows[std::size_t(i)] != 0)
            return i;
    }
    return 1;
}

QRect CDataList::RowRect(int row) const
{
    // With a header, row 1 starts one row height down; without one, at 0.
    const int top = (m_headerHeight > 0 ? row : row - 1) * m_rowHeight;
    return QRect(0, top, viewport()->width(), m_rowHeight);
}

void CDataList::SetCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    // Old and new row are both repainted, the first to lose the highlight, the second to gain it.
    // The table is not moved here.
    viewport()->update(RowRect(m_currentRow));
    m_currentRow = row;
    viewport()->update(RowRect(m_currentRow));
    // A screen reader follows the highlight as it would a focused control.
    if (row > 0 && QAccessible::isActive()) {
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this)) {
            // Children count from 0, rows from 1.
            if (QAccessibleInterface* item = iface->child(row - 1)) {
                QAccessibleEvent focus(item, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
}

void CDataList::Home()
{
    if (m_empty)
        return;
    FillRows(kFirstRecord, 0);
    m_currentRow = 1;
    viewport()->update();
}

void CDataList::End()
{
    if (m_empty)
        return;
    // Backs up so that the last record lands in the last row: with 10 rows and 50 records it skips
    // -9 and shows the 41st to the 50th. A shorter table stops at its first record, so the last
    // filled row is looked up.
    FillRows(kLastRecord, 1 - m_visibleRows);
    m_currentRow = LastFilledRow();
    viewport()->update();
}

void CDataList::PageUp()
{
    if (m_empty)
        return;
    // With 10 rows and the 41st record on top, the page starts at the 31st. Near the beginning the
    // skip stops at the first record.
    FillRows(long(RowRecord(1)), -m_visibleRows);
    m_currentRow = 1;
    viewport()->update();
}

void CDataList::PageDown()
{
    // An empty last row means the table's end is already in view.
    if (m_empty || RowRecord(m_visibleRows) == 0)
        return;
    // Starts with the record after the last row, so pages do not overlap. If that row holds the
    // table's last record, the new page shows just that one.
    FillRows(long(RowRecord(m_visibleRows)), 1);
    m_currentRow = 1;
    viewport()->update();
}

void CDataList::Up()
{
    if (m_empty)
        return;
    if (m_currentRow >= 2)
        SetCurrentRow(m_currentRow - 1);
    else
        ScrollUp();
}

void CDataList::Down()
{
    if (m_empty)
        return;
    // On the bottom row the rows move and the highlight stays; above it the highlight moves, but
    // not onto an empty row.
    if (m_currentRow == m_visibleRows)
        ScrollDown();
    else if (RowRecord(m_currentRow + 1) != 0)
        SetCurrentRow(m_currentRow + 1);
}

void CDataList::ScrollUp()
{
    const std::uint32_t first = RowRecord(1);
    // The table usually stands on the highlighted record, so it is first taken to the top row's.
    if (m_empty || first == 0 || GoToRecord(long(first)) == 0)
        return;
    const std::uint32_t p = SkipRecords(-1);
    // The same record back means the first one is already on top.
    if (p == 0 || p == first)
        return;
    // Texts exist for filled rows only. If the last row is empty, the new record fits in and none
    // has to go.
    if (RowRecord(m_visibleRows) != 0) {
        for (QStringList& texts : m_texts) {
            if (!texts.isEmpty())
                texts.removeLast();
        }
    }
    AppendCurrentTexts(Side::Front);
    // Rows 1 to n - 1 move to 2 to n, back to front because the ranges overlap, and the old last
    // record drops out. m_currentRow stays, so the highlight now lies on a different record.
    std::copy_backward(m_rows.begin() + 1, m_rows.begin() + m_visibleRows, m_rows.begin() + m_visibleRows + 1);
    m_rows[1] = p;
    viewport()->update();
}

void CDataList::ScrollDown()
{
    // Scrolling down needs a full window, so each column has a text for every row and dropping the
    // first makes room for one.
    const std::uint32_t last = RowRecord(m_visibleRows);
    if (m_empty || last == 0 || GoToRecord(long(last)) == 0)
        return;
    const std::uint32_t p = SkipRecords(1);
    if (p == 0 || p == last)
        return;
    for (QStringList& texts : m_texts) {
        if (!texts.isEmpty())
            texts.removeFirst();
    }
    AppendCurrentTexts(Side::Back);
    // Rows 2 to n move up to 1 to n - 1, which frees row n for the new record.
    std::copy(m_rows.begin() + 2, m_rows.begin() + m_visibleRows + 1, m_rows.begin() + 1);
    m_rows[std::size_t(m_visibleRows)] = p;
    viewport()->update();
}

void CDataList::Metrics()
{
    const QFontMetrics metrics(font());
    m_rowHeight = metrics.height() + 1;
    // Whole rows only: a viewport of 200 with rows of 17 gives 11, ending at 187. One goes to the
    // header, leaving 10 for records.
    const int n = viewport()->height() / m_rowHeight;
    m_rowsBottom = n * m_rowHeight;
    if (ColumnCount() > 0) {
        m_headerHeight = m_rowHeight;
        m_visibleRows = std::max(n - 1, 0);
    } else {
        m_headerHeight = 0;
        m_visibleRows = n;
    }
    m_visibleRows = std::min(m_visibleRows, kMaxRows);
    // Forgets the records, since the number of rows may have changed; they have to be filled again
    // afterwards.
    m_rows.assign(std::size_t(m_visibleRows) + 1, 0);
    m_currentRow = 1;

    const int average = metrics.averageCharWidth();
    // Column k lies between edges k - 1 and k, so there is one edge more than there are columns.
    m_edges.assign(1, 0);
    int stretch = -1;
    for (int k = 1; k <= ColumnCount(); ++k) {
        const int width = m_widths[std::size_t(k - 1)];
        if (width == -1) {
            // Gets no width yet; if several columns ask to stretch, the last one wins.
            stretch = k;
            m_edges.push_back(m_edges.back());
        } else {
            int pixels = width * average;
            for (const QString& sample : m_samples[std::size_t(k - 1)])
                pixels = std::max(pixels, metrics.horizontalAdvance(sample) + 8); // the cell's margins and rules
            m_edges.push_back(m_edges.back() + pixels);
        }
    }
    if (stretch > 0) {
        // Moves the right edge of the stretching column and all edges after it. Fixed widths of 80
        // and 60 around it in a viewport of 300 turn 0, 80, 80, 140 into 0, 80, 240, 300.
        const int extra = viewport()->width() - m_edges.back();
        for (int k = stretch; k <= ColumnCount(); ++k)
            m_edges[std::size_t(k)] += extra;
    }
}

void CDataList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Metrics must come first, as Home fills as many rows as it has counted. Each resize thus
    // returns to the first record.
    Metrics();
    Home();
    UpdateScrollPos();
}

void CDataList::scrollContentsBy(int, int)
{
    // The rows follow the moves, not the scroll bar's value.
}

// Paints from the stored texts and edges without touching the table, so a repaint at any moment
// leaves its current record alone.
void CDataList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& pal = palette();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int columns = ColumnCount();

    if (columns > 0) {
        painter.fillRect(QRect(0, 0, width, m_headerHeight), pal.color(QPalette::Button));
        for (int k = 1; k <= columns; ++k) {
            const int left = m_edges[std::size_t(k - 1)] + 1;
            const int right = m_edges[std::size_t(k)] - 1;
            const QRect cell(left, 0, std::max(right - left, 0), m_headerHeight - 1);
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(cell.topLeft(), QPoint(cell.right(), cell.top()));
            painter.drawLine(cell.topLeft(), QPoint(cell.left(), cell.bottom()));
            painter.setPen(pal.color(QPalette::Shadow));
            painter.drawLine(QPoint(cell.right(), cell.top()), cell.bottomRight());
            painter.drawLine(QPoint(cell.left(), cell.bottom()), cell.bottomRight());
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.drawText(cell, Qt::AlignCenter, m_titles.at(k - 1));
        }
    }

    const bool focused = hasFocus();
    for (int i = 1; i <= m_visibleRows; ++i) {
        const QRect row = RowRect(i);
        QColor background = pal.color(QPalette::Base);
        QColor text = pal.color(QPalette::Text);
        if (i == m_currentRow && !m_empty) {
            background = pal.color(focused ? QPalette::Highlight : QPalette::Button);
            // Without focus the highlight stays visible in button colours.
            text = pal.color(focused ? QPalette::HighlightedText : QPalette::ButtonText);
        }
        // Without columns each row is still filled once, across the whole width.
        for (int k = 1; k <= std::max(columns, 1); ++k) {
            const int left = columns > 0 ? m_edges[std::size_t(k - 1)] : 0;
            const int right = columns > 0 ? m_edges[std::size_t(k)] : width;
            // Leaves out the pixels where the vertical rules are drawn at the end.
            const QRect cell(left + 2, row.top(), std::max(right - 1 - (left + 2), 0), row.height());
            painter.fillRect(cell, background);
            if (columns == 0)
                continue;
            painter.save();
            // Keeps a long text from running into the next column.
            painter.setClipRect(cell);
            painter.setPen(text);
            painter.drawText(QRect(left + 3, row.top(), right - left - 3, row.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, CellText(i, k));
            painter.restore();
        }
    }

    if (columns > 0) {
        for (int k = 1; k <= columns; ++k) {
            const int left = m_edges[std::size_t(k - 1)];
            const int right = m_edges[std::size_t(k)];
            painter.setPen(pal.color(QPalette::Shadow));
            // Drawn after the rows and down to the bottom, so the columns also continue below the
            // last row.
            painter.drawLine(left + 1, m_headerHeight, left + 1, height);
            painter.drawLine(right - 1, m_headerHeight, right - 1, height);
            painter.setPen(pal.color(QPalette::Light));
            painter.drawLine(right, m_headerHeight, right, height);
        }
    }
}

void CDataList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        PageUp();
        break;
    case Qt::Key_PageDown:
        PageDown();
        break;
    case Qt::Key_End:
        End();
        break;
    case Qt::Key_Home:
        Home();
        break;
    case Qt::Key_Up:
        Up();
        break;
    case Qt::Key_Down:
        Down();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Taken but without effect on the rows, so they do not reach the scroll area or the
        // dialog.
        break;
    default:
        event->ignore(); // Enter and Escape belong to the dialog
        return;
    }
    UpdateScrollPos();
    event->accept();
}

void CDataList::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A held key may send repeated releases; these are skipped, so listeners hear once, when
        // the key is let go.
        if (!m_empty && !event->isAutoRepeat())
            emit selectionChanged();
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

// One step of mouse selection at the last known position, run on press, on each move and on each
// timer tick. A button held above or below the rows therefore keeps scrolling with the mouse
// still.
void CDataList::MouseTurn()
{
    if (m_empty)
        return;
    const int y = m_mousePos.y();
    // Without a header the height is 0, so only a pointer dragged above the list scrolls up.
    if (y < m_headerHeight) {
        ScrollUp();
        UpdateScrollPos();
    } else if (y < m_rowsBottom) {
        // With rows of 17, y = 40 gives 2: row 2 under a header, row 3 without one.
        const int row = y / m_rowHeight + (m_headerHeight > 0 ? 0 : 1);
        if (row != m_currentRow && row >= 1 && row <= m_visibleRows && RowRecord(row) != 0) {
            SetCurrentRow(row);
            UpdateScrollPos();
        }
    } else if (RowRecord(m_visibleRows) != 0) {
        // Also reached from the strip under the last whole row, too low to hold a row itself.
        ScrollDown();
        UpdateScrollPos();
    }
}

void CDataList::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_captured = true;
    m_mousePos = event->position().toPoint();
    // The first step is taken at once and the timer starts after it, so a short click acts without
    // delay.
    MouseTurn();
    m_mouseTimer.start();
    event->accept();
}

void CDataList::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_captured)
        return;
    m_mousePos = event->position().toPoint();
    MouseTurn();
}

void CDataList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_captured || event->button() != Qt::LeftButton)
        return;
    m_captured = false;
    m_mouseTimer.stop();
    // Sent once for the whole drag, not for each row passed.
    if (!m_empty)
        emit selectionChanged();
}

void CDataList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_empty)
        return;
    // The row double-clicked is the one opened, also when the press before did not reach the list.
    const QPoint at = event->position().toPoint();
    // Limited to the rows, since MouseTurn would scroll if called for the header or the strip
    // below.
    if (at.y() >= m_headerHeight && at.y() < m_rowsBottom) {
        m_mousePos = at;
        MouseTurn();
    }
    emit doubleClicked();
}

void CDataList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The highlight has different colours with and without focus.
    viewport()->update();
}

void CDataList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CDataList::OnScrollAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        Up();
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        Down();
        break;
    case QAbstractSlider::SliderPageStepSub:
        PageUp();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        PageDown();
        break;
    case QAbstractSlider::SliderToMinimum:
        Home();
        break;
    case QAbstractSlider::SliderToMaximum:
        End();
        break;
    default:
        // Returning here also skips UpdateScrollPos, which would pull the thumb back from under
        // the mouse.
        return; // dragging the thumb: the rows follow when it is released
    }
    UpdateScrollPos();
    // No key or button release of the list's own follows a scroll bar action, so the change is
    // announced right away.
    if (!m_empty)
        emit selectionChanged();
}

void CDataList::OnSliderReleased()
{
    if (m_empty)
        return;
    // The thumb's percentage is negated into a code for GoToRecord: 40 becomes -40, then 0.40.
    FillRows(-long(verticalScrollBar()->sliderPosition()), 0);
    m_currentRow = 1;
    viewport()->update();
    // Moves the thumb from where it was dropped to the place of the record actually found.
    UpdateScrollPos();
    emit selectionChanged();
}
