#include "rtf/RtfReader.h"

#include <QTextDocument>

// First commit: the interface only; the reader lands next.
class RtfReaderPrivate
{
public:
    QTextCursor cursor;
};

RtfReader::RtfReader(QTextDocument& document, const RtfLimits&) : d(std::make_unique<RtfReaderPrivate>())
{
    document.clear();
    d->cursor = QTextCursor(&document);
}

RtfReader::RtfReader(const QTextCursor& cursor, const RtfLimits&) : d(std::make_unique<RtfReaderPrivate>())
{
    d->cursor = cursor;
}

RtfReader::~RtfReader() = default;

bool RtfReader::Feed(QByteArrayView)
{
    return false;
}

bool RtfReader::Finish()
{
    return false;
}

QString RtfReader::ErrorString() const
{
    return QStringLiteral("not implemented");
}

QTextCursor RtfReader::Cursor() const
{
    return d->cursor;
}

bool ReadRtf(QTextDocument& document, QByteArrayView rtf, QString* error)
{
    RtfReader reader(document);
    reader.Feed(rtf);
    const bool ok = reader.Finish();
    if (error)
        *error = reader.ErrorString();
    return ok;
}

bool InsertRtf(QTextCursor& cursor, QByteArrayView rtf, QString* error)
{
    RtfReader reader(cursor);
    reader.Feed(rtf);
    const bool ok = reader.Finish();
    if (error)
        *error = reader.ErrorString();
    cursor = reader.Cursor();
    return ok;
}

QString RtfToPlainText(QByteArrayView, bool* ok)
{
    if (ok)
        *ok = false;
    return {};
}

bool LooksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}
