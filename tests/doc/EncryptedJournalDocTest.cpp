/*
 * Drives whole documents through the New, open, save and name-and-password commands to check how a
 * journal becomes encrypted, changes its password and becomes plain again. The dialog and the
 * prompts are scripted: a test queues the answers first, runs the command, then checks the
 * recorded messages, the document and the raw bytes on disk. Those bytes matter because the store
 * decrypts what it reads, so reading through it cannot show whether an entry is stored sealed. The
 * fixture supplies a temporary folder, a manager and a journal with two saved entries, which the
 * tests reopen to prove that changes lasted.
 */
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/JournalKey.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Answer = CUserPrompts::Answer;

// Answers the name and password dialog from a queue. Like the real dialog, it runs the OK check on the answer
// (re-entry, current password, the question before removing); an answer the check refuses ends as a Cancel.
class ScriptedDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        return std::nullopt;
    }
    std::optional<JournalNameValues> EditNameAndPassword(const QString& caption, const JournalNameSetup& setup,
                                                         CUserPrompts& prompts) override
    {
        // Recorded before the queue is looked at, so a dialog that ends as a Cancel is recorded
        // too.
        captions.push_back(caption);
        setups.push_back(setup);
        if (answers.empty())
            return std::nullopt;
        // The answer leaves the queue before the check, so a refused one is used up and a second
        // try has to queue it again.
        const JournalNameValues answer = answers.front();
        answers.pop_front();
        if (runOkCheck && !CheckJournalNameOk(answer, setup, prompts))
            return std::nullopt;
        return answer;
    }
    void ShowJournalInfo(const JournalInfo&) override {}

    std::deque<JournalNameValues> answers;
    std::vector<QString> captions;
    std::vector<JournalNameSetup> setups;
    // When false, the answer is returned unchecked, which lets a test reach the document's own
    // check of the current password.
    bool runOkCheck = true;
};

// The defaults describe a dialog in which no current password was typed and removal was not
// chosen.
JournalNameValues Values(const QString& name, const QString& password, bool encrypt, const QString& current = {},
                         bool remove = false)
{
    JournalNameValues values;
    values.name = name;
    values.password = password;
    values.encrypt = encrypt;
    values.currentPassword = current;
    values.removePassword = remove;
    return values;
}

