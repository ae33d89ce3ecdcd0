// Recovery copies of unsaved typing: the file, the copies a journal window keeps, their offer at the next opening,
// quillora-cli recover, and a copy's write killed at each of its calls.

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "doc/CRecoveryCopier.h"
#include "doc/RecoveryCopy.h"
#include "doc/RecoveryOffer.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/JournalKey.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>

#include <sys/stat.h>

namespace {

// A Sunday, as kQuestion spells it out; its key in the store is 19980503.
const JournalDate kMay3(1998, 5, 3);

// The New command's name and password, from a queue.
class QueuedDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        // With nothing queued there is no answer, so a question the test did not plan for cannot
        // be given an old name.
        if (answers.empty())
            return std::nullopt;
        const JournalNameValues answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowJournalInfo(const JournalInfo&) override {}

    std::deque<JournalNameValues> answers;
};

// Each field has a value of its own, and the hash is of another text than rtf, so a field lost or
// swapped in the encoding shows up when it is read back.
RecoveryCopy SampleCopy()
{
    return {QStringLiteral("/home/someone/Diary.qlb"), QStringLiteral("19980503"),
            QDateTime(QDate(2027, 1, 3), QTime(9, 30), Qt::UTC), StoredEntryHash("{\\rtf1 stored}"),
            QByteArray("{\\rtf1 lighthouse keeper}")};
}

TEST(RecoveryCopyFile, ReadsBackWhatItWroteAndRefusesAnyDamage)
{
    const QByteArray bytes = EncodeRecoveryCopy(SampleCopy(), nullptr);
    ASSERT_FALSE(bytes.isEmpty());
    RecoveryCopy read;
    ASSERT_EQ(DecodeRecoveryCopy(bytes, nullptr, &read), RecoveryReadResult::Ok);
    EXPECT_EQ(read.journalPath, SampleCopy().journalPath);
    EXPECT_EQ(read.dayKey, "19980503");
    EXPECT_EQ(read.written, SampleCopy().written);
    EXPECT_EQ(read.storedHash, SampleCopy().storedHash);
    EXPECT_EQ(read.rtf, SampleCopy().rtf);

    // The cuts run from nothing left at all to a single byte missing, so both a short head and a
    // missing tail must be noticed.
    for (qsizetype size : {qsizetype(0), qsizetype(10), qsizetype(40), bytes.size() - 33, bytes.size() - 1}) {
        EXPECT_EQ(DecodeRecoveryCopy(bytes.left(size), nullptr, &read), RecoveryReadResult::Damaged) << size;
    }
    // Flips one bit at places spread over the file. Each round starts again from the good bytes,
    // so exactly one bit is wrong at a time.
    for (qsizetype at : {qsizetype(0), qsizetype(5), qsizetype(9), qsizetype(15), qsizetype(23), qsizetype(40),
                         bytes.size() - 40, bytes.size() - 1}) {
        QByteArray flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        EXPECT_EQ(DecodeRecoveryCopy(flipped, nullptr, &read), RecoveryReadResult::Damaged) << at;
    }
}

