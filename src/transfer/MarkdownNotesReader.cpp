/*
 * Collects the day-named Markdown files of a folder tree and turns each into an entry with a
 * Markdown body free of wiki syntax. ReadMarkdownNotes first lists the files of the tree by name,
 * then reads the notes in order of their paths and passes each through PrepareNoteMarkdown. That
 * rewrites the text in fixed passes: front matter, properties, wiki pictures, wiki links, Markdown
 * pictures. A picture gets a made-up name in the text, and the entry's picture map ties that name
 * to a loader that reads the file when called.
 */
#include "transfer/MarkdownNotesReader.h"

#include "transfer/TransferFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <yaml-cpp/yaml.h>

namespace {

// This and kLogseqName both give year, month and day as groups 1 to 3, which ReadMarkdownNotes
// relies on. They check digits only: 2021-02-30.md fits and is turned down later as no day.
const QRegularExpression kObsidianName(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\.md$"),
                                       QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kLogseqName(QStringLiteral("^(\\d{4})_(\\d{2})_(\\d{2})\\.md$"),
                                     QRegularExpression::CaseInsensitiveOption);
// Group 1 is the target and group 2 a width, if given: "![[cat.png|300x200]]" gives 300 and the
// height is ignored. Any other text after the bar is matched but not kept.
const QRegularExpression kWikiPicture(QStringLiteral("!\\[\\[([^\\]|]+?)(?:\\|(\\d+)(?:x\\d+)?|\\|[^\\]]*)?\\]\\]"));
const QRegularExpression kWikiLink(QStringLiteral("\\[\\[([^\\]|]+?)(?:\\|([^\\]]*))?\\]\\]"));
// Group 2 is the address, still in its angle brackets if it has them. A quoted title and a {...}
// block right behind the picture are matched too, so they vanish when it is rewritten.
const QRegularExpression
    kPicture(QStringLiteral("!\\[([^\\]]*)\\]\\(\\s*(<[^>]*>|[^)\\s]+)(?:\\s+\"[^\"]*\")?\\s*\\)(?:\\{[^}]*\\})?"));
// Group 1 keeps the indent and list dash, so that a rewritten property stays at its place in the
// outline.
const QRegularExpression kProperty(QStringLiteral("^(\\s*(?:- )?)([A-Za-z0-9_-]+):: ?(.*)$"),
                                   QRegularExpression::MultilineOption);
const QRegularExpression kPictureFile(QStringLiteral("\\.(png|jpe?g|gif|bmp|svg|webp)$"),
                                      QRegularExpression::CaseInsensitiveOption);

// Compares canonical paths, so ".." and symbolic links are resolved first; vault must be canonical
// as well. A path that does not exist gives an empty string and counts as outside. The added slash
// keeps /notes2 from passing as part of /notes.
bool IsInside(const QString& path, const QString& vault)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(vault + QLatin1Char('/'));
}

// Numbers pictures by the size of the map, so names stay unique as long as nothing is removed from
// it. An empty file means the picture was not found: it is still entered under its written name,
// but without a loader.
QString AddPicture(const QString& written, const QString& file, QHash<QString, ForeignPicture>* pictures)
{
    const QString name = QStringLiteral("note-picture:%1").arg(pictures->size());
    ForeignPicture picture;
    picture.name = written;
    if (!file.isEmpty())
        picture.load = [file]() -> std::optional<QByteArray> {
            QByteArray bytes;
            QString reason;
            if (!ReadTransferFile(file, &bytes, &reason))
                return std::nullopt;
            return bytes;
        };
    pictures->insert(name, picture);
    return name;
}

// "a, [[b]] #c" or a YAML list: the names, without brackets and hashes.
void AddTags(const QStringList& names, QStringList* tags)
{
    for (QString name : names) {
        name = name.trimmed();
        name.remove(QLatin1String("[[")).remove(QLatin1String("]]"));
        while (name.startsWith(QLatin1Char('#')))
            name.remove(0, 1);
        if (!name.isEmpty() && !tags->contains(name, Qt::CaseInsensitive))
            tags->append(name);
    }
}

// For tags in a single YAML value, parted by commas or white space: "home, work trip" gives three
// names.
QStringList SplitTags(const QString& value)
{
    return value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
}

// A list becomes its items joined by commas, nested lists included; a map or an empty value gives
// an empty string.
QString YamlText(const YAML::Node& node)
{
    if (node.IsScalar())
        return QString::fromStdString(node.Scalar());
    if (node.IsSequence()) {
        QStringList items;
        for (const auto& item : node)
            items << YamlText(item);
        return items.join(QStringLiteral(", "));
    }
    return {};
}

// A front matter between "---" lines at the very start: its keys as "key: value" lines in front of the rest, its
// tags (tags or tag) added to *tags. A front matter that is no YAML map stays as it is.
QString TakeFrontMatter(const QString& markdown, QStringList* tags)
{
    if (!markdown.startsWith(QLatin1String("---\n")) && !markdown.startsWith(QLatin1String("---\r\n")))
        return markdown;
    static const QRegularExpression end(QStringLiteral("\\n---[ \\t]*\\r?(\\n|$)"));
    // Begins at the line end of the opening "---", so that a closing line directly below it is
    // found too.
    const QRegularExpressionMatch m = end.match(markdown, 3);
    if (!m.hasMatch())
        return markdown;
    // The match starts at the newline before the closing "---", and the length takes that newline
    // in. In "---\na: 1\n---\n" it starts at 8, so five characters from 4 give "a: 1" and its
    // newline. After "---\r\n" the piece begins with the left-over \n, which YAML reads as a blank
    // line.
    const QString yaml = markdown.mid(4, m.capturedStart() - 3);
    YAML::Node root;
    try {
        root = YAML::Load(yaml.toStdString());
    } catch (const YAML::Exception&) {
        return markdown;
    }
    if (!root.IsMap())
        return markdown;
    QString lines;
    for (const auto& pair : root) {
        const QString key = YamlText(pair.first);
        const QString value = YamlText(pair.second);
        if (key.compare(QLatin1String("tags"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("tag"), Qt::CaseInsensitive) == 0) {
            QStringList names;
            if (pair.second.IsSequence())
                for (const auto& item : pair.second)
                    names << YamlText(item);
            else
                names = SplitTags(value);
            AddTags(names, tags);
        }
        // The blank line after each pair makes it a paragraph of its own; Markdown would otherwise
        // run the pairs together. Tags are kept here as text as well.
        lines += key + QStringLiteral(": ") + value + QStringLiteral("\n\n");
    }
    return lines + markdown.mid(m.capturedEnd());
}

} // namespace

QString PrepareNoteMarkdown(const QString& markdown, const QString& noteFolder, const QString& vault,
                            const QHash<QString, QString>& files, QHash<QString, ForeignPicture>* pictures,
                            QStringList* tags)
{
    // Finds the file for an address as written in the note, or gives an empty string. The path
    // relative to the note is tried first, then the bare file name.
    const auto resolve = [&](const QString& written) -> QString {
        QString local = written;
        if (local.startsWith(QLatin1Char('<')) && local.endsWith(QLatin1Char('>')))
            local = local.mid(1, local.size() - 2);
        // Web addresses and inline data name no file of the vault, so they get no loader.
        if (local.contains(QLatin1String("://")) || local.startsWith(QLatin1String("data:")))
            return {};
        // Markdown addresses may be percent-encoded: "my%20cat.png" is the file "my cat.png".
        local = QUrl::fromPercentEncoding(local.toUtf8());
        const QString candidate = QFileInfo(local).isAbsolute() ? local : QDir(noteFolder).filePath(local);
        if (QFileInfo(candidate).isFile() && IsInside(candidate, vault))
            return QFileInfo(candidate).canonicalFilePath();
        // Obsidian finds a picture by its name anywhere in the vault.
        const QString byName = files.value(QFileInfo(local).fileName().toLower());
        return byName;
    };

    QString text = TakeFrontMatter(markdown, tags);
    // Logseq's page and block properties.
    QString kept;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = kProperty.match(line);
        if (!m.hasMatch()) {
            kept += line + QLatin1Char('\n');
            continue;
        }
        const QString key = m.captured(2).toLower();
        if (key == QLatin1String("collapsed") || key == QLatin1String("id"))
            continue;
        // Split at commas only, unlike YAML tags, so that "[[two words]], home" gives "two words"
        // and "home".
        if (key == QLatin1String("tags"))
            AddTags(m.captured(3).split(QLatin1Char(',')), tags);
        kept += m.captured(1) + m.captured(2) + QStringLiteral(": ") + m.captured(3) + QLatin1Char('\n');
    }
    text = kept;
    // The loop ends each kept line with a newline, one more than the text had between its lines.
    text.chop(1);

