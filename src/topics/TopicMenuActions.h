#pragma once

#include "topics/ListFileEntries.h"

#include <QString>
#include <QTextCharFormat>

#include <optional>

class CJournalDoc;
class CUserPrompts;
class QTextCursor;
struct EntryFontSpec;

// The Topic List and Bookmarks dialogs as the document's commands use them; the Qt implementation shows the real
// dialogs, tests script them.
class CTopicsDialogs
{
public:
    virtual ~CTopicsDialogs() = default;
    // The Topic List over the topic file: the chosen topic and subtopic on Select, nothing on Close.
    virtual std::optional<TopicEntryParts> ChooseTopic(const QString& topicFilePath) = 0;
    // Bookmarks over the bookmark file for the day in view: the day key to go to on Go To, nothing on Close.
    virtual std::optional<QString> ChooseBookmark(const QString& bookmarkFilePath, const QString& dayKey) = 0;
};

// Topic list (Ctrl+T): the chosen topic's heading goes at the start of the caret's paragraph in the journal's
// topic font, as one undoable edit, and the caret ends at the paragraph's first character. Close, or Select on an
// empty list, inserts nothing. Returns true when a heading was inserted.
bool InsertTopicHeading(CJournalDoc& doc, QTextCursor& caret, CTopicsDialogs& dialogs);

// Bookmarks (Ctrl+M): on Go To the document moves to the bookmark's day through GoToDay (a bookmark whose date is
// no real day moves nothing). Returns true when the day was changed hands.
bool GoToBookmark(CJournalDoc& doc, CTopicsDialogs& dialogs, CUserPrompts& prompts);
