/*
 * Turns a range of journal entries into Markdown files, one per day with the pictures beside them,
 * or into a single HTML page with the pictures inside it. Both exports go through WalkEntries,
 * which loads each entry into one shared QTextDocument, filters it and hands it to a callback
 * while it is still loaded. The callbacks edit that document in place, pictures first and text
 * second, because changing the text moves the positions the pictures were found at. Failures
 * gather in an ExportSummary, whose stopped flag ends the Markdown walk early.
 */
#include "transfer/BookExport.h"

#include "dates/DateText.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/EntriesTable.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferText.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <map>

namespace {

// One picture character in the document. The format is a copy, so it still names the original
// resource after the document has been changed.
struct Picture
{
    int position;
    QTextImageFormat format;
};

// Gives the pictures in document order, which is also the order they are numbered in.
std::vector<Picture> PicturesOf(const QTextDocument& text)
{
    std::vector<Picture> pictures;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            // Neighbouring pictures with the same format share one fragment, so a fragment of
            // length 3 stands for three pictures, at position, position + 1 and position + 2.
            for (int i = 0; i < fragment.length(); ++i)
                pictures.push_back({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    return pictures;
}

// The picture's file bytes and extension: PNG and JPEG as kept, anything else as the PNG of what is shown.
std::pair<QByteArray, QString> PictureFile(const QTextDocument& text, const QTextImageFormat& format)
{
    // Bytes kept as PNG or JPEG go out without being encoded again, so a JPEG loses no quality.
    const EntryObjectKind kind = EntryObjectKindOf(text, format);
    if (kind == EntryObjectKind::Png)
        return {EntryObjectBytes(text, format), QStringLiteral("png")};
    if (kind == EntryObjectKind::Jpeg)
        return {EntryObjectBytes(text, format), QStringLiteral("jpg")};
    const QImage image = text.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // With no image to show the byte array stays empty, and the extension is still png.
    if (!image.isNull())
        (void)image.save(&buffer, "PNG");
    return {png, QStringLiteral("png")};
}

// Points the picture at another name. The format passed in is the picture's own, since
// setCharFormat replaces the whole format and would otherwise lose its size.
void Rename(QTextDocument& text, int position, QTextImageFormat format, const QString& name)
{
    QTextCursor cursor(&text);
    cursor.setPosition(position);
    // A picture takes up exactly one character, so the selection is one wide and no later position
    // moves.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    format.setName(name);
    cursor.setCharFormat(format);
}

// Links out of the book become their text and the address.
void UnlinkOutside(QTextDocument& text)
{
    struct Link
    {
        int start, end;
        QString href;
        QString label;
    };
    // Links are collected first and changed afterwards, because editing during the walk would
    // upset the block iterators.
    std::vector<Link> links;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            if (!c.isAnchor() && c.anchorHref().isEmpty())
                continue;
            // An address that starts with # points inside the page and stays a link.
            if (c.anchorHref().startsWith(QLatin1Char('#')))
                continue;
            // One link can be split into several fragments, for instance by a bold word. Pieces
            // that touch and share an address are joined, so that the address is added once and
            // not after each piece.
            if (!links.empty() && links.back().end == f.position() && links.back().href == c.anchorHref()) {
                links.back().end += f.length();
                links.back().label += f.text();
            } else {
                links.push_back({f.position(), f.position() + f.length(), c.anchorHref(), f.text()});
            }
        }
    // From last to first: an inserted address moves only the text behind it, so the stored
    // positions of earlier links stay right.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        QTextCursor cursor(&text);
        cursor.setPosition(it->start);
        cursor.setPosition(it->end, QTextCursor::KeepAnchor);
        QTextCharFormat plain;
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        plain.setAnchorNames({});
        cursor.mergeCharFormat(plain);
        QTextCharFormat now = cursor.charFormat();
        // Merging can set properties but not take them away; they are cleared on a copy of the
        // format, which then replaces the old one.
        now.setAnchor(false);
        now.clearProperty(QTextFormat::AnchorHref);
        now.clearProperty(QTextFormat::AnchorName);
        cursor.setCharFormat(now);
        // The address is left out when the text already is the address, or when there is none, as
        // with a bare named anchor.
        if (!it->href.isEmpty() && it->label.trimmed() != it->href) {
            cursor.setPosition(it->end);
            // Inserted in the cleaned format, so that the address does not become part of a link
            // again.
            cursor.insertText(QStringLiteral(" (%1)").arg(it->href), now);
        }
    }
}

// Text as Markdown reads it back unchanged: the characters that would start markup get a backslash (the writer
// of QTextDocument escapes nothing). Code spans are left as they are.
QString EscapeMarkdown(const QString& text, bool blockStart)
{
    static const QString special = QStringLiteral("\\`*_[]<>|~&");
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The backslash is itself in the list, so one that is already in the text is doubled: a*b
        // becomes a\*b, and a\b becomes a\\b.
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    if (blockStart) {
        // What a line may begin with to be a heading, a list item or a quote.
        static const QRegularExpression start(QStringLiteral("^(\\s*)([#+=-]|\\d+(?=[.)]))"));
        const QRegularExpressionMatch m = start.match(out);
        if (m.hasMatch()) {
            // For a number the backslash goes after the digits, since it is the dot or bracket
            // that makes the list: "12) eggs" becomes "12\) eggs". For a sign it goes in front: "#
            // one" becomes "\# one".
            if (m.captured(2).front().isDigit())
                out.insert(m.capturedEnd(2), QLatin1Char('\\'));
            else
                out.insert(m.capturedStart(2), QLatin1Char('\\'));
        }
    }
    return out;
}

// Collects the changed runs first and then replaces them from the end, as UnlinkOutside does with
// its links. Must come after the pictures are renamed, since each backslash moves the text behind
// it.
void EscapeForMarkdown(QTextDocument& text)
{
    struct Run
    {
        int start, length;
        QString escaped;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        bool first = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            // Pictures and fixed-pitch text are left alone, but they still use up the start of the
            // block: a # after them does not begin a line.
            if (c.isImageFormat() || c.fontFixedPitch()) {
                first = false;
                continue;
            }
            const QString escaped = EscapeMarkdown(f.text(), first);
            first = false;
            // Markdown has no underline: the writer's _..._ would read back as italic.
            QTextCharFormat format = c;
            format.setFontUnderline(false);
            format.setUnderlineStyle(QTextCharFormat::NoUnderline);
            // Runs that neither gained a backslash nor had an underline are not touched, which
            // saves needless edits.
            if (escaped != f.text() || c.fontUnderline())
                runs.push_back({f.position(), f.length(), escaped, format});
        }
    }
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        QTextCursor cursor(&text);
        cursor.setPosition(it->start);
        cursor.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(it->escaped, it->format);
    }
}