    QString out;
    qsizetype at = 0;
    // Wiki pictures go before wiki links, whose pattern would also match the inside of
    // "![[cat.png]]" and leave only its name. In each of the three passes, at marks the end of the
    // last match and the text between matches is copied unchanged.
    for (auto it = kWikiPicture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString target = m.captured(1).trimmed();
        if (!kPictureFile.match(target).hasMatch()) {
            out += target; // an embedded note: its name stays
            continue;
        }
        const QString name = AddPicture(target, resolve(target), pictures);
        // AddPicture has just entered this name, so the width goes to the picture already in the
        // map.
        if (!m.captured(2).isEmpty())
            (*pictures)[name].width = m.captured(2).toInt();
        out += QStringLiteral("![%1](%2)").arg(QString(target).replace(QLatin1Char(']'), QLatin1Char(')')), name);
    }
    text = out + text.mid(at);

    out.clear();
    at = 0;
    for (auto it = kWikiLink.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        // Only the words remain, not a link: "[[Trip|our trip]]" becomes "our trip" and "[[Trip]]"
        // becomes "Trip".
        out += m.captured(2).isEmpty() ? m.captured(1) : m.captured(2);
    }
    text = out + text.mid(at);

    out.clear();
    at = 0;
    for (auto it = kPicture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        // Made by the wiki picture pass and already in the map; adding it again would look for a
        // file of that name and lose the real one.
        if (m.captured(2).startsWith(QLatin1String("note-picture:"))) {
            out += m.captured(0);
            continue;
        }
        QString written = m.captured(2);
        if (written.startsWith(QLatin1Char('<')))
            written = written.mid(1, written.size() - 2);
        out += QStringLiteral("![%1](%2)").arg(m.captured(1), AddPicture(written, resolve(m.captured(2)), pictures));
    }
    return out + text.mid(at);
}

