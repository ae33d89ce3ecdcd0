// A real quillora-cli write, killed at each of the writes and syncs it makes (strace stops it with SIGKILL at the
// n-th pwrite64 or fsync): the journal opens afterwards, the day reads as its old or its new text byte for byte, and
// every other entry is as it was.

#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = QMap<QString, QByteArray>; // day -> memo as stored (unscrambled)

// The path is fixed at compile time: the macro must be a plain string literal, since it is joined
// to the literal after it before QStringLiteral sees either.
QString CliPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
}

// Runs the program untraced, to its natural end. Callers compare the result with 0, so a failed
// setup step stops a test before its kills begin.
int Cli(const QStringList& args)
{
    return testfiles::Run(CliPath(), args);
}

// Every entry, read as a reader would (read-only, no repair).
std::optional<Entries> ReadAllEntries(const QString& base)
{
    // The base is the path without an extension (".../diary", not ".../diary.qlb"). Read-only
    // access matters here: a reading taken between a kill and the repair must not change what the
    // repair will find.
    auto table = EntriesTable::Open(base, xbase::Access::ReadOnly);
    if (!table)
        return std::nullopt;
    Entries entries;
    QStringList days;
    // The comma expression appends the key and then yields true, which keeps the walk going. Memos
    // are read only after the walk has ended, from the list of days it gathered.
    if (!(*table)->Walk([&](const QString& key) { return days.append(key), true; }).ok())
        return std::nullopt;
    for (const QString& day : days) {
        auto memo = (*table)->ReadEntry(day);
        // There are two layers to test: the read itself failed, or it succeeded and found no memo.
        // Either one fails the whole reading, so a day whose text is gone cannot pass as a day
        // that was never there.
        if (!memo || !*memo)
            return std::nullopt;
        entries[day] = **memo;
    }
    return entries;
}

struct Counts
{
    // A tally of outcomes for the one day being written. Classify fills the first three; the test
    // itself counts a journal that no longer reads after its repair.
    int old = 0, fresh = 0, mixed = 0, unopenable = 0;
};

// The day of a stopped write holds its old text (or, new, none) or its new one; the rest are untouched.
void Classify(const Entries& before, const Entries& after, const Entries& seen, const QString& day, Counts& counts)
{
    // A lost day reads as an empty array through value(), so it fails this comparison against its
    // earlier text. The written day is left out, as it may rightly differ.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key() != day) {
            EXPECT_EQ(seen.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The loop above cannot notice extra days, so this one goes the other way: a day that was not
    // there before may only be the one being written.
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        EXPECT_TRUE(before.contains(it.key()) || it.key() == day) << it.key().toStdString() << " appeared";
    }
    // The optional keeps "no such day" apart from "a day with empty text". For the new day
    // 20240110 this is nullopt, so a kill before its record lands counts as old.
    const std::optional<QByteArray> was = before.contains(day) ? std::optional<QByteArray>(before[day]) : std::nullopt;
    const std::optional<QByteArray> now = seen.contains(day) ? std::optional<QByteArray>(seen[day]) : std::nullopt;
    // The order gives three clear cases, and an absent day never equals a text. If 20240102 had
    // vanished, now would be nullopt, differ from the old text and from the new one, and count as
    // mixed.
    if (now == was)
        ++counts.old;
    else if (now == after.value(day))
        ++counts.fresh;
    else
        ++counts.mixed;
}

} // namespace

