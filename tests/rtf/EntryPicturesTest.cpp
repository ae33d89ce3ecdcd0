#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace rtftest;

namespace {

// A photo-like picture: noise, so that its bytes are no run of a few values.
QByteArray NoisyPicture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The bytes as RTF writes them: hex digits, in lines of lineLength digits (upper case for a negative length).
QByteArray Hex(const QByteArray& bytes, int lineLength)
{
    // The sign carries the letter case and is dropped afterwards: -130 means upper case in lines
    // of 130 digits. An odd length such as 7 leaves a byte's two digits on different lines.
    const QByteArray hex = lineLength < 0 ? bytes.toHex().toUpper() : bytes.toHex();
    lineLength = std::abs(lineLength);
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += lineLength)
        out += hex.mid(i, lineLength) + "\r\n";
    return out;
}

QByteArray PictureRtf(const QByteArray& words, const QByteArray& bytes, int lineLength = 128)
{
    // The line end after the words closes the last control word. Without it the hex digits would
    // run on into it, as in \picw120 followed by 89.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before {\\pict" + words + "\r\n" + Hex(bytes, lineLength) +
           "} after.\\par}";
}

QImage Shown(const QTextDocument& doc, const QTextImageFormat& format)
{
    // The image format holds just a name; the pixels are the document's resource under it. With no
    // such resource the result is a null image.
    return doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

} // namespace

