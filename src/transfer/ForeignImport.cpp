/*
 * Merges entries read from another journal program into the journal, one journal entry per day. A
 * reader chosen by format delivers a ForeignSource; ImportForeignEntries groups its entries by
 * day, sorts each day by time, looks the day up in the open table, lets ComposeForeignDay build
 * the text and stores it as RTF. One work document is shared by the days and made ready anew for
 * each. A dry run takes the same path as far as the lookup and fills the same summary, from which
 * ForeignImportPreview makes its lines. Topics and the list file are written once, after the last
 * day.
 */
#include "transfer/ForeignImport.h"

#include "dates/DateText.h"
#include "dates/JournalDate.h"
#include "rtf/EntryPictures.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/EntriesTable.h"
#include "store/StoreErrors.h"
#include "topics/ListFileEntries.h"
#include "transfer/DayOneReader.h"
#include "transfer/ImportFiles.h"
#include "transfer/JrnlReader.h"
#include "transfer/MarkdownNotesReader.h"
#include "transfer/RedNotebookReader.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferText.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <algorithm>
#include <map>

namespace {

const QByteArray kListHead = QByteArrayLiteral("Files not imported because entries already existed.\r\n\r\n");

// Control characters other than tab and line ends mean nothing in an entry, and its RTF would not keep them.
QString WithoutControls(QString text)
{
    // Carriage returns stay, because InsertPlainLines takes them off itself where they end a line.
    text.removeIf([](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) ||
               c.unicode() == 0x7F;
    });
    return text;
}

// A fresh format carries no list membership, indent or heading level, so a paragraph made with it
// leaves a list or heading that stands before it.
QTextBlockFormat PlainBlock()
{
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    return block;
}

// The first line continues the paragraph the cursor stands in, and each further line opens a new
// one. "a\r\n\r\nb" gives three paragraphs: "a", an empty one and "b".
void InsertPlainLines(QTextCursor& cursor, const QString& body, const QTextCharFormat& font)
{
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(PlainBlock(), font);
        QString line = lines[i];
        // The split at the line feed leaves the carriage return of a CRLF file at the end of the
        // line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // An empty line needs no text: the block inserted above already is the blank paragraph.
        if (!line.isEmpty())
            cursor.insertText(line, font);
    }
}

void InsertBody(QTextCursor& cursor, const ForeignEntry& entry, const QTextCharFormat& font)
{
    switch (entry.kind) {
    case ForeignEntry::Body::Plain:
        InsertPlainLines(cursor, WithoutControls(entry.body), font);
        break;
    case ForeignEntry::Body::Html:
        cursor.insertHtml(WithoutControls(entry.body));
        break;
    case ForeignEntry::Body::Markdown: {
        // setMarkdown replaces the whole content of a document, so the body is parsed in one of
        // its own and copied over as a fragment. Parsing it in the work document would wipe the
        // sections already there.
        QTextDocument part;
        part.setDefaultFont(font.font());
        // The Markdown reader drops an image that has no alternative text.
        QString body = WithoutControls(entry.body);
        // Only the alternative text changes: "![](a.png)" becomes "![picture](a.png)". The URL
        // stays as it was, since EmbedNamedPictures looks the picture up by it.
        body.replace(QLatin1String("![]("), QLatin1String("![picture]("));
        part.setMarkdown(body, QTextDocument::MarkdownDialectGitHub);
        cursor.insertFragment(QTextDocumentFragment(&part));
        break;
    }
    }
}

// Ends what is there with a paragraph break into a plain paragraph in the journal font.
void NewParagraph(QTextCursor& cursor, const QTextCharFormat& font)
{
    cursor.insertBlock(PlainBlock(), font);
}

