/*
 * Checks journal encryption on real files in a temporary directory. MakeJournal writes a small
 * journal through the store and closes it; the tests then open it afresh with planned passwords,
 * change or damage its header, memo or table files from outside, and compare what the store reads
 * with kEntries. Results are looked at from two sides: through the store, as a user would read
 * them, and as raw bytes, to see what was really written. The last test halts a switch between
 * plain and encrypted at each checkpoint and lets the next opening sort it out.
 */
#include "store/CJournalStore.h"
#include "store/JournalKey.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using OpenResult = CJournalStore::OpenResult;

namespace {

const char kDamagedKey[] = "The key of this journal is damaged; its entries cannot be read.";

using Entries = std::map<QString, QByteArray>;

// Keyed by day as year, month and day. The map keeps its own order, so comparing against it does
// not depend on the order in which a table is walked.
const Entries kEntries = {
    {"20240101", "{\\rtf1\\ansi New year by the sea.}"},
    {"20240102", "{\\rtf1\\ansi The lighthouse keeper waved.}"},
    {"20240315", "{\\rtf1\\ansi Spring came early.}"},
};

class EncryptedJournalTest : public ::testing::Test
{
protected:
    // The store is given this lower-case name, while the tests read the header as Base() with
    // .QLB; the .DBF and .FPT files share the same base.
    QString Path() const { return m_dir.filePath("diary.qlb"); }
    QString Base() const { return m_dir.filePath("diary"); }

    // A journal with password "secret" and kEntries, encrypted when asked.
    void MakeJournal(bool encrypt)
    {
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_TRUE(store.CreateJournal(Path()));
        ASSERT_TRUE(store.SetPassword("secret"));
        ASSERT_TRUE(store.WriteHeader());
        ASSERT_TRUE(store.OpenEntriesTable());
        for (const auto& [key, rtf] : kEntries)
            ASSERT_TRUE(store.Entries()->WriteEntry(key, rtf).ok());
        // The entries table is closed before the journal is taken and switched, so all entries are
        // in the files by then.
        ASSERT_TRUE(store.CloseEntriesTable());
        // Every switch in these tests is preceded by a successful TakeJournal.
        ASSERT_TRUE(store.TakeJournal());
        if (encrypt) {
            ASSERT_TRUE(store.SwitchEncryption(true, "secret")) << prompts.MessageTexts().join('|').toStdString();
        }
        // The store must have done all this without a message. It goes out of scope here, so
        // whatever a test opens next comes from the files alone.
        EXPECT_EQ(prompts.MessageTexts(), QStringList());
    }

    // Every entry as a store opened with password reads it; an entry that does not read is "<damaged>".
    Entries ReadAll(CJournalStore& store)
    {
        // Opens a reading table of its own, separate from the one behind Entries(). Failures are
        // recorded with EXPECT because ASSERT cannot leave a function that returns a value.
        Entries out;
        auto table = store.OpenEntriesForReading();
        EXPECT_TRUE(table.ok());
        if (!table.ok())
            return out;
        EXPECT_TRUE((*table)
                        ->Walk([&](const QString& key) {
                            // Damaged is kept apart from every other failure, so a test that
                            // expects damage does not pass on, say, a read error. Returning true
                            // goes on to the next entry, which lets one bad day stand beside good
                            // ones in the result.
                            auto memo = (*table)->CurrentEntry();
                            out[key] = memo.ok() ? *memo
                                       : memo.status().code() == xbase::StatusCode::Damaged
                                           ? QByteArray("<damaged>")
                                           : QByteArray("<unreadable>");
                            return true;
                        })
                        .ok());
        (void)(*table)->Close();
        return out;
    }

    // The raw memo bytes of each day, as the file holds them.
    Entries RawMemos() const { return sealed::RawMemos(Base()); }