// Each of the four writes runs once to its end in a copy of the folder, to learn how many calls it
// makes, and then once more per call in a fresh copy, killed there. The folder copied from is not
// written after the setup, so every run starts from the same three days.
TEST(CliKill, AWriteKilledAtAnyOfItsWritesLosesNothing)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/install-deps installs it)";
    // A sanitizer build's leak check cannot run under ptrace: the traced program leaves it out.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    // Options already set are kept and joined with a colon; with none set the value is just
    // "detect_leaks=0". The change is to this process's own environment and outlasts the test.
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");

    QTemporaryDir baseDir, texts;
    const QString journal = baseDir.filePath(QStringLiteral("diary.qlb"));
    const QString base = baseDir.filePath(QStringLiteral("diary"));
    // Writes the content under the given name and returns its path, so a call can stand directly
    // in an argument list. It checks with EXPECT because gtest's ASSERT macros return void and do
    // not compile in a lambda that returns a value.
    const auto text = [&](const char* name, const QByteArray& content) {
        const QString path = texts.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testfiles::WriteAll(path, content));
        return path;
    };
    ASSERT_EQ(Cli({"create", journal, "--name", "Family"}), 0);
    ASSERT_EQ(Cli({"write", journal, "20240101", text("a", "the first day")}), 0);
    // At 3000 bytes and more, this day can later be rewritten both with a longer text (12000
    // bytes) and with a shorter one (5 bytes).
    ASSERT_EQ(Cli({"write", journal, "20240102", text("b", QByteArray(3000, 'b') + "\nend of b")}), 0);
    ASSERT_EQ(Cli({"write", journal, "20240103", text("c", "the third day")}), 0);
    const std::optional<Entries> before = ReadAllEntries(base);
    ASSERT_TRUE(before && before->size() == 3);

    // The days are chosen by their place in key order: 20240110 comes after the last day, 20240102
    // is in the middle and already exists, and 20231231 comes before the first.
    const struct
    {
        const char* name;
        const char* day;
        QByteArray text;
    } writes[] = {
        {"a new day", "20240110", QByteArray(9000, 'n')},
        {"a longer text", "20240102", QByteArray(12000, 'L')},
        {"a shorter text", "20240102", "short"},
        {"a new first day", "20231231", "before all others"},
    };
    Counts counts;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const QString input = text("input", w.text);
        // The journal argument still names the shared folder. Each run swaps that folder's path
        // for its copy's; the input file lies in the other temporary folder, so the swap leaves it
        // alone.
        const QStringList command{CliPath(), QStringLiteral("write"), journal, QString::fromLatin1(w.day), input};
        // The write as it runs when nothing stops it: its writes, and what the journal then holds.
        std::vector<std::pair<QString, int>> stops; // each write and each sync, to be killed at
        Entries after;
        {
            QTemporaryDir dir;
            ASSERT_TRUE(testfiles::CopyFiles(baseDir.path(), dir.path()));
            const QString log = dir.filePath(QStringLiteral("strace.log"));
            QStringList args{QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                             QStringLiteral("trace=pwrite64,fsync")};
            args += command;
            // Without this swap the traced write would change the shared folder, and every later
            // copy would start from a journal already written to.
            args.replaceInStrings(baseDir.path(), dir.path());
            ASSERT_EQ(testfiles::RunTraced(strace, args), 0);
            // The opening parenthesis is part of the search so that a call is counted where it
            // starts: a line on which strace resumes an interrupted call does not have it. Five
            // pwrite64 and three fsync lines would give eight stops, numbered from 1 within each
            // call name.
            const QByteArray trace = testfiles::ReadAll(log);
            for (const char* call : {"pwrite64", "fsync"})
                for (int n = 1; n <= static_cast<int>(trace.count(QByteArray(call) + "(")); ++n)
                    stops.emplace_back(QString::fromLatin1(call), n);
            const std::optional<Entries> done = ReadAllEntries(dir.filePath(QStringLiteral("diary")));
            ASSERT_TRUE(done.has_value());
            after = *done;
        }
        // Guards against an empty pass: with no calls found in the log, the loop below would not
        // run and nothing would be tested.
        ASSERT_GE(stops.size(), 4u);
        for (const auto& [call, n] : stops) {
            SCOPED_TRACE(call.toStdString() + " #" + std::to_string(n));
            QTemporaryDir dir;
            // A new copy for each stop, since the previous kill and its repair have changed the
            // last one.
            ASSERT_TRUE(testfiles::CopyFiles(baseDir.path(), dir.path()));
            const QString copy = dir.filePath(QStringLiteral("diary"));
            // Only one call name is traced and injected per run, so when=n matches the number
            // counted for that name in the full run.
            QStringList args{QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("-e"), QStringLiteral("trace=%1").arg(call),
                             QStringLiteral("-e"), QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n)};
            args += command;
            args.replaceInStrings(baseDir.path(), dir.path());
            // Exit code 0 would mean that the write ran to its end without meeting the kill, and
            // the checks below would then prove nothing about a stopped write.
            EXPECT_NE(testfiles::RunTraced(strace, args), 0) << "not stopped";

            // A reader sees the journal as it was or as the write left it.
            const std::optional<Entries> read = ReadAllEntries(copy);
            ASSERT_TRUE(read.has_value());
            Classify(*before, after, *read, QString::fromLatin1(w.day), counts);

            // The next writer opens it (repairing what the kill left) and sees the same; its writes go through.
            ScriptedPrompts prompts;
            {
                // The calls must come in this order: open the journal, take it for writing, then
                // open the table. The block ends the store's life before the files are read again
                // and before another process writes to them.
                CJournalStore store(prompts);
                ASSERT_EQ(store.OpenJournal(copy), CJournalStore::OpenResult::Opened);
                ASSERT_TRUE(store.TakeJournal());
                ASSERT_TRUE(store.OpenEntriesTable()) << store.LastTableStatus().message();
                ASSERT_TRUE(store.CloseEntriesTable());
            }
            const std::optional<Entries> repaired = ReadAllEntries(copy);
            // Records the failure and goes on to the next stop, where an ASSERT would end the test
            // at the first journal that does not open.
            if (!repaired) {
                ++counts.unopenable;
                ADD_FAILURE() << "does not open after the repair";
                continue;
            }
            // A tally of its own, so that the second look at the same kill does not add to the
            // totals checked at the end.
            Counts again;
            Classify(*before, after, *repaired, QString::fromLatin1(w.day), again);
            EXPECT_EQ(again.mixed, 0);
            // A further write to a day none of the cases uses shows that the repaired journal
            // takes new entries as well as being readable.
            EXPECT_EQ(Cli({"write", copy + ".qlb", "20250101", input}), 0);
        }
    }
    EXPECT_EQ(counts.mixed, 0);
    EXPECT_EQ(counts.unopenable, 0);
    // Both outcomes have to turn up. If all kills left the old text, or all left the new one, the
    // stops would not have covered the moment at which the write takes hold.
    EXPECT_GT(counts.old, 0);
    EXPECT_GT(counts.fresh, 0);
}

