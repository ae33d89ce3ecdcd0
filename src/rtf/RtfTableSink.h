#pragma once

// What the reader's sinks share about tables: the content of each cell is collected as the parser hands it over,
// and the whole table is made once it ends (its columns are known only then). Internal to src/rtf.

#include "rtf/RtfParser.h"

#include <QTextTableFormat>

#include <functional>
#include <memory>
#include <vector>

class QTextCursor;
class QTextTable;

namespace rtfparse {

// One thing the parser handed over inside a cell.
struct CellEvent
{
    enum Kind : quint8
    {
        Text,
        Paragraph, // a paragraph of the cell ends; another follows
        CellEnd,   // the cell's last paragraph ends
        Picture,
        Object,
        ObjectChar,
    };
    Kind kind = Text;
    QString text;
    CharState ch;
    std::shared_ptr<const ParaState> para;
    std::shared_ptr<const rtfparse::Picture> picture;
    QByteArray group;
    qreal width = 0, height = 0;
};

using CellEvents = std::vector<CellEvent>;

// Whether a cell holds anything but paragraph ends.
bool HasContent(const CellEvents& events);

struct CollectedTable
{
    std::vector<RowDef> rows;
    std::vector<int> cellCounts;
    std::vector<CellEvents> cells; // row-major
};

// A sink that collects the paragraphs of tables and hands the rest on as it comes.
class TableSink : public Sink
{
public:
    void SetParser(const Parser* parser) { m_parser = parser; }

    void Text(const QString& text, const CharState& state) final;
    void ParagraphEnd(const ParaState& para, const CharState& mark) final;
    void PictureGroup(const rtfparse::Picture& picture, QByteArrayView group) final;
    void ObjectGroup(const QByteArray& group, const rtfparse::Picture* result, qreal width, qreal height) final;
    void ObjectChar() final;
    void CellEnd(const ParaState& para, const CharState& mark) final;
    void NestedCellEnd() final;
    void RowEnd(const RowDef& row) final;
    void End(const ParaState& para, const CharState& mark, bool lastParaEmpty) final;

protected:
    // What is not in a table, as it comes.
    virtual void FlowText(const QString& text, const CharState& state) = 0;
    virtual void FlowParagraphEnd(const ParaState& para, const CharState& mark) = 0;
    virtual void FlowPicture(const rtfparse::Picture& picture, QByteArrayView group) = 0;
    virtual void FlowObject(const QByteArray& group, const rtfparse::Picture* result, qreal width, qreal height) = 0;
    virtual void FlowObjectChar() {}
    // lastParaEmpty: the input ended with a paragraph end that made an empty paragraph.
    virtual void FlowEnd(const ParaState& para, const CharState& mark, bool lastParaEmpty) = 0;
    // A table, complete.
    virtual void Table(CollectedTable&& table) = 0;

    const Parser* m_parser = nullptr;

private:
    // Decides where the paragraph being read goes, at its first content or its end.
    bool InCell();
    void PendingTabs(const CharState& state);
    CellEvents& Current();
    void FinishTable();

    bool m_routed = false;
    bool m_inCell = false;
    bool m_lastParEnd = false; // the last thing handed on was a paragraph end outside tables
    int m_nestTabs = 0;        // cells of an inner table ended since the last content of the paragraph
    CollectedTable m_table;
    int m_rowCells = 0; // cells of the row being read
    CellEvents m_cell;  // the cell being read
};

// The plain text of a table: cell by cell, a tab between cells, CR LF after each row; a cell's paragraphs joined
// by a space, a cell covered by a merge empty.
QString TablePlainText(const CollectedTable& table);

// Makes the table at cursor: fill(events) puts a cell's content at cursor, which stands in the cell. The cursor
// ends after the table. A table that follows an empty paragraph takes that paragraph's place.
void InsertTable(QTextCursor& cursor, const CollectedTable& table, const Parser& parser,
                 const std::function<void(const CellEvents&)>& fill);

} // namespace rtfparse