ForeignSource ReadMarkdownNotes(const QString& folder)
{
    ForeignSource source;
    source.path = folder;
    source.listFolder = folder;
    const QString vault = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist.
    if (vault.isEmpty() || !QFileInfo(folder).isDir()) {
        source.error = QStringLiteral("This is not a folder of Markdown daily notes: %1").arg(folder);
        return source;
    }
    // Must be complete before the first note is prepared, since a note may show a picture from any
    // folder of the vault by its name alone.
    QHash<QString, QString> files;
    QStringList notes;
    // Hidden folders (.obsidian, .trash, .git) are the programs' own.
    QDirIterator it(vault, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(vault).relativeFilePath(path);
        if (relative.startsWith(QLatin1Char('.')) || relative.contains(QLatin1String("/.")) ||
            relative.startsWith(QLatin1String("logseq/bak")))
            continue;
        const QString name = it.fileName();
        files.insert(name.toLower(), QFileInfo(path).canonicalFilePath());
        // A name with dashes counts anywhere, one with underscores only directly inside a folder
        // named "journals".
        if (kObsidianName.match(name).hasMatch() ||
            (kLogseqName.match(name).hasMatch() && QFileInfo(path).dir().dirName() == QLatin1String("journals")))
            notes << path;
    }
    if (notes.isEmpty()) {
        source.error = QStringLiteral("This is not a folder of Markdown daily notes: %1").arg(folder);
        return source;
    }
    // The directory walk promises no order; sorting makes the entries and notes come out the same
    // each time.
    notes.sort();
    for (const QString& path : notes) {
        const QString name = QFileInfo(path).fileName();
        QRegularExpressionMatch m = kObsidianName.match(name);
        if (!m.hasMatch())
            m = kLogseqName.match(name);
        ForeignEntry entry;
        entry.kind = ForeignEntry::Body::Markdown;
        entry.origin = QDir(vault).relativeFilePath(path);
        entry.day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!entry.day.isValid()) {
            source.notes << QStringLiteral("%1: %2: no day; not imported").arg(folder, entry.origin);
            continue;
        }
        // Checked before reading. One note that is too large refuses the whole folder, and the
        // entries read so far are dropped, while an unreadable note is only listed and passed
        // over.
        if (QFileInfo(path).size() > kMaxForeignEntryBytes) {
            source.error = QStringLiteral("%1: %2 is larger than 64 MiB.").arg(folder, entry.origin);
            source.entries.clear();
            return source;
        }
        QByteArray bytes;
        QString reason;
        if (!ReadTransferFile(path, &bytes, &reason)) {
            source.notes << QStringLiteral("%1: %2: %3; not imported").arg(folder, entry.origin, reason);
            continue;
        }
        // Relative picture paths start from the note's own folder, not from the vault. Each entry
        // has its own picture map, so the numbering begins at 0 in each note.
        entry.body = PrepareNoteMarkdown(QString::fromUtf8(bytes), QFileInfo(path).absolutePath(), vault, files,
                                         &entry.pictures, &entry.tags);
        source.entries.push_back(std::move(entry));
    }
    return source;
}