TEST(CliKill, ASaveOfANewDaySyncsTheMemoBeforeTheRecordAndEachFileOnce)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is needed (scripts/install-deps installs it)";
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");

    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("diary.qlb"));
    const QString input = dir.filePath(QStringLiteral("input"));
    ASSERT_TRUE(testfiles::WriteAll(input, "a day of its own"));
    ASSERT_EQ(Cli({"create", journal, "--name", "Family"}), 0);
    ASSERT_EQ(Cli({"write", journal, "20240101", input}), 0);
    // On the second pass 20240101 already has an entry. Both kinds of save must keep the same
    // order of writes and syncs.
    for (const char* day : {"20240102", "20240101"}) { // a new day, then a rewrite
        SCOPED_TRACE(day);
        const QString log = dir.filePath(QStringLiteral("strace.log"));
        // The -y option makes strace print the path behind each descriptor, as in
        // pwrite64(7</tmp/x/diary.FPT>, ...). The parsing below depends on those angle brackets.
        ASSERT_EQ(testfiles::RunTraced(strace, {"-f", "-y", "-o", log, "-e", "trace=pwrite64,fsync,fdatasync",
                                                CliPath(), "write", journal, QString::fromLatin1(day), input}),
                  0);
        // Each call with the file it went to, in the order made.
        QStringList calls;
        for (const QByteArray& line : testfiles::ReadAll(log).split('\n')) {
            for (const char* name : {"pwrite64(", "fsync(", "fdatasync("}) {
                // A line without this call gives -1 and is skipped. "fsync(" does not occur inside
                // "fdatasync(", so the two kinds of sync are not confused.
                const qsizetype at = line.indexOf(name);
                const qsizetype open = line.indexOf('<', at), close = line.indexOf('>', open);
                if (at < 0 || open <= at || close <= open)
                    continue;
                // Only what follows the last dot is kept, so "/tmp/x/diary.FPT" becomes "FPT".
                const QString file =
                    QString::fromUtf8(line.mid(open + 1, close - open - 1)).section(QLatin1Char('.'), -1);
                // The set stamp (DBF bytes 12-31, FPT 20-61), written once the save's data is synced, is no memo or
                // record write.
                const QByteArray offset = line.mid(line.lastIndexOf(", ") + 2).split(')').first();
                // The offset is the last argument of pwrite64: "..., 4, 20) = 4" yields "20".
                // Without this filter a stamp written to the FPT after its sync would look like a
                // late memo write and fail the order check below.
                const bool stamp =
                    QByteArray(name) == "pwrite64(" &&
                    ((file == QLatin1String("FPT") && offset == "20") ||
                     (file == QLatin1String("DBF") && (offset == "12" || offset == "16" || offset == "30")));
                // Dropping the parenthesis gives entries such as "pwrite64 FPT" and "fsync DBF",
                // whose positions in the list are compared below.
                if (!stamp)
                    calls << QString::fromLatin1(name).chopped(1) + QLatin1Char(' ') + file;
            }
        }
        for (const char* file : {"FPT", "DBF", "CDX"}) {
            EXPECT_EQ(calls.count(QStringLiteral("fsync ") + QLatin1String(file)), 1)
                << file << calls.join(", ").toStdString();
            EXPECT_EQ(calls.count(QStringLiteral("fdatasync ") + QLatin1String(file)), 0);
        }
        // The order that matters is between the memo's sync and the first record write: a record
        // on disk ahead of its memo could refer to text that a power cut has lost.
        const qsizetype memoSynced = calls.indexOf(QStringLiteral("fsync FPT"));
        const qsizetype record = calls.indexOf(QStringLiteral("pwrite64 DBF"));
        // Searches backwards from the sync, so it demands at least one memo write before it. The
        // next check covers the rest by taking the last memo write of the whole run.
        EXPECT_GT(calls.lastIndexOf(QStringLiteral("pwrite64 FPT"), memoSynced), -1);
        EXPECT_LT(calls.lastIndexOf(QStringLiteral("pwrite64 FPT")), memoSynced) << "a memo write after its sync";
        EXPECT_LT(memoSynced, record) << calls.join(", ").toStdString();
        EXPECT_GT(calls.indexOf(QStringLiteral("fsync DBF")), record);
        EXPECT_GT(calls.indexOf(QStringLiteral("fsync CDX")), calls.lastIndexOf(QStringLiteral("pwrite64 CDX")));
    }
}