    sealed::CheapKeys m_cheapKeys;
    // The directory and its files are removed with the fixture, and each test gets a new one.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(EncryptedJournalTest, TurnedOnEveryMemoIsSealedAndOpensOnlyWithThePassword)
{
    MakeJournal(true);
    // Read from the file and not asked of the store, to see what a later opening will find. An
    // encrypted journal has no password block; its key record must be readable instead.
    const auto header = JournalHeader::FromBytes(testfiles::ReadAll(Base() + ".QLB"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->version, kEncryptedJournalVersion);
    EXPECT_EQ(header->PasswordBlockKind(), JournalHeader::PasswordBlock::None);
    KeyRecord record;
    ASSERT_EQ(ReadKeyRecord(KeyRecordBytesOf(*header), &record), KeyStatus::Ok);
    // Nothing pending here and no side file below mean that the switch was finished and cleaned
    // up.
    EXPECT_EQ(record.switchPending, SwitchPending::None);
    for (const auto& [key, raw] : RawMemos())
        EXPECT_TRUE(IsEncryptedMemo(raw)) << key.toStdString();
    EXPECT_FALSE(QFile::exists(Base() + "-switching.DBF"));

    ScriptedPrompts wrong;
    // Differs from the right password only in the case of one letter.
    wrong.PlanPassword(QString("Secret"));
    CJournalStore refused(wrong);
    EXPECT_EQ(refused.OpenJournal(Path()), OpenResult::Refused);
    EXPECT_EQ(wrong.MessageTexts(), QStringList{"Invalid Password!"});

    ScriptedPrompts prompts;
    prompts.PlanPassword(QString("secret"));
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
    EXPECT_TRUE(store.IsEncrypted());
    EXPECT_TRUE(store.HasPassword());
    EXPECT_EQ(store.Password(), QString()); // none is kept
    EXPECT_EQ(ReadAll(store), kEntries);

    // Saving through the store's own table seals the new text for its day.
    ASSERT_TRUE(store.OpenEntriesTable());
    ASSERT_TRUE(store.Entries()->WriteEntry("20240102", "{\\rtf1 changed}").ok());
    ASSERT_TRUE(store.CloseEntriesTable());
    EXPECT_TRUE(IsEncryptedMemo(RawMemos()["20240102"]));
    EXPECT_EQ(ReadAll(store)["20240102"], QByteArray("{\\rtf1 changed}"));
}

TEST_F(EncryptedJournalTest, DamagedMemosAndKeysAreToldAndNothingIsWritten)
{
    MakeJournal(true);
    const QByteArray header = testfiles::ReadAll(Base() + ".QLB");
    // Puts the given header in place, opens the journal with the right password and hands back the
    // result, the messages and, if it opened, the entries. The file is closed before the store
    // reads it, and the store is gone on return, so the next call can replace the header again.
    const auto open = [&](const QByteArray& headerBytes, Entries* read, QStringList* messages) {
        QFile file(Base() + ".QLB");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(headerBytes);
        file.close();
        ScriptedPrompts prompts;
        prompts.PlanPassword(QString("secret"));
        CJournalStore store(prompts);
        const OpenResult result = store.OpenJournal(Path());
        if (result == OpenResult::Opened && read)
            *read = ReadAll(store);
        *messages = prompts.MessageTexts();
        return result;
    };
    QStringList messages;

    // The wrapped key altered: refused, and the header stays as it is.
    QByteArray altered = header;
    // Flipping the lowest bit changes the byte whatever its value, which matters because the key
    // bytes differ from run to run.
    altered[KeyRecord::kOffset + 70] = static_cast<char>(altered[KeyRecord::kOffset + 70] ^ 1);
    EXPECT_EQ(open(altered, nullptr, &messages), OpenResult::Refused);
    EXPECT_EQ(messages, QStringList{kDamagedKey});
    // A refused opening must not repair or rewrite the header it rejected.
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), altered);

    // Version 4 without a record: the same.
    QByteArray noRecord = header;
    // Replaced by the same number of bytes, so everything behind the record keeps its offset.
    noRecord.replace(KeyRecord::kOffset, KeyRecord::kSize, QByteArray(KeyRecord::kSize, '\0'));
    EXPECT_EQ(open(noRecord, nullptr, &messages), OpenResult::Refused);
    EXPECT_EQ(messages, QStringList{kDamagedKey});

    // The record zeroed and version 3: the journal opens without a password, but no entry reads as text.
    QByteArray plain = noRecord;
    // This byte holds the version. Only the header now claims to be plain; the memos are still
    // sealed, and the store must report them as damaged, not show their bytes as text.
    plain[923] = 3;
    Entries read;
    EXPECT_EQ(open(plain, &read, &messages), OpenResult::Opened);
    for (const auto& [key, text] : read)
        EXPECT_EQ(text, QByteArray("<damaged>")) << key.toStdString();
    // Without this count the loop above would also pass if no entry had been found.
    EXPECT_EQ(read.size(), kEntries.size());

