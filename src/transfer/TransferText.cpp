/*
 * Resets a document to one format before an entry is read into it, turns marked UTF-16 bytes into
 * UTF-8, and tells whether any visible content came of it.
 */
#include "transfer/TransferText.h"

#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

void PrepareEntryText(QTextDocument& text, const QTextCharFormat& format)
{
    // Undo goes off first, so that clearing and formatting are not recorded.
    text.setUndoRedoEnabled(false);
    text.clear();
    text.setDefaultFont(format.font());
    QTextCursor cursor(&text);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

QByteArray PlainTextBytes(QByteArrayView bytes)
{
    const auto b = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
        QStringDecoder decoder(b(0) == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        // The two mark bytes are dropped before decoding.
        const QString text = decoder.decode(bytes.sliced(2));
        return text.toUtf8();
    }
    return bytes.toByteArray();
}

bool HasEntryText(const QTextDocument& text)
{
    const QString raw = text.toRawText();
    // A picture is an object replacement character here, which is not white space.
    for (const QChar c : raw)
        if (!c.isSpace())
            return true;
    return false;
}
