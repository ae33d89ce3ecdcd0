#include "rtf/EntryText.h"

#include <QTextCursor>
#include <QTextDocument>

QString EntryPlainText(const QTextDocument& document)
{
    return document.toPlainText();
}

qsizetype EntryTextLength(const QTextDocument& document)
{
    return document.characterCount() - 1;
}

QString DecodeTextFileBytes(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

void ReadPlainText(QTextDocument& document, QByteArrayView bytes)
{
    document.setPlainText(DecodeTextFileBytes(bytes));
}

void InsertPlainText(QTextCursor& cursor, QByteArrayView bytes)
{
    cursor.insertText(DecodeTextFileBytes(bytes));
}