void SetText(CJournalDoc& doc, const QString& text)
{
    // Selecting the whole document makes the insertion replace the old text. The cursor edits the
    // document directly, so this also works on an entry that is not editable, which the test of
    // damaged entries relies on.
    QTextCursor cursor(doc.Editor());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

QString Text(const CJournalDoc& doc)
{
    return EntryPlainText(*doc.Editor());
}

const JournalDate kMay3(1998, 5, 3);
const JournalDate kMay7(1998, 5, 7);

class EncryptedJournalDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cost setting is static and so outlives a single test. It is lowered to keep key
        // derivation quick, and TearDown puts the saved value back for tests that run later in the
        // same process.
        m_savedCost = CJournalStore::newKeyCost;
        CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
    }
    void TearDown() override { CJournalStore::newKeyCost = m_savedCost; }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A new journal made through the New command, with two entries saved: "lighthouse" on 3 May, "harbour" on 7
    // May (the day in view).
    CJournalDoc* NewJournal(const QString& password, bool encrypt)
    {
        // The answer, file name and password must be queued before NewJournal is called, because
        // the dialog and the prompts take them during that call.
        dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), password, encrypt));
        prompts.PlanFileName(Path(QStringLiteral("diary.qlb")));
        if (!password.isEmpty())
            prompts.PlanPassword(password); // the dialog's re-entry
        CJournalDoc* doc = manager.NewJournal(dialogs);
        if (!doc)
            return nullptr;
        if (!doc->GoToDay(kMay3, prompts))
            return nullptr;
        SetText(*doc, QStringLiteral("lighthouse"));
        // Moving to another day has to store the text of the day being left: the save at the end
        // comes when 7 May is in view, yet the tests expect "lighthouse" under 3 May.
        if (!doc->GoToDay(kMay7, prompts))
            return nullptr;
        SetText(*doc, QStringLiteral("harbour"));
        return doc->OnSaveDocument(prompts) ? doc : nullptr;
    }

    // Closes doc and opens the journal again, typing password when it is asked for.
    CJournalDoc* Reopen(CJournalDoc* doc, const std::optional<QString>& password)
    {
        // The path is copied first because doc is not used again once it is closed. Callers must
        // go on with the returned pointer, which is null when opening fails.
        const QString path = doc->PathName();
        doc->OnCloseDocument(prompts);
        if (password)
            prompts.PlanPassword(*password);
        return manager.OpenJournal(path);
    }

    // The plain text of a day as the journal's own table gives it (decrypted when the journal is encrypted).
    std::optional<QString> Stored(CJournalDoc& doc, const QString& key)
    {
        // The key is the date as year, month and day, 19980503 for 3 May 1998. A failed read and a
        // missing entry both give nullopt, so a comparison with an expected text fails in either
        // case. The table is closed before the memo is examined, so no early return leaves it
        // open.
        auto table = doc.Store().OpenEntriesForReading();
        if (!table.ok())
            return std::nullopt;
        auto memo = (*table)->ReadEntry(key);
        (void)(*table)->Close();
        if (!memo.ok() || !memo->has_value())
            return std::nullopt;
        QTextDocument text;
        (void)ReadRtf(text, **memo);
        return EntryPlainText(text);
    }

    // The journal is created as diary.qlb but read here as diary.QLB: the extension on disk is in
    // capitals, which matters where file names are case-sensitive.
    QByteArray Header() const { return testfiles::ReadAll(Path(QStringLiteral("diary.QLB"))); }
    QByteArray Memos() const { return testfiles::ReadAll(Path(QStringLiteral("diary.FPT"))); }
    QByteArray KeyRecordOnDisk() const { return Header().mid(KeyRecord::kOffset, KeyRecord::kSize); }
    int VersionOnDisk() const
    {
        const QByteArray header = Header();
        // The version is two bytes, low byte first: 3 and 0 give 3. Without the casts a byte of
        // 128 or more could be negative as a char and set the upper bits of the result.
        return static_cast<unsigned char>(header[JournalHeader::kVersionOffset]) |
               static_cast<unsigned char>(header[JournalHeader::kVersionOffset + 1]) << 8;
    }

    // The order of these members matters. The manager is built from prompts, so prompts must come
    // before it; destruction runs backwards, so the manager goes while the prompts and the folder
    // still exist.
    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    ScriptedDocDialogs dialogs;
    CJournalDocManager manager{prompts};
    KeyCost m_savedCost;
};

} // namespace

TEST_F(EncryptedJournalDocTest, ANewJournalWithAPasswordIsEncryptedWhenAsked)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"), true);
    ASSERT_NE(doc, nullptr) << prompts.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(doc->Store().IsEncrypted());
    EXPECT_TRUE(doc->Store().Password().isEmpty()) << "an encrypted journal's store keeps no password";
    EXPECT_EQ(VersionOnDisk(), kEncryptedJournalVersion);
    EXPECT_EQ(doc->Store().Header().PasswordBlockKind(), JournalHeader::PasswordBlock::None);
    // Searches the raw memo file, since the next check reads the same entry through the store and
    // gets it back decrypted.
    EXPECT_FALSE(Memos().contains("lighthouse"));
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("lighthouse"));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());

    // Only the password opens it again; the days with entries are found without it, by their keys.
    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    prompts.PlanPassword(QStringLiteral("wrong"));
    EXPECT_EQ(manager.OpenJournal(path), nullptr);
    // Drops what the refused attempt left in the script, so the next opening starts with the right
    // password alone.
    prompts.Clear();
    prompts.PlanPassword(QStringLiteral("secret"));
    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr);
    // The answers follow the order of the days asked for: 3, 4 and 7 May, of which 4 May has no
    // entry.
    EXPECT_EQ(doc->DaysWithEntries({kMay3, kMay3 + 1, kMay7}), (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_EQ(Text(*doc), QStringLiteral("lighthouse"));
    EXPECT_TRUE(doc->EntryEditable());
}

TEST_F(EncryptedJournalDocTest, ANewJournalStaysPlainWithoutTheOptionOrAPassword)
{
    struct Case
    {
        const char* label;
        QString password;
        bool encrypt;
    };
    const Case cases[] = {
        {"password, option off", QStringLiteral("secret"), false},
        {"option on, no password", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both rounds use the same folder and name, so the files of the round before are removed
        // to let New start afresh.
        QFile::remove(Path(QStringLiteral("diary.QLB")));
        for (const char* ext : {"diary.DBF", "diary.CDX", "diary.FPT"})
            QFile::remove(Path(QString::fromLatin1(ext)));
        CJournalDoc* doc = NewJournal(c.password, c.encrypt);
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->Store().IsEncrypted());
        EXPECT_EQ(VersionOnDisk(), JournalHeader::kCurrentVersion);
        EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordOnDisk()));
        // Without the encryption option the password is still kept by the plain journal. The
        // option without a password has no effect at all.
        EXPECT_EQ(doc->Store().HasPassword(), !c.password.isEmpty());
        doc->OnCloseDocument(prompts);
    }
}

