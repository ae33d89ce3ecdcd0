/*
 * Runs searches over real journals on disk and checks what they leave behind. SearchJournal saves
 * the day in view, scans the entries and writes the hits to a result table, which ResultRows reads
 * back as "key|context" strings. LocateEntries and RepeatLastLocate put the dialogs around that,
 * played here by a scripted class. The document keeps the name of its result table from one search
 * to the next, so a later search replaces the rows and Repeat can show them again. The last tests
 * call the scan directly and hold several workers to the result expected of one.
 */
#include "locate/LocateSearch.h"
#include "dates/DateText.h"
#include "locate/LocateTestJournal.h"
#include "locate/SearchResultTable.h"
#include "rtf/EntryText.h"
#include "store/CJournalStore.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>
#include <pwd.h>
#include <sys/stat.h>

using locatetest::ResultRows;
using locatetest::TestJournal;

namespace {

// Plays the user's part: criteria are taken from a queue, and an empty queue stands for a
// cancelled dialog. The rows offered for choice are recorded.
class ScriptedLocateDialogs : public CLocateDialogs
{
public:
    std::optional<LocateCriteria> EditCriteria(CUserPrompts&) override
    {
        ++criteriaShown;
        if (criteria.empty())
            return std::nullopt;
        auto c = criteria.front();
        criteria.pop_front();
        return c;
    }
    std::optional<JournalDate> ChooseSearchResult(const QString& tablePath) override
    {
        // The rows are copied now, since the next search puts its own into the same table.
        shownRows.push_back(ResultRows(tablePath));
        return choice;
    }

