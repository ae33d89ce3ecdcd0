#pragma once

#include <QByteArray>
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