// What the RTF of an entry keeps of the formats the HTML and Markdown readers give: a heading's relative size
// as a size in points, fixed pitch as a fixed-pitch face, and a link as its text followed by the address.
void KeepReaderFormats(QTextDocument& text, int from, int to, const QTextCharFormat& font)
{
    // Heading sizes are multiples of this; the document's default font steps in when the format
    // sets no point size.
    const qreal base = font.fontPointSize() > 0 ? font.fontPointSize() : text.defaultFont().pointSizeF();
    struct Change
    {
        int start, end;
        QTextCharFormat format;
        QString address; // to add after the range
    };
    // Changes are collected first and applied afterwards, because setting formats or inserting
    // text during the walk would alter the fragments being iterated.
    std::vector<Change> changes;
    for (QTextBlock block = text.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const int headingLevel = block.blockFormat().headingLevel();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Images keep their format, which EmbedNamedPictures needs to find them by name. A
            // fragment that begins before the range is passed over whole.
            if (f.position() < from || f.position() >= to || f.charFormat().isImageFormat())
                continue;
            QTextCharFormat c = f.charFormat();
            bool changed = false;
            int adjustment =
                c.hasProperty(QTextFormat::FontSizeAdjustment) ? c.intProperty(QTextFormat::FontSizeAdjustment) : 0;
            // Heading levels 1, 2 and 3 give steps 3, 2 and 1; deeper levels give 0. This applies
            // only where the reader set no size step of its own.
            if (headingLevel > 0 && adjustment == 0)
                adjustment = std::max(0, 4 - headingLevel);
            if (adjustment != 0 || headingLevel > 0) {
                static const qreal factors[] = {1.0, 1.2, 1.5, 2.0};
                c.clearProperty(QTextFormat::FontSizeAdjustment);
                // With a base of 10 points, a level 1 heading gets 20, level 2 gets 15, level 3
                // gets 12 and level 4 stays at 10. A negative step is clamped to 0, so text never
                // becomes smaller than the base.
                c.setFontPointSize(base * factors[std::clamp(adjustment, 0, 3)]);
                if (headingLevel > 0)
                    c.setFontWeight(QFont::Bold);
                changed = true;
            }
            // A face the source named itself is kept; only fixed pitch without a family gets one.
            if (c.fontFixedPitch() && !c.hasProperty(QTextFormat::FontFamilies)) {
                c.setFontFamilies({QStringLiteral("Courier New")});
                changed = true;
            }
            QString address;
            if (c.isAnchor() || !c.anchorHref().isEmpty()) {
                const QString href = c.anchorHref();
                c.setAnchor(false);
                c.clearProperty(QTextFormat::AnchorHref);
                changed = true;
                // A link whose text already is its address gets nothing added. Otherwise the
                // address follows the text in parentheses.
                if (!href.isEmpty() && f.text().trimmed() != href)
                    address = href;
            }
            if (changed)
                changes.push_back({f.position(), f.position() + f.length(), c, address});
        }
    }
    // From the last, so that an added address moves nothing still to do.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        QTextCursor cursor(&text);
        cursor.setPosition(it->start);
        cursor.setPosition(it->end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(it->format);
        if (!it->address.isEmpty()) {
            // Moving without KeepAnchor drops the selection; inserting with it still set would
            // replace the link text by the address.
            cursor.setPosition(it->end);
            cursor.insertText(QStringLiteral(" (%1)").arg(it->address), font);
        }
    }
    // Headings are paragraphs of their own size now; their level means nothing to the journal.
    for (QTextBlock block = text.findBlock(from); block.isValid() && block.position() < to; block = block.next())
        if (block.blockFormat().headingLevel() > 0) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.setHeadingLevel(0);
            cursor.setBlockFormat(format);
        }
}

// A block's length counts its paragraph separator, so an empty one has length 1. An empty list
// item does not count as empty, because its bullet shows.
bool IsEmptyBlockAtEnd(const QTextCursor& cursor)
{
    return cursor.block().length() <= 1 && !cursor.block().textList();
}

// Makes a name fit for a heading, which is written as "[topic]": brackets inside it would end the
// heading early, so "a [b]  c" becomes "a (b) c". A name of nothing but spaces or controls comes
// back empty, and callers skip it.
QString TopicOf(const QString& name)
{
    QString topic = WithoutControls(name).simplified();
    topic.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return topic;
}

// The topic-list entry of a topic name: "Topic:Sub" is a subtopic, as a heading reads it.
QString TopicListEntry(const QString& topic)
{
    const qsizetype colon = topic.indexOf(QLatin1Char(':'));
    // A colon at the very start or end leaves one side empty, so such a name stays a plain topic.
    if (colon <= 0 || colon == topic.size() - 1)
        return topic;
    return JoinTopicEntry(topic.left(colon), topic.mid(colon + 1));
}