    std::deque<LocateCriteria> criteria;
    // Unlike the criteria this is not used up: it answers each later call too, until a test resets
    // it.
    std::optional<JournalDate> choice;
    int criteriaShown = 0;
    std::vector<QStringList> shownRows;
};

// The context column is 80 characters wide and is read back with its trailing spaces. Longer text
// would not be cut here, so callers shorten it themselves.
QString Padded(const QString& text)
{
    return text.leftJustified(80, QLatin1Char(' '));
}

LocateCriteria Words(const QString& all)
{
    LocateCriteria c;
    c.allWords = all;
    return c;
}

class LocateSearchTest : public ::testing::Test
{
protected:
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two references below are taken from it.
    TestJournal journal;
    ScriptedPrompts& prompts = journal.Prompts();
    CJournalDoc& doc = journal.Doc();
};

TEST_F(LocateSearchTest, HitsInDateOrderWithTheirContexts)
{
    // Written out of date order on purpose, so that the order of the rows has to come from the
    // search.
    ASSERT_TRUE(journal.Write({{"19980305", "Dear diary\nIt was raining, colder today."},
                               {"19980301", "Sunny and warm."},
                               {"19980310", "Raining again"}}));
    ASSERT_TRUE(SearchJournal(doc, Words("rain"), prompts));
    EXPECT_EQ(ResultRows(doc.ResultTableName()),
              (QStringList{"19980305|" + Padded("Dear diary  It was raining, colder today."),
                           "19980310|" + Padded("Raining again")}));
    EXPECT_EQ(QFileInfo(doc.ResultTableName()).fileName(), "QRS}{1.dbf");
    EXPECT_EQ(QFileInfo(doc.ResultTableName()).absolutePath(), QFileInfo(journal.Folder()).absoluteFilePath());
    // The word struct is needed because stat is also the name of a function; the empty braces set
    // the fields to zero.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(doc.ResultTableName()).constData(), &st), 0);
    // The table holds text from the diary, so only its owner may read or write it. The mask drops
    // the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(prompts.Waits().size(), 1u);
    EXPECT_EQ(prompts.Waits()[0]->line1, "Searching...");
    EXPECT_TRUE(prompts.Waits()[0]->closed);

    // Every field empty lists every entry; a reversed range lists none.
    ASSERT_TRUE(SearchJournal(doc, LocateCriteria{}, prompts));
    EXPECT_EQ(ResultRows(doc.ResultTableName()).size(), 3);
    LocateCriteria reversed;
    // The dates count only with range at 1. They are set directly here, without the check that
    // reads them from text.
    reversed.range = 1;
    reversed.startDate = JournalDate(1998, 3, 5);
    reversed.endDate = JournalDate(1998, 3, 1);
    ASSERT_TRUE(SearchJournal(doc, reversed, prompts));
    EXPECT_TRUE(ResultRows(doc.ResultTableName()).isEmpty());

    LocateCriteria range;
    range.range = 1;
    range.startDate = JournalDate(1998, 3, 2);
    // The end day belongs to the range: March 5 and March 10 are found, March 1 lies before the
    // start.
    range.endDate = JournalDate(1998, 3, 10);
    ASSERT_TRUE(SearchJournal(doc, range, prompts));
    EXPECT_EQ(ResultRows(doc.ResultTableName()).size(), 2);
}

TEST_F(LocateSearchTest, ContextOfALongEntryAndAPhraseAcrossAParagraph)
{
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QChar(u'a' + i % 26);
    ASSERT_TRUE(journal.Write({{"20240101", longText}, {"20240102", "We went\nto the sea"}}));
    LocateCriteria phrase;
    phrase.phrase = QStringLiteral("went to the");
    // The result says whether the search could run, not whether it found anything, so it is true
    // with no rows as well.
    ASSERT_TRUE(SearchJournal(doc, phrase, prompts));
    EXPECT_TRUE(ResultRows(doc.ResultTableName()).isEmpty());
    ASSERT_TRUE(SearchJournal(doc, Words("abc"), prompts));
    EXPECT_EQ(ResultRows(doc.ResultTableName()), QStringList{"20240101|" + longText.left(80)});
}

TEST_F(LocateSearchTest, TheResultTableNameIsTheFirstFreeAndIsKeptUntilTheJournalCloses)
{
    // With the first name taken the search has to move on to number 2 and leave this file as it
    // is.
    ASSERT_TRUE(testfiles::WriteAll(journal.Path("QRS}{1.dbf"), "someone else's"));
    ASSERT_TRUE(journal.Write({{"20240101", "one"}}));
    ASSERT_TRUE(SearchJournal(doc, LocateCriteria{}, prompts));
    const QString name = doc.ResultTableName();
    EXPECT_EQ(QFileInfo(name).fileName(), "QRS}{2.dbf");
    // A search without hits still writes its table, so the row of the search before it does not
    // linger.
    ASSERT_TRUE(SearchJournal(doc, Words("nothing"), prompts));
    EXPECT_EQ(doc.ResultTableName(), name);
    EXPECT_TRUE(ResultRows(name).isEmpty()); // replaced by the new search
    EXPECT_TRUE(QFile::exists(journal.Path("QRS}{2.cdx")));

    // Closing the document removes the table and its index, but not the file with the similar name
    // that it did not make.
    journal.CloseDoc();
    EXPECT_FALSE(QFile::exists(journal.Path("QRS}{2.dbf")));
    EXPECT_FALSE(QFile::exists(journal.Path("QRS}{2.cdx")));
    EXPECT_EQ(testfiles::ReadAll(journal.Path("QRS}{1.dbf")), "someone else's");
}

TEST_F(LocateSearchTest, CancelKeepsTheHitsOfTheEntriesBeforeIt)
{
    std::vector<std::pair<QString, QString>> entries;
    const JournalDate first(2001, 1, 1);
    for (int i = 0; i < 60; ++i)
        entries.emplace_back(FormatDateKey(first + i), QStringLiteral("entry %1").arg(i + 1));
    ASSERT_TRUE(journal.Write(entries));
    prompts.PlanWaitCancelAt(4); // while entries 31 to 39 are searched: seen at the count of 40
    ASSERT_TRUE(SearchJournal(doc, LocateCriteria{}, prompts));
    const QStringList rows = ResultRows(doc.ResultTableName());
    // The cancel is noticed when entry 40 is counted, before its text is matched. That leaves 39
    // rows, the last for first + 38, and the search still counts as done.
    ASSERT_EQ(rows.size(), 39);
    EXPECT_TRUE(rows.last().startsWith(FormatDateKey(first + 38)));
    EXPECT_EQ(prompts.Waits()[0]->texts, (QStringList{"Entries searched: 10", "Entries searched: 20",
                                                      "Entries searched: 30", "Entries searched: 40"}));
}

TEST_F(LocateSearchTest, TheDayInViewIsSavedFirstAndTheEditorIsLeftAlone)
{
    ASSERT_TRUE(doc.GoToDay(JournalDate(2020, 6, 1), prompts));
    QTextCursor cursor(doc.Editor());
    // Typed straight into the editor's document and not saved, so the search can find it in the
    // table only by saving it first.
    cursor.insertText(QStringLiteral("Typed just now about rain"));
    // Checked before the search too, or the same check afterwards would prove nothing.
    ASSERT_TRUE(doc.Editor()->isUndoAvailable());
    ASSERT_TRUE(SearchJournal(doc, Words("rain"), prompts));
    EXPECT_EQ(ResultRows(doc.ResultTableName()), QStringList{"20200601|" + Padded("Typed just now about rain")});
    // Saving must not load the entry into the editor again, because setting a text document's
    // contents discards its undo history.
    EXPECT_EQ(EntryPlainText(*doc.Editor()), "Typed just now about rain");
    EXPECT_TRUE(doc.Editor()->isUndoAvailable());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(LocateSearchTest, AFailedSaveIsToldAndNothingIsSearched)
{
    ASSERT_TRUE(journal.Write({{"20240101", "one"}}));
    ASSERT_TRUE(doc.GoToDay(JournalDate(2020, 6, 1), prompts));
    // Typed while the table is still sound: the day has to be opened before the index is spoiled,
    // so that the save is the step that fails.
    QTextCursor(doc.Editor()).insertText(QStringLiteral("unsaved"));
    // The entries table cannot be opened: its index is gone.
    ASSERT_TRUE(QFile::remove(journal.Path("diary.CDX")));
    ASSERT_TRUE(testfiles::WriteAll(journal.Path("diary.CDX"), "not an index"));
    // Leaves just the messages of the search, so the first one can be checked by its position.
    prompts.Clear();
    EXPECT_FALSE(SearchJournal(doc, LocateCriteria{}, prompts));
    ASSERT_FALSE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(prompts.MessageTexts()[0],
              "The entry for Monday June 1, 2020 could not be saved.\nThe journal's files are "
              "damaged. Rebuild index on the File menu may repair them.");
    // No progress window was opened, so the scan did not begin after the failed save.
    EXPECT_TRUE(prompts.Waits().empty());
    // The day stays marked as modified, so the typed text still counts as unsaved.
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(LocateSearchTest, AnEntryThatCannotBeReadIsCountedAndSkipped)
{
    ASSERT_TRUE(journal.Write({{"20240101", "rain one"}, {"20240102", "rain two"}, {"20240103", "rain three"}}));
    // Point the second record's memo past the end of the memo file.
    const QString dbf = journal.Path("diary.DBF");
    const QByteArray bytes = testfiles::ReadAll(dbf);
    // A DBF header keeps its own size in bytes 8 and 9 and the record size in bytes 10 and 11, low
    // byte first. The casts matter where char is signed: a byte of 0x80 or more would turn
    // negative and spoil the sum.
    const int headerSize = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const int recordSize = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    // The header and one whole record are skipped, then the flag byte and the eight digits of the
    // date.
    const qint64 memoField = headerSize + recordSize + 1 + 8; // deleted flag, DATE, then ENTRY
    // Ten nines overwrite the memo's block number, which then points far beyond so small a file.
    ASSERT_TRUE(testfiles::CorruptBytes(dbf, memoField, 10, '9'));
    ASSERT_TRUE(SearchJournal(doc, Words("rain"), prompts));
    // The entries on both sides of the damaged one are still found, so one bad memo does not end
    // the scan.
    EXPECT_EQ(ResultRows(doc.ResultTableName()).size(), 2);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"1 entry could not be read and was not searched."});
}

// The journal's folder cannot take the result table (here a folder stands where its index would go, as a full or
// read-only disk refuses the files): the search runs with its table in the private runtime folder, or without one
// in the program's 0700 folder of state.
TEST_F(LocateSearchTest, AFolderThatCannotTakeTheResultTableSearchesThroughAPrivateOne)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    // Qt accepts a runtime folder only if nobody but its owner has access to it.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const struct
    {
        const char* name;
        bool haveRuntime;
        QString folder;
    } cases[] = {{"the runtime folder", true, runtime.path()},
                 {"no runtime folder", false, home.filePath(QStringLiteral("state/quillora"))}};
    // A runtime folder that others may enter is none, and a file stands where Qt would make one in TMPDIR.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("open")));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("tmp")));
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(testfiles::WriteAll(home.filePath("tmp/runtime-" + QString::fromLocal8Bit(user->pw_name)), "no"));
    for (const auto& c : cases) {
        // Set before the journal is made and still in scope when it goes, since locals are
        // destroyed in reverse order.
        testfiles::ScopedEnv run("XDG_RUNTIME_DIR",
                                 QFile::encodeName(c.haveRuntime ? runtime.path() : home.filePath("open")));
        testfiles::ScopedEnv tmp("TMPDIR", QFile::encodeName(home.filePath("tmp")));
        testfiles::ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
        TestJournal other;
        ASSERT_TRUE(other.Write({{"19980304", "Went skating."}}));
        ASSERT_TRUE(QDir(other.Folder()).mkdir(QStringLiteral("QRS}{1.cdx")));
        ScriptedLocateDialogs dialogs;
        dialogs.criteria.push_back(Words("skat"));
        LocateEntries(other.Doc(), dialogs, other.Prompts());
        // Falling back to another folder is silent: the user gets the rows and no message.
        EXPECT_TRUE(other.Prompts().MessageTexts().isEmpty()) << c.name;
        ASSERT_EQ(dialogs.shownRows.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shownRows[0], QStringList{"19980304|" + Padded("Went skating.")});
        EXPECT_EQ(QFileInfo(other.Doc().ResultTableName()).absolutePath(), c.folder) << c.name;
        // Qt keeps each class of permissions in its own hex digit: 0x0070 is the group and 0x0007
        // the others, so neither may have any access.
        EXPECT_EQ(QFileInfo(c.folder).permissions() & 0x0077, 0) << "private";
        // The criteria queue is empty by now, so a second showing can only come from the table
        // already written in the other folder.
        RepeatLastLocate(other.Doc(), dialogs, other.Prompts());
        EXPECT_EQ(dialogs.shownRows.size(), 2u) << c.name;
    }
}

