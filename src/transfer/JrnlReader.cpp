/*
 * Turns a jrnl journal, either a JSON export or the plain text file, into dated entries with
 * topics. ReadJrnlFile reads the bytes, tells the form by the first character and hands them to
 * ReadJson or ReadPlain, and both let Finish turn tags into topics. Trouble with the file as a
 * whole goes into the result's error, while an entry whose date is no day is left out and listed
 * in notes. JrnlTags finds the tags where the source does not list them.
 */
#include "transfer/JrnlReader.h"

#include "transfer/TransferFiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// "[2021-05-03 08:15] Title" (seconds and AM/PM as some time formats give them), or the older form without brackets.
const QRegularExpression kEntryLine(QStringLiteral(
    "^(\\[)?(\\d{4}-\\d{2}-\\d{2})[ T](\\d{1,2}:\\d{2}(?::\\d{2})?)(?: ?([AaPp][Mm]))?(?(1)\\]|) ?(.*)$"));

const QString kEncrypted = QStringLiteral("This jrnl journal is encrypted; export it first with jrnl --export json.");

QString NotJrnl(const QString& path)
{
    return QStringLiteral("This is not a jrnl journal: %1").arg(path);
}

// Strips all leading symbols: with symbols "@#", both "@home" and "#@home" give "home". A tag of
// symbols alone gives an empty string, which Finish drops.
QString TopicName(const QString& tag, const QString& symbols)
{
    qsizetype i = 0;
    while (i < tag.size() && symbols.contains(tag[i]))
        ++i;
    return tag.mid(i);
}

// Text that fits neither form gives an invalid time, by which ReadPlain tells body text from an
// entry line.
QTime ParseTime(const QString& text, const QString& meridiem)
{
    QTime time =
        QTime::fromString(text, text.count(QLatin1Char(':')) == 2 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
    if (time.isValid() && !meridiem.isEmpty()) {
        const bool pm = meridiem.startsWith(QLatin1Char('p'), Qt::CaseInsensitive);
        // The remainder by 12 comes first because 12 is the zero hour of both halves: 12:05 am
        // becomes 0:05, 12:05 pm stays 12:05 and 1:15 pm becomes 13:15.
        int hour = time.hour() % 12 + (pm ? 12 : 0);
        time = QTime(hour, time.minute(), time.second());
    }
    return time;
}

// Tags that differ only in case or symbol, such as "@Home" and "#home", become one topic in the
// spelling met first.
void Finish(ForeignEntry& entry, const QStringList& tags, const QString& symbols, bool starred)
{
    for (const QString& tag : tags) {
        const QString topic = TopicName(tag, symbols);
        if (!topic.isEmpty() && !entry.tags.contains(topic, Qt::CaseInsensitive))
            entry.tags << topic;
    }
    if (starred)
        entry.tags << QStringLiteral("Starred");
}

bool LooksEncrypted(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(64).trimmed();
    if (head.startsWith("gAAAAA")) // a Fernet token: jrnl 2's encryption
        return true;
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)utf8.decode(bytes.left(4096));
    return utf8.hasError() || bytes.left(4096).contains('\0');
}

