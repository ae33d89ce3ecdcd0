#pragma once

// Helpers shared by the reader, the writer and EntryPictures.cpp. Internal to src/rtf.

#include "rtf/EntryPictures.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

namespace rtfobj {

inline constexpr char kScheme[] = "quillora-rtf";
// In a list paragraph the list mark hangs by a quarter inch (in pixels at 96 per inch): that much of RTF's
// first-line indent is the mark's place, not the paragraph's own.
inline constexpr double kListMarkPixels = 24;
// What Qt has no property for, kept on the format to be written back: a character's \outl \shad \embo \impr
// (bits 1, 2, 4, 8) and a paragraph's tab leaders (one letter a tab: - none, d dots, h hyphens, u underline,
// t thick line, e equal signs).
inline constexpr int kCharEffectsProperty = QTextFormat::UserProperty + 0x7150;
inline constexpr int kTabLeadersProperty = QTextFormat::UserProperty + 0x7151;
inline constexpr char kTabLeaderLetters[] = "-dhute";
// Hidden text as RTF of its own, {\v ...}: kept out of sight, search, print and plain text, written back.
QByteArray HiddenTextGroup(const QString& text);
// The transparent pixel that stands for hidden text in the editor.
QImage HiddenTextMark();

// Png or Jpeg by the file signature, else None.
EntryObjectKind SniffPicture(const QByteArray& bytes);
// Registers the shown image and the kept bytes under a new name and returns the image format naming them.
QTextImageFormat AddObject(QTextDocument& document, EntryObjectKind kind, const QByteArray& bytes, const QImage& shown,
                           qreal width, qreal height);
// The grey framed box shown for what cannot be drawn.
QImage Placeholder();
// The plain box a PNG or JPEG shows, scaled to its size, until it is decoded.
QImage PendingPicture();
// The shown size of a PNG or JPEG: the RTF's (width, height; 0 for none) with the other side from the file's own
// proportions, else the file's own size scaled; 48 pixels a side when nothing gives one.
QSizeF ShownPictureSize(qreal width, qreal height, QSize natural, int scaleX, int scaleY);

} // namespace rtfobj