TEST_F(LocateSearchTest, CommandsTellWhenThereIsNothingToShow)
{
    ScriptedLocateDialogs dialogs;
    // No search has named a result table yet, which Repeat reports differently from a search that
    // found nothing.
    RepeatLastLocate(doc, dialogs, prompts);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"You must do a locate first."});
    EXPECT_EQ(prompts.Messages()[0].icon, CUserPrompts::Icon::Information);

    ASSERT_TRUE(journal.Write({{"19980304", "Went skating."}, {"19980305", "Snow."}}));
    prompts.Clear();
    LocateEntries(doc, dialogs, prompts); // the dialog is cancelled
    EXPECT_EQ(dialogs.criteriaShown, 1);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    // Cancelling leaves no table name behind, so a Repeat at this point would still ask for a
    // locate first.
    EXPECT_FALSE(doc.ResultTableNamed());

    dialogs.criteria.push_back(Words("rain"));
    LocateEntries(doc, dialogs, prompts);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"No matching entries were found."});
    prompts.Clear();
    // The empty table of the last search is there, so the message now speaks of no matches; the
    // choice dialog is not opened for an empty list.
    RepeatLastLocate(doc, dialogs, prompts);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"There were no matching entries with the last locate command."});
    EXPECT_TRUE(dialogs.shownRows.empty());

    dialogs.criteria.push_back(Words("skat"));
    // The chosen day becomes the current one, and its entry is loaded into the editor.
    dialogs.choice = JournalDate(1998, 3, 4);
    LocateEntries(doc, dialogs, prompts);
    ASSERT_EQ(dialogs.shownRows.size(), 1u);
    EXPECT_EQ(dialogs.shownRows[0], QStringList{"19980304|" + Padded("Went skating.")});
    EXPECT_EQ(doc.CurrentDay(), JournalDate(1998, 3, 4));
    EXPECT_EQ(EntryPlainText(*doc.Editor()), "Went skating.");

    // Repeat shows the same rows without asking again.
    dialogs.choice.reset();
    RepeatLastLocate(doc, dialogs, prompts);
    // The three are the cancelled dialog, "rain" and "skat"; Repeat added none.
    EXPECT_EQ(dialogs.criteriaShown, 3);
    ASSERT_EQ(dialogs.shownRows.size(), 2u);
    EXPECT_EQ(dialogs.shownRows[1], dialogs.shownRows[0]);
}

} // namespace