// Adds the topics the list does not have yet and reports them in added, which must come in empty
// because it also decides whether the file is written at all. Once the list holds kMaxEntries,
// further topics are left out of it; their headings in the entries are not affected.
void AddNewTopics(const QString& topicFilePath, const QStringList& topics, QStringList* added)
{
    QStringList entries = ReadEntryFile(topicFilePath, kTopicPieceLength);
    // Looks at entries as it grows, so a topic added a moment ago is not added again.
    const auto has = [&](const QString& e) {
        return std::any_of(entries.begin(), entries.end(), [&](const QString& x) { return EntriesEqual(x, e); });
    };
    for (const QString& topic : topics) {
        const QString entry = TopicListEntry(topic);
        const QString head = SplitTopicEntry(entry).topic;
        // The main topic goes in ahead of its subtopic, so that "Work:Travel" does not stand in
        // the list without "Work". For a topic without a subtopic both are the same, and the
        // second turn finds it present.
        for (const QString& e : {head, entry}) {
            if (e.isEmpty() || has(e) || entries.size() >= kMaxEntries)
                continue;
            entries << e;
            // Reports the subtopic as its heading spells it, with the colon, not in the form the
            // list file uses.
            added->append(e == head ? head : topic);
        }
    }
    if (added->isEmpty())
        return;
    SortEntries(entries);
    (void)WriteEntryFile(topicFilePath, entries);
}

} // namespace

std::optional<ForeignFormat> ForeignFormatNamed(const QString& name)
{
    // Case is ignored, so "DayOne" and "dayone" name the same format.
    const QString n = name.toLower();
    if (n == QLatin1String("rednotebook"))
        return ForeignFormat::RedNotebook;
    if (n == QLatin1String("jrnl"))
        return ForeignFormat::Jrnl;
    if (n == QLatin1String("dayone"))
        return ForeignFormat::DayOne;
    if (n == QLatin1String("markdown"))
        return ForeignFormat::Markdown;
    return std::nullopt;
}

QString ForeignFormatTitle(ForeignFormat format)
{
    switch (format) {
    case ForeignFormat::RedNotebook:
        return QStringLiteral("RedNotebook");
    case ForeignFormat::Jrnl:
        return QStringLiteral("jrnl");
    case ForeignFormat::DayOne:
        return QStringLiteral("Day One");
    case ForeignFormat::Markdown:
        return QStringLiteral("Markdown notes");
    }
    return {};
}

ForeignSource ReadForeignSource(ForeignFormat format, const QString& path)
{
    switch (format) {
    case ForeignFormat::RedNotebook:
        return ReadRedNotebookFolder(path);
    case ForeignFormat::Jrnl:
        return ReadJrnlFile(path);
    case ForeignFormat::DayOne:
        return ReadDayOneZip(path);
    case ForeignFormat::Markdown:
        return ReadMarkdownNotes(path);
    }
    return {};
}

// Built from the numbers with zero padding and not from a locale's date format, so the lists read
// the same everywhere: 5 April 812 gives "0812-04-05".
QString ListDate(const QDate& day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Also false for a null date, which is how an entry without a usable day arrives; the validity
// test comes first so that only real dates are converted.
bool IsJournalDay(const QDate& day)
{
    return day.isValid() && JournalDate::FromQDate(day).IsInJournalRange();
}

// Works in two passes: the first notes where images stand, the second replaces them one by one.
// Other cursors on the document move along with the changes, but positions held as plain numbers
// do not.
QStringList EmbedNamedPictures(QTextDocument& text, int from, int to, const QHash<QString, ForeignPicture>& pictures,
                               const QTextCharFormat& font)
{
    struct Found
    {
        int position;
        QString name;
    };
    std::vector<Found> found;
    for (QTextBlock block = text.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat() || fragment.position() < from || fragment.position() >= to)
                continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            // An image that already is an object of the entry, such as an embedded picture, is
            // left alone.
            if (EntryObjectKindOf(text, image) != EntryObjectKind::None)
                continue;
            // Neighbouring images of the same format share one fragment, with one character for
            // each image, so a fragment of length 3 stands for three pictures.
            for (int i = 0; i < fragment.length(); ++i)
                found.push_back({fragment.position() + i, image.name()});
        }
    }
    QStringList missing;
    // From the last, so that the positions before stay where they were.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        QTextCursor cursor(&text);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        const auto picture = pictures.constFind(it->name);
        // The name the user knows is preferred; an image the source has no picture for is shown by
        // the name the text uses.
        const QString shown = WithoutControls(picture != pictures.cend() ? picture->name : it->name);
        std::optional<QByteArray> bytes;
        if (picture != pictures.cend() && picture->load)
            bytes = picture->load();
        cursor.removeSelectedText();
        // bytes is only set when the lookup found a picture, so picture->width is not reached with
        // the end iterator.
        if (!bytes || !InsertPicture(cursor, *bytes, picture->width)) {
            cursor.insertText(QStringLiteral("[picture missing: %1]").arg(shown), font);
            // The walk runs backwards, so prepending returns the names in the order of the text. A
            // picture missing in two places is named twice.
            missing.prepend(shown);
        }
    }
    return missing;
}

