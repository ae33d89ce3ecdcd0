#include "rtf/RtfWriter.h"

#include <QTextDocument>

RtfWriter::RtfWriter(const QTextDocument&) : m_rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0}")
{
}

bool RtfWriter::NextPiece(QByteArray& piece, qsizetype maxBytes)
{
    piece.clear();
    if (m_pos >= m_rtf.size() || maxBytes < 1)
        return false;
    const qsizetype n = qMin(maxBytes, m_rtf.size() - m_pos);
    piece = m_rtf.mid(m_pos, n);
    m_pos += n;
    return true;
}

QByteArray WriteRtf(const QTextDocument& document)
{
    return RtfWriter(document).Rtf();
}