TEST(RecoveryCopyFile, ASealedCopyOpensOnlyUnderItsKeyAndNeverAsAMemo)
{
    ASSERT_TRUE(CryptoReady());
    const SecretKey key = SecretKey::Random();
    const SecretKey other = SecretKey::Random();
    const QByteArray bytes = EncodeRecoveryCopy(SampleCopy(), &key);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("lighthouse"));

    RecoveryCopy read;
    ASSERT_EQ(DecodeRecoveryCopy(bytes, &key, &read), RecoveryReadResult::Ok);
    EXPECT_EQ(read.rtf, SampleCopy().rtf);
    EXPECT_EQ(read.storedHash, SampleCopy().storedHash);
    // A wrong key and no key at all give the same result, and one that differs from Damaged, so a
    // caller can tell a locked copy from a broken one.
    EXPECT_EQ(DecodeRecoveryCopy(bytes, &other, &read), RecoveryReadResult::Sealed);
    EXPECT_EQ(DecodeRecoveryCopy(bytes, nullptr, &read), RecoveryReadResult::Sealed);
    // The day and journal show without the key (quillora-cli recover --list).
    ASSERT_EQ(DecodeRecoveryCopy(bytes, nullptr, &read, true), RecoveryReadResult::Ok);
    EXPECT_EQ(read.dayKey, "19980503");

    // What is sealed for one purpose never opens as another: a memo is no recovery copy, nor a copy a memo.
    const QByteArray memo = SealMemo("{\\rtf1 x}", "19980503", key);
    EXPECT_FALSE(OpenForPurpose(memo, "recovery copy", {}, key, nullptr));
    const QByteArray copy = SealForPurpose("{\\rtf1 x}", "recovery copy", {}, key);
    EXPECT_FALSE(OpenMemo(copy, "19980503", key, nullptr));
    EXPECT_FALSE(OpenForPurpose(copy, "something else", {}, key, nullptr));
}

