/*
 * Builds the 5914-byte record of a new journal from zeros, writing each non-zero field at its
 * fixed offset, so that a byte no call touches is expected to be zero.
 */
#include "store/ExpectedRecord.h"

void Put(QByteArray& bytes, int offset, const QByteArray& value)
{
    // As many bytes go as come, so the record keeps its length while value ends inside it.
    bytes.replace(offset, value.size(), value);
}

QByteArray LE(std::uint32_t v, int width)
{
    QByteArray out;
    // LE(200, 2) gives C8 00.
    for (int i = 0; i < width; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray ExpectedNewJournalRecord()
{
    QByteArray b(5914, '\0');
    Put(b, 92, LE(200, 2));
    Put(b, 98, "Times New Roman");
    Put(b, 202, LE(1080, 4));
    Put(b, 206, LE(720, 4));
    Put(b, 210, LE(720, 4));
    Put(b, 214, LE(720, 4));
    Put(b, 218, "\x01\x01");
    Put(b, 223, "Journal of ^N");
    Put(b, 324, "|Page ^P");
    Put(b, 425, "\x01");
    const struct
    {
        int offset;
        int points;
    } printFonts[] = {{428, 14}, {552, 10}, {676, 12}};
    for (const auto& f : printFonts) {
        Put(b, f.offset, "Arial");
        Put(b, f.offset + 100, LE(static_cast<std::uint32_t>(f.points), 4));
        Put(b, f.offset + 104, LE(34, 4));
    }
    Put(b, 800, LE(200, 2));
    Put(b, 806, "Times New Roman");
    Put(b, 906, "\x01");
    Put(b, 923, LE(3, 2));
    Put(b, 925, LE(50, 2));
    return b;
}
