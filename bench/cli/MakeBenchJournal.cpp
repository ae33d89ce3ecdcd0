// Fills the entries table of a journal quillora-cli created with a day entry for each of count days, and writes
// what the baselines of the command benchmark read: the plain text of every entry in one file (for grep), and an
// SQLite table of date and plain text (for the list baseline).
//
//   make_bench_journal BASE COUNT PLAIN_TEXT_FILE SQLITE_FILE
#include "dates/DateText.h"
#include "dates/JournalDate.h"
#include "rtf/RtfPlainTextScan.h"
#include "store/EntriesTable.h"
#include "support/BenchEntries.h"

#include <QGuiApplication>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <random>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bench_journal BASE COUNT PLAIN_TEXT_FILE SQLITE_FILE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the entries are made with QTextDocument
    const int count = std::atoi(argv[2]);
    auto opened = EntriesTable::Open(QString::fromLocal8Bit(argv[1]));
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.status().message().c_str());
        return 1;
    }
    EntriesTable& table = **opened;
    std::ofstream plain(argv[3], std::ios::binary);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[4], &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE entries(date TEXT PRIMARY KEY, text TEXT); BEGIN", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        return 1;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?, ?)", -1, &insert, nullptr);
    std::mt19937 random(1925);
    const JournalDate first(1925, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QByteArray rtf = RandomDayEntryRtf(random, "zeppelin");
        const QString key = FormatDateKey(first + i);
        if (!table.WriteEntry(key, rtf).ok())
            return 1;
        const QByteArray text = ScanRtfPlainText(rtf).toUtf8();
        plain.write(text.constData(), text.size());
        plain.put('\n');
        const QByteArray date = key.toLatin1();
        sqlite3_bind_text(insert, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return 1;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return table.Close().ok() ? 0 : 1;
}
