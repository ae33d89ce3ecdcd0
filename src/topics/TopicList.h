#pragma once

#include "store/AtomicFile.h"
#include "topics/ListFileEntries.h"

#include <QString>
#include <QStringList>

#include <optional>

class CUserPrompts;

// A list of entries kept in a file beside the journal, as the Topic List and Bookmarks dialogs hold it: loaded
// when the dialog opens and saved after each change. A save that fails tells the user and keeps the change in
// memory; the file keeps what it held.
class CListFile
{
public:
    CListFile(CUserPrompts& prompts, int pieceLength, QString saveFailure);
    virtual ~CListFile() = default;

    // Stores the path and reads the file; a missing or unreadable file gives an empty list, without a message.
    void Load(const QString& path);
    // Writes the entries in list order; "Can't open ... file" when that fails.
    bool Save();

    const QStringList& Entries() const { return m_entries; }
    const QString& Path() const { return m_path; }
    // The first entry equal to text, ignoring the case of A-Z; -1 when there is none.
    int Find(const QString& text) const;

    // Tests stand in for the write of the file (to fail it as a full disk would).
    void SetWriteHookForTesting(AtomicWriteHook hook) { m_writeHook = std::move(hook); }

protected:
    bool IsValidRow(int row) const { return row >= 0 && row < m_entries.size(); }
    // Sorts, saves and returns the row of text after the sort.
    int SortAndSave(const QString& text);

    CUserPrompts& m_prompts;
    QStringList m_entries;

private:
    int m_pieceLength;
    QString m_saveFailure;
    QString m_path;
    AtomicWriteHook m_writeHook;
};

// What Add asks: "New topic" (a name) or "New subtopic" (a name under the highlighted topic).
struct NewTopicAnswer
{
    bool subtopic = false;
    QString name;
};

// The Topic List's own dialogs, so its operations stay free of widgets: the "Add a new topic" dialog (locked
// offers only a new topic) and "Topic Ideas" (the chosen predefined list's path, empty when none was
// highlighted). Nothing on Cancel.
class CTopicListDialogs
{
public:
    virtual ~CTopicListDialogs() = default;
    virtual std::optional<NewTopicAnswer> AskNewTopic(bool locked) = 0;
    virtual std::optional<QString> ChooseTopicIdeas() = 0;
};

// The operations of the Topic List dialog over its entries. Each takes the highlighted row (-1 for none) and
// returns the row to highlight after the list is refilled, or nothing when the list did not change.
class CTopicList : public CListFile
{
public:
    explicit CTopicList(CUserPrompts& prompts);

    std::optional<int> Add(int highlighted, CTopicListDialogs& dialogs);
    std::optional<int> Edit(int highlighted);
    std::optional<int> Delete(int highlighted);
    std::optional<int> MergeIdeas(CTopicListDialogs& dialogs);
    // The chosen topic and subtopic of Select: both empty when nothing is highlighted.
    TopicEntryParts Select(int highlighted) const;
};

// The bookmarks of a journal: "Description<FF>YYYYMMDD", shown as "Description (Mar 4, 1998)".
class CBookmarkList : public CListFile
{
public:
    explicit CBookmarkList(CUserPrompts& prompts);

    // The bookmark as the list shows it; a date part that is no valid key shows the description alone.
    static QString DisplayText(const QString& bookmark);
    // The day key of a bookmark, or empty text when its date part is no valid key.
    static QString DayKeyOf(const QString& bookmark);

    // Adds a bookmark for dayKey (the day in view when the dialog opened).
    std::optional<int> Add(const QString& dayKey);
    std::optional<int> Edit(int highlighted);
    std::optional<int> Delete(int highlighted);
    // Go To: the highlighted bookmark's day key (empty when its date is none), or dayInView when nothing is
    // highlighted.
    QString GoTo(int highlighted, const QString& dayInView) const;
};
