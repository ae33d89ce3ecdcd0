#pragma once

#include <QSizeF>
#include <QString>
#include <QTextCursor>
#include <QTextImageFormat>

class QTextDocument;

// A picture inside an entry: the one image character at a position of the document. Pictures keep their full
// resolution in the entry; only the size they are shown at changes.
class CJournalCntrItem
{
public:
    // The picture at the selection (a selection of exactly the picture) or just after the caret; IsValid() is
    // false when there is none.
    static CJournalCntrItem AtCursor(const QTextCursor& cursor);

    bool IsValid() const { return m_position >= 0; }
    int Position() const { return m_position; }
    QTextImageFormat Format() const;
    // The size the picture is shown at, in pixels, and its own size.
    QSizeF DisplaySize() const;
    QSizeF NaturalSize() const;
    // Shows the picture at this size (one undo step). False for a size that is not positive.
    bool SetDisplaySize(const QSizeF& size);

private:
    QTextDocument* m_document = nullptr;
    int m_position = -1;
};

// The file kinds Insert Object offers.
inline constexpr char kPictureFileFilter[] = "Pictures (*.png *.jpg *.jpeg *.gif *.bmp)";

// Inserts a picture file at the cursor. A picture wider than maxWidth (pixels, 0 for no limit) is shown scaled to
// that width, keeping its shape. False, inserting nothing, when the file cannot be read or is no picture.
bool InsertPictureFile(QTextCursor& cursor, const QString& path, qreal maxWidth);