ForeignSource ReadJson(const QString& path, const QByteArray& bytes)
{
    ForeignSource source;
    source.path = path;
    source.listFolder = QFileInfo(path).absolutePath();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        source.error = QStringLiteral("%1 is not valid JSON (%2: %3).")
                           .arg(path, LineAndColumn(bytes, error.offset), error.errorString());
        return source;
    }
    const QJsonObject root = doc.object();
    // An array at the top, or an object without an "entries" array, is sound JSON but no jrnl
    // export.
    if (!doc.isObject() || !root.value(QStringLiteral("entries")).isArray()) {
        source.error = NotJrnl(path);
        return source;
    }
    // Older exports have no tags of each entry: the journal's own list tells which words are tags.
    const QStringList known = root.value(QStringLiteral("tags")).toObject().keys();
    // Holds "@" and the first character of each known tag: a list of "@anna" and "#home" gives
    // "@#". Finish strips these from the topics.
    QString symbols = QStringLiteral("@");
    for (const QString& tag : known)
        if (!tag.isEmpty() && !symbols.contains(tag[0]))
            symbols += tag[0];
    int index = 0;
    for (const QJsonValue& value : root.value(QStringLiteral("entries")).toArray()) {
        // Counted before any check, so that the number in a message is the entry's place in the
        // file even after others were left out.
        ++index;
        const QJsonObject o = value.toObject();
        ForeignEntry entry;
        entry.origin = QStringLiteral("entry %1").arg(index);
        entry.day = QDate::fromString(o.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        // Unlike a bad date, a missing or unreadable time does not keep the entry out; its time is
        // then invalid.
        entry.time = ParseTime(o.value(QStringLiteral("time")).toString(), {});
        entry.title = o.value(QStringLiteral("title")).toString();
        entry.body = o.value(QStringLiteral("body")).toString().trimmed();
        // One UTF-16 unit takes at most three bytes in UTF-8, so an entry whose length times three
        // is within the limit cannot exceed it. Only a longer one is converted and measured
        // exactly.
        if ((entry.title.size() + entry.body.size()) * 3 > kMaxForeignEntryBytes &&
            (entry.title + entry.body).toUtf8().size() > kMaxForeignEntryBytes) {
            source.error = QStringLiteral("%1: %2 is larger than 64 MiB.").arg(path, entry.origin);
            return source;
        }
        // A value that is no object ends here too, as it reads as an empty object without a date.
        if (!entry.day.isValid()) {
            source.notes << QStringLiteral("%1: %2: its date %3 is no day; not imported")
                                .arg(path, entry.origin, o.value(QStringLiteral("date")).toString());
            continue;
        }
        QStringList tags;
        // The entry's own list counts even when it is empty; the text is searched only when the
        // key is missing.
        if (o.contains(QStringLiteral("tags"))) {
            for (const QJsonValue& t : o.value(QStringLiteral("tags")).toArray())
                tags << t.toString();
        } else {
            const QString text = entry.title + QLatin1Char('\n') + entry.body;
            for (const QString& tag : known.isEmpty() ? JrnlTags(text, symbols) : known)
                if (text.contains(tag, Qt::CaseInsensitive))
                    tags << tag;
        }
        Finish(entry, tags, symbols, o.value(QStringLiteral("starred")).toBool());
        source.entries.push_back(std::move(entry));
    }
    return source;
}

