/*
 * Carries out the changes a user makes to the topic and bookmark lists, on entries held in memory
 * and written back after a change. An operation checks the highlighted row, asks its question,
 * alters the entries, sorts them if their order may have changed, saves, and returns the row to
 * highlight. Load must come first, since it sets the path that saving writes to. Rows are
 * positions in the current order, so one kept from before a change may point at another entry
 * afterwards.
 */
#include "topics/TopicList.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kTopicListFull = QStringLiteral("The topic list is full.");
const QString kBookmarkListFull = QStringLiteral("The bookmark list is full.");

// The edit line takes what is typed up to the limit but shows a longer name from a hand-edited file whole.
int EditLimit(int limit, const QString& initial)
{
    return std::max(limit, int(initial.size()));
}

} // namespace

CListFile::CListFile(CUserPrompts& prompts, int pieceLength, QString saveFailure)
    : m_prompts(prompts), m_pieceLength(pieceLength), m_saveFailure(std::move(saveFailure))
{}

void CListFile::Load(const QString& path)
{
    // The path is kept even when the file can't be read, so a later Save has a place to write a
    // new list.
    m_path = path;
    m_entries = ReadEntryFile(path, m_pieceLength);
}

bool CListFile::Save()
{
    if (WriteEntryFile(m_path, m_entries, m_writeHook))
        return true;
    m_prompts.ShowMessage(m_saveFailure);
    return false;
}

int CListFile::Find(const QString& text) const
{
    // Entries that differ just in case count as equal, so with both "Work" and "work" in the list
    // the upper row is returned for either.
    for (int i = 0; i < m_entries.size(); ++i)
        if (EntriesEqual(m_entries.at(i), text))
            return i;
    return -1;
}

int CListFile::SortAndSave(const QString& text)
{
    // The sort must come before Find, because it moves the entry just added or edited. A failed
    // save doesn't alter the result: the entry is in memory, so its row is still returned.
    SortEntries(m_entries);
    (void)Save();
    return std::max(Find(text), 0);
}

CTopicList::CTopicList(CUserPrompts& prompts)
    : CListFile(prompts, kTopicPieceLength, QStringLiteral("Can't open topic file"))
{}

std::optional<int> CTopicList::Add(int highlighted, CTopicListDialogs& dialogs)
{
    // The limit is checked before the dialog opens, so the user isn't asked for a name that can't
    // be stored.
    if (m_entries.size() >= kMaxEntries) {
        m_prompts.ShowMessage(kTopicListFull);
        return std::nullopt;
    }
    // A new subtopic needs a topic to go under, so the choice is locked when no row or a subtopic
    // row is highlighted.
    const bool locked = !IsValidRow(highlighted) || IsSubtopicEntry(m_entries.at(highlighted));
    const std::optional<NewTopicAnswer> answer = dialogs.AskNewTopic(locked);
    if (!answer || answer->name.isEmpty())
        return std::nullopt;
    // Testing locked again guards the lookup: with highlighted at -1, at() would be out of range.
    // With "Work" highlighted, the subtopic answer "Zoo" becomes "Work<FF>Zoo".
    const QString entry = (answer->subtopic && !locked)
                              ? JoinTopicEntry(SplitTopicEntry(m_entries.at(highlighted)).topic, answer->name)
                              : answer->name;
    m_entries.append(entry);
    return SortAndSave(entry);
}

std::optional<int> CTopicList::Edit(int highlighted)
{
    if (!IsValidRow(highlighted))
        return std::nullopt;
    // These parts are copies, and the renaming below relies on that: it compares against the old
    // topic after the highlighted row has been overwritten.
    const TopicEntryParts parts = SplitTopicEntry(m_entries.at(highlighted));
    const bool subtopic = IsSubtopicEntry(m_entries.at(highlighted));
    const QString& initial = subtopic ? parts.subtopic : parts.topic;
    const std::optional<QString> text =
        m_prompts.PromptText(subtopic ? QStringLiteral("Edit subtopic") : QStringLiteral("Edit topic"),
                             EditLimit(kTopicNameMaxLength, initial), initial);
    if (!text || text->isEmpty())
        return std::nullopt;
    QString changed;
    if (subtopic) {
        changed = JoinTopicEntry(parts.topic, *text);
        m_entries[highlighted] = changed;
    } else {
        changed = *text;
        m_entries[highlighted] = changed;
        // The run of subtopics directly below goes with its topic; the first entry of another topic (case
        // counts) ends it.
        for (int i = highlighted + 1; i < m_entries.size(); ++i) {
            const QString& entry = m_entries.at(i);
            const TopicEntryParts following = SplitTopicEntry(entry);
            if (following.topic != parts.topic)
                break;
            // Renaming "Work" to "Job" turns "Work<FF>Zoo" into "Job<FF>Zoo"; a repeated "Work"
            // entry within the run is renamed too.
            m_entries[i] = IsSubtopicEntry(entry) ? JoinTopicEntry(changed, following.subtopic) : changed;
        }
    }
    return SortAndSave(changed);
}

