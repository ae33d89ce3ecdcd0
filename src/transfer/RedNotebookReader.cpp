/*
 * Reads a folder of monthly YAML files into a ForeignSource, with one ForeignEntry for each valid
 * day. ReadRedNotebookFolder picks the months by file name, parses each with yaml-cpp, sorts a
 * day's keys into text, tags and categories, then passes the text to RedNotebookHashtags for more
 * tags and to RedNotebookMarkupToHtml for the body. MarkupWriter converts line by line and files
 * each picture under the name its img element uses, to be loaded later. Problems come in two
 * grades: an error ends the read with no entries, while a note leaves out one month or one day.
 */
#include "transfer/RedNotebookReader.h"

#include "transfer/TransferFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <yaml-cpp/yaml.h>

namespace {

const QRegularExpression kMonthFile(QStringLiteral("^(\\d{4})-(\\d{2})\\.txt$"));
// The back reference asks for as many equals signs at the end as at the start, and their number is
// the heading's level: "== Trip ==" is level 2 with the text "Trip".
const QRegularExpression kHeading(QStringLiteral("^\\s*(={1,5})\\s*(.*?)\\s*\\1\\s*$"));
const QRegularExpression kBullet(QStringLiteral("^(\\s*)- (.*)$"));
const QRegularExpression kNumbered(QStringLiteral("^(\\s*)\\+ (.*)$"));
// [""PATH"".ext] with an optional ?WIDTH; [label ""URL""]; [YYYY-MM-DD]; ``mono``.
const QRegularExpression kSpecial(
    QStringLiteral("\\[\"\"(.+?)\"\"\\.(png|jpe?g|gif|bmp|svg)(?:\\?(\\d+))?\\]|\\[([^\\[\\]]*?)\\s*\"\"(\\S+?)\"\"\\]|"
                   "\\[(\\d{4}-\\d{2}-\\d{2})\\]|``(.+?)``"),
    QRegularExpression::CaseInsensitiveOption);
// The character before the sign may not be a word character, & or #, so "a#b" and the entity
// "&#39;" give no tag. A name that begins with six hex digits or with "include" is passed over,
// and "#2024" fails for want of a letter while "#2nd" passes.
const QRegularExpression
    kHashtag(QStringLiteral("(^|[^\\w&#])(#|\\x{FF03})(?![0-9A-F]{6}|include)(\\w*[^\\W\\d_]+\\w*)"),
             QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

QString NotFolder(const QString& path)
{
    return QStringLiteral("This is not a RedNotebook data folder: %1").arg(path);
}

// Bold, italic, underline and strike-out inside text already escaped for HTML.
QString Emphasis(QString html)
{
    static const struct
    {
        QRegularExpression re;
        const char* tag;
    } marks[] = {
        {QRegularExpression(QStringLiteral("\\*\\*(?=\\S)(.+?)(?<=\\S)\\*\\*")), "b"},
        {QRegularExpression(QStringLiteral("(?<!:)//(?=\\S)(.+?)(?<=\\S)//")), "i"},
        {QRegularExpression(QStringLiteral("__(?=\\S)(.+?)(?<=\\S)__")), "u"},
        {QRegularExpression(QStringLiteral("--(?=\\S)(.+?)(?<=\\S)--")), "s"},
    };
    for (const auto& m : marks)
        html.replace(m.re, QStringLiteral("<%1>\\1</%1>").arg(QLatin1String(m.tag)));
    return html;
}

// Holds the state of a single conversion: m_html grows line by line, and the flags say which
// elements are open and still need their closing tag. Convert does not clear m_html, so each text
// needs a writer of its own. The picture hash belongs to the caller and must outlive the writer.
class MarkupWriter
{
public:
    MarkupWriter(const QString& dataFolder, QHash<QString, ForeignPicture>* pictures)
        : m_folder(dataFolder), m_pictures(pictures)
    {}

    QString Convert(const QString& markup)
    {
        const QStringList lines = markup.split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // A line starting with % is dropped without ending the block, so the lines before and
            // after it still join into one paragraph or item.
            if (line.startsWith(QLatin1Char('%')))
                continue;
            if (line.trimmed().isEmpty()) {
                EndBlock();
                continue;
            }
            if (const auto h = kHeading.match(line); h.hasMatch()) {
                EndBlock();
                const int level = static_cast<int>(h.capturedLength(1));
                m_html += QStringLiteral("<h%1 style=\"margin:0\">%2</h%1>").arg(level).arg(Inline(h.captured(2)));
                continue;
            }
            if (line.startsWith(QLatin1Char('|'))) {
                if (!m_inTable)
                    EndBlock();
                Row(line);
                continue;
            }
            // Both patterns accept an indented item, but the indent is not used: nested items come
            // out as items of one flat list.
            const auto bullet = kBullet.match(line);
            const auto numbered = kNumbered.match(line);
            if (bullet.hasMatch() || numbered.hasMatch()) {
                const QString kind = bullet.hasMatch() ? QStringLiteral("ul") : QStringLiteral("ol");
                // True for the first item, when m_list is empty, and when the kind changes: "- a"
                // followed by "+ b" closes the ul and opens an ol. Otherwise only the item before
                // is closed and the list goes on.
                if (m_list != kind) {
                    EndBlock();
                    m_html += QStringLiteral("<%1 style=\"margin:0\">").arg(kind);
                    m_list = kind;
                } else {
                    CloseItem();
                }
                m_html += QStringLiteral("<li>");
                m_inItem = true;
                AddText((bullet.hasMatch() ? bullet : numbered).captured(2));
                continue;
            }
            if (!m_list.isEmpty() && !m_inItem)
                EndBlock();
            // While a list item is open no paragraph is started, so a plain line carries the item
            // on: "- milk" and then "and eggs" give one item, "milk and eggs".
            if (m_list.isEmpty() && !m_inParagraph) {
                m_html += QStringLiteral("<p style=\"margin:0\">");
                m_inParagraph = true;
            }
            AddText(line.trimmed());
        }
        EndBlock();
        return m_html;
    }

private:
    // One line of a paragraph or list item: lines join with a blank; "\\" at the end breaks the line.
    void AddText(QString text)
    {
        const bool lineBreak = text.endsWith(QLatin1String("\\\\"));
        if (lineBreak)
            text.chop(2);
        if (m_pendingSpace)
            m_html += QLatin1Char(' ');
        m_html += Inline(text.trimmed());
        // The blank is only noted here and written by the next call, so a block never ends in one.
        // After a forced break none is due: "one\\" followed by "two" gives the two words with
        // just the br element between them.
        m_pendingSpace = !lineBreak;
        if (lineBreak)
            m_html += QStringLiteral("<br/>");
    }

    void CloseItem()
    {
        if (m_inItem)
            m_html += QStringLiteral("</li>");
        m_inItem = false;
        m_pendingSpace = false;
    }

    // Closes whatever is open, the item before its list, and resets the flags. It does nothing
    // when no block is open, so Convert can call it before every new block and once more at the
    // end.
    void EndBlock()
    {
        if (m_inParagraph)
            m_html += QStringLiteral("</p>");
        m_inParagraph = false;
        CloseItem();
        if (!m_list.isEmpty())
            m_html += QStringLiteral("</%1>").arg(m_list);
        m_list.clear();
        if (m_inTable)
            m_html += QStringLiteral("</table>");
        m_inTable = false;
        m_pendingSpace = false;
    }

    // A table row: rows in a run make one table; a header row's cells are bold.
    void Row(const QString& line)
    {
        const bool header = line.startsWith(QLatin1String("||"));
        QString inner = line.mid(header ? 2 : 1).trimmed();
        // The closing bar is optional and is cut off so that it does not make an empty last cell:
        // "|| Name | Age |" gives the two header cells "Name" and "Age".
        if (inner.endsWith(QLatin1Char('|')))
            inner.chop(1);
        if (!m_inTable) {
            m_html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
            m_inTable = true;
        }
        m_html += QStringLiteral("<tr>");
        for (const QString& cell : inner.split(QLatin1Char('|')))
            m_html += header ? QStringLiteral("<td><b>%1</b></td>").arg(Inline(cell.trimmed()))
                             : QStringLiteral("<td>%1</td>").arg(Inline(cell.trimmed()));
        m_html += QStringLiteral("</tr>");
    }

    // Cuts the text at each match of kSpecial and sends only the stretches between them through
    // Emphasis, so that underscores or slashes in a URL, a picture path or code are not taken for
    // marks. The group that is filled tells the kind: 1 to 3 a picture, 4 and 5 a link, 6 a date,
    // 7 code.
    QString Inline(const QString& text)
    {
        QString out;
        qsizetype at = 0;
        for (auto it = kSpecial.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += Emphasis(text.mid(at, m.capturedStart() - at).toHtmlEscaped());
            at = m.capturedEnd();
            if (m.capturedLength(1) > 0)
                out += Picture(m.captured(1) + QLatin1Char('.') + m.captured(2), m.captured(3).toInt());
            else if (m.capturedLength(5) > 0)
                out += QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(m.captured(5).toHtmlEscaped(),
                                (m.captured(4).trimmed().isEmpty() ? m.captured(5) : m.captured(4).trimmed())
                                    .toHtmlEscaped());
            else if (m.capturedLength(6) > 0)
                out += m.captured(6);
            else
                out += QStringLiteral("<code>%1</code>").arg(m.captured(7).toHtmlEscaped());
        }
        out += Emphasis(text.mid(at).toHtmlEscaped());
        return out;
    }

    QString Picture(const QString& written, int width)
    {
        // A file: URL gives its local path, a relative path is taken from the data folder and an
        // absolute one stays as written. The width is 0 when the markup gives none.
        QString path = written;
        if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            path = QUrl(written).toLocalFile();
        else if (QFileInfo(path).isRelative())
            path = QDir(m_folder).filePath(path);
        // The hash grows by one with each picture, so its size serves as the next free number.
        // Every entry has its own hash and starts again at 0, so a name means something only
        // together with its entry.
        const QString name = QStringLiteral("rednotebook-picture:%1").arg(m_pictures->size());
        ForeignPicture picture;
        picture.name = written;
        picture.width = width;
        // Nothing is read during the conversion. The path is captured by value because the loader
        // can run after this writer is gone, and a file that cannot be read then gives nullopt
        // rather than an error.
        picture.load = [path]() -> std::optional<QByteArray> {
            QByteArray bytes;
            QString reason;
            if (path.isEmpty() || !ReadTransferFile(path, &bytes, &reason))
                return std::nullopt;
            return bytes;
        };
        m_pictures->insert(name, picture);
        return QStringLiteral("<img src=\"%1\"/>").arg(name.toHtmlEscaped());
    }

    QString m_folder;
    QHash<QString, ForeignPicture>* m_pictures;
    QString m_html;
    QString m_list; // "ul" or "ol" while a list is open
    bool m_inItem = false;
    bool m_inParagraph = false;
    bool m_inTable = false;
    bool m_pendingSpace = false;
};

// A missing or null node, a list and a map all give a null string, which the callers treat as no
// value.
QString Scalar(const YAML::Node& node)
{
    if (!node || node.IsNull())
        return {};
    if (node.IsScalar())
        return QString::fromStdString(node.Scalar());
    return {};
}

// YAML aliases let a small file name one map many times over: what one day brings is held to these.
constexpr int kMaxCategoriesOfADay = 1000;
constexpr int kMaxItemsOfACategory = 10000;

// The items of a category: the keys of its map (a list or a single value also counts).
QStringList CategoryItems(const YAML::Node& node)
{
    QStringList items;
    if (node.IsMap()) {
        for (const auto& pair : node)
            if (items.size() < kMaxItemsOfACategory)
                items << Scalar(pair.first);
    } else if (node.IsSequence()) {
        for (const auto& item : node)
            if (items.size() < kMaxItemsOfACategory)
                items << Scalar(item);
    } else if (node.IsScalar()) {
        items << Scalar(node);
    }
    // Takes out the null strings Scalar returns for nested or null items, and empty ones too,
    // since QString compares them as equal. A category with no value thus ends as an empty list.
    items.removeAll(QString());
    return items;
}

} // namespace