// Keeps journals in m_dir and the program's state in m_state. The usual path through a test is
// NewJournal, GoToDay, Type and CrashWithCopy, then an answer planned in prompts and Reopen, which
// makes the offer. The manager is built from prompts and so is declared after it; being destroyed
// in the reverse order, it also goes before prompts and the two folders.
class RecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cost is a static shared by every journal the test program makes, so it is remembered
        // here and put back in TearDown.
        m_savedCost = CJournalStore::newKeyCost;
        // A low cost keeps the making of password-protected journals quick.
        CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
        // Folder() is the quillora folder below this one, so code that finds the place through the
        // environment, as quillora-cli does when a test runs it, and the manager that is told it
        // directly look at the same copies.
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        manager.SetRecoveryFolder(Folder());
        manager.SetRecoveryCopies(RecoveryFolder());
    }
    void TearDown() override
    {
        qunsetenv("XDG_STATE_HOME");
        CJournalStore::newKeyCost = m_savedCost;
    }

    QString Folder() const { return m_state.filePath(QStringLiteral("quillora")); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Both questions of the New command are answered in advance: the name and password through
    // dialogs, the file through prompts. Without a password the last of the three values is false
    // and the journal is not encrypted. The result can be null, so callers check it first.
    CJournalDoc* NewJournal(const QString& password = {}, const QString& fileName = QStringLiteral("diary.qlb"))
    {
        dialogs.answers.push_back(JournalNameValues{QStringLiteral("Family Notes"), password, !password.isEmpty()});
        prompts.PlanFileName(Path(fileName));
        CJournalDoc* doc = manager.NewJournal(dialogs);
        // Small intervals bring the copy soon after the typing, well inside the 5000 ms the tests
        // wait for it.
        if (doc && doc->RecoveryCopier())
            doc->RecoveryCopier()->SetIntervals(10, 100);
        return doc;
    }

    static void Type(CJournalDoc& doc, const QString& text)
    {
        // Writes straight into the editor's document through a cursor of its own, so neither a
        // window nor the focus is needed, and nothing checks whether the entry may be edited.
        QTextCursor cursor(doc.Editor());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    // Waits for the window's copy to be on the disk, then stands in for a crash: the copy is given the name a
    // copy of another process has, and the journal closes as if nothing had been typed.
    QString CrashWithCopy(CJournalDoc* doc)
    {
        CRecoveryCopier* copier = doc->RecoveryCopier();
        EXPECT_NE(copier, nullptr);
        if (!copier)
            return {};
        // qWaitFor runs the event loop while it waits, which lets the copier's timed work happen;
        // a plain sleep would not.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(copier->File()); }, 5000));
        copier->Flush();
        QString left = copier->File();
        // A name with -p1234- in it, for example, gets -p999999999- there instead, so the file no
        // longer looks like one that this running process owns.
        left.replace(QRegularExpression(QStringLiteral("-p\\d+-")), QStringLiteral("-p999999999-"));
        // This has to come before UndoAllChanges, which removes the original file.
        EXPECT_TRUE(QFile::copy(copier->File(), left));
        doc->UndoAllChanges(); // nothing is saved, and the window's own copy goes
        doc->OnCloseDocument(prompts);
        return left;
    }

    // The offer is a call apart from the opening, so a test can also open a journal through the
    // manager alone and leave its copies as they are. Plan the answer to the offer before calling
    // this.
    CJournalDoc* Reopen(const QString& path, const QString& password = {})
    {
        if (!password.isEmpty())
            prompts.PlanPassword(password);
        CJournalDoc* doc = manager.OpenJournal(path);
        if (doc)
            manager.OfferRecoveryCopies(*doc);
        return doc;
    }

    // Reads from the store and not from the editor, so unsaved typing does not show here. A failed
    // read gives nullopt, which differs from an entry with no text in it.
    std::optional<QString> Stored(CJournalDoc& doc, const QString& key)
    {
        QByteArray rtf;
        if (!ReadStoredEntry(doc, key, &rtf))
            return std::nullopt;
        QTextDocument text;
        (void)ReadRtf(text, rtf);
        return EntryPlainText(text);
    }

    // Every byte of every file under folder.
    static QByteArray AllBytesUnder(const QString& folder)
    {
        QByteArray all;
        // Hidden and system files are included, so that a leftover temporary file with a dot in
        // front is searched as well.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            all += testfiles::ReadAll(it.next());
        return all;
    }

    // Separate folders for journals and state let a test search each of them for readable text by
    // itself.
    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    ScriptedPrompts prompts;
    QueuedDocDialogs dialogs;
    CJournalDocManager manager{prompts};
    KeyCost m_savedCost;
};

// Compared as a whole, since the spelled-out date is part of what is checked. When the stored
// entry has changed, one more line follows it.
const QString kQuestion = QStringLiteral("Quillora found text for Sunday May 3, 1998 that was not saved when the "
                                         "program last ended. Show it?");

// Follows one file through typing, saving, typing again and undoing: it should be there just as
// long as the editor holds something unsaved.
TEST_F(RecoveryTest, TypingIsKeptPrivateAndGoesWhenSavedOrUndone)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("first words"));
    // The name is known before the file exists and stays the same after a save, so every wait
    // below can use it.
    const QString file = doc->RecoveryCopier()->File();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 5000));
    // Masks out the owner's rights. Whatever remains would be a right of the group or of others,
    // so the remainder must be empty.
    EXPECT_EQ(QFileInfo(Folder()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // This journal has no password and the copy holds the words as they are, which is why the
    // rights on the file and its folder matter.
    EXPECT_TRUE(testfiles::ReadAll(file).contains("first words"));

    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(file); }, 5000));

    Type(*doc, QStringLiteral(" and more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 5000));
    doc->UndoAllChanges();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(file); }, 5000));
    // Undoing goes back to the last save and not to the empty day.
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("first words"));
}

