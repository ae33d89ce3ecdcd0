#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTextImageFormat>

class QTextCursor;
class QTextDocument;

// Pictures and kept groups inside an entry. Each is one image character (U+FFFC) whose QTextImageFormat names a
// document resource "quillora-rtf:N"; the resource of that name is the QImage shown, and the bytes RtfWriter writes
// back are kept under the same name followed by ".blip" (PNG or JPEG file bytes) or ".kept" (an RTF group).
// QTextDocument keys resources by name alone, so the kinds need names of their own. Read them through
// EntryObjectKindOf and EntryObjectBytes.
enum class EntryObjectKind
{
    None,      // not one of ours (an image some other code inserted: written as PNG)
    Png,       // written as \pngblip with the original bytes
    Jpeg,      // written as \jpegblip with the original bytes
    KeptGroup, // an RTF group written back byte for byte (\pict of another kind, \object)
};

// The resource types given to QTextDocument::addResource for the kept bytes (QByteArray).
constexpr int kEntryPictureBytesResource = 0x7151; // the PNG or JPEG file bytes
constexpr int kEntryKeptGroupResource = 0x7152;    // the RTF group from { to } inclusive

// Inserts a picture file's bytes at the cursor (replacing its selection). PNG and JPEG keep their bytes; another
// image format Qt can read is converted to PNG once. width and height (pixels, 0 for the picture's own size) set
// the shown size. Returns false, inserting nothing, when the bytes are no readable picture.
bool InsertPicture(QTextCursor& cursor, const QByteArray& fileBytes, qreal width = 0, qreal height = 0);

// What the image character with this format is, and its kept bytes (empty for None).
EntryObjectKind EntryObjectKindOf(const QTextDocument& document, const QTextImageFormat& format);
QByteArray EntryObjectBytes(const QTextDocument& document, const QTextImageFormat& format);

// The PNG or JPEG file bytes that give what the image character shows: a picture's own, an object's \result
// picture; empty for anything else.
QByteArray EntryPictureFileBytes(const QTextDocument& document, const QTextImageFormat& format);

// The picture's own size in pixels: a PNG's or JPEG's (an object's \result picture's) from its file header (never
// decoded), any other object's from the image it shows. Invalid when there is none.
QSize EntryPictureNaturalSize(const QTextDocument& document, const QTextImageFormat& format);

// A PNG or JPEG read from RTF is not decoded: until its pixels are given (SetEntryPictureImage) it shows as a
// plain box of its size, so that a view lays the entry out at once and nothing else pays for the decoding.
struct EntryPictureToDecode
{
    QString name;     // the image format's name
    QByteArray bytes; // the PNG or JPEG file bytes
    QSize shownSize;  // the size it is shown at, in pixels (from its format), for a decoding to that size
};
// The pictures (and objects' \result pictures) of document that still show as a box, in document order.
QList<EntryPictureToDecode> EntryPicturesToDecode(const QTextDocument& document);
// Decodes picture bytes, scaled down to fit within maxSize when given (a JPEG is then decoded at a fraction of its
// size, which is much quicker). A null image when the bytes do not decode. Safe on any thread.
QImage DecodeEntryPicture(const QByteArray& bytes, QSize maxSize = {});
// Gives the picture of that name its pixels; a null image (bytes that do not decode) shows the placeholder box.
// Its shown size stays as it was, so the layout does not move.
void SetEntryPictureImage(QTextDocument& document, const QString& name, const QImage& image);
// Decodes every picture still showing as a box, at its full size, here and now: for printing.
void DecodeEntryPictures(QTextDocument& document);
