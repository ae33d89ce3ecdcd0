/*
 * Prepares a work document for an entry's text and tells whether a text holds anything visible.
 */
#include "transfer/TransferText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

void PrepareEntryText(QTextDocument& text, const QTextCharFormat& format)
{
    text.setUndoRedoEnabled(false);
    text.clear();
    text.setDefaultFont(format.font());
    QTextCursor cursor(&text);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    cursor.setBlockFormat(block);
    // An empty block has no characters to carry a format, so the block's own character format and
    // the cursor's are both set.
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

bool HasEntryText(const QTextDocument& text)
{
    // The raw text keeps an object replacement character for a picture, which is not white space;
    // paragraph separators are.
    const QString raw = text.toRawText();
    for (const QChar c : raw)
        if (!c.isSpace())
            return true;
    return false;
}