// Expects the eight digits of an entry key: 20240305 gives 2024-03-05. Also used as the file name,
// so names sort by date.
QString KeyDate(const QString& key)
{
    return key.left(4) + QLatin1Char('-') + key.mid(4, 2) + QLatin1Char('-') + key.mid(6, 2);
}

// Walks the range, giving each entry that keeps text after the topic filter to write (false stops the walk).
void WalkEntries(EntriesTable& table, const BookExportOptions& options, QTextDocument& text,
                 const QTextCharFormat& format, const TopicSectionFilter& filter, ExportSummary& summary,
                 const std::function<bool(const QString& key)>& write)
{
    // Only keeps the sections the filter matches, the other modes exclude them. For All the filter
    // text is empty, whatever the options hold.
    const bool exclude = options.topics != ExportOptions::Topics::Only;
    const QString filterText = options.topics == ExportOptions::Topics::All ? QString() : options.topicFilter;
    const xbase::Status walked = table.Walk(
        [&](const QString& key) {
            // Counts every record visited, including those skipped below; written counts only
            // entries that reached the output.
            ++summary.records;
            if (!IsEntryKey(key)) {
                ++summary.badDates;
                return true;
            }
            const xbase::Result<QByteArray> memo = table.CurrentEntry();
            // A damaged entry is listed by its key and the walk goes on. Other read failures are
            // counted, and only the first one keeps its date and reason.
            if (!memo.ok() && memo.status().code() == xbase::StatusCode::Damaged) {
                summary.damaged.Add(key);
                return true;
            }
            if (!memo.ok()) {
                if (summary.failed++ == 0) {
                    summary.firstFailed = KeyDate(key);
                    summary.firstReason = QString::fromStdString(memo.status().message());
                }
                return true;
            }
            // The document is shared by all entries, so it is prepared anew before each one; an
            // empty memo then leaves it without the previous entry's text.
            PrepareEntryText(text, format);
            if (!memo->isEmpty())
                (void)ReadRtf(text, *memo);
            // An empty filter function is allowed and leaves the entry whole.
            if (filter)
                filter(text, filterText, exclude, !options.topicNames);
            // Checked after filtering, as the filter may have removed everything. An entry of
            // nothing but blanks is skipped, unless it has a picture.
            if (EntryTextLength(text) == 0 || (EntryPlainText(text).trimmed().isEmpty() && PicturesOf(text).empty()))
                return true;
            return write(key);
        },
        options.fromKey, options.toKey);
    text.clear();
    // When a write stopped the walk, that failure is already in the summary and is not reported a
    // second time as a read error.
    if (!walked.ok() && !summary.stopped)
        summary.readError = QString::fromStdString(walked.message());
}

