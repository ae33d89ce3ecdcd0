#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace xbase {
class Table;
}

// A general list window over any open xBase table, in the order of its selected tag: nothing in it knows the
// journal or Locate. It holds only the rows in view (their record numbers and texts) and moves with the engine's
// top, bottom, skip, go and relative position, so it browses a table of any size at the same cost; it never loads
// or counts the table. Subclasses say which table and which columns (AttachTable, GetCellText); CSearchResultList,
// the list of Locate's results, is the one this program has, and so the class lives here beside it.
class CDataList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int kMaxColumns = 19;
    static constexpr int kMaxRows = 199;
    // GoToRecord codes besides record numbers and relative positions (0 to -100 per cent).
    static constexpr long kFirstRecord = -1001;
    static constexpr long kLastRecord = -1002;
    // Holding the mouse button above or below the rows scrolls one record this often.
    static constexpr int kMouseScrollMs = 50;

    explicit CDataList(QWidget* parent = nullptr);
    ~CDataList() override;

    // Opens or attaches the table and adds the columns; called before the list is first shown.
    virtual void AttachTable() {}

    // Appends a column: width in average character widths of the font, or -1 for the column that takes the
    // remaining width; a fixed column is at least as wide as the widest of samples in the list's font, so that no
    // text of that form is cut.
    void AddColumn(const QString& title, int width, const QStringList& samples = {});
    // Reloads every row in view: from the record GoToRecord(start) reaches, moved by skip records.
    void FillRows(long start, long skip);

    // The moves of the keys and the scroll bar; each does nothing while the table is empty.
    void Home();
    void End();
    void PageUp();
    void PageDown();
    void Up();
    void Down();
    void ScrollUp();
    void ScrollDown();

    bool IsEmpty() const { return m_empty; }
    int CurrentRow() const { return m_currentRow; }
    int VisibleRows() const { return m_visibleRows; }
    int RowHeight() const { return m_rowHeight; }
    int HeaderHeight() const { return m_headerHeight; }
    int ColumnCount() const { return int(m_titles.size()); }
    // Where row (1 to VisibleRows()) is drawn, in the viewport's coordinates.
    QRect RowRect(int row) const;
    // The record on row (1 to VisibleRows()), 0 for an empty row.
    std::uint32_t RowRecord(int row) const;
    // The text of column (1-based) on row, empty for an empty row.
    QString CellText(int row, int column) const;
    // The record of the highlighted row, 0 when there is none.
    std::uint32_t CurrentRecord() const { return RowRecord(m_currentRow); }
    // The pixel edges of the columns: edge 0 is 0, edge k the right edge of column k.
    const std::vector<int>& ColumnEdges() const { return m_edges; }
    // Makes the highlighted row's record the table's current record; false when there is none.
    bool GoToCurrentRecord();

signals:
    // The highlight moved (after a key, a scroll or a mouse release).
    void selectionChanged();
    // A row was double-clicked.
    void doubleClicked();

protected:
    // Attaches table: computes top, bottom and empty. Null detaches.
    void SetTable(xbase::Table* table);
    xbase::Table* Table() const { return m_table; }

    // The text of column (1-based) for the table's current record.
    virtual void GetCellText(QString& text, int column);
    // Positions the table (see the codes above); the record reached, or 0.
    virtual std::uint32_t GoToRecord(long code);
    // Moves n records, stopping at the first or the last; the record reached, or 0.
    virtual std::uint32_t SkipRecords(long n);
    // Sets the scroll thumb from the highlighted row's record: 0 on the first, 100 on the last.
    virtual void UpdateScrollPos();

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Metrics();
    void ClearTexts();
    enum class Side
    {
        Front,
        Back,
    };
    void AppendCurrentTexts(Side side);
    void SetCurrentRow(int row);
    int LastFilledRow() const;
    void MouseTurn();
    void OnScrollAction(int action);
    void OnSliderReleased();

    xbase::Table* m_table = nullptr;
    bool m_empty = true;
    std::uint32_t m_topRecord = 0;
    std::uint32_t m_bottomRecord = 0;
    std::vector<QStringList> m_texts;  // per column, the texts of the filled rows, row 1 first
    std::vector<std::uint32_t> m_rows; // index 1 to m_visibleRows
    QStringList m_titles;
    std::vector<int> m_widths;
    std::vector<QStringList> m_samples; // of each column
    std::vector<int> m_edges;
    int m_headerHeight = 0;
    int m_rowsBottom = 0;
    int m_visibleRows = 0;
    int m_rowHeight = 1;
    int m_currentRow = 1;
    bool m_captured = false;
    QPoint m_mousePos;
    QTimer m_mouseTimer;
};
