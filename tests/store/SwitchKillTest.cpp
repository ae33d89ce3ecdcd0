// Turning encryption on and off in a real process, killed (strace stops it with SIGKILL) at each of the writes,
// syncs, renames and removals it makes: the next opening finds the old journal or the new one, finishes what was
// pending, and every entry reads as it was.

#include "store/CJournalStore.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kPassword = QStringLiteral("secret");

using Entries = std::map<QString, QByteArray>;

Entries TheEntries()
{
    return {
        {"20240101", "{\\rtf1\\ansi New year by the sea.}"},
        {"20240102", "{\\rtf1\\ansi " + QByteArray(12000, 'L') + "}"}, // more than one memo piece
        {"20240315", "{\\rtf1\\ansi Spring came early.}"},
    };
}

QString ToolPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/tests/store/store_switch_tool");
}

// The calls a kill is aimed at.
const char* const kCalls[] = {"pwrite64", "write", "fsync", "rename", "renameat2", "unlink"};

// A journal with password and TheEntries() under base, encrypted when asked.
void MakeJournal(const QString& base, bool encrypted)
{
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_TRUE(store.CreateJournal(base + ".QLB"));
    ASSERT_TRUE(store.SetPassword(kPassword));
    ASSERT_TRUE(store.WriteHeader());
    ASSERT_TRUE(store.OpenEntriesTable());
    for (const auto& [key, rtf] : TheEntries())
        ASSERT_TRUE(store.Entries()->WriteEntry(key, rtf).ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    ASSERT_TRUE(store.TakeJournal());
    if (encrypted) {
        ASSERT_TRUE(store.SwitchEncryption(true, kPassword));
    }
}

void CopyFolder(const QString& from, const QString& to)
{
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f)));
}

// Runs the tool under strace with the password on its input; the exit code, -1 when it did not exit normally.
int Traced(const QString& strace, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // A sanitizer build's leak check cannot run under ptrace.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(strace, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(kPassword.toUtf8() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(SwitchKill, ASwitchKilledAtAnyOfItsCallsLeavesTheOldOrTheNewJournal)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is needed to stop the switch";
    const KeyCost savedCost = CJournalStore::newKeyCost;
    CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};

    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "turning on" : "turning off");
        QTemporaryDir original;
        MakeJournal(original.filePath(QStringLiteral("diary")), !encrypt);
        if (HasFatalFailure())
            break;
        const QStringList tool{ToolPath(), QStringLiteral("diary.qlb"),
                               encrypt ? QStringLiteral("on") : QStringLiteral("off")};

        // The run as it goes when nothing stops it: how often it makes each call.
        std::map<std::string, int> calls;
        {
            QTemporaryDir dir;
            CopyFolder(original.path(), dir.path());
            const QString log = dir.filePath(QStringLiteral("strace.log"));
            QStringList args{QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                             QStringLiteral("trace=pwrite64,write,fsync,rename,renameat2,unlink")};
            args += tool;
            args[args.size() - 2] = dir.filePath(QStringLiteral("diary.qlb"));
            ASSERT_EQ(Traced(strace, args), 0);
            const QByteArray trace = testfiles::ReadAll(log);
            for (const char* call : kCalls)
                calls[call] = int(trace.count(" " + QByteArray(call) + "("));
            ASSERT_GE(calls["rename"] + calls["renameat2"], 3) << trace.toStdString();
        }

        int oldSeen = 0;
        int newSeen = 0;
        for (const char* call : kCalls) {
            for (int n = 1; n <= calls[call]; ++n) {
                SCOPED_TRACE(testing::Message() << call << " #" << n);
                QTemporaryDir dir;
                CopyFolder(original.path(), dir.path());
                const QString journal = dir.filePath(QStringLiteral("diary.qlb"));
                QStringList args{QStringLiteral("-f"),
                                 QStringLiteral("-qq"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("/dev/null"),
                                 QStringLiteral("-e"),
                                 QStringLiteral("trace=%1").arg(QString::fromLatin1(call)),
                                 QStringLiteral("-e"),
                                 QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QString::fromLatin1(call)).arg(n)};
                args += tool;
                args[args.size() - 2] = journal;
                EXPECT_NE(Traced(strace, args), 0) << "not stopped";

                ScriptedPrompts prompts;
                prompts.PlanPassword(kPassword);
                CJournalStore store(prompts);
                ASSERT_EQ(store.OpenJournal(journal), CJournalStore::OpenResult::Opened)
                    << prompts.MessageTexts().join('|').toStdString();
                (store.IsEncrypted() == encrypt ? newSeen : oldSeen)++;

                // Every entry reads, and every memo has the form of the journal it is in.
                auto table = store.OpenEntriesForReading();
                ASSERT_TRUE(table.ok());
                Entries read;
                EXPECT_TRUE(
                    (*table)
                        ->Walk([&](const QString& key) {
                            auto memo = (*table)->CurrentEntry();
                            read[key] = memo.ok() ? *memo : QByteArray("<unreadable>");
                            auto raw = (*table)->Table().MemoRead((*table)->EntryField());
                            EXPECT_EQ(raw.ok() && IsEncryptedMemo(QByteArray::fromStdString(*raw)), store.IsEncrypted())
                                << key.toStdString();
                            return true;
                        })
                        .ok());
                (void)(*table)->Close();
                EXPECT_EQ(read, TheEntries());

                // The opening finished what was pending: the header has no mark and no staged file is left.
                const auto header =
                    JournalHeader::FromBytes(testfiles::ReadAll(dir.filePath(QStringLiteral("diary.QLB"))));
                ASSERT_TRUE(header);
                if (store.IsEncrypted()) {
                    KeyRecord record;
                    ASSERT_EQ(ReadKeyRecord(KeyRecordBytesOf(*header), &record), KeyStatus::Ok);
                    EXPECT_EQ(record.switchPending, SwitchPending::None);
                    EXPECT_EQ(header->version, kEncryptedJournalVersion);
                } else {
                    EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordBytesOf(*header)));
                    EXPECT_EQ(header->version, JournalHeader::kCurrentVersion);
                }

                // And the journal takes the switch again.
                ASSERT_TRUE(store.TakeJournal());
                EXPECT_TRUE(store.SwitchEncryption(!store.IsEncrypted(), kPassword))
                    << prompts.MessageTexts().join('|').toStdString();
                EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*-switching*")}, QDir::Files), QStringList());
            }
        }
        // The kills fell before and after the point of no return.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 0);
    }
    CJournalStore::newKeyCost = savedCost;
}