QString RedNotebookMarkupToHtml(const QString& markup, const QString& dataFolder,
                                QHash<QString, ForeignPicture>* pictures)
{
    return MarkupWriter(dataFolder, pictures).Convert(markup);
}

QStringList RedNotebookHashtags(const QString& text)
{
    // Tags keep the order of their first appearance, and lower case comes before the test for
    // duplicates: "#Work #work" gives one "work".
    QStringList tags;
    for (auto it = kHashtag.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(3).toLower();
        if (!tags.contains(tag))
            tags << tag;
    }
    return tags;
}

ForeignSource ReadRedNotebookFolder(const QString& folder)
{
    ForeignSource source;
    source.path = folder;
    source.listFolder = folder;
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir()) {
        source.error = NotFolder(folder);
        return source;
    }
    // System entries too (a link to nothing, a pipe): a month that is there but not readable is listed.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::System, QDir::Name);
    QStringList months;
    // The wildcard lets through any .txt file; the pattern then keeps only names that are exactly
    // a year and a month. A folder without one such name is refused as a whole.
    for (const QString& name : files)
        if (kMonthFile.match(name).hasMatch())
            months << name;
    if (months.isEmpty()) {
        source.error = NotFolder(folder);
        return source;
    }
    // Entries are collected apart and handed to source only at the very end, so each return with
    // an error leaves source.entries empty, however many months were already read.
    std::vector<ForeignEntry> entries;
    for (const QString& name : months) {
        const auto m = kMonthFile.match(name);
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        const QString path = dir.filePath(name);
        QByteArray bytes;
        QString reason;
        // The size is tested before the read, so that an oversized file is never loaded into
        // memory. Unlike an unreadable month, it ends the whole import.
        if (QFileInfo(path).size() > kMaxForeignEntryBytes) {
            source.error = QStringLiteral("%1 is larger than 64 MiB.").arg(path);
            return source;
        }
        // A month that cannot be read leaves its days out; the others come in.
        if (!ReadTransferFile(path, &bytes, &reason)) {
            source.notes << QStringLiteral("%1: %2: cannot be read (%3); not imported").arg(folder, name, reason);
            continue;
        }
        YAML::Node root;
        try {
            root = YAML::Load(bytes.toStdString());
        } catch (const YAML::Exception& e) {
            source.error = QStringLiteral("%1 is not valid YAML (line %2, column %3: %4).")
                               .arg(path)
                               .arg(e.mark.line + 1)
                               .arg(e.mark.column + 1)
                               .arg(QString::fromStdString(e.msg));
            return source;
        }
        // An empty file parses as null: a month without days, not a mistake.
        if (root.IsNull())
            continue;
        if (!root.IsMap()) {
            source.error = NotFolder(folder) + QStringLiteral(" (%1 holds no days)").arg(name);
            return source;
        }
        for (const auto& dayPair : root) {
            bool number = false;
            const int dayNumber = Scalar(dayPair.first).toInt(&number);
            // A key that is no number becomes day 0, which QDate rejects just as it does day 31 of
            // month 02 or any day of a month 13. One test then covers them all, and only that day
            // is left out.
            const QDate day(year, month, number ? dayNumber : 0);
            if (!day.isValid() || !dayPair.second.IsMap()) {
                source.notes << QStringLiteral("%1: %2: day %3 is no day; not imported")
                                    .arg(folder, name, Scalar(dayPair.first));
                continue;
            }
            ForeignEntry entry;
            entry.day = day;
            entry.origin = name;
            entry.kind = ForeignEntry::Body::Html;
            QString text;
            int categories = 0;
            for (const auto& pair : dayPair.second) {
                const QString key = Scalar(pair.first);
                // The count goes up only for keys other than "text", so the day's text is still
                // read when it comes after more categories than are allowed.
                if (key != QLatin1String("text") && ++categories > kMaxCategoriesOfADay)
                    continue;
                if (key == QLatin1String("text")) {
                    text = Scalar(pair.second);
                } else if (key == QLatin1String("Tags")) {
                    entry.tags << CategoryItems(pair.second);
                } else if (!key.isEmpty()) {
                    // A category without items has nothing to list, so its name becomes a tag of
                    // the day.
                    const QStringList items = CategoryItems(pair.second);
                    if (items.isEmpty())
                        entry.tags << key;
                    else
                        entry.categories.push_back({key, items});
                }
            }
            // The limit on the file does not bound the decoded text: the YAML escape \L takes two
            // bytes in the file and three as UTF-8. The text is therefore measured again.
            if (text.toUtf8().size() > kMaxForeignEntryBytes) {
                source.error = QStringLiteral("%1: the entry of %2 is larger than 64 MiB.").arg(path, ListDate(day));
                return source;
            }
            // Tags from the Tags key keep their spelling and come first; a hashtag is added only
            // if no tag equals it in any case, so "Work" there and "#work" in the text stay one
            // tag.
            for (const QString& tag : RedNotebookHashtags(text))
                if (!entry.tags.contains(tag, Qt::CaseInsensitive))
                    entry.tags << tag;
            entry.body = RedNotebookMarkupToHtml(text, folder, &entry.pictures);
            // A day that holds only tags or categories still becomes an entry, with an empty body.
            if (text.trimmed().isEmpty())
                entry.body.clear();
            entries.push_back(std::move(entry));
        }
    }
    source.entries = std::move(entries);
    return source;
}
