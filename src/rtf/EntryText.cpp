#include "rtf/EntryText.h"

#include "rtf/CodePages.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

void AppendBlockText(QString& out, const QTextBlock& block)
{
    const QString text = block.text();
    for (const QChar c : text) {
        if (c == QChar::LineSeparator)
            out.append(QLatin1String("\r\n"));
        else if (c != QChar::ObjectReplacementCharacter && c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1)
            out.append(c); // (U+FDD0 and U+FDD1 mark where a table or frame begins and ends)
    }
}

void AppendFrame(QString& out, const QTextFrame& frame, bool inCell);

// A table: cell by cell, a tab between cells, CR LF after each row; a cell's paragraphs joined by a space; a cell
// covered by a merge gives only its tab.
void AppendTable(QString& out, const QTextTable& table, bool inCell)
{
    if (inCell) {
        // A table inside a cell is written as paragraphs of the outer cell, one a paragraph of its cells.
        const QTextBlock last = table.lastCursorPosition().block();
        for (QTextBlock b = table.firstCursorPosition().block(); b.isValid(); b = b.next()) {
            AppendBlockText(out, b);
            if (b == last)
                break;
            out.append(u' ');
        }
        return;
    }
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            if (c > 0)
                out.append(u'\t');
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            bool first = true;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                if (!first)
                    out.append(u' ');
                first = false;
                if (const QTextFrame* child = it.currentFrame())
                    AppendFrame(out, *child, true);
                else
                    AppendBlockText(out, it.currentBlock());
            }
        }
        out.append(QLatin1String("\r\n"));
    }
}

void AppendFrame(QString& out, const QTextFrame& frame, bool inCell)
{
    if (const auto* table = qobject_cast<const QTextTable*>(&frame)) {
        AppendTable(out, *table, inCell);
        return;
    }
    // Paragraphs apart by CR LF; a table ends its rows itself. An empty first paragraph before a table is only
    // where the table stands.
    bool afterBlock = false;
    bool firstItem = true;
    bool previousEmpty = false;
    for (QTextFrame::iterator it = frame.begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            const bool table = qobject_cast<const QTextTable*>(child) != nullptr;
            if (afterBlock && !(table && previousEmpty && !firstItem))
                out.append(inCell ? QLatin1String(" ") : QLatin1String("\r\n"));
            AppendFrame(out, *child, inCell);
            afterBlock = !table;
        } else {
            if (afterBlock)
                out.append(inCell ? QLatin1String(" ") : QLatin1String("\r\n"));
            const QTextBlock block = it.currentBlock();
            previousEmpty = firstItem && block.length() == 1;
            AppendBlockText(out, block);
            afterBlock = true;
        }
        firstItem = false;
    }
}

} // namespace

QString EntryPlainText(const QTextDocument& document)
{
    QString out;
    out.reserve(document.characterCount() + document.blockCount());
    AppendFrame(out, *document.rootFrame(), false);
    return out;
}

qsizetype EntryTextLength(const QTextDocument& document)
{
    // The count includes the end of the last paragraph, so a document without text counts 1 and
    // gives 0.
    return document.characterCount() - 1;
}

QString DecodeTextFileBytes(QByteArrayView bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Editors that save "Unicode" write UTF-16 with a byte order mark; without the mark a file is never UTF-16.
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        QStringDecoder decoder(p[0] == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(bytes.sliced(2));
    }
    qsizetype i = 0;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        i = 3;
    const char16_t* cp1252 = rtfcp::HighHalf(1252);
    QString out;
    out.reserve(n - i);
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        // One well-formed UTF-8 sequence (no overlong forms, no surrogates, at most U+10FFFF), else one byte of
        // Windows-1252.
        int len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
            min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.append(QChar(cp1252[b - 0x80]));
            ++i;
            continue;
        }
        if (c > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
        i += len;
    }
    return out;
}

namespace {

// Inserts lines as paragraphs; new paragraphs take the format of the one they split from.
void InsertLines(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    QString line;
    auto flush = [&] {
        if (!line.isEmpty())
            cursor.insertText(line, format);
        line.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            flush();
            // Passing the format lets a paragraph that stays empty keep it too.
            cursor.insertBlock(cursor.blockFormat(), format);
            continue;
        }
        // Characters a QTextDocument reserves for its own structure are no text.
        if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1 || c == QChar::ObjectReplacementCharacter ||
            c == QChar::Null)
            continue;
        line.append(c);
    }
    flush();
}

} // namespace

void ReadPlainText(QTextDocument& document, QByteArrayView bytes)
{
    // Must be copied before clear(), which discards the document's formats.
    const QTextCharFormat format = QTextCursor(&document).blockCharFormat();
    const bool undo = document.isUndoRedoEnabled();
    // Switching undo off empties the history and keeps the import out of it.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setBlockCharFormat(format);
    InsertLines(cursor, DecodeTextFileBytes(bytes), format);
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

void InsertPlainText(QTextCursor& cursor, QByteArrayView bytes)
{
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // The format is read after the removal, so it is the one at the insertion point.
    InsertLines(cursor, DecodeTextFileBytes(bytes), cursor.charFormat());
    cursor.endEditBlock();
}