// The key record zeroed and the version set back to 3: the journal opens without a password, as a plain one, but
// no sealed memo is shown as text or saved over.
TEST_F(EncryptedJournalDocTest, EntriesOfAJournalStrippedOfItsKeyAreDamagedAndNeverSavedOver)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"), true);
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    QByteArray header = Header();
    header[JournalHeader::kVersionOffset] = char(JournalHeader::kCurrentVersion);
    // The zeros have the length of the record they replace, so what follows it in the header stays
    // at its offset.
    header.replace(KeyRecord::kOffset, KeyRecord::kSize, QByteArray(KeyRecord::kSize, '\0'));
    ASSERT_TRUE(testfiles::WriteAll(path, header));
    // Both files are copied before the journal is opened again, as the state that nothing below
    // may alter.
    const QByteArray memos = Memos();
    const QByteArray table = testfiles::ReadAll(Path(QStringLiteral("diary.DBF")));

    prompts.Clear();
    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr) << prompts.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(prompts.PasswordCaptions().empty());
    EXPECT_FALSE(doc->Store().IsEncrypted());

    struct Step
    {
        JournalDate day;
        const char* message;
    };
    const Step steps[] = {
        {kMay3, "The entry for Sunday May 3, 1998 is damaged and cannot be read."},
        {kMay7, "The entry for Thursday May 7, 1998 is damaged and cannot be read."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        // Cleared in each round so that the message compared is the one this move produced.
        prompts.Clear();
        ASSERT_TRUE(doc->GoToDay(step.day, prompts));
        EXPECT_EQ(prompts.MessageTexts(), QStringList{step.message});
        EXPECT_FALSE(doc->EntryReadable());
        EXPECT_FALSE(doc->EntryEditable());
        EXPECT_TRUE(Text(*doc).isEmpty()) << "no ciphertext is shown";
        // Text put into it anyway is never written over the sealed memo.
        SetText(*doc, QStringLiteral("typed over"));
        // Saving reports success although the typed text is not stored; the unchanged memo file on
        // the next line is what proves that.
        EXPECT_TRUE(doc->OnSaveDocument(prompts));
        EXPECT_EQ(Memos(), memos);
    }
    // Undo all changes reads the entry again, with the same result.
    prompts.Clear();
    doc->UndoAllChanges();
    // The loop ended on 7 May, so that is the day in view and steps[1] holds its message.
    EXPECT_EQ(prompts.MessageTexts(), QStringList{steps[1].message});
    EXPECT_FALSE(doc->EntryReadable());

    // Tries the other ways of saving: text typed into the damaged 7 May is left by moving to
    // another day, then the document is closed. Only the text for 4 May, which had no entry, may
    // reach the file.
    SetText(*doc, QStringLiteral("typed over"));
    ASSERT_TRUE(doc->GoToDay(kMay3 + 1, prompts));
    SetText(*doc, QStringLiteral("a day of its own"));
    doc->OnCloseDocument(prompts);
    // The new day went to the end of the memo file (its header block says where the free space starts); the
    // sealed memos are as they were.
    EXPECT_GT(Memos().size(), memos.size());
    // The first 512 bytes are left out because that block changes as the file grows. From there to
    // the old end, every byte must match.
    EXPECT_EQ(Memos().mid(512, memos.size() - 512), memos.mid(512));
    // The two records (after the table's 97-byte header) keep their memo pointers.
    EXPECT_EQ(testfiles::ReadAll(Path(QStringLiteral("diary.DBF"))).mid(97, 2 * 19), table.mid(97, 2 * 19));
}

