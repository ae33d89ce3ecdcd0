// Writes the photo journal's days as files YYYYMMDD.rtf: photo_days FOLDER DAYS [--text-only].
// Day 1 is 1 January 2020.

#include "PhotoDays.h"
#include "dates/DateText.h"
#include "dates/JournalDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

// The day number n sets both the file's date and its content, so a rerun with the same arguments
// replaces each file with the same text. For example, n = 31 gives 20200201.rtf.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: photo_days FOLDER DAYS [--text-only]\n");
        return 2;
    }
    const QDir folder(args[1]);
    const int days = args[2].toInt();
    const bool photos = !args.contains(QStringLiteral("--text-only"));
    QDir().mkpath(folder.path());
    const JournalDate first(2020, 1, 1);
    for (int n = 0; n < days; ++n) {
        QFile file(folder.filePath(FormatDateKey(first.AddDays(n)) + QStringLiteral(".rtf")));
        // A file that can't be opened or written ends the run with code 1; the days already
        // written stay.
        if (!file.open(QIODevice::WriteOnly) || file.write(PhotoDayRtf(n, photos)) < 0)
            return 1;
    }
    return 0;
}
