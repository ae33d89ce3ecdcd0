/*
 * Keeps the pictures and other objects of an entry as resources of its text document, and gives
 * back their bytes, kind and sizes. An object has two resources under one generated name: the
 * image shown, and under a suffix the original bytes, so that the picture can be written back
 * without encoding it again. The image format in the text carries only the name and size, and the
 * lookups start from it. A picture may first show a shared pending box; the decoding functions
 * find those, decode the kept bytes and replace the shown image under the same name.
 */
#include "rtf/EntryPictures.h"

#include "rtf/EntryObjects.h"
#include "rtf/PictureData.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace rtfobj {

EntryObjectKind SniffPicture(const QByteArray& bytes)
{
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
    // The serial is raised before use, so the first object is "quillora-rtf:1", with its bytes
    // under "quillora-rtf:1.blip" or, for a kept group, "quillora-rtf:1.kept". The suffix is what
    // later tells the two sorts apart.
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
    // A side that is not positive stays unset on the format, and reads back as 0.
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
        // These three characters are RTF syntax and would end the group or start a control word if
        // written bare.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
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
        p.drawRect(0, 0, 47, 47);
        p.drawLine(0, 0, 47, 47);
        p.drawLine(0, 47, 47, 0);
        return img;
    }();
    return image;
}

QImage PendingPicture()
{
    // One static image, so that each copy handed out shares its cacheKey; EntryPicturesToDecode
    // knows a waiting picture by that key, which a box made anew on each call would not have.
    static const QImage image = [] {
        QImage box(1, 1, QImage::Format_RGB32);
        box.fill(QColor(0xF0, 0xF0, 0xF0));
        return box;
    }();
    return image;
}

QSizeF ShownPictureSize(qreal width, qreal height, QSize natural, int scaleX, int scaleY)
{
    constexpr qreal kMaxSide = 16384;
    if (width > 0 && height > 0)
        return {width, height};
    if (natural.width() > 0 && natural.height() > 0) {
        // A file of 400 by 300 with only the width given as 200 gets the height 200 * 300 / 400 =
        // 150. The limit holds for the computed side, not for the given one.
        if (width > 0)
            return {width, std::min(kMaxSide, width * natural.height() / natural.width())};
        if (height > 0)
            return {std::min(kMaxSide, height * natural.width() / natural.height()), height};
        // The scales are percentages: 400 by 300 at 50 and 50 gives 200 by 150.
        return {std::min(kMaxSide, natural.width() * scaleX / 100.0),
                std::min(kMaxSide, natural.height() * scaleY / 100.0)};
    }
    return {width > 0 ? width : 48, height > 0 ? height : 48};
}

} // namespace rtfobj

