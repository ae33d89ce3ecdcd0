/*
 * Carries out the two topic menu commands: each gives a dialog the path of a list file found from
 * the document's store, then applies the answer to the caret or to the day in view.
 */
#include "topics/TopicMenuActions.h"

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "doc/JournalFont.h"
#include "store/CJournalStore.h"
#include "topics/TopicFilter.h"
#include "topics/TopicSections.h"

#include <QTextCursor>

bool InsertTopicHeading(CJournalDoc& doc, QTextCursor& caret, CTopicsDialogs& dialogs)
{
    const std::optional<TopicEntryParts> chosen = dialogs.ChooseTopic(TopicFilePath(doc.Store()));
    // A subtopic without a topic still passes and becomes "[:Subtopic]"; two empty strings count
    // as no choice.
    if (!chosen || (chosen->topic.isEmpty() && chosen->subtopic.isEmpty()))
        return false;
    InsertTopicHeadingAt(caret, TopicHeadingText(chosen->topic, chosen->subtopic),
                         JournalFontFormat(doc.Store().Header().topicFont));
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