// Writes one file and records a failure; only the first keeps its path and reason. An error that
// IsFolderFailure recognises sets stopped, as the files after it would fail in the same way.
bool Write(const QString& path, const QByteArray& bytes, ExportSummary& summary)
{
    int error = 0;
    QString reason;
    if (WriteTransferFile(path, bytes, &error, &reason))
        return true;
    if (summary.failed++ == 0) {
        summary.firstFailed = path;
        summary.firstReason = reason;
    }
    summary.stopped = IsFolderFailure(error);
    return false;
}

// Goes into the page itself, so that the book needs no second file. The print rules put the title,
// the contents and each year on pages of their own and try to keep a day's entry together.
const char kStyle[] = R"(
body { font-family: serif; max-width: 46em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }
.title { text-align: center; margin: 30vh 0; }
nav ul { list-style: none; }
article { margin-bottom: 2em; }
article p, article li { white-space: pre-wrap; }
article > h4 { font-size: 1.25em; border-bottom: 1px solid #999; padding-bottom: 0.2em; }
article img { max-width: 100%; height: auto; }
@media print {
  body { max-width: none; margin: 0; }
  .title, nav { page-break-after: always; }
  h2 { page-break-before: always; }
  article { page-break-inside: avoid; }
  a { color: inherit; text-decoration: none; }
}
)";

} // namespace

QString EntryMarkdown(QTextDocument& text, const QString& assetPrefix,
                      std::vector<std::pair<QString, QByteArray>>* pictures)
{
    // The list is made before the first rename and stays valid throughout, as renaming moves no
    // text.
    const std::vector<Picture> found = PicturesOf(text);
    int n = 0;
    for (const Picture& p : found) {
        auto [bytes, extension] = PictureFile(text, p.format);
        // The number starts at 1 for each entry: with the prefix assets/2024-03-05- the first PNG
        // is assets/2024-03-05-1.png. The same name serves as the link in the text and as the path
        // to write.
        const QString name = QStringLiteral("%1%2.%3").arg(assetPrefix).arg(++n).arg(extension);
        Rename(text, p.position, p.format, name);
        pictures->emplace_back(name, std::move(bytes));
    }
    EscapeForMarkdown(text);
    return text.toMarkdown(QTextDocument::MarkdownDialectGitHub);
}

QString EntryHtmlBody(QTextDocument& text)
{
    for (const Picture& p : PicturesOf(text)) {
        const auto [bytes, extension] = PictureFile(text, p.format);
        // The file extension is jpg, but the media type is spelled image/jpeg.
        const QString type = extension == QLatin1String("jpg") ? QStringLiteral("jpeg") : extension;
        Rename(text, p.position, p.format,
               QStringLiteral("data:image/%1;base64,").arg(type) + QString::fromLatin1(bytes.toBase64()));
    }
    // After the pictures, because the addresses it inserts would move their positions.
    UnlinkOutside(text);
    const QString html = text.toHtml();
    // Looks for the tag without its closing bracket, since the body tag can carry attributes; the
    // content starts after the next bracket. If no body is found, the cut starts at 0, and a
    // missing end tag makes it run to the end of the text.
    qsizetype start = html.indexOf(QLatin1String("<body"));
    start = start < 0 ? 0 : html.indexOf(QLatin1Char('>'), start) + 1;
    qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    if (end < start)
        end = html.size();
    return html.mid(start, end - start).trimmed();
}