namespace {

// Images whose names lack this prefix were not added through AddObject, and the lookups below
// answer them with nothing.
bool IsOurs(const QTextImageFormat& format)
{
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
    // Decoding comes before anything is stored, so bytes that are no readable image leave the
    // document as it was.
    if (!image.loadFromData(bytes))
        return false;
    // Only PNG and JPEG bytes are kept as they are. Another format that Qt can read is encoded as
    // PNG, since the lookups recognise a picture by those two signatures. The old bytes can be
    // cleared because the image is already decoded.
    if (kind == EntryObjectKind::None) {
        QBuffer buffer(&bytes);
        bytes.clear();
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
        kind = EntryObjectKind::Png;
    }
    cursor.insertImage(rtfobj::AddObject(*document, kind, bytes, image, width, height));
    return true;
}

EntryObjectKind EntryObjectKindOf(const QTextDocument& document, const QTextImageFormat& format)
{
    if (!IsOurs(format))
        return EntryObjectKind::None;
    // The resource's type is tested, not its length, so an empty kept group still counts as one.
    // Without the resource the variant holds no byte array, and the picture bytes decide.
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

QByteArray EntryPictureFileBytes(const QTextDocument& document, const QTextImageFormat& format)
{
    if (!IsOurs(format))
        return {};
    // A kept group has nothing under this suffix, so it comes back empty here, unlike in
    // EntryObjectBytes.
    const QByteArray bytes =
        document.resource(kEntryPictureBytesResource, QUrl(format.name() + QLatin1String(".blip"))).toByteArray();
    return rtfobj::SniffPicture(bytes) == EntryObjectKind::None ? QByteArray() : bytes;
}

QSize EntryPictureNaturalSize(const QTextDocument& document, const QTextImageFormat& format)
{
    // The file's own size goes first, because the shown image may still be the 1 by 1 pending box.
    if (const QByteArray file = EntryPictureFileBytes(document, format); !file.isEmpty())
        return rtfpict::PictureFileSize(file);
    // Resources are looked up by name alone: the shown image may come back as the picture's file bytes.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>().size();
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().size();
    if (resource.userType() == QMetaType::QByteArray)
        return rtfpict::PictureFileSize(resource.toByteArray());
    return {};
}

QList<EntryPictureToDecode> EntryPicturesToDecode(const QTextDocument& document)
{
    QList<EntryPictureToDecode> out;
    QSet<QString> seen;
    const qint64 pending = rtfobj::PendingPicture().cacheKey();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat())
                continue;
            const QTextImageFormat format = cf.toImageFormat();
            const QString name = format.name();
            // The same picture can stand in several fragments, for example after a copy within the
            // text; its resource needs decoding once. The size listed is then that of the first
            // fragment.
            if (!IsOurs(format) || seen.contains(name))
                continue;
            seen.insert(name);
            const QVariant shown = document.resource(QTextDocument::ImageResource, QUrl(name));
            // Anything but the shared pending box has been decoded already or was never waiting,
            // and is left alone.
            if (shown.userType() != QMetaType::QImage || shown.value<QImage>().cacheKey() != pending)
                continue;
            QByteArray file = EntryPictureFileBytes(document, format);
            if (file.isEmpty())
                continue;
            // Sizes are rounded up, so that the decoded image is not smaller than the space it
            // fills. A format without a size gives 0, which DecodeEntryPicture takes as no limit.
            out.append({name, std::move(file), QSize(int(std::ceil(format.width())), int(std::ceil(format.height())))});
        }
    }
    return out;
}

QImage DecodeEntryPicture(const QByteArray& bytes, QSize maxSize)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    // Pictures are only ever scaled down: 4000 by 3000 with a limit of 800 by 800 is read as 800
    // by 600. When the reader cannot tell the size beforehand, the picture is read in full.
    if (maxSize.width() > 0 && maxSize.height() > 0 && natural.isValid() &&
        (natural.width() > maxSize.width() || natural.height() > maxSize.height())) {
        const QSize scaled = natural.scaled(maxSize, Qt::KeepAspectRatio);
        // A very flat picture can lose a side to rounding: 5000 by 2 within 100 by 100 gives 100
        // by 0, raised here to 100 by 1.
        reader.setScaledSize(QSize(std::max(1, scaled.width()), std::max(1, scaled.height())));
    }
    return reader.read();
}

void SetEntryPictureImage(QTextDocument& document, const QString& name, const QImage& image)
{
    // A null image means that decoding failed. The placeholder takes the pending box's place, so
    // the picture is not listed for decoding again.
    document.addResource(QTextDocument::ImageResource, QUrl(name), image.isNull() ? rtfobj::Placeholder() : image);
}

void DecodeEntryPictures(QTextDocument& document)
{
    // The list is complete before the first image is replaced, so the walk over the text does not
    // meet its own changes. No size limit is passed: the pictures are decoded in full, one after
    // another, before this returns.
    for (const EntryPictureToDecode& picture : EntryPicturesToDecode(document))
        SetEntryPictureImage(document, picture.name, DecodeEntryPicture(picture.bytes));
}