TEST_F(RecoveryTest, ACopyLeftByACrashIsShownKeptOrDiscardedAsTheUserSays)
{
    // In this question No means later and Cancel means discard. The field shown says whether the
    // text reaches the editor as an unsaved change, and kept whether the file is still there right
    // after the answer. Yes keeps it too, because until the user saves, the copy is the only place
    // on the disk with that text.
    const struct
    {
        CUserPrompts::Answer answer;
        bool shown;
        bool kept;
    } cases[] = {{CUserPrompts::Answer::Yes, true, true},
                 {CUserPrompts::Answer::No, false, true},
                 {CUserPrompts::Answer::Cancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        QTemporaryDir dir;
        // NewJournal joins the name to m_dir, so the path is made relative to that folder. Each
        // case thus gets a journal in a folder of its own.
        CJournalDoc* doc = NewJournal({}, QDir(m_dir.path()).relativeFilePath(dir.filePath("diary.qlb")));
        ASSERT_NE(doc, nullptr);
        const QString path = doc->PathName();
        ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
        Type(*doc, QStringLiteral("stored text"));
        ASSERT_TRUE(doc->OnSaveDocument(prompts));
        Type(*doc, QStringLiteral(" and the typing a crash would lose"));
        const QString left = CrashWithCopy(doc);

        // Drops what was collected while the journal was made, so the list compared below holds
        // the offer alone.
        prompts.Clear();
        prompts.PlanAnswer(c.answer);
        doc = Reopen(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(prompts.MessageTexts(), QStringList{kQuestion});
        EXPECT_EQ(QFileInfo::exists(left), c.kept);
        EXPECT_EQ(doc->IsModified(), c.shown);
        if (c.shown) {
            EXPECT_EQ(doc->CurrentDay(), kMay3);
            EXPECT_EQ(EntryPlainText(*doc->Editor()), "stored text and the typing a crash would lose");
            // Showing the text does not store it: the store keeps the old entry until the save
            // below.
            EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("stored text"));
            ASSERT_TRUE(doc->OnSaveDocument(prompts));
            EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")),
                      QStringLiteral("stored text and the typing a crash would lose"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(left); }, 5000));
        }
        doc->OnCloseDocument(prompts);
        // Later asks again at the next opening; the others are settled.
        prompts.Clear();
        const bool later = c.answer == CUserPrompts::Answer::No;
        if (later)
            prompts.PlanAnswer(CUserPrompts::Answer::No);
        doc = Reopen(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(prompts.MessageTexts().size(), later ? 1 : 0);
        doc->OnCloseDocument(prompts);
        // After No the copy is still there. All cases share one state folder, so it is cleared
        // away before the next.
        QFile::remove(left);
    }
}

// A copy carries a hash of the stored entry it was typed over. Here the day is written after the
// crash, so that hash no longer fits and the question gains a line. Then the day is given the very
// text of the copy, which leaves nothing to recover.
TEST_F(RecoveryTest, TheQuestionSaysWhenTheStoredEntryChangedAndACopyOfTheStoredTextGoesUnasked)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("typed"));
    const QString left = CrashWithCopy(doc);
    // Another program wrote the day since (quillora-cli write, say).
    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("written elsewhere"));
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    doc->OnCloseDocument(prompts);

    prompts.Clear();
    // No leaves the copy in place, and the second half of the test needs it.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    doc = Reopen(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{kQuestion + "\nThe stored entry has changed since."});

    // The day now holds exactly what the copy holds: nothing to offer, and the copy goes.
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QTextCursor cursor(doc->Editor());
    // With the whole document selected, insertText replaces the entry instead of adding to it.
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("typed"));
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    doc->OnCloseDocument(prompts);
    prompts.Clear();
    // No answer is planned for this opening, as no question may come.
    doc = Reopen(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(left));
}