    // One memo byte altered: that day is damaged, the others read.
    const QByteArray fpt = testfiles::ReadAll(Base() + ".FPT");
    const Entries raw = RawMemos();
    // The sealed bytes themselves serve to find the memo in the file. indexOf gives -1 when they
    // are missing, which the next line catches.
    const qsizetype at = fpt.indexOf(raw.at("20240102"));
    ASSERT_GT(at, 0);
    // XOR with a value other than zero cannot give back the same byte, so the memo is certain to
    // change.
    testfiles::CorruptBytes(Base() + ".FPT", at + 40, 1, static_cast<char>(fpt.at(at + 40) ^ 0x5a));
    // Called with the untouched header again, so the altered memo is the only damage left.
    EXPECT_EQ(open(header, &read, &messages), OpenResult::Opened);
    Entries expected = kEntries;
    expected["20240102"] = "<damaged>";
    EXPECT_EQ(read, expected);
}

TEST_F(EncryptedJournalTest, AMemoCopiedToAnotherDayDoesNotOpen)
{
    MakeJournal(true);
    {
        // Goes past the store to the table, so the memo is moved as raw sealed bytes with no
        // decrypting. The block closes the table before the store opens the journal.
        auto table = EntriesTable::Open(Base());
        ASSERT_TRUE(table.ok());
        xbase::Table& t = (*table)->Table();
        ASSERT_TRUE((*table)->Seek("20240101").value());
        const std::string first = t.MemoRead((*table)->EntryField()).value();
        ASSERT_TRUE((*table)->Seek("20240315").value());
        ASSERT_TRUE(t.MemoAssign((*table)->EntryField(), first).ok());
        ASSERT_TRUE(t.Flush().ok());
        ASSERT_TRUE((*table)->Close().ok());
    }
    ScriptedPrompts prompts;
    prompts.PlanPassword(QString("secret"));
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
    Entries expected = kEntries;
    // The copied bytes are whole and the key is the right one, so only their tie to the original
    // day can make them fail. The original under 20240101 still reads.
    expected["20240315"] = "<damaged>";
    EXPECT_EQ(ReadAll(store), expected);
}

TEST_F(EncryptedJournalTest, PasswordChangeRewrapsTheKeyOnly)
{
    MakeJournal(true);
    // Taken before the change and compared byte for byte after it. Sealing the entries again would
    // give other bytes, since the ciphertext is random; equal files show that only the header was
    // touched.
    const QByteArray fpt = testfiles::ReadAll(Base() + ".FPT");
    const QByteArray dbf = testfiles::ReadAll(Base() + ".DBF");
    {
        ScriptedPrompts prompts;
        prompts.PlanPassword(QString("secret"));
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
        // A wrong current password must leave the old one in force, which the successful change on
        // the next line proves.
        EXPECT_EQ(store.ChangeEncryptedPassword("wrong", "new password"), KeyStatus::WrongPassword);
        EXPECT_EQ(store.ChangeEncryptedPassword("secret", QString::fromUtf8("néw pässword")), KeyStatus::Ok);
        // The new password counts at once in the store that made the change, before any reopening.
        EXPECT_EQ(store.CheckEncryptedPassword(QString::fromUtf8("néw pässword")), KeyStatus::Ok);
        EXPECT_EQ(store.CheckEncryptedPassword("secret"), KeyStatus::WrongPassword);
        EXPECT_EQ(ReadAll(store), kEntries);
    }
    EXPECT_EQ(testfiles::ReadAll(Base() + ".FPT"), fpt);
    EXPECT_EQ(testfiles::ReadAll(Base() + ".DBF"), dbf);

    ScriptedPrompts old;
    old.PlanPassword(QString("secret"));
    CJournalStore refused(old);
    EXPECT_EQ(refused.OpenJournal(Path()), OpenResult::Refused);

    ScriptedPrompts prompts;
    prompts.PlanPassword(QString::fromUtf8("néw pässword"));
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
    EXPECT_EQ(ReadAll(store), kEntries);
}

TEST_F(EncryptedJournalTest, TurnedOffTheJournalIsPlainAgainWithTheChosenPassword)
{
    MakeJournal(true);
    {
        ScriptedPrompts prompts;
        prompts.PlanPassword(QString("secret"));
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
        ASSERT_TRUE(store.TakeJournal());
        // When encryption is turned off, the second argument is the password the plain journal
        // gets. It replaces "secret" and, unlike the password of an encrypted journal, the store
        // gives it back afterwards.
        ASSERT_TRUE(store.SwitchEncryption(false, "later"));
        EXPECT_FALSE(store.IsEncrypted());
        EXPECT_EQ(store.Password(), QString("later"));
        EXPECT_EQ(ReadAll(store), kEntries);
    }
    const auto header = JournalHeader::FromBytes(testfiles::ReadAll(Base() + ".QLB"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->version, JournalHeader::kCurrentVersion);
    // No key record may stay behind in the header of a plain journal.
    EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordBytesOf(*header)));
    for (const auto& [key, raw] : RawMemos())
        EXPECT_FALSE(IsEncryptedMemo(raw)) << key.toStdString();

    ScriptedPrompts prompts;
    prompts.PlanPassword(QString("later"));
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
    EXPECT_FALSE(store.IsEncrypted());
    EXPECT_EQ(ReadAll(store), kEntries);
}