ExportSummary ExportMarkdownFolder(EntriesTable& table, const BookExportOptions& options, const QString& folder,
                                   QTextDocument& text, const QTextCharFormat& format, const TopicSectionFilter& filter)
{
    ExportSummary summary;
    bool assetsMade = false;
    // The callback returns false only when the summary says stopped; a failure of a single file
    // skips that entry and goes on to the next.
    WalkEntries(table, options, text, format, filter, summary, [&](const QString& key) {
        const QString day = KeyDate(key);
        std::vector<std::pair<QString, QByteArray>> pictures;
        const QString markdown = EntryMarkdown(text, QStringLiteral("assets/%1-").arg(day), &pictures);
        if (!pictures.empty() && !assetsMade) {
            // Made at the first entry with a picture, so an export without pictures leaves no
            // empty folder. If it cannot be made the flag stays false, and the next entry with
            // pictures tries again.
            assetsMade = QDir(folder).mkpath(QStringLiteral("assets"));
            (void)QFile::setPermissions(folder + QStringLiteral("assets"),
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The folder and the name are simply joined, so folder must end with a separator. Pictures
        // go first: if one cannot be written, the day gets no .md file and is not counted.
        for (const auto& [name, bytes] : pictures)
            if (!Write(folder + name, bytes, summary))
                return !summary.stopped;
        if (!Write(folder + day + QStringLiteral(".md"), markdown.toUtf8(), summary))
            return !summary.stopped;
        ++summary.written;
        return true;
    });
    return summary;
}

ExportSummary ExportHtmlBook(EntriesTable& table, const BookExportOptions& options, const QString& path,
                             QTextDocument& text, const QTextCharFormat& format, const TopicSectionFilter& filter)
{
    ExportSummary summary;
    const QLocale english(QLocale::English);
    // year -> month -> the days' articles
    std::map<int, std::map<int, QString>> book;
    QString first;
    QString last;
    WalkEntries(table, options, text, format, filter, summary, [&](const QString& key) {
        const JournalDate day = DateFromKey(key);
        QString heading;
        FormatDisplayDate(heading, day, kTitleDisplayFormat);
        const QString date = KeyDate(key);
        // Passing the three values in one arg call fills them in a single pass, so a %1 in an
        // entry's text is not taken for a placeholder. The map keeps years and months in order,
        // while days stand in the order they were walked.
        book[day.Year()][day.Month()] += QStringLiteral("<article id=\"d%1\">\n<h4>%2</h4>\n%3\n</article>\n")
                                             .arg(date, heading.toHtmlEscaped(), EntryHtmlBody(text));
        if (first.isEmpty())
            first = heading;
        last = heading;
        ++summary.written;
        return true;
    });
    // With nothing to show no file is written, and one already at that path is left as it is.
    if (summary.written == 0)
        return summary;
    const QString name = options.journalName.toHtmlEscaped();
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n")
                       .arg(name, QString::fromLatin1(kStyle));
    html += QStringLiteral("<section class=\"title\">\n<h1>%1</h1>\n<p>%2 – %3</p>\n</section>\n")
                .arg(name, first.toHtmlEscaped(), last.toHtmlEscaped());
    html += QStringLiteral("<nav>\n<h2>Contents</h2>\n<ul>\n");
    for (const auto& [year, months] : book) {
        html += QStringLiteral("<li><a href=\"#y%1\">%1</a>\n<ul>\n").arg(year);
        // The link and the heading further down must build the same id: March 2024 is m2024-03 in
        // both, the month padded to two digits.
        for (const auto& [month, days] : months)
            html += QStringLiteral("<li><a href=\"#m%1-%2\">%3 %1</a></li>\n")
                        .arg(year)
                        .arg(month, 2, 10, QLatin1Char('0'))
                        .arg(english.monthName(month));
        html += QStringLiteral("</ul>\n</li>\n");
    }
    html += QStringLiteral("</ul>\n</nav>\n");
    for (const auto& [year, months] : book) {
        html += QStringLiteral("<h2 id=\"y%1\">%1</h2>\n").arg(year);
        for (const auto& [month, days] : months) {
            html += QStringLiteral("<h3 id=\"m%1-%2\">%3 %1</h3>\n")
                        .arg(year)
                        .arg(month, 2, 10, QLatin1Char('0'))
                        .arg(english.monthName(month));
            // The articles are appended, not passed through arg, so percent signs in them stay as
            // they are.
            html += days;
        }
    }
    html += QStringLiteral("</body>\n</html>\n");
    // All entries share this one file, so if it cannot be written, none of them counts as written.
    if (!Write(path, html.toUtf8(), summary))
        summary.written = 0;
    return summary;
}