TEST_F(RecoveryTest, ADamagedOrForeignCopyIsSetAsideAndNeverLoaded)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("words"));
    const QString damaged = CrashWithCopy(doc);
    QByteArray bytes = testfiles::ReadAll(damaged);
    // One changed bit in the middle leaves the name and the size as they were, so the content
    // alone can give the damage away.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    ASSERT_TRUE(testfiles::WriteAll(damaged, bytes));

    // A copy of another journal, under this journal's name.
    CJournalDoc* other = NewJournal({}, QStringLiteral("other.qlb"));
    ASSERT_NE(other, nullptr);
    Type(*other, QStringLiteral("other journal's words"));
    const QString otherCopy = CrashWithCopy(other);
    // The copy of other.qlb takes the damaged copy's name with another process number, so both are
    // found for this journal and neither replaces the other. Its name now says one journal and its
    // content another, and the content has to decide.
    const QString foreign = QString(damaged).replace(QStringLiteral("-p999999999-"), QStringLiteral("-p999999998-"));
    ASSERT_TRUE(QFile::rename(otherCopy, foreign));

    prompts.Clear();
    doc = Reopen(path);
    ASSERT_NE(doc, nullptr);
    const QString aside = m_state.filePath(QStringLiteral("quillora/set-aside"));
    // The list holds the same message twice, once for each of the two copies.
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList(
                  2, QStringLiteral("A recovery copy of this journal cannot be read. It was moved to %1.").arg(aside)));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(QFileInfo::exists(damaged));
    EXPECT_FALSE(QFileInfo::exists(foreign));
    EXPECT_EQ(QDir(aside).entryList(QDir::Files).size(), 2);
}

TEST_F(RecoveryTest, AnEncryptedJournalsCopiesAreSealedAndOpenOnlyForIt)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->Store().IsEncrypted());
    const QString path = doc->PathName();
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("marmalade"));
    const QString left = CrashWithCopy(doc);
    // Searches the whole state folder and not just the copy, so the word left in some other file
    // there would be found too. RTF keeps plain letters as they are, so an unsealed text would
    // contain it.
    EXPECT_FALSE(AllBytesUnder(m_state.path()).contains("marmalade"));

    prompts.Clear();
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    doc = Reopen(path, QStringLiteral("secret"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{kQuestion});
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "marmalade");
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    doc->OnCloseDocument(prompts);
    EXPECT_FALSE(AllBytesUnder(m_state.path()).contains("marmalade"));
    EXPECT_FALSE(AllBytesUnder(m_dir.path()).contains("marmalade"));
}

TEST_F(RecoveryTest, AReadOnlyEntryMakesNoCopy)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("saved"));
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    // The day's memo no longer opens under the key: the entry shows read-only.
    ASSERT_TRUE(
        sealed::PutRawMemo(Path("diary"), QStringLiteral("19980503"), QByteArray("QLEM\x01") + QByteArray(60, 'x')));
    prompts.PlanPassword(QStringLiteral("secret"));
    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr);
    (void)doc->GoToDay(kMay3, prompts);
    ASSERT_FALSE(doc->EntryEditable());
    // Forces the changed state and then types past the read-only entry through a cursor. Even so,
    // Flush must not write a copy, since the stored memo was never readable and a copy would offer
    // text that does not belong to it.
    doc->Editor()->setModified(true);
    Type(*doc, QStringLiteral("x"));
    doc->RecoveryCopier()->Flush();
    EXPECT_FALSE(QFileInfo::exists(doc->RecoveryCopier()->File()));
    EXPECT_FALSE(doc->RecoveryCopier()->HasCopy());
}

// The build passes the folder in as a string literal, which the compiler joins with the rest of
// the path.
QString CliPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
}