// The cursor must stand at the end of its document, as later steps move there. Sections are
// written entry by entry, while categories and tags are only collected and follow after the last
// section, so a category used by two entries of the day gets one heading with the items of both.
QStringList ComposeForeignDay(QTextCursor& cursor, const std::vector<const ForeignEntry*>& entries,
                              const QTextCharFormat& font, const QTextCharFormat& topicFont,
                              const std::function<void(const QString& name)>& missing)
{
    QTextDocument& text = *cursor.document();
    QStringList topics;
    struct Category
    {
        QString topic;
        QStringList items;
    };
    std::vector<Category> categories;
    QStringList tags;
    bool first = true;
    for (const ForeignEntry* entry : entries) {
        // The first break ends the section before, the second leaves the blank line.
        if (!first) {
            NewParagraph(cursor, font);
            NewParagraph(cursor, font);
        }
        first = false;
        // An entry with both gives a line like "14:05 Title", the time in the journal font and the
        // title in bold; without either, the section starts with its body.
        if (entry->time.isValid() || !entry->title.isEmpty()) {
            if (entry->time.isValid())
                cursor.insertText(entry->time.toString(QStringLiteral("HH:mm")), font);
            if (!entry->title.isEmpty()) {
                QTextCharFormat bold = font;
                bold.setFontWeight(QFont::Bold);
                if (entry->time.isValid())
                    cursor.insertText(QStringLiteral(" "), font);
                // A title has to fit on one line, so line breaks and runs of spaces in it become
                // single spaces.
                cursor.insertText(WithoutControls(entry->title).simplified(), bold);
            }
            if (!entry->body.trimmed().isEmpty())
                NewParagraph(cursor, font);
        }
        if (!entry->body.trimmed().isEmpty()) {
            const int start = cursor.position();
            InsertBody(cursor, *entry, font);
            const int end = cursor.position();
            // Plain text was inserted in the journal font and has no reader formats to convert.
            if (entry->kind != ForeignEntry::Body::Plain)
                KeepReaderFormats(text, start, end, font);
            // The steps above edit through cursors of their own; what follows belongs at the end
            // of the document.
            cursor.movePosition(QTextCursor::End);
            if (!entry->pictures.isEmpty() || entry->kind != ForeignEntry::Body::Plain)
                for (const QString& name : EmbedNamedPictures(text, start, end, entry->pictures, font))
                    if (missing)
                        missing(name);
            cursor.movePosition(QTextCursor::End);
        }
        for (const ForeignEntry::Category& c : entry->categories) {
            const QString topic = TopicOf(c.name);
            if (topic.isEmpty())
                continue;
            // Names are matched without regard to case and the first spelling wins: "Work" and
            // later "work" share the heading "[Work]".
            auto it = std::find_if(categories.begin(), categories.end(),
                                   [&](const Category& k) { return k.topic.compare(topic, Qt::CaseInsensitive) == 0; });
            if (it == categories.end())
                it = categories.insert(categories.end(), Category{topic, {}});
            for (const QString& item : c.items)
                if (const QString clean = WithoutControls(item).simplified();
                    !clean.isEmpty() && !it->items.contains(clean))
                    it->items << clean;
        }
        for (const QString& tag : entry->tags) {
            const QString topic = TopicOf(tag);
            // A tag gives no second heading when an earlier tag, or a category met so far, has the
            // same name.
            if (!topic.isEmpty() && !tags.contains(topic, Qt::CaseInsensitive) &&
                std::none_of(categories.begin(), categories.end(),
                             [&](const Category& k) { return k.topic.compare(topic, Qt::CaseInsensitive) == 0; }))
                tags << topic;
        }
    }
    // Categories with items first, then the bare headings of tags and empty categories.
    std::stable_partition(categories.begin(), categories.end(), [](const Category& c) { return !c.items.isEmpty(); });
    // True when something stands before the headings: text of this day, or the existing entry in
    // an append. When it is false, the first heading uses the document's first paragraph and no
    // blank line is left above it.
    bool any = !IsEmptyBlockAtEnd(cursor) || cursor.position() > 0;
    const auto heading = [&](const QString& topic) {
        if (any)
            NewParagraph(cursor, font);
        any = true;
        cursor.insertText(QLatin1Char('[') + topic + QLatin1Char(']'), topicFont);
        topics << topic;
    };
    for (const Category& c : categories) {
        heading(c.topic);
        if (c.items.isEmpty())
            continue;
        NewParagraph(cursor, font);
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        // Turns the empty paragraph just made into the first bullet.
        cursor.createList(bullets);
        for (qsizetype i = 0; i < c.items.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(cursor.blockFormat(), font);
            cursor.insertText(c.items[i], font);
        }
    }
    for (const QString& tag : tags)
        heading(tag);
    return topics;
}

