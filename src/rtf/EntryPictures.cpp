#include "rtf/EntryPictures.h"

#include <QTextCursor>
#include <QTextDocument>

bool InsertPicture(QTextCursor&, const QByteArray&, qreal, qreal)
{
    return false;
}

EntryObjectKind EntryObjectKindOf(const QTextDocument&, const QTextImageFormat&)
{
    return EntryObjectKind::None;
}

QByteArray EntryObjectBytes(const QTextDocument&, const QTextImageFormat&)
{
    return {};
}