namespace {

// What a scan reports: the hits in order and its counts.
struct ScanLog
{
    QStringList hits;
    long long searched = 0;
    long long unreadable = 0;
    bool cancelled = false;
    // The defaulted comparison covers the four members, so one EXPECT_EQ checks the hits, their
    // order and the counts together.
    bool operator==(const ScanLog&) const = default;
};

// Scans the whole table once and closes it again, so that runs with different numbers of workers
// start alike. A cancelAt of 0 lets the scan run to its end.
ScanLog Scan(CJournalDoc& doc, const LocateCriteria& criteria, int workers, long long cancelAt)
{
    ScanLog log;
    CJournalStore& store = doc.Store();
    // ASSERT cannot be used here, because it returns without a value and this function has one to
    // return.
    EXPECT_TRUE(store.OpenEntriesTable());
    const LocateScanCounts counts = ScanEntries(
        *store.Entries(), LocateMatcher(criteria), RangeOf(criteria),
        [&](long long count) { return count != cancelAt; },
        [&](const QString& key, const QString& text) {
            log.hits << key + QLatin1Char('|') + text;
            return true;
        },
        workers, 100);
    (void)store.CloseEntriesTable();
    log.searched = counts.searched;
    log.unreadable = counts.unreadable;
    log.cancelled = counts.cancelled;
    return log;
}

TEST_F(LocateSearchTest, WorkersFindWhatOneThreadFindsInTheSameOrder)
{
    std::vector<std::pair<QString, QString>> entries;
    const JournalDate first(1990, 1, 1);
    for (int i = 0; i < 700; ++i)
        entries.emplace_back(FormatDateKey(first + i),
                             i % 7 == 0 ? QStringLiteral("Rain %1").arg(i) : QStringLiteral("Dry %1\nrain? no").arg(i));
    ASSERT_TRUE(journal.Write(entries));
    LocateCriteria rain;
    rain.allWords = QStringLiteral("Rain");
    rain.matchCase = true;
    LocateCriteria range = LocateCriteria{};
    range.range = 1;
    range.startDate = first + 100;
    // Both ends count, so this range holds 351 entries.
    range.endDate = first + 450;
    for (const LocateCriteria& c : {rain, range}) {
        for (long long cancelAt : {0LL, 40LL, 100LL, 101LL, 257LL, 600LL}) {
            // The run with one worker is the reference: with four, the entries may be finished in
            // another order, but the log has to come out the same, cancelled or not.
            const ScanLog one = Scan(doc, c, 1, cancelAt);
            EXPECT_EQ(Scan(doc, c, 4, cancelAt), one) << cancelAt;
            // A cancel beyond the last entry never happens: 600 stops the scan of 700 entries but
            // not the range of 351. The count at which the scan stops is included in searched.
            EXPECT_EQ(one.cancelled, cancelAt > 0 && cancelAt <= one.searched);
        }
    }
    EXPECT_EQ(Scan(doc, rain, 1, 0).hits.size(), 100);
}

// Figures taken on the workers come back to the scanning thread in date order, each with its own entry's key.
TEST_F(LocateSearchTest, MeasuredEntriesComeBackInDateOrderWithTheirOwnFigures)
{
    std::vector<std::pair<QString, QString>> entries;
    const JournalDate first(2001, 5, 1);
    for (int i = 0; i < 450; ++i)
        entries.emplace_back(FormatDateKey(first + i), QString(i % 37 + 1, QLatin1Char(i % 5 == 0 ? 'x' : 'y')));
    ASSERT_TRUE(journal.Write(entries));
    LocateCriteria x;
    x.allWords = QStringLiteral("x");
    CJournalStore& store = doc.Store();
    ASSERT_TRUE(store.OpenEntriesTable());
    for (int workers : {1, 4}) {
        QStringList got;
        const LocateScanCounts counts = MeasureEntries(
            *store.Entries(), LocateMatcher(x), {},
            [](QStringView text) {
                return EntryFigures{text.size(), text.count(QLatin1Char('x'))};
            },
            [&](const QString& key, const EntryFigures& f) {
                // Called on the scanning thread, which is why the list can grow without a lock.
                got << QStringLiteral("%1 %2 %3").arg(key).arg(f[0]).arg(f[1]);
                // False at the 60th hit ends the scan. Later entries may already be measured by
                // then, but they must not be delivered.
                return got.size() < 60;
            },
            workers, 32);
        QStringList expected;
        // Hits fall on 0, 5, 10 and so on, so the 60th is entry 295. For entry 40 the row is
        // "20010610 4 4": 40 % 37 + 1 is 4, and in a text made of "x" the length and the count of
        // "x" are equal.
        for (int i = 0; i < 300 && expected.size() < 60; i += 5)
            expected << QStringLiteral("%1 %2 %2").arg(FormatDateKey(first + i)).arg(i % 37 + 1);
        EXPECT_EQ(got, expected) << workers;
        // Stopping early at the receiver's wish is not an error.
        EXPECT_TRUE(counts.status.ok());
    }
    (void)store.CloseEntriesTable();
}

} // namespace