// Works on the same copies from a second process and judges it by its exit code, its output and
// what is left on the disk.
TEST_F(RecoveryTest, QuilloraCliListsShowsAppliesAndDiscardsCopies)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    Type(*doc, QStringLiteral("kept by the program"));
    const QString left = CrashWithCopy(doc);

    QByteArray out;
    ASSERT_EQ(testfiles::Run(CliPath(), {"recover", path}, &out), 0);
    // The list gives the canonical path, so the expected text is made canonical too; a temporary
    // folder reached through a link would otherwise not match.
    EXPECT_TRUE(out.startsWith("1998-05-03 " + QFileInfo(path).canonicalFilePath().toUtf8() + " (kept ")) << out.data();
    ASSERT_EQ(testfiles::Run(CliPath(), {"recover", path, "--show", "1998-05-03"}, &out), 0);
    EXPECT_EQ(out, "kept by the program\n");
    QByteArray err;
    // A day without a copy is an error, with exit code 1 and the reason on the error output.
    EXPECT_EQ(testfiles::Run(CliPath(), {"recover", path, "--show", "1998-05-04"}, &out, {}, &err), 1);
    EXPECT_EQ(err, "quillora-cli: There is no recovery copy of 1998-05-04 for " + path.toUtf8() + ".\n");

    // The day may be given as 1998-05-03, as above, or as a key, as here. Applying stores the text
    // and removes the copy, which the next lines check one after the other.
    ASSERT_EQ(testfiles::Run(CliPath(), {"recover", path, "--apply", "19980503"}, &out), 0);
    EXPECT_FALSE(QFileInfo::exists(left));
    ASSERT_EQ(testfiles::Run(CliPath(), {"read", path, "19980503"}, &out), 0);
    EXPECT_EQ(out, "kept by the program\n");

    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr);
    // There is no GoToDay before this, so the typing lands on the day the journal opens with. That
    // is today, which is why the discard below names today's key.
    Type(*doc, QStringLiteral(" again"));
    const QString second = CrashWithCopy(doc);
    ASSERT_EQ(testfiles::Run(CliPath(), {"recover", path, "--discard", FormatDateKey(JournalDate::Today())}), 0);
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A program of its own does the writing, so it can be killed without ending the test.
QString WriterPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/tests/doc/recovery_copy_writer");
}

// A copy's write stopped by SIGKILL at each of its calls leaves the old copy or the new one, whole.
TEST(RecoveryKill, ACopyKilledAtAnyOfItsCallsIsWholeOrAbsent)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.qlrecovery"));
    ASSERT_EQ(testfiles::Run(WriterPath(), {file, "old text"}), 0);
    const QByteArray old = testfiles::ReadAll(file);
    ASSERT_FALSE(old.isEmpty());
    const QString log = dir.filePath(QStringLiteral("strace.log"));
    const QStringList calls{"write", "fchmod", "fsync", "rename"};
    // One full run under strace comes first. Its log tells how often each call is made, and the
    // file it leaves is the new version to compare with.
    ASSERT_EQ(testfiles::RunTraced(strace,
                                   {"-f", "-o", log, "-e", "trace=" + calls.join(','), WriterPath(), file, "new text"}),
              0);
    // The writer uses a fixed time and no key, so the same text gives the same bytes in every run
    // and later results can be compared with these.
    const QByteArray fresh = testfiles::ReadAll(file);
    ASSERT_NE(fresh, old);
    const QByteArray traced = testfiles::ReadAll(log);
    int stops = 0;
    for (const QString& call : calls) {
        // With -f and -o each line of the log begins with a process number, so a call's name has a
        // blank before it. Asking for that blank also keeps longer names that end the same way out
        // of the count.
        const int count = static_cast<int>(traced.count(" " + call.toLatin1() + "("));
        // With a count of 0 the loop below would kill nothing and the test would prove nothing
        // about this call.
        EXPECT_GE(count, 1) << call.toStdString();
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call.toStdString() + " " + std::to_string(n));
            // Each round begins with the old copy, so what is found afterwards cannot come from an
            // earlier round.
            ASSERT_TRUE(testfiles::WriteAll(file, old));
            // strace counts from 1: write with n = 2 kills the writer at its second write. The
            // result must not be 0, as that would mean the writer reached its end alive.
            EXPECT_NE(testfiles::RunTraced(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                                    QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n),
                                                    WriterPath(), file, "new text"}),
                      0);
            const QByteArray now = testfiles::ReadAll(file);
            EXPECT_TRUE(now == old || now == fresh);
            EXPECT_EQ(DecodeRecoveryCopy(now, nullptr, nullptr), RecoveryReadResult::Ok);
            ++stops;
        }
    }
    // Each of the four calls has to have been stopped at least once.
    EXPECT_GE(stops, 4);
}

} // namespace