TEST_F(EncryptedJournalDocTest, TurningEncryptionOnSavesTheDayAndShowsItAgain)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("pw"), false);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Store().IsEncrypted());
    SetText(*doc, QStringLiteral("harbour at dusk")); // not saved yet
    prompts.Clear();

    dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), QStringLiteral("pw"), true));
    doc->OnNameAndPassword(prompts, dialogs);
    // The entry from the New command comes first in setups, so back() is the dialog just shown.
    // The reference holds only until another dialog is recorded, as a growing vector may move its
    // elements.
    const JournalNameSetup& shown = dialogs.setups.back();
    EXPECT_FALSE(shown.encrypted);
    EXPECT_FALSE(shown.values.encrypt) << "the box shows the journal's state";
    EXPECT_EQ(shown.values.password, "pw");
    EXPECT_TRUE(prompts.PasswordCaptions().empty()) << "an unchanged password is not typed again";

    EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(doc->Store().IsEncrypted());
    EXPECT_EQ(VersionOnDisk(), kEncryptedJournalVersion);
    ASSERT_FALSE(prompts.Progress().empty());
    EXPECT_EQ(prompts.Progress().back()->caption, "Encrypting entries...");
    EXPECT_TRUE(prompts.Progress().back()->closed);
    EXPECT_EQ(doc->CurrentDay(), kMay7);
    // The text had not been saved before the command, so the switch must store the day in view
    // before it converts the entries, and then load it again.
    EXPECT_EQ(Text(*doc), QStringLiteral("harbour at dusk"));
    EXPECT_FALSE(doc->IsModified());
    // Covers the earlier saved "harbour" as well as the new text: no plain copy may stay behind in
    // the memo file.
    EXPECT_FALSE(Memos().contains("harbour"));

    doc = Reopen(doc, QStringLiteral("pw"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("lighthouse"));
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980507")), QStringLiteral("harbour at dusk"));
}

TEST_F(EncryptedJournalDocTest, PlainJournalGetsANewPasswordAndEncryptionTogether)
{
    CJournalDoc* doc = NewJournal(QString(), false);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Store().HasPassword());
    // A password that differs from the journal's own is typed a second time, so the re-entry needs
    // a planned answer here, unlike in the test before.
    prompts.PlanPassword(QStringLiteral("a long passphrase of many words"));
    dialogs.answers.push_back(
        Values(QStringLiteral("Family Notes"), QStringLiteral("a long passphrase of many words"), true));
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_TRUE(doc->Store().IsEncrypted());
    doc = Reopen(doc, QStringLiteral("a long passphrase of many words"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("lighthouse"));
}

