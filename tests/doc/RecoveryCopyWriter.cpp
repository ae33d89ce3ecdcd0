// Writes a recovery copy of TEXT to FILE, as a journal window does: the kill test stops it at each of its calls.
#include "doc/RecoveryCopy.h"

#include <QString>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    RecoveryCopy copy;
    copy.journalPath = QStringLiteral("/journal/diary.qlb");
    copy.dayKey = QStringLiteral("19980503");
    copy.written = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    copy.storedHash = StoredEntryHash({});
    copy.rtf = QByteArray("{\\rtf1 ") + argv[2] + '}';
    return WriteRecoveryFile(QString::fromLocal8Bit(argv[1]), EncodeRecoveryCopy(copy, nullptr)) ? 0 : 1;
}