// Expects an open table. A refused source returns before the table is touched. A failure or a
// cancel later on ends the loop but not the function, so the topics and the list still cover the
// days that were done, and those days stay written.
ForeignImportSummary ImportForeignEntries(EntriesTable& table, const ForeignSource& source,
                                          const ForeignImportRequest& request, QTextDocument& text,
                                          const QTextCharFormat& font, const QTextCharFormat& topicFont,
                                          const QString& topicFilePath)
{
    ForeignImportSummary summary;
    if (!source.error.isEmpty()) {
        summary.error = source.error;
        return summary;
    }
    summary.notes = source.notes;
    // Ordered by date, which gives the order of writing and the first and last day. The pointers
    // refer into source.entries, which must stay unchanged during the import.
    std::map<QDate, std::vector<const ForeignEntry*>> days;
    for (const ForeignEntry& entry : source.entries) {
        if (!IsJournalDay(entry.day)) {
            // An invalid date cannot be printed, so the note names the place in the source
            // instead.
            summary.notes << QStringLiteral("%1: %2: the date is outside the years 100 to 9999; not imported")
                                 .arg(source.path, entry.day.isValid() ? ListDate(entry.day) : entry.origin);
            continue;
        }
        days[entry.day].push_back(&entry);
        ++summary.entries;
        summary.pictures += static_cast<int>(entry.pictures.size());
    }
    for (auto& [day, list] : days)
        std::stable_sort(list.begin(), list.end(), [](const ForeignEntry* a, const ForeignEntry* b) {
            // Entries without a time come first, and equal times keep the order of the source:
            // 14:05, none, 09:30 becomes none, 09:30, 14:05.
            if (a->time.isValid() != b->time.isValid())
                return !a->time.isValid();
            return a->time < b->time;
        });
    summary.days = static_cast<int>(days.size());
    if (!days.empty()) {
        summary.first = days.begin()->first;
        summary.last = days.rbegin()->first;
    }

    QByteArray list = kListHead;
    QStringList topics;
    int done = 0;
    for (const auto& [day, entries] : days) {
        const QString key = FormatDateKey(JournalDate::FromQDate(day));
        const QString shown = ListDate(day);
        // Asked before anything of the day is looked up or written, so a cancel leaves no day half
        // done. done counts the days already passed, 0 at the first call.
        if (!request.dryRun && request.progress && request.progress(done, summary.days, day)) {
            summary.cancelled = true;
            break;
        }
        // Counts skipped and refused days too, so that progress reaches the total; summary.written
        // counts only stored ones.
        ++done;
        // Also places the table on the day's record, which CurrentEntry reads further down.
        const xbase::Result<bool> exists = table.Seek(key);
        if (!exists.ok()) {
            summary.error = NoteFailure(exists.status());
            break;
        }
        if (*exists)
            summary.existing << shown;
        if (*exists && request.existing == ExistingDay::Skip) {
            summary.skipped << shown;
            list += (source.path + QStringLiteral(": ") + shown).toUtf8() + "\r\n";
            continue;
        }
        // A dry run has learned by now whether the day exists, which is what the preview needs.
        if (request.dryRun)
            continue;
        PrepareEntryText(text, font);
        QTextCursor cursor(&text);
        if (*exists) {
            // A damaged entry may yet be had back (with the journal's right header, say): it is not replaced unseen,
            // nor added to.
            const xbase::Result<QByteArray> memo = table.CurrentEntry();
            // Checked for Replace as well as Append; the day gets a note and the import goes on
            // with the next one.
            if (!memo.ok()) {
                summary.notes << QStringLiteral("%1: %2: %3; not imported")
                                     .arg(source.path, shown,
                                          memo.status().code() == xbase::StatusCode::Damaged
                                              ? QStringLiteral("the entry of that day is damaged and is kept as it is")
                                              : NoteFailure(memo.status()));
                continue;
            }
            if (request.existing == ExistingDay::Append && !memo->isEmpty())
                (void)ReadRtf(text, *memo);
        }
        if (*exists && request.existing == ExistingDay::Append) {
            // Reading the old entry changed the document under the cursor. The two breaks that
            // follow end its last paragraph and leave a blank line.
            cursor.movePosition(QTextCursor::End);
            NewParagraph(cursor, font);
            NewParagraph(cursor, font);
        }
        topics << ComposeForeignDay(cursor, entries, font, topicFont, [&](const QString& name) {
            summary.notes << QStringLiteral("%1: %2: picture missing: %3").arg(source.path, shown, name);
        });
        const xbase::Status written = table.WriteEntry(key, WriteRtf(text));
        if (!written.ok()) {
            summary.error = NoteFailure(written);
            break;
        }
        ++summary.written;
    }
    // Reached after a cancel or a failure as well, so the work document does not keep the last
    // day's text.
    text.clear();
    if (request.dryRun)
        return summary;

    // Topics of several days repeat; differences that only EntriesEqual sees through are left to
    // AddNewTopics.
    topics.removeDuplicates();
    if (!topics.isEmpty() && !topicFilePath.isEmpty())
        AddNewTopics(topicFilePath, topics, &summary.newTopics);
    if (!summary.notes.isEmpty()) {
        list += "\r\nImported in part or not at all:\r\n\r\n";
        for (const QString& note : summary.notes)
            list += note.toUtf8() + "\r\n";
    }
    // A source that names no list folder gets no list. Where there is one, the list is written
    // even if no day was skipped, and then holds just its head and the notes, if there are any.
    if (!source.listFolder.isEmpty()) {
        int error = 0;
        QString reason;
        if (!WriteTransferFile(QDir(source.listFolder).filePath(QString::fromLatin1(kImportListName)), list, &error,
                               &reason))
            summary.notes << QStringLiteral("%1 could not be written (%2).").arg(kImportListName, reason);
    }
    return summary;
}