// Walks the lines once with one entry open: an entry line closes the entry before it and opens the
// next, and the lines between are gathered in body.
ForeignSource ReadPlain(const QString& path, const QByteArray& bytes)
{
    ForeignSource source;
    source.path = path;
    source.listFolder = QFileInfo(path).absolutePath();
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Points into source.entries, whose elements may move when one is added. So the entry before
    // is closed first, and the pointer is set anew right after emplace_back.
    ForeignEntry* current = nullptr;
    QStringList body;
    const auto close = [&]() {
        if (!current)
            return;
        // Blank lines at the end only part this entry from the next; those inside the body stay.
        while (!body.isEmpty() && body.back().trimmed().isEmpty())
            body.removeLast();
        current->body = body.join(QLatin1Char('\n'));
        Finish(*current, JrnlTags(current->title + QLatin1Char('\n') + current->body), QStringLiteral("@"), false);
        body.clear();
    };
    // Belongs to the open entry: its star is read from the entry line but becomes a topic only
    // after close(). It must be used before the next entry line overwrites it.
    bool starredPending = false;
    int lineNumber = 0;
    for (QString line : lines) {
        ++lineNumber;
        // The text was split at \n alone, so the \r of a Windows line end would otherwise stay in
        // the body.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QRegularExpressionMatch m = kEntryLine.match(line);
        const QDate day = m.hasMatch() ? QDate::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd")) : QDate();
        const QTime time = m.hasMatch() ? ParseTime(m.captured(3), m.captured(4)) : QTime();
        // "[2021-02-30 08:15] x" still opens an entry, so that its body does not run into the
        // entry before; it is sorted out at the end. Without brackets the same line is ordinary
        // text, as is any line with an impossible time.
        if (!m.hasMatch() || !time.isValid() || (!day.isValid() && m.captured(1).isEmpty())) {
            if (current)
                body << line;
            else if (!line.trimmed().isEmpty()) {
                // Text before the first entry line means another kind of file; blank lines there
                // are passed over.
                source.error = NotJrnl(path);
                return source;
            }
            continue;
        }
        if (current) {
            close();
            if (starredPending)
                current->tags << QStringLiteral("Starred");
        }
        source.entries.emplace_back();
        current = &source.entries.back();
        current->origin = QStringLiteral("line %1").arg(lineNumber);
        current->day = day;
        current->time = time;
        QString title = m.captured(5);
        starredPending = title.endsWith(QLatin1String(" *")) || title == QLatin1String("*");
        // "Dinner *" leaves "Dinner", and a lone "*" leaves an empty title.
        if (starredPending)
            title.chop(title == QLatin1String("*") ? 1 : 2);
        current->title = title.trimmed();
    }
    if (current) {
        close();
        if (starredPending)
            current->tags << QStringLiteral("Starred");
    }
    // A file of nothing but white space is an empty journal and no error.
    if (source.entries.empty() && !bytes.trimmed().isEmpty())
        source.error = NotJrnl(path);
    // A bracketed date that is no day is listed, not imported.
    std::vector<ForeignEntry> kept;
    for (ForeignEntry& e : source.entries) {
        if (e.day.isValid())
            kept.push_back(std::move(e));
        else
            source.notes << QStringLiteral("%1: %2: its date is no day; not imported").arg(path, e.origin);
    }
    source.entries = std::move(kept);
    return source;
}

} // namespace

QString LineAndColumn(const QByteArray& bytes, qsizetype offset)
{
    int line = 1;
    qsizetype lineStart = 0;
    // Keeps the loop and the column inside bytes for an offset that is negative or past the end.
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    for (qsizetype i = 0; i < offset; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // Counts UTF-16 units, not bytes: with "é" alone before the offset on its line, two bytes give
    // column 2.
    const int column = static_cast<int>(QString::fromUtf8(bytes.mid(lineStart, offset - lineStart)).size()) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The symbol must begin a word, so "me@home" has no tag, and the tag ends in a letter, digit or
// '_', so "@to-do." gives "@to-do". Repeats that differ only in case are dropped.
QStringList JrnlTags(const QString& text, const QString& symbols)
{
    QStringList tags;
    const QRegularExpression re(
        QStringLiteral("(?<!\\S)([%1][-+*#/\\w]*\\w)")
            .arg(QRegularExpression::escape(symbols).replace(QLatin1String("-"), QLatin1String("\\-"))),
        QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(1);
        if (tag.size() > 1 && !tags.contains(tag, Qt::CaseInsensitive))
            tags << tag;
    }
    return tags;
}

ForeignSource ReadJrnlFile(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!QFileInfo(path).isFile()) {
        ForeignSource source;
        source.path = path;
        source.error = NotJrnl(path);
        return source;
    }
    if (!ReadTransferFile(path, &bytes, &reason, kMaxForeignSourceBytes)) {
        ForeignSource source;
        source.path = path;
        source.error = QStringLiteral("%1 cannot be read (%2).").arg(path, reason);
        return source;
    }
    // Goes first, so that a damaged export gets ReadJson's message with its line and column.
    if (bytes.trimmed().startsWith('{'))
        return ReadJson(path, bytes);
    // Asked before ReadPlain, which could only say that this is no jrnl journal, not that it has
    // to be exported first.
    if (LooksEncrypted(bytes)) {
        ForeignSource source;
        source.path = path;
        source.error = kEncrypted;
        return source;
    }
    return ReadPlain(path, bytes);
}