TEST(EntryPictures, PicturesAreReadWithTheirSizeAndBytesAndNotDecoded)
{
    const QByteArray jpeg = NoisyPicture(120, 80, "JPG");
    const QByteArray png = NoisyPicture(30, 50, "PNG");
    struct Case
    {
        const char* what;
        QByteArray words;
        QByteArray bytes;
        EntryObjectKind kind;
        QSizeF shown;
    };
    // 15 twips make a pixel: goals of 900 by 600 show 60 by 40. With a width goal alone, the 30 by
    // 50 PNG becomes 60 wide and so 100 high. Scaling takes percent of the file's size: 120 at 50
    // is 60, 80 at 200 is 160. Declared picw and pich that contradict the data don't change the
    // result; the goals of 3000 by 1500 give 200 by 100.
    const Case cases[] = {
        {"a JPEG of its own size", "\\jpegblip", jpeg, EntryObjectKind::Jpeg, {120, 80}},
        {"a PNG of its own size", "\\pngblip", png, EntryObjectKind::Png, {30, 50}},
        {"goal sizes in twips",
         "\\jpegblip\\picw120\\pich80\\picwgoal900\\pichgoal600",
         jpeg,
         EntryObjectKind::Jpeg,
         {60, 40}},
        {"a width goal only keeps the file's proportions",
         "\\pngblip\\picwgoal900",
         png,
         EntryObjectKind::Png,
         {60, 100}},
        {"scaled", "\\jpegblip\\picscalex50\\picscaley200", jpeg, EntryObjectKind::Jpeg, {60, 160}},
        {"a declared size other than the data's",
         "\\jpegblip\\picw9999\\pich9999\\picwgoal3000\\pichgoal1500",
         jpeg,
         EntryObjectKind::Jpeg,
         {200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int lineLength : {128, 7, -130}) { // odd lines split the digit pairs
            bool ok = false;
            const auto doc = Read(PictureRtf(c.words, c.bytes, lineLength), &ok);
            ASSERT_TRUE(ok);
            const auto images = Images(*doc);
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(EntryObjectKindOf(*doc, images[0]), c.kind);
            EXPECT_EQ(EntryObjectBytes(*doc, images[0]), c.bytes);
            EXPECT_EQ(QSizeF(images[0].width(), images[0].height()), c.shown);
            EXPECT_EQ(EntryPictureNaturalSize(*doc, images[0]), QImage::fromData(c.bytes).size());
            // Nothing decoded yet: a plain box of the picture's size, waiting.
            const QList<EntryPictureToDecode> pending = EntryPicturesToDecode(*doc);
            ASSERT_EQ(pending.size(), 1);
            EXPECT_EQ(pending[0].name, images[0].name());
            EXPECT_EQ(Shown(*doc, images[0]).size(), QSize(1, 1));

            // Written back: the same bytes, the file's own size as picw/pich, and the shown size.
            const QByteArray written = WriteRtf(*doc);
            // 64 bytes are 128 digits. They must stand unbroken and in lower case, however the
            // picture's lines and letters looked when it was read.
            EXPECT_TRUE(written.contains(Hex(c.bytes.left(64), 128).trimmed()));
            const auto again = Read(written);
            const auto back = Images(*again);
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(EntryObjectBytes(*again, back[0]), c.bytes);
            EXPECT_EQ(QSizeF(back[0].width(), back[0].height()), c.shown);
            const QSize natural = QImage::fromData(c.bytes).size();
            EXPECT_TRUE(written.contains("\\picw" + QByteArray::number(natural.width()) + "\\pich" +
                                         QByteArray::number(natural.height())));

            DecodeEntryPictures(*doc);
            // Decoding fills in the picture at the file's own size; the shown size stays with the
            // format and is not applied to the pixels.
            EXPECT_EQ(Shown(*doc, images[0]).size(), natural);
            EXPECT_TRUE(EntryPicturesToDecode(*doc).isEmpty());
        }
    }
}

TEST(EntryPictures, BadPicturesShowAPlaceholderOfTheirSize)
{
    const QByteArray jpeg = NoisyPicture(160, 120, "JPG");
    const QByteArray png = NoisyPicture(40, 40, "PNG");
    QByteArray brokenPng = png;
    // A PNG's signature and header chunk take the first 33 bytes, so damage from byte 40 on leaves
    // the size readable and spoils what follows.
    brokenPng.replace(40, 200, QByteArray(200, 'x'));
    struct Case
    {
        const char* what;
        QByteArray words;
        QByteArray bytes;
        QSizeF shown;
        bool decodes; // something of it can be drawn
    };
    // The shown size comes from the goals where there are any, 600 by 300 twips being 40 by 20, or
    // else from the header if it survived. The JPEG cut to a third still has its header and part
    // of the image. Bytes of no kind have neither goals nor header and get 48 by 48.
    const Case cases[] = {
        {"a truncated JPEG", "\\jpegblip", jpeg.left(jpeg.size() / 3), {160, 120}, true},
        {"a JPEG cut inside its header", "\\jpegblip\\picwgoal600\\pichgoal300", jpeg.left(12), {40, 20}, false},
        {"a picture of 0 bytes", "\\jpegblip\\picwgoal600\\pichgoal300", {}, {40, 20}, false},
        {"a PNG damaged after its header", "\\pngblip", brokenPng, {40, 40}, false},
        {"bytes of no kind", "\\pngblip", "not a picture at all", {48, 48}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        const auto doc = Read(PictureRtf(c.words, c.bytes), &ok);
        ASSERT_TRUE(ok);
        const auto images = Images(*doc);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(QSizeF(images[0].width(), images[0].height()), c.shown);
        DecodeEntryPictures(*doc);
        const QImage shown = Shown(*doc, images[0]);
        ASSERT_FALSE(shown.isNull());
        if (!c.decodes) {
            // The placeholder is 48 by 48 itself, even where the format shows it at 40 by 20.
            EXPECT_EQ(shown.size(), QSize(48, 48)) << "the placeholder";
        }
        // A picture that failed must not stay on the list, or it would be decoded again each time.
        EXPECT_TRUE(EntryPicturesToDecode(*doc).isEmpty());
        // Whatever it is, it is written back and reads again the same way.
        const auto again = Read(WriteRtf(*doc), &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(Images(*again).size(), 1u);
        EXPECT_EQ(QSizeF(Images(*again)[0].width(), Images(*again)[0].height()), c.shown);
    }
}

TEST(EntryPictures, DecodingToASizeScalesThePictureDown)
{
    const QByteArray jpeg = NoisyPicture(400, 200, "JPG");
    EXPECT_EQ(DecodeEntryPicture(jpeg).size(), QSize(400, 200));
    // The size is a box to fit into with the proportions kept: 400 by 200 in 100 by 100 is limited
    // by its width and becomes 100 by 50.
    EXPECT_EQ(DecodeEntryPicture(jpeg, QSize(100, 100)).size(), QSize(100, 50));
    EXPECT_EQ(DecodeEntryPicture(jpeg, QSize(1000, 1000)).size(), QSize(400, 200)) << "never scaled up";
    // Bytes alone give a null image on failure; the placeholder is put in when a document's
    // pictures are decoded.
    EXPECT_TRUE(DecodeEntryPicture(QByteArray()).isNull());
}

TEST(EntryPictures, AnObjectShowsItsResultPictureOnceDecodedAndIsKeptAsItWas)
{
    const QByteArray jpeg = NoisyPicture(90, 30, "JPG");
    // The object's size is in twips as well: 1350 by 450 is 90 by 30, the same as the JPEG inside
    // its result group.
    const QByteArray object = "{\\object\\objemb\\objw1350\\objh450{\\*\\objclass Paint.Picture}{\\*\\objdata 0102}"
                              "{\\result{\\pict\\jpegblip\r\n" +
                              Hex(jpeg, 128) + "}}}";
    bool ok = false;
    const auto doc = Read("{\\rtf1\\ansi An object: " + object + " end.\\par}", &ok);
    ASSERT_TRUE(ok);
    const auto images = Images(*doc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(EntryObjectKindOf(*doc, images[0]), EntryObjectKind::KeptGroup);
    // What is kept is the RTF of the whole group, from its opening to its closing brace. The
    // result picture serves for display, and writing puts the group back unchanged.
    EXPECT_EQ(EntryObjectBytes(*doc, images[0]), object);
    EXPECT_EQ(QSizeF(images[0].width(), images[0].height()), QSizeF(90, 30));
    EXPECT_EQ(EntryPictureNaturalSize(*doc, images[0]), QSize(90, 30));
    ASSERT_EQ(EntryPicturesToDecode(*doc).size(), 1) << "not decoded while reading";
    DecodeEntryPictures(*doc);
    EXPECT_EQ(Shown(*doc, images[0]).size(), QSize(90, 30));
    EXPECT_TRUE(WriteRtf(*doc).contains(object));
}