TEST(CliKill, ASignalInsideAWriteLetsItFinishThenEndsTheProgram)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is needed (scripts/install-deps installs it)";
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");

    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("diary.qlb"));
    const QString input = dir.filePath(QStringLiteral("input"));
    const QByteArray text(9000, 'n');
    ASSERT_TRUE(testfiles::WriteAll(input, text));
    ASSERT_EQ(Cli({"create", journal, "--name", "Family"}), 0);
    const struct
    {
        // strace takes the signal by name, while the expected exit code is built from its number:
        // 128 + 15 = 143 for TERM, 129 for HUP and 130 for INT.
        const char* name;
        int number;
    } endings[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};
    // Each signal gets a day of its own, 20240110 to 20240112, so a text found there can only come
    // from the write that was signalled.
    int day = 10;
    for (const auto& s : endings) {
        SCOPED_TRACE(s.name);
        const QString key = QStringLiteral("202401%1").arg(day++);
        // The signal arrives at the write's first pwrite64, before the memo is whole.
        EXPECT_EQ(testfiles::RunTraced(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                                QStringLiteral("inject=pwrite64:signal=%1:when=1").arg(s.name),
                                                CliPath(), "write", journal, key, input}),
                  128 + s.number);
        const std::optional<Entries> read = ReadAllEntries(dir.filePath(QStringLiteral("diary")));
        ASSERT_TRUE(read.has_value());
        // The 9000 bytes must be there in one piece. A day that is missing reads as empty and
        // fails here too.
        EXPECT_TRUE(read->value(key).contains(text)) << "the write was not finished";
    }
}

