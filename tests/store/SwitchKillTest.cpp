// Turning encryption on and off, and changing the password, in a real process killed (strace stops it with SIGKILL)
// at each of the writes, syncs, renames and removals it makes: the next opening finds the old journal or the new one
// (the old password or the new one), finishes what was pending, and every entry reads as it was.

#include "store/CJournalStore.h"
#include "store/MemoCipher.h"
#include "store/MemoScramble.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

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

// The tool's arguments for the journal diary.qlb of folder.
QStringList ToolArgs(const QString& folder, const char* mode)
{
    return {ToolPath(), QDir(folder).filePath(QStringLiteral("diary.qlb")), QString::fromLatin1(mode)};
}

// Runs the tool on a copy of the journal in original, first as it goes when nothing stops it (to count its calls),
// then once for each of those calls, killed there; check looks at the copy the kill left.
void KillAtEachCall(const QString& strace, const QString& original, const char* mode, const QByteArray& input,
                    const std::function<void(const QString& folder)>& check)
{
    std::map<std::string, int> calls;
    {
        QTemporaryDir dir;
        ASSERT_TRUE(testfiles::CopyFiles(original, dir.path()));
        const QString log = dir.filePath(QStringLiteral("strace.log"));
        QStringList args{QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                         QStringLiteral("trace=pwrite64,write,fsync,rename,renameat2,unlink")};
        ASSERT_EQ(testfiles::RunTraced(strace, args + ToolArgs(dir.path(), mode), input), 0);
        const QByteArray trace = testfiles::ReadAll(log);
        for (const char* call : kCalls)
            calls[call] = int(trace.count(" " + QByteArray(call) + "("));
        ASSERT_GE(calls["rename"] + calls["renameat2"], 1) << trace.toStdString();
    }
    for (const char* call : kCalls) {
        for (int n = 1; n <= calls[call]; ++n) {
            SCOPED_TRACE(testing::Message() << call << " #" << n);
            QTemporaryDir dir;
            ASSERT_TRUE(testfiles::CopyFiles(original, dir.path()));
            const QStringList args{
                QStringLiteral("-f"),
                QStringLiteral("-qq"),
                QStringLiteral("-o"),
                QStringLiteral("/dev/null"),
                QStringLiteral("-e"),
                QStringLiteral("trace=%1").arg(QString::fromLatin1(call)),
                QStringLiteral("-e"),
                QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QString::fromLatin1(call)).arg(n)};
            EXPECT_NE(testfiles::RunTraced(strace, args + ToolArgs(dir.path(), mode), input), 0) << "not stopped";
            check(dir.path());
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Every entry as the open store reads it; each memo is checked to have the form of the journal it is in.
Entries ReadAll(CJournalStore& store)
{
    Entries read;
    auto table = store.OpenEntriesForReading();
    EXPECT_TRUE(table.ok());
    if (!table.ok())
        return read;
    EXPECT_TRUE((*table)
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
    return read;
}

class SwitchKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (m_strace.isEmpty())
            GTEST_SKIP() << "strace is needed to stop the tool";
        m_savedCost = CJournalStore::newKeyCost;
        CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
    }
    void TearDown() override { CJournalStore::newKeyCost = m_savedCost; }

    QString m_strace;
    KeyCost m_savedCost;
};

} // namespace

TEST_F(SwitchKill, ASwitchKilledAtAnyOfItsCallsLeavesTheOldOrTheNewJournal)
{
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "turning on" : "turning off");
        QTemporaryDir original;
        MakeJournal(original.filePath(QStringLiteral("diary")), !encrypt);
        if (HasFatalFailure())
            return;
        int oldSeen = 0;
        int newSeen = 0;
        KillAtEachCall(
            m_strace, original.path(), encrypt ? "on" : "off", kPassword.toUtf8() + '\n', [&](const QString& folder) {
                ScriptedPrompts prompts;
                prompts.PlanPassword(kPassword);
                CJournalStore store(prompts);
                ASSERT_EQ(store.OpenJournal(QDir(folder).filePath(QStringLiteral("diary.qlb"))),
                          CJournalStore::OpenResult::Opened)
                    << prompts.MessageTexts().join('|').toStdString();
                (store.IsEncrypted() == encrypt ? newSeen : oldSeen)++;
                EXPECT_EQ(ReadAll(store), TheEntries());

                // The opening finished what was pending: the header has no mark.
                const auto header =
                    JournalHeader::FromBytes(testfiles::ReadAll(QDir(folder).filePath(QStringLiteral("diary.QLB"))));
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

                // A writer's opening leaves no staged copy, and an encrypted journal leaves no entry's words in
                // the folder, in the clear or under the memo scramble.
                ASSERT_TRUE(store.TakeJournal());
                EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*-switching*")}, QDir::Files), QStringList());
                if (store.IsEncrypted()) {
                    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                        const QByteArray bytes = testfiles::ReadAll(QDir(folder).filePath(name));
                        for (const QByteArray& words : {QByteArray("New year by the sea"), QByteArray("Spring came")})
                            EXPECT_FALSE(bytes.contains(words) || ScrambleMemo(bytes).contains(words))
                                << words.toStdString() << " in " << name.toStdString();
                    }
                }

                // And the journal takes the switch again, leaving no staged file behind.
                EXPECT_TRUE(store.SwitchEncryption(!store.IsEncrypted(), kPassword))
                    << prompts.MessageTexts().join('|').toStdString();
                EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*-switching*")}, QDir::Files), QStringList());
            });
        // The kills fell before and after the point of no return.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 0);
    }
}

TEST_F(SwitchKill, APasswordChangeKilledAtAnyOfItsCallsLeavesTheOldOrTheNewPassword)
{
    QTemporaryDir original;
    MakeJournal(original.filePath(QStringLiteral("diary")), true);
    if (HasFatalFailure())
        return;
    const QByteArray dbf = testfiles::ReadAll(original.filePath(QStringLiteral("diary.DBF")));
    const QByteArray fpt = testfiles::ReadAll(original.filePath(QStringLiteral("diary.FPT")));
    const QString newPassword = QStringLiteral("a much longer passphrase");
    int oldSeen = 0;
    int newSeen = 0;
    KillAtEachCall(m_strace, original.path(), "rewrap", (kPassword + '\n' + newPassword + '\n').toUtf8(),
                   [&](const QString& folder) {
                       const QString journal = QDir(folder).filePath(QStringLiteral("diary.qlb"));
                       // Exactly one of the two passwords opens it; the other is refused as wrong.
                       std::vector<bool> opened;
                       for (const QString& password : {kPassword, newPassword}) {
                           ScriptedPrompts prompts;
                           prompts.PlanPassword(password);
                           CJournalStore store(prompts);
                           const bool ok = store.OpenJournal(journal) == CJournalStore::OpenResult::Opened;
                           opened.push_back(ok);
                           if (ok) {
                               EXPECT_TRUE(store.IsEncrypted());
                               EXPECT_EQ(ReadAll(store), TheEntries());
                           } else {
                               EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Invalid Password!")});
                           }
                       }
                       ASSERT_EQ(opened.size(), 2u);
                       EXPECT_NE(opened[0], opened[1]);
                       (opened[1] ? newSeen : oldSeen)++;
                       // No memo is rewritten by a password change.
                       EXPECT_EQ(testfiles::ReadAll(QDir(folder).filePath(QStringLiteral("diary.DBF"))), dbf);
                       EXPECT_EQ(testfiles::ReadAll(QDir(folder).filePath(QStringLiteral("diary.FPT"))), fpt);
                   });
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}
