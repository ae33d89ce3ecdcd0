/*
 * Builds a journal and a diverged copy of it in two temporary folders, puts the copy's table files
 * beside the original under a sync-conflict name, and checks what opening the journal then does.
 * Save and Entry each use a store of their own, so the checks see what is on the disk and not what
 * a document holds in memory. The shared first day has to be saved before the folder is copied,
 * and the second saves have to come after it.
 */
#include "doc/JournalMerge.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Answer = CUserPrompts::Answer;

namespace {

// Writes days into the journal of base as one save.
void Save(const QString& base, const std::vector<std::pair<QString, QByteArray>>& days)
{
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(base + ".QLB"), CJournalStore::OpenResult::Opened);
    ASSERT_TRUE(store.TakeJournal());
    ASSERT_TRUE(store.OpenEntriesTable());
    for (const auto& [key, text] : days)
        ASSERT_TRUE(store.Entries()->WriteEntry(key, text).ok());
    ASSERT_TRUE(store.CloseEntriesTable());
}

// Uses EXPECT because an ASSERT macro returns without a value, which a function with a result
// cannot do.
std::optional<QByteArray> Entry(const QString& base, const QString& key)
{
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    EXPECT_EQ(store.OpenJournal(base + ".QLB"), CJournalStore::OpenResult::Opened);
    auto table = store.OpenEntriesForReading();
    EXPECT_TRUE(table.ok());
    auto entry = (*table)->ReadEntry(key);
    EXPECT_TRUE(entry.ok());
    return *entry;
}

} // namespace

TEST(JournalMergeTest, OpeningAJournalWithConflictCopiesOffersTheMergeAndRichTextKeepsBothTexts)
{
    QTemporaryDir dir, other;
    const QString base = dir.filePath(QStringLiteral("diary"));
    {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_TRUE(store.CreateJournal(base + ".QLB"));
    }
    Save(base, {{"20240101", "{\\rtf1 before}"}});
    ASSERT_TRUE(testfiles::CopyFiles(dir.path(), other.path()));
    Save(base, {{"20240102", "{\\rtf1 ours}"}});
    const QString otherBase = other.filePath(QStringLiteral("diary"));
    // January 2 now differs on the two sides, while January 3 is in the copy alone.
    Save(otherBase, {{"20240102", "{\\rtf1 theirs}"}, {"20240103", "{\\rtf1 only theirs}"}});
    for (const char* ext : {".DBF", ".FPT"})
        ASSERT_TRUE(QFile::copy(otherBase + ext, base + ".sync-conflict-20270103-101500-ABCDEF7" + ext));

    // No comes first and must leave the conflict files in place, or the round with Yes would have
    // nothing to offer.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        ScriptedPrompts prompts;
        prompts.PlanAnswer(answer);
        CJournalDoc doc(prompts);
        ASSERT_TRUE(doc.OnOpenDocument(base + ".QLB", prompts));
        ASSERT_FALSE(prompts.Messages().empty());
        EXPECT_TRUE(prompts.Messages().front().text.contains("Merge the other versions' entries?"));
        (void)doc.OnCloseDocument(prompts);
    }
    EXPECT_EQ(Entry(base, "20240103"), QByteArray("{\\rtf1 only theirs}"));
    // An absent day becomes an empty array, in which each search gives -1, so the check fails
    // cleanly.
    const QByteArray joined = Entry(base, "20240102").value_or(QByteArray());
    // The newest version's text first (here the copy's, saved last), the other's below the line.
    const qsizetype newest = joined.indexOf("theirs"), line = joined.indexOf("From the other copy (saved "),
                    older = joined.indexOf("ours\\par");
    EXPECT_TRUE(newest >= 0 && line > newest && older > line) << joined.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"diary.sync-conflict-*"}, QDir::Files).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList({"diary.merged-*"}, QDir::Dirs).size(), 1);
}