TEST(CliKill, ARestoreKilledAtAnyOfItsRenamesIsFinishedOrUndoneAtTheNextOpen)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");

    // The backup: three days, no topic file. The folder restored into: an older journal of that name with two
    // other days, a topic file and a printout.
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("backup.zip"));
    const QString text = work.filePath(QStringLiteral("text"));
    // Builds a journal named diary in the given folder and returns its base path, ready for
    // ReadAllEntries. The name is the same for both folders, so the restore has to deal with the
    // older journal's files.
    const auto journalWith = [&](const QString& folder, const QStringList& days) {
        QDir().mkpath(folder);
        const QString header = QDir(folder).filePath(QStringLiteral("diary.qlb"));
        EXPECT_EQ(Cli({"create", header, "--name", "Family"}), 0);
        for (const QString& day : days) {
            EXPECT_TRUE(testfiles::WriteAll(text, "the text of " + day.toLatin1()));
            EXPECT_EQ(Cli({"write", header, day, text}), 0);
        }
        return QDir(folder).filePath(QStringLiteral("diary"));
    };
    const std::optional<Entries> restored =
        ReadAllEntries(journalWith(work.filePath(QStringLiteral("source")), {"20240101", "20240102", "20240103"}));
    ASSERT_EQ(Cli({"backup", work.filePath(QStringLiteral("source/diary.qlb")), archive}), 0);
    const QString older = work.filePath(QStringLiteral("older"));
    const std::optional<Entries> old = ReadAllEntries(journalWith(older, {"20230505", "20230606"}));
    ASSERT_TRUE(restored && old && restored->size() == 3 && old->size() == 2);
    // Only the older journal has a topic file. It must not end up beside the restored days as if
    // it belonged to them, which is why its place is checked after each kill.
    ASSERT_TRUE(testfiles::WriteAll(older + "/diary.TPC", "Work\x0c\r\n"));
    ASSERT_TRUE(testfiles::WriteAll(older + "/diary.pdf", "%PDF-1.4"));

    const auto restoreInto = [&](const QString& folder) {
        return QStringList{CliPath(), QStringLiteral("restore"), archive, folder, QStringLiteral("--overwrite")};
    };
    int renames = 0;
    {
        QTemporaryDir dir;
        ASSERT_TRUE(testfiles::CopyFiles(older, dir.path()));
        const QString log = work.filePath(QStringLiteral("strace.log"));
        ASSERT_EQ(
            testfiles::RunTraced(strace, QStringList{"-f", "-o", log, "-e", "trace=rename"} + restoreInto(dir.path())),
            0);
        // The uninterrupted run supplies the number of renames, and the loop below then kills one
        // run at each of them.
        renames = static_cast<int>(testfiles::ReadAll(log).count("rename("));
    }
    ASSERT_GE(renames, 8); // the marker, two asides, the topic file, four members
    int finished = 0;
    for (int n = 1; n <= renames; ++n) {
        SCOPED_TRACE(n);
        QTemporaryDir dir;
        ASSERT_TRUE(testfiles::CopyFiles(older, dir.path()));
        EXPECT_NE(testfiles::RunTraced(strace, QStringList{"-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e",
                                                           QStringLiteral("inject=rename:signal=KILL:when=%1").arg(n)} +
                                                   restoreInto(dir.path())),
                  0)
            << "not stopped";

        // The next open finishes the restore, or, killed before its marker was in place, finds the old journal.
        QByteArray out, err;
        // This open comes first because it is the one that completes the restore; ReadAllEntries
        // opens read-only and repairs nothing.
        EXPECT_EQ(testfiles::Run(CliPath(), {"list", dir.filePath(QStringLiteral("diary.qlb"))}, &out, {}, &err), 0)
            << err.toStdString();
        const std::optional<Entries> seen = ReadAllEntries(dir.filePath(QStringLiteral("diary")));
        ASSERT_TRUE(seen.has_value());
        const QStringList kept = QDir(dir.path()).entryList({"diary.before-restore-*"}, QDir::Dirs);
        // The message on stderr tells the two permitted endings apart. Each has its own full set
        // of checks, so a folder holding parts of both journals fails either way.
        if (err.contains("has now been finished.")) {
            ++finished;
            EXPECT_EQ(*seen, *restored);
            ASSERT_EQ(kept.size(), 1);
            // After a finished restore the old topic file is in the folder set aside, with its
            // bytes unchanged.
            EXPECT_EQ(testfiles::ReadAll(dir.filePath(kept.front() + "/diary.TPC")), "Work\x0c\r\n");
            EXPECT_TRUE(err.contains("were moved to")) << err.toStdString();
        } else {
            EXPECT_EQ(n, 1) << err.toStdString(); // only the marker's own rename leaves nothing to finish
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(*seen, *old);
            EXPECT_EQ(testfiles::ReadAll(dir.filePath(QStringLiteral("diary.TPC"))), "Work\x0c\r\n");
        }
        // The printout shares the journal's name but is no part of it, so it stays in place
        // whichever way the restore ended.
        EXPECT_EQ(testfiles::ReadAll(dir.filePath(QStringLiteral("diary.pdf"))), "%PDF-1.4");
        // Nothing of the restore is left: no marker, no temporaries, no replaced files.
        EXPECT_EQ(QDir(dir.path()).entryList({".diary-*"}, QDir::Files | QDir::Hidden), QStringList{});
    }
    // With eight renames, seven kills must end in a finished restore, and only the first in the
    // old journal.
    EXPECT_EQ(finished, renames - 1);
}