// For an encrypted journal, the dialog opens with the password empty (unchanged) and the box ticked; a new
// password needs the current one, and only the key record changes.
TEST_F(EncryptedJournalDocTest, ChangingThePasswordRewrapsTheKeyOnly)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"), true);
    ASSERT_NE(doc, nullptr);
    // The memos and the key record are copied to tell the two kinds of change apart: a rename may
    // touch neither, a new password only the record.
    const QByteArray memos = Memos();
    const QByteArray record = KeyRecordOnDisk();

    // Left empty, the password stays: a rename writes the header, the key record as it was.
    dialogs.answers.push_back(Values(QStringLiteral("Travel Log"), QString(), true));
    doc->OnNameAndPassword(prompts, dialogs);
    // One setup is from creating the journal, the other from this rename.
    ASSERT_EQ(dialogs.setups.size(), 2u);
    EXPECT_TRUE(dialogs.setups.back().encrypted);
    EXPECT_TRUE(dialogs.setups.back().values.encrypt);
    EXPECT_TRUE(dialogs.setups.back().values.password.isEmpty());
    EXPECT_EQ(doc->Store().Header().Name(), "Travel Log");
    EXPECT_EQ(KeyRecordOnDisk(), record);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_TRUE(doc->Title().startsWith("Travel Log ("));

    // A wrong current password: "Invalid Password!", nothing changes, in the dialog's check and in the
    // document's own (a dialog that did not check).
    for (bool dialogChecks : {true, false}) {
        SCOPED_TRACE(dialogChecks ? "checked by the dialog" : "checked by the document");
        dialogs.runOkCheck = dialogChecks;
        prompts.Clear();
        // "Secret" differs from the real password only in its capital, so the comparison must be
        // case-sensitive. The new name in the same answer must be dropped too: a refused password
        // change applies nothing.
        dialogs.answers.push_back(
            Values(QStringLiteral("Other"), QStringLiteral("changed"), true, QStringLiteral("Secret")));
        doc->OnNameAndPassword(prompts, dialogs);
        EXPECT_EQ(prompts.MessageTexts(), QStringList{"Invalid Password!"});
        EXPECT_EQ(KeyRecordOnDisk(), record);
        EXPECT_EQ(doc->Store().Header().Name(), "Travel Log");
    }
    dialogs.runOkCheck = true;

    prompts.Clear();
    // This answers the re-entry of the new password. The current password is not asked for by a
    // prompt; it travels in the dialog's answer.
    prompts.PlanPassword(QStringLiteral("changed"));
    dialogs.answers.push_back(
        Values(QStringLiteral("Travel Log"), QStringLiteral("changed"), true, QStringLiteral("secret")));
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_EQ(prompts.PasswordCaptions(), std::vector<QString>{"Re-enter password to verify..."});
    EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join('|').toStdString();
    EXPECT_NE(KeyRecordOnDisk(), record);
    // The entries stay readable under the new password without being rewritten, so the key that
    // seals them is the same and only its protected form in the header is new.
    EXPECT_EQ(Memos(), memos) << "no entry is rewritten";
    EXPECT_TRUE(doc->Store().IsEncrypted());

    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    prompts.Clear();
    prompts.PlanPassword(QStringLiteral("secret"));
    EXPECT_EQ(manager.OpenJournal(path), nullptr);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Invalid Password!"});
    prompts.PlanPassword(QStringLiteral("changed"));
    doc = manager.OpenJournal(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980507")), QStringLiteral("harbour"));
}

TEST_F(EncryptedJournalDocTest, RemovingPasswordAndEncryptionAsksFirst)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("secret"), true);
    ASSERT_NE(doc, nullptr);
    const QByteArray record = KeyRecordOnDisk();
    // Left unsaved on purpose: the refused removal must leave it modified, and the accepted one
    // must store it.
    SetText(*doc, QStringLiteral("harbour in the rain"));

    prompts.Clear();
    prompts.PlanAnswer(Answer::No);
    dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), QString(), false, QString(), true));
    doc->OnNameAndPassword(prompts, dialogs);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "Remove the password and store every entry unencrypted?");
    EXPECT_EQ(prompts.Messages()[0].buttons, CUserPrompts::Buttons::YesNo);
    // With No as the default, a hasty confirmation keeps the encryption.
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, Answer::No);
    EXPECT_TRUE(doc->Store().IsEncrypted());
    EXPECT_EQ(KeyRecordOnDisk(), record);
    EXPECT_TRUE(doc->IsModified()) << "nothing was saved either";

    prompts.Clear();
    prompts.PlanAnswer(Answer::Yes);
    // Queued again because the first answer was taken from the queue even though it was refused.
    dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), QString(), false, QString(), true));
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Remove the password and store every entry unencrypted?"});
    EXPECT_FALSE(doc->Store().IsEncrypted());
    EXPECT_FALSE(doc->Store().HasPassword());
    EXPECT_EQ(VersionOnDisk(), JournalHeader::kCurrentVersion);
    EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordOnDisk()));
    ASSERT_FALSE(prompts.Progress().empty());
    EXPECT_EQ(prompts.Progress().back()->caption, "Decrypting entries...");
    EXPECT_EQ(Text(*doc), QStringLiteral("harbour in the rain"));
    // These four letters are in the memo file while entries are sealed and gone once all are
    // plain, so one search covers every entry.
    EXPECT_FALSE(Memos().contains("QLEM"));

    prompts.Clear();
    // No password is planned, since a journal without one must open without asking.
    doc = Reopen(doc, std::nullopt);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(prompts.PasswordCaptions().empty());
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("lighthouse"));
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980507")), QStringLiteral("harbour in the rain"));
}

