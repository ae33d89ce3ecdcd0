/*
 * Finds the theme tables in a folder, reads a display name out of each one's first record, and
 * fetches single records from a chosen table. FindThemes opens each table in turn, passes the
 * first record's memo to ThemeNameFromInfo and sorts the result; InitialThemeIndex then picks a
 * row of that list. No table stays open between calls: ReadThemeRecord opens its table again for
 * every record, so callers hold only file names.
 */
#include "thought/ThemeCatalog.h"

#include "store/EntriesTable.h"
#include "store/HeaderText.h"

#include <QDir>

#include <algorithm>

namespace {

// Compares as the program's lists do: A to Z without regard to case, every other character as it is.
int CompareFoldingAZ(const QString& a, const QString& b)
{
    // Folding goes to upper case, which matters for the characters between the two alphabets: '_'
    // (0x5F) sorts after 'Z' (0x5A) and so after every letter.
    auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'a' && u <= u'z' ? char16_t(u - u'a' + u'A') : u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first: "Day" before "Days".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Cuts the last four characters unseen, so fileName must end in a four-character extension:
// "{j}promp.dbf" gives "{j}promp".
QString TableBasePath(const QString& programDirectory, const QString& fileName)
{
    const QString path = QDir(programDirectory).filePath(fileName);
    return path.left(path.size() - 4); // without ".dbf"
}

} // namespace

QString ThemeNameFromInfo(QByteArrayView memo)
{
    if (const qsizetype zero = memo.indexOf('\0'); zero >= 0)
        memo = memo.first(zero);
    const qsizetype start = memo.indexOf(QByteArrayView("XXX"));
    if (start < 0)
        return QString();
    const qsizetype end = memo.indexOf(QByteArrayView("ZZZ"));
    // A missing "ZZZ" gives -1, which is below start + 3 too, so this one test also keeps the
    // length below from going negative.
    if (end < start + 3)
        return QString();
    return DecodeHeaderText(memo.sliced(start + 3, end - start - 3).toByteArray());
}

QList<ThemeEntry> FindThemes(const QString& programDirectory)
{
    QList<ThemeEntry> themes;
    const QDir dir(programDirectory);
    const QStringList files = dir.entryList({QStringLiteral("{j}*.dbf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // TableBasePath relies on this ending.
        if (!file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            continue;
        auto table = EntriesTable::Open(TableBasePath(programDirectory, file), xbase::Access::ReadOnly);
        if (!table.ok())
            continue;
        EntriesTable& entries = **table;
        const auto top = entries.Table().Top();
        if (!top.ok() || !*top)
            continue;
        // The memo belongs to the record Top moved to, so it is read before Close; its result is
        // checked afterwards so that a failed read closes the table too.
        auto memo = entries.CurrentEntry();
        (void)entries.Close();
        if (!memo.ok())
            continue;
        themes.append({ThemeNameFromInfo(*memo), file});
    }
    std::stable_sort(themes.begin(), themes.end(), [](const ThemeEntry& a, const ThemeEntry& b) {
        const int byName = CompareFoldingAZ(a.name, b.name);
        return byName != 0 ? byName < 0 : CompareFoldingAZ(a.fileName, b.fileName) < 0;
    });
    return themes;
}

int InitialThemeIndex(const QList<ThemeEntry>& themes, const QString& stored)
{
    if (themes.isEmpty())
        return -1;
    for (int i = 0; i < themes.size(); ++i)
        if (themes[i].fileName.compare(stored, Qt::CaseInsensitive) == 0)
            return i;
    // A stored theme that is no longer installed falls back to the first row.
    return 0;
}

bool ThemeFitsHeader(const QString& fileName)
{
    // The limit counts encoded bytes, not characters: "{j}promp.dbf" just fits with 12 when each
    // character encodes to one byte.
    return EncodeHeaderText(fileName).size() <= kThemeFileNameLength;
}

bool ReadThemeRecord(const QString& programDirectory, const QString& fileName, const QString& key,
                     std::optional<QByteArray>* memo)
{
    // Cleared first, so that a false return cannot leave the bytes of an earlier call in *memo.
    memo->reset();
    auto table = EntriesTable::Open(TableBasePath(programDirectory, fileName), xbase::Access::ReadOnly);
    if (!table.ok())
        return false;
    auto read = (*table)->ReadEntry(key);
    (void)(*table)->Close();
    if (!read.ok())
        return false;
    *memo = std::move(*read);
    return true;
}