namespace {

// The first days of a list and how many more, so that a preview of years stays readable.
QString ShortList(const QStringList& days, bool shortened)
{
    constexpr int kShown = 10;
    // Exactly ten days are still named in full; 13 give the first ten and " and 3 more".
    if (!shortened || days.size() <= kShown)
        return days.join(QStringLiteral(", "));
    return days.mid(0, kShown).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(days.size() - kShown);
}

} // namespace

QStringList ForeignImportPreview(const ForeignImportSummary& summary, ExistingDay existing, bool shortened)
{
    QStringList lines;
    const auto count = [](qsizetype n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    lines << QStringLiteral("%1, %2, %3")
                 .arg(count(summary.days, "day", "days"), count(summary.entries, "entry", "entries"),
                      count(summary.pictures, "picture", "pictures"));
    // Without days the first and last dates are null and there is no range to show.
    if (summary.days > 0)
        lines << QStringLiteral("From %1 to %2").arg(ListDate(summary.first), ListDate(summary.last));
    if (!summary.existing.isEmpty()) {
        const char* what = existing == ExistingDay::Skip      ? "skipped"
                           : existing == ExistingDay::Replace ? "replaced"
                                                              : "added to";
        lines << QStringLiteral("%1 already %2 an entry and will be %3: %4")
                     .arg(count(summary.existing.size(), "day", "days"),
                          QLatin1String(summary.existing.size() == 1 ? "has" : "have"), QLatin1String(what),
                          ShortList(summary.existing, shortened));
    }
    // With 25 notes the short form shows 20 and "and 5 more"; with fewer than 20, mid stops at the
    // end of the list.
    const qsizetype notesShown = shortened ? 20 : summary.notes.size();
    for (const QString& note : summary.notes.mid(0, notesShown))
        lines << note;
    if (summary.notes.size() > notesShown)
        lines << QStringLiteral("and %1 more").arg(summary.notes.size() - notesShown);
    return lines;
}
