#pragma once

// Helpers shared by the reader, the writer and EntryPictures.cpp. Internal to src/rtf.

#include "rtf/EntryPictures.h"

#include <QImage>
#include <QString>

namespace rtfobj {

inline constexpr char kScheme[] = "quillora-rtf";
// In a list paragraph the list mark hangs by a quarter inch (in pixels at 96 per inch): that much of RTF's
// first-line indent is the mark's place, not the paragraph's own.
inline constexpr double kListMarkPixels = 24;

// Png or Jpeg by the file signature, else None.
EntryObjectKind SniffPicture(const QByteArray& bytes);
// Registers the shown image and the kept bytes under a new name and returns the image format naming them.
QTextImageFormat AddObject(QTextDocument& document, EntryObjectKind kind, const QByteArray& bytes, const QImage& shown,
                           qreal width, qreal height);
// The grey framed box shown for what cannot be drawn.
QImage Placeholder();

} // namespace rtfobj