// Unticking "Encrypt entries" keeps a password, which the store does not have: the current one, or a new one,
// is what the plain journal keeps, and either takes the current password.
TEST_F(EncryptedJournalDocTest, EndingEncryptionKeepsAPasswordOnlyWithTheCurrentOne)
{
    struct Case
    {
        const char* label;
        QString newPassword; // empty: keep the current one
        QString current;
        // False means the command is refused with one message and the journal stays encrypted
        // under its old password.
        bool switched;
        QString opensWith;
    };
    const Case cases[] = {
        {"wrong current password", QString(), QStringLiteral("nope"), false, QStringLiteral("secret")},
        {"no current password", QString(), QString(), false, QStringLiteral("secret")},
        {"current password kept", QString(), QStringLiteral("secret"), true, QStringLiteral("secret")},
        {"new password", QStringLiteral("plain10chr"), QStringLiteral("secret"), true, QStringLiteral("plain10chr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* file : {"diary.QLB", "diary.DBF", "diary.CDX", "diary.FPT"})
            QFile::remove(Path(QString::fromLatin1(file)));
        CJournalDoc* doc = NewJournal(QStringLiteral("secret"), true);
        ASSERT_NE(doc, nullptr);
        prompts.Clear();
        // Only a new password is typed twice. Keeping the current one needs no prompt, just the
        // value in the dialog's answer.
        if (!c.newPassword.isEmpty())
            prompts.PlanPassword(c.newPassword);
        dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), c.newPassword, false, c.current));
        doc->OnNameAndPassword(prompts, dialogs);
        EXPECT_EQ(prompts.MessageTexts(), c.switched ? QStringList() : QStringList{"Invalid Password!"});
        EXPECT_EQ(doc->Store().IsEncrypted(), !c.switched);
        EXPECT_EQ(VersionOnDisk(), c.switched ? JournalHeader::kCurrentVersion : kEncryptedJournalVersion);

        // Reopening shows which password really counts: the refused rows still take "secret", and
        // the last row takes the new one.
        doc = Reopen(doc, c.opensWith);
        ASSERT_NE(doc, nullptr) << prompts.MessageTexts().join('|').toStdString();
        EXPECT_EQ(doc->Store().IsEncrypted(), !c.switched);
        EXPECT_EQ(Stored(*doc, QStringLiteral("19980503")), QStringLiteral("lighthouse"));
        EXPECT_EQ(Memos().contains("QLEM"), !c.switched);
        // Closed at the end of each round, before the next one deletes the files.
        doc->OnCloseDocument(prompts);
    }
}

// A switch that fails (here its header write, as on a full disk) leaves the journal as it was, tells the user,
// and still shows the day in view, saved.
TEST_F(EncryptedJournalDocTest, AFailedSwitchLeavesThePlainJournalAndTheDayInView)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("pw"), false);
    ASSERT_NE(doc, nullptr);
    SetText(*doc, QStringLiteral("harbour at night"));
    const QByteArray header = Header();
    // The hook stands in for the header write and reports failure, so the switch breaks off at
    // that step without a full disk being needed.
    doc->Store().SetHeaderWriteHookForTesting([](int, const QByteArray&) { return false; });
    prompts.Clear();
    dialogs.answers.push_back(Values(QStringLiteral("Family Notes"), QStringLiteral("pw"), true));
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_FALSE(prompts.MessageTexts().isEmpty()) << "the user is told";
    EXPECT_FALSE(doc->Store().IsEncrypted());
    // The whole header is compared byte for byte, so a half-made switch that altered the version
    // or the key record would show.
    EXPECT_EQ(Header(), header);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("diary-switching.DBF")))) << "nothing staged is left";
    EXPECT_EQ(Text(*doc), QStringLiteral("harbour at night"));
    // The edit was saved as part of the command before the switch failed, so the document counts
    // as unmodified and the text is not lost.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->EntryEditable());

    // An empty hook restores normal header writes before the journal is closed and opened again.
    doc->Store().SetHeaderWriteHookForTesting({});
    doc = Reopen(doc, QStringLiteral("pw"));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->Store().IsEncrypted());
    EXPECT_EQ(Stored(*doc, QStringLiteral("19980507")), QStringLiteral("harbour at night"));
}
