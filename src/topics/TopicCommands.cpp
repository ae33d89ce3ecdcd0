/*
 * Carries out two journal commands: inserting a topic heading at the caret and going to a
 * bookmarked day. Both ask their dialog first, passing it the path of the journal's list file, and
 * return false when nothing is chosen. The heading takes its look from the topic font in the
 * journal's header, converted to a character format.
 */
#include "topics/TopicCommands.h"

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "topics/TopicFilter.h"
#include "topics/TopicSections.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>

QTextCharFormat CharFormatFromFontSpec(const EntryFontSpec& font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.Face()});
    // The height counts twentieths of a point, so 240 gives 12 points; zero or less leaves the
    // size unset.
    if (font.height > 0)
        format.setFontPointSize(font.height / 20.0);
    // Red is in the low byte: 0x0000FF is pure red, 0xFF0000 pure blue.
    const std::uint32_t c = font.colour;
    format.setForeground(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    return format;
}

bool InsertTopicHeading(CJournalDoc& doc, QTextCursor& caret, CTopicsDialogs& dialogs)
{
    const std::optional<TopicEntryParts> chosen = dialogs.ChooseTopic(TopicFilePath(doc.Store()));
    // CTopicList::Select gives two empty parts when no row is highlighted, which counts as no
    // choice here.
    if (!chosen || (chosen->topic.isEmpty() && chosen->subtopic.isEmpty()))
        return false;
    InsertTopicHeadingAt(caret, TopicHeadingText(chosen->topic, chosen->subtopic),
                         CharFormatFromFontSpec(doc.Store().Header().topicFont));
    return true;
}

bool GoToBookmark(CJournalDoc& doc, CTopicsDialogs& dialogs, CUserPrompts& prompts)
{
    const std::optional<QString> key =
        dialogs.ChooseBookmark(BookmarkFilePath(doc.Store()), FormatDateKey(doc.CurrentDay()));
    if (!key)
        return false;
    return doc.GoToDay(DateFromKey(*key), prompts);
}
