// Builds a theme table of Thought of the Day from its readable source:
//   quillora-make-theme SOURCE.txt OUTPUT-FOLDER FILE-NAME.dbf
// The table is an entries table (with its memo and index files) holding the information record 19991231 and the
// 366 thoughts of 20000101 to 20001231 as RTF. The table's date of last change is that of SOURCE_DATE_EPOCH when
// set, else 1 January 2000, so that two builds give the same bytes.

#include "rtf/RtfWriter.h"
#include "store/EntriesTable.h"
#include "thought/ThemeCatalog.h"
#include "thought/ThemeSource.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTextDocument>
#include <QTimeZone>

#include <algorithm>

#include <cstdio>

namespace {

const QString kFont = QStringLiteral("Times New Roman");
constexpr int kPointSize = 12;

int Fail(const QString& why)
{
    std::fprintf(stderr, "quillora-make-theme: %s\n", qPrintable(why));
    return 1;
}

QByteArray ThoughtRtf(const QStringList& paragraphs)
{
    QTextDocument document;
    BuildThoughtDocument(document, paragraphs, kFont, kPointSize);
    return WriteRtf(document);
}

// The information page with the theme's name between the markers, in a destination that readers skip, so the
// name is found by a byte search and the page shows only its text.
QByteArray InformationRtf(const ThemeSource& source)
{
    QByteArray rtf = ThoughtRtf(source.info);
    const qsizetype close = rtf.lastIndexOf('}');
    rtf.insert(close, "{\\*\\qlthemename XXX" + source.name.toLatin1() + "ZZZ}");
    return rtf;
}

QDate StampDate()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (ok)
        return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).date();
    return QDate(2000, 1, 1);
}

// The DBF header keeps the date of the last change in bytes 1 to 3 (years since 1900, month, day).
bool StampTable(const QString& path, const QDate& date)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(1))
        return false;
    const char stamp[3] = {char(date.year() - 1900), char(date.month()), char(date.day())};
    return file.write(stamp, 3) == 3 && file.flush();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: quillora-make-theme SOURCE.txt OUTPUT-FOLDER FILE-NAME.dbf"));
    const QString fileName = args[3];
    if (!fileName.startsWith(QLatin1String("{j}")) || !fileName.endsWith(QLatin1String(".dbf")) ||
        !ThemeFitsHeader(fileName))
        return Fail(QStringLiteral("%1: a theme file is named {j} + at most five letters + .dbf").arg(fileName));

    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(args[1], input.errorString()));
    QString error;
    const auto source = ParseThemeSource(QString::fromUtf8(input.readAll()), &error);
    if (!source)
        return Fail(QStringLiteral("%1: %2").arg(args[1], error));
    QSet<QString> distinct(source->days.begin(), source->days.end());
    if (distinct.size() != int(source->days.size()))
        return Fail(QStringLiteral("%1: two days have the same thought").arg(args[1]));

    const QDir out(args[2]);
    const QString base = out.filePath(fileName.chopped(4));
    for (const char* ext : {".dbf", ".DBF", ".FPT", ".CDX"})
        QFile::remove(base + QLatin1String(ext));
    if (xbase::Status s = EntriesTable::Create(base); !s)
        return Fail(QString::fromStdString(s.message()));
    {
        auto table = EntriesTable::Open(base);
        if (!table.ok())
            return Fail(QString::fromStdString(table.status().message()));
        if (xbase::Status s = (*table)->WriteEntry(QString::fromLatin1(kThemeInfoKey), InformationRtf(*source)); !s)
            return Fail(QString::fromStdString(s.message()));
        QDate day(2000, 1, 1);
        for (const QString& thought : source->days) {
            const QString key = day.toString(QStringLiteral("yyyyMMdd"));
            if (xbase::Status s = (*table)->WriteEntry(key, ThoughtRtf({thought})); !s)
                return Fail(QString::fromStdString(s.message()));
            day = day.addDays(1);
        }
        if (xbase::Status s = (*table)->Close(); !s)
            return Fail(QString::fromStdString(s.message()));
    }
    if (!QFile::rename(base + QLatin1String(".DBF"), base + QLatin1String(".dbf")) ||
        !StampTable(base + QLatin1String(".dbf"), StampDate()))
        return Fail(QStringLiteral("%1: cannot finish the table").arg(base));

    // What the program will read: the name between the markers, and a thought for every day.
    const QList<ThemeEntry> found = FindThemes(out.path());
    const auto it =
        std::find_if(found.begin(), found.end(), [&](const ThemeEntry& t) { return t.fileName == fileName; });
    if (it == found.end() || it->name != source->name)
        return Fail(QStringLiteral("%1: the theme's name cannot be read back").arg(fileName));
    return 0;
}
