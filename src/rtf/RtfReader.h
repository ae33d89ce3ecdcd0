#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTextCursor>

#include <memory>

class QTextDocument;

// Limits that keep hostile input harmless. A document that breaks one reads as far as it is sound, then the
// reader stops and reports failure; it never crashes or hangs.
struct RtfLimits
{
    int maxGroupDepth = 512;                     // nested { } groups, the outermost one included
    qint64 maxBinBytes = 64ll * 1024 * 1024;     // one \binN run
    qint64 maxPictureBytes = 64ll * 1024 * 1024; // one \pict or \object group may be 2 * this + 64 KiB of RTF
};

class RtfReaderPrivate;

// Reads RTF into a QTextDocument, fed in pieces as a memo or a file delivers them.
//
// Every run of text gets an explicit character format (font family, point size, and the effects and colours the
// RTF sets); every paragraph gets its block format (alignment, indents, spacing) and list membership. PNG and JPEG
// pictures become images whose original bytes stay in the document (see EntryPictures.h); every other picture kind
// and every \object group becomes a placeholder image (or the group's \result picture) holding the group's bytes
// unchanged, so that RtfWriter puts them back as they were.
class RtfReader
{
public:
    // Replaces the whole content of document, like loading an entry: the document (and its resources) is
    // cleared, undo is off while reading and the undo history is empty afterwards. A final \par of the input
    // ends the last paragraph and does not add an empty one. The modified flag is left to the caller.
    explicit RtfReader(QTextDocument& document, const RtfLimits& limits = {});
    // Inserts in place of the cursor's selection (at its position when nothing is selected) as one undo step;
    // every \par of the input is a paragraph break. Cursor() tells where the inserted content ends.
    explicit RtfReader(const QTextCursor& cursor, const RtfLimits& limits = {});
    ~RtfReader();
    RtfReader(const RtfReader&) = delete;
    RtfReader& operator=(const RtfReader&) = delete;

    // Reads one more piece. Returns false once the reader has stopped at an error (later pieces are ignored).
    bool Feed(QByteArrayView piece);
    // Ends the input and completes the document. Returns true when the whole input was sound RTF: it started with
    // {\rtf, its groups were balanced and no limit was broken. Whatever was sound is in the document either way.
    [[nodiscard]] bool Finish();
    // Why the reader failed (English, for a log or a test), empty when it did not.
    QString ErrorString() const;
    // The position just after the inserted content.
    QTextCursor Cursor() const;

private:
    std::unique_ptr<RtfReaderPrivate> d;
};

// One-piece conveniences over RtfReader. Return Finish()'s result; error receives ErrorString().
bool ReadRtf(QTextDocument& document, QByteArrayView rtf, QString* error = nullptr);
bool InsertRtf(QTextCursor& cursor, QByteArrayView rtf, QString* error = nullptr);

// The plain text (EntryText.h) that ReadRtf would give, without building a document; for scans over many entries.
// ok receives what ReadRtf would return.
QString RtfToPlainText(QByteArrayView rtf, bool* ok = nullptr);

// True when bytes start (after white space) with "{\rtf".
bool LooksLikeRtf(QByteArrayView bytes);
