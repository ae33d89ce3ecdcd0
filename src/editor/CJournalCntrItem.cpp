/*
 * Finds the picture at a text cursor, tells its own size and the size it is shown at, and changes
 * the latter; it also inserts a picture from a file. An item holds just a document pointer and a
 * character position, and the image format is looked up again through IsImageAt whenever it is
 * needed. Edits before the picture make the position stale, so take an item with AtCursor right
 * before use.
 */
#include "editor/CJournalCntrItem.h"

#include "rtf/EntryPictures.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace {

bool IsImageAt(const QTextDocument& document, int position, QTextImageFormat* format)
{
    if (position < 0 || position >= document.characterCount())
        return false;
    const QTextBlock block = document.findBlock(position);
    // A fragment can span several characters of one format, so the test is a half-open range: a
    // fragment at 10 with length 3 covers 10 to 12. A paragraph's closing separator lies in no
    // fragment and gives false.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position < fragment.position() || position >= fragment.position() + fragment.length())
            continue;
        if (!fragment.charFormat().isImageFormat())
            return false;
        if (format)
            *format = fragment.charFormat().toImageFormat();
        return true;
    }
    return false;
}

} // namespace

CJournalCntrItem CJournalCntrItem::AtCursor(const QTextCursor& cursor)
{
    CJournalCntrItem item;
    QTextDocument* document = cursor.document();
    if (!document)
        return item;
    int position = -1;
    if (cursor.hasSelection()) {
        if (cursor.selectionEnd() - cursor.selectionStart() == 1)
            position = cursor.selectionStart();
    } else {
        position = cursor.position();
    }
    if (position >= 0 && IsImageAt(*document, position, nullptr)) {
        item.m_document = document;
        item.m_position = position;
    }
    return item;
}

QTextImageFormat CJournalCntrItem::Format() const
{
    QTextImageFormat format;
    if (m_document)
        IsImageAt(*m_document, m_position, &format);
    return format;
}

QSizeF CJournalCntrItem::NaturalSize() const
{
    if (!m_document)
        return {};
    const QSize size = EntryPictureNaturalSize(*m_document, Format());
    return size.isValid() ? QSizeF(size) : QSizeF();
}

QSizeF CJournalCntrItem::DisplaySize() const
{
    const QTextImageFormat format = Format();
    const QSizeF natural = NaturalSize();
    qreal width = format.width();
    qreal height = format.height();
    if (width <= 0 && height <= 0)
        return natural;
    // With just a height given, the width follows the natural shape: 400 by 200 at height 100
    // becomes 200 wide.
    if (width <= 0)
        width = natural.height() > 0 ? natural.width() * height / natural.height() : height;
    if (height <= 0)
        height = natural.width() > 0 ? natural.height() * width / natural.width() : width;
    return {width, height};
}

bool CJournalCntrItem::SetDisplaySize(const QSizeF& size)
{
    // Written as negated comparisons so that NaN is refused along with zero and negatives.
    if (!m_document || !(size.width() > 0) || !(size.height() > 0))
        return false;
    QTextImageFormat format = Format();
    format.setWidth(size.width());
    format.setHeight(size.height());
    QTextCursor cursor(m_document);
    cursor.setPosition(m_position);
    cursor.setPosition(m_position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
    return true;
}

bool InsertPictureFile(QTextCursor& cursor, const QString& path, qreal maxWidth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file's own bytes are inserted; decoding only proves they are a picture and measures it.
    // With a limit of 600, 1200 by 600 is shown at 600 by 300.
    const QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return false;
    qreal width = 0;
    qreal height = 0;
    if (maxWidth > 0 && image.width() > maxWidth) {
        width = maxWidth;
        height = image.height() * maxWidth / image.width();
    }
    return InsertPicture(cursor, bytes, width, height);
}
