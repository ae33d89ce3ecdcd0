/*
 * Keeps pictures and RTF groups as resources of a QTextDocument and finds them again through the
 * image format that names them. InsertPicture decodes the file bytes, turns other formats into
 * PNG, and has AddObject register the shown image and the kept bytes under one numbered name.
 * EntryObjectKindOf and EntryObjectBytes start from that name and look for a kept group before
 * picture bytes. The document holds the resources and the serial, so a format means something only
 * together with its own document.
 */
#include "rtf/EntryPictures.h"

#include "rtf/EntryObjects.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace rtfobj {

EntryObjectKind SniffPicture(const QByteArray& bytes)
{
    // Only the leading bytes are compared, so a truncated file still passes; InsertPicture finds
    // that out by decoding.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return EntryObjectKind::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return EntryObjectKind::Jpeg;
    return EntryObjectKind::None;
}

QTextImageFormat AddObject(QTextDocument& document, EntryObjectKind kind, const QByteArray& bytes, const QImage& shown,
                           qreal width, qreal height)
{
    // A serial kept on the document gives every object a name of its own, also across imports into one entry.
    const char* serialProperty = "quilloraRtfObjectSerial";
    // A document without the property reads as 0, so its first object gets serial 1.
    const qulonglong serial = document.property(serialProperty).toULongLong() + 1;
    document.setProperty(serialProperty, serial);
    const QString name = QStringLiteral("%1:%2").arg(QLatin1String(kScheme)).arg(serial);
    const QUrl url(name);
    document.addResource(QTextDocument::ImageResource, url, shown);
    if (kind == EntryObjectKind::KeptGroup)
        document.addResource(kEntryKeptGroupResource, QUrl(name + QLatin1String(".kept")), bytes);
    else
        document.addResource(kEntryPictureBytesResource, QUrl(name + QLatin1String(".blip")), bytes);
    QTextImageFormat format;
    format.setName(name);
    // A size of 0 stays unset, which leaves it to Qt to take the size from the image.
    if (width > 0)
        format.setWidth(width);
    if (height > 0)
        format.setHeight(height);
    return format;
}

QByteArray HiddenTextGroup(const QString& text)
{
    QByteArray out = "{\\v ";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is not text; without it a letter that follows
            // would be read as part of the word.
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    out += '}';
    return out;
}

QImage HiddenTextMark()
{
    static const QImage image = [] {
        QImage mark(1, 1, QImage::Format_ARGB32);
        mark.fill(Qt::transparent);
        return mark;
    }();
    return image;
}

QImage Placeholder()
{
    static const QImage image = [] {
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(QColor(0xE8, 0xE8, 0xE8));
        QPainter p(&img);
        p.setPen(QColor(0x80, 0x80, 0x80));
        // With a one-pixel pen the outline reaches x + width, so 47 lands on the last row and
        // column of the 48-pixel image; 48 would fall outside it.
        p.drawRect(0, 0, 47, 47);
        p.drawLine(0, 0, 47, 47);
        p.drawLine(0, 47, 47, 0);
        return img;
    }();
    return image;
}

} // namespace rtfobj

namespace {

bool IsOurs(const QTextImageFormat& format)
{
    // The colon is part of the test, so a longer scheme that merely starts with the same letters
    // does not match.
    return format.name().startsWith(QLatin1String(rtfobj::kScheme) + u':');
}

} // namespace

bool InsertPicture(QTextCursor& cursor, const QByteArray& fileBytes, qreal width, qreal height)
{
    QTextDocument* document = cursor.document();
    if (!document)
        return false;
    QByteArray bytes = fileBytes;
    EntryObjectKind kind = rtfobj::SniffPicture(bytes);
    QImage image;
    // PNG and JPEG are decoded too: this gives the image to show and refuses unreadable bytes
    // before the document is touched.
    if (!image.loadFromData(bytes))
        return false;
    if (kind == EntryObjectKind::None) {
        // The buffer writes into bytes itself, which can be emptied because the picture is already
        // decoded into image. The caller's array keeps its content, as bytes is a copy.
        QBuffer buffer(&bytes);
        bytes.clear();
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
        kind = EntryObjectKind::Png;
    }
    // AddObject runs first, so the resources are in place when the new image character is laid
    // out.
    cursor.insertImage(rtfobj::AddObject(*document, kind, bytes, image, width, height));
    return true;
}

EntryObjectKind EntryObjectKindOf(const QTextDocument& document, const QTextImageFormat& format)
{
    if (!IsOurs(format))
        return EntryObjectKind::None;
    // Testing the type, not the length, tells a stored group from a missing resource. When the
    // picture bytes are missing as well, the empty array matches no signature and the result is
    // None.
    if (document.resource(kEntryKeptGroupResource, QUrl(format.name() + QLatin1String(".kept"))).userType() ==
        QMetaType::QByteArray)
        return EntryObjectKind::KeptGroup;
    return rtfobj::SniffPicture(
        document.resource(kEntryPictureBytesResource, QUrl(format.name() + QLatin1String(".blip"))).toByteArray());
}

QByteArray EntryObjectBytes(const QTextDocument& document, const QTextImageFormat& format)
{
    if (!IsOurs(format))
        return {};
    const QVariant kept = document.resource(kEntryKeptGroupResource, QUrl(format.name() + QLatin1String(".kept")));
    if (kept.userType() == QMetaType::QByteArray)
        return kept.toByteArray();
    return document.resource(kEntryPictureBytesResource, QUrl(format.name() + QLatin1String(".blip"))).toByteArray();
}