TEST_F(EncryptedJournalTest, ADamagedEntryStopsTheSwitchWithTheJournalUnchanged)
{
    MakeJournal(true);
    const Entries raw = RawMemos();
    const QByteArray fpt = testfiles::ReadAll(Base() + ".FPT");
    // A byte of the sealed text changed (to whatever it is not: the ciphertext is random).
    const qsizetype at = fpt.indexOf(raw.at("20240315")) + 35;
    testfiles::CorruptBytes(Base() + ".FPT", at, 1, static_cast<char>(fpt.at(at) ^ 0x01));
    // Header and memo file are recorded after the damage and before the switch, so the comparisons
    // at the end show the switch's own writes alone.
    const QByteArray header = testfiles::ReadAll(Base() + ".QLB");
    const QByteArray damagedFpt = testfiles::ReadAll(Base() + ".FPT");

    ScriptedPrompts prompts;
    prompts.PlanPassword(QString("secret"));
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
    ASSERT_TRUE(store.TakeJournal());
    // Decrypting every entry fails at the damaged one, and the whole switch is given up: the store
    // stays encrypted, the files are as they were, and no side file remains.
    EXPECT_FALSE(store.SwitchEncryption(false, {}));
    // Asserted, because the lines below index the first message.
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].contains("The entry for ")) << prompts.MessageTexts()[0].toStdString();
    EXPECT_TRUE(prompts.MessageTexts()[0].contains("is damaged and cannot be read."));
    EXPECT_TRUE(store.IsEncrypted());
    EXPECT_EQ(testfiles::ReadAll(Base() + ".QLB"), header);
    EXPECT_EQ(testfiles::ReadAll(Base() + ".FPT"), damagedFpt);
    EXPECT_FALSE(QFile::exists(Base() + "-switching.DBF"));
}

// The switch stopped at each of its steps, as by a crash: the next opening finds the old journal or the new one,
// with every entry readable.
TEST_F(EncryptedJournalTest, ASwitchStoppedAtAnyStepLeavesTheOldOrTheNewJournal)
{
    for (const bool encrypt : {true, false}) {
        // Stops 1 to 3 must leave the old journal and -1 to -4 the new one. In both directions
        // together that makes 14 runs.
        for (int stopAt : {1, 2, 3, -1, -2, -3, -4}) {
            SCOPED_TRACE(testing::Message() << (encrypt ? "on" : "off") << " stopped at " << stopAt);
            // Each run starts from an empty directory, so files left by the previous stop cannot
            // influence it.
            QDir(m_dir.path()).removeRecursively();
            QDir().mkpath(m_dir.path());
            // Starts from the opposite state, so that the switch has something to do.
            MakeJournal(!encrypt);
            {
                ScriptedPrompts prompts;
                prompts.PlanPassword(QString("secret"));
                CJournalStore store(prompts);
                ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened);
                ASSERT_TRUE(store.TakeJournal());
                // Returning false at the chosen step ends the switch there. The store is then
                // destroyed with the block, and only the files go on to the next opening.
                store.switchCheckpoint = [&](int step) { return step != stopAt; };
                // Reports failure even at the negative steps, where the new journal is the one
                // that will be found.
                EXPECT_FALSE(store.SwitchEncryption(encrypt, "secret"));
            }
            ScriptedPrompts prompts;
            prompts.PlanPassword(QString("secret"));
            CJournalStore store(prompts);
            ASSERT_EQ(store.OpenJournal(Path()), OpenResult::Opened) << prompts.MessageTexts().join('|').toStdString();
            EXPECT_EQ(ReadAll(store), kEntries);
            const bool switched = stopAt < 0;
            // For example, turning encryption on and stopping at 2 leaves a plain journal, while
            // stopping at -2 leaves an encrypted one. The password is "secret" in either state, so
            // the opening above works for both.
            EXPECT_EQ(store.IsEncrypted(), switched ? encrypt : !encrypt);
            const auto header = JournalHeader::FromBytes(testfiles::ReadAll(Base() + ".QLB"));
            ASSERT_TRUE(header);
            KeyRecord record;
            if (store.IsEncrypted()) {
                ASSERT_EQ(ReadKeyRecord(KeyRecordBytesOf(*header), &record), KeyStatus::Ok);
                // The opening must also have settled a pending mark in the key record, or a later
                // one would take up the switch again.
                EXPECT_EQ(record.switchPending, SwitchPending::None);
            } else {
                EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordBytesOf(*header)));
            }
            // A side file must be gone once the new journal stands. After a stop at 1 to 3 this
            // check accepts one that is still there.
            EXPECT_FALSE(QFile::exists(Base() + "-switching.DBF") && switched);
        }
    }
}