std::optional<int> CTopicList::Delete(int highlighted)
{
    if (!IsValidRow(highlighted)) {
        m_prompts.ShowMessage(QStringLiteral("No topic to delete"));
        return std::nullopt;
    }
    // This refers into the list itself, so it must not be used once entries are removed.
    const QString& entry = m_entries.at(highlighted);
    const bool subtopic = IsSubtopicEntry(entry);
    const QString question = QStringLiteral("Delete the highlighted ") +
                             (subtopic ? QStringLiteral("subtopic?")
                                       : QStringLiteral("topic?\n\nDoing so will delete its subtopics as well."));
    if (!m_prompts.ConfirmYesNo(question))
        return std::nullopt;
    // The rows from highlighted up to, but not including, end are removed. For "Work",
    // "Work<FF>A", "Work<FF>B", "Zoo" with row 0 highlighted, end reaches 3 and "Zoo" stays; for a
    // subtopic it remains one past the row.
    int end = highlighted + 1;
    if (!subtopic) {
        // Only the topic's own run: an entry of another topic (A-Z compared without case) ends it, so orphaned
        // subtopics of a topic that is gone stay where they are.
        while (end < m_entries.size() && EntriesEqual(SplitTopicEntry(m_entries.at(end)).topic, entry))
            ++end;
    }
    // Removing entries leaves the rest in order, so no sort is needed before saving.
    m_entries.remove(highlighted, end - highlighted);
    (void)Save();
    return 0;
}

std::optional<int> CTopicList::MergeIdeas(CTopicListDialogs& dialogs)
{
    const std::optional<QString> chosen = dialogs.ChooseTopicIdeas();
    if (!chosen)
        return std::nullopt;
    if (!m_prompts.AskYesNo(
            QStringLiteral("Are you sure you want to combine these topics in with your existing topic list?") +
            QStringLiteral("\n\nYou can always add or delete individual topics (or subtopics) later.")))
        return std::nullopt;
    QFile file(*chosen);
    // The path is empty when no predefined list was highlighted; the entries then stay as they
    // are, as they do when the file can't be opened.
    if (chosen->isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The title is cut off as bytes, before lines are split into pieces, so the tail of a title
    // longer than 104 characters can't turn into a topic. A file without an LF is just a title and
    // adds nothing.
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const QByteArray topics = firstLineEnd < 0 ? QByteArray() : bytes.mid(firstLineEnd + 1);
    // Only the room left is filled: with 990 entries held, at most 10 are added. The lower bound
    // of 0 covers a list already at or over the limit. Topics present in both lists are kept
    // twice.
    m_entries += EntriesFromBytes(topics, kTopicPieceLength, std::max(0, kMaxEntries - int(m_entries.size())));
    SortEntries(m_entries);
    (void)Save();
    return 0;
}

TopicEntryParts CTopicList::Select(int highlighted) const
{
    if (!IsValidRow(highlighted))
        return {};
    return SplitTopicEntry(m_entries.at(highlighted));
}

CBookmarkList::CBookmarkList(CUserPrompts& prompts)
    : CListFile(prompts, kBookmarkPieceLength, QStringLiteral("Can't open bookmark file"))
{}

QString CBookmarkList::DayKeyOf(const QString& bookmark)
{
    const QString key = SplitTopicEntry(bookmark).subtopic;
    // Exactly eight digits 0-9 must be present before the date is parsed: "19980304" goes on,
    // "1998034" and "1998-3-4" don't.
    if (key.size() != 8 || !std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    // Eight digits may still form no valid date, so the parsed result decides.
    return DateFromKey(key).IsValid() ? key : QString();
}

QString CBookmarkList::DisplayText(const QString& bookmark)
{
    const QString description = SplitTopicEntry(bookmark).topic;
    const QString key = DayKeyOf(bookmark);
    if (key.isEmpty())
        return description;
    QString date;
    FormatDisplayDate(date, key, kBookmarkDisplayFormat);
    return description + QStringLiteral(" (") + date + QLatin1Char(')');
}

std::optional<int> CBookmarkList::Add(const QString& dayKey)
{
    // As with topics, a full list is reported before the user is asked to type.
    if (m_entries.size() >= kMaxEntries) {
        m_prompts.ShowMessage(kBookmarkListFull);
        return std::nullopt;
    }
    const std::optional<QString> text = m_prompts.PromptText(QStringLiteral("Enter a bookmark for the current entry"),
                                                             kBookmarkTextMaxLength, QString());
    if (!text || text->isEmpty())
        return std::nullopt;
    // The day goes in as the second part, so bookmarks sort by description first and, for equal
    // descriptions, by date.
    const QString bookmark = JoinTopicEntry(*text, dayKey);
    m_entries.append(bookmark);
    return SortAndSave(bookmark);
}

std::optional<int> CBookmarkList::Edit(int highlighted)
{
    if (!IsValidRow(highlighted))
        return std::nullopt;
    const TopicEntryParts parts = SplitTopicEntry(m_entries.at(highlighted));
    const std::optional<QString> text = m_prompts.PromptText(
        QStringLiteral("Edit bookmark"), EditLimit(kBookmarkTextMaxLength, parts.topic), parts.topic);
    if (!text || text->isEmpty())
        return std::nullopt;
    // Just the description is editable; the date part is carried over as it was, even when it is
    // no valid key.
    const QString bookmark = JoinTopicEntry(*text, parts.subtopic);
    m_entries[highlighted] = bookmark;
    return SortAndSave(bookmark);
}

std::optional<int> CBookmarkList::Delete(int highlighted)
{
    if (!IsValidRow(highlighted)) {
        m_prompts.ShowMessage(QStringLiteral("No bookmark to delete"));
        return std::nullopt;
    }
    if (!m_prompts.ConfirmYesNo(QStringLiteral("Delete the highlighted bookmark?")))
        return std::nullopt;
    m_entries.removeAt(highlighted);
    (void)Save();
    return 0;
}

QString CBookmarkList::GoTo(int highlighted, const QString& dayInView) const
{
    // Without a highlighted row the day in view is the answer, so an empty result means that the
    // highlighted bookmark has no valid date.
    if (!IsValidRow(highlighted))
        return dayInView;
    return DayKeyOf(m_entries.at(highlighted));
}
