// The floor under quillora-cli locate: the same walk with the same workers, every memo read, unscrambled and
// scanned for its plain text, and nothing matched (empty criteria take every entry).
//
//   locate_floor BASE
#include "locate/LocateSearch.h"
#include "store/EntriesTable.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: locate_floor BASE\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    auto table = EntriesTable::Open(QString::fromLocal8Bit(argv[1]), xbase::Access::ReadOnly);
    if (!table.ok())
        return 1;
    long long entries = 0;
    const LocateScanCounts counts = ScanEntries(
        **table, LocateMatcher(LocateCriteria{}), {}, {},
        [&](const QString&, const QString&) {
            ++entries;
            return true;
        },
        LocateWorkers());
    std::printf("%lld\n", entries);
    return counts.status.ok() ? 0 : 1;
}
