/*
 * Checks that the commands treat an encrypted journal like a plain one, while what reaches the
 * disk stays sealed. Each check has two sides: the exit code and output of a command, and the
 * header, memos and files read straight from disk without the command line. The tests damage
 * stored bytes on purpose to see which commands refuse, which go on with the other days and what
 * they report. Commands mostly run in this process; one test starts the built program to see the
 * key cost it really writes. Passwords go in on standard input, one to a line, ahead of any entry
 * text.
 */
#include "CliRunner.h"
#include "dates/DateText.h"
#include "store/JournalHeader.h"
#include "store/JournalKey.h"
#include "store/MemoCipher.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using clitest::Outcome;

Outcome Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

// Drops empty parts, so the newline at the end adds no element and an empty stream gives an empty
// list.
QStringList Lines(const QByteArray& text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Expected messages get their day from the same formatter and format constant, so a change of the
// format does not break them.
QString DayText(const QString& key)
{
    QString day;
    return FormatDisplayDate(day, key, kTitleDisplayFormat);
}

// Takes the path without its extension, as Base gives it, and reads the file itself. The tests can
// so check what create stored without trusting another command's word for it. The result may be
// empty, so test it before use.
std::optional<JournalHeader> HeaderOf(const QString& base)
{
    return JournalHeader::FromBytes(testfiles::ReadAll(base + ".QLB"));
}

class EncryptedCliTest : public ::testing::Test
{
protected:
    // Commands are given the path with its extension; the helpers that look at single files add
    // their own to what Base gives. Both must be called with the same name to mean the same
    // journal.
    QString Journal(const char* name = "diary") const { return m_dir.filePath(QString::fromLatin1(name) + ".qlb"); }
    QString Base(const char* name = "diary") const { return m_dir.filePath(QString::fromLatin1(name)); }
    // mkpath also succeeds when the folder is there already, so a second call with the same name
    // just gives the path again.
    QString Folder(const char* name) const
    {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(name));
        return m_dir.filePath(QString::fromLatin1(name));
    }

    // Kept for the whole life of the test, because keys are made inside the commands, at any point
    // of it.
    sealed::CheapKeys m_cheap;
    QTemporaryDir m_dir;
};

// Looks at the header of three journals: one with a password, one with a password and
// --no-encrypt, and one without a password. After that it tries the longest password each kind
// accepts and one character more.
TEST_F(EncryptedCliTest, CreateEncryptsWithAPasswordUnlessToldNot)
{
    // What is expected in the place of the key record when the journal is a plain one.
    const QByteArray zero(KeyRecord::kSize, '\0');
    ASSERT_EQ(Cli({"create", Journal("sealed"), "--name", "Sealed", "--password-stdin"}, "secret\n").code, 0);
    const auto sealedHeader = HeaderOf(Base("sealed"));
    ASSERT_TRUE(sealedHeader);
    EXPECT_EQ(sealedHeader->version, kEncryptedJournalVersion);
    EXPECT_EQ(sealedHeader->PasswordBlockKind(), JournalHeader::PasswordBlock::None); // no hash beside the key
    KeyRecord record;
    EXPECT_EQ(ReadKeyRecord(KeyRecordBytesOf(*sealedHeader), &record), KeyStatus::Ok);
    // A journal made encrypted from the start has no change of format under way. The record must
    // say so, and no table with "-switching" in its name may be left beside it.
    EXPECT_EQ(record.switchPending, SwitchPending::None);
    EXPECT_EQ(sealedHeader->Name(), "Sealed");
    EXPECT_FALSE(QFile::exists(Base("sealed") + "-switching.DBF"));

    ASSERT_EQ(Cli({"create", Journal("plain"), "--name", "Plain", "--password-stdin", "--no-encrypt"}, "secret\n").code,
              0);
    const auto plainHeader = HeaderOf(Base("plain"));
    ASSERT_TRUE(plainHeader);
    EXPECT_EQ(plainHeader->version, JournalHeader::kCurrentVersion);
    // Here the password only guards the journal, so the header holds a hash of it and no key
    // record.
    EXPECT_EQ(plainHeader->PasswordBlockKind(), JournalHeader::PasswordBlock::Hash);
    EXPECT_EQ(KeyRecordBytesOf(*plainHeader), zero);

    // Without a password there is nothing to encrypt with: the journal is of the plain format, --no-encrypt or not.
    ASSERT_EQ(Cli({"create", Journal("open"), "--name", "Open"}).code, 0);
    EXPECT_EQ(HeaderOf(Base("open"))->version, JournalHeader::kCurrentVersion);
    EXPECT_EQ(KeyRecordBytesOf(*HeaderOf(Base("open"))), zero);

    // Up to 128 characters for an encrypted journal, 10 for one only guarded by its password.
    const struct
    {
        int length;
        bool noEncrypt;
        int code;
    } cases[] = {{128, false, 0}, {129, false, 2}, {10, true, 0}, {11, true, 2}};
    // Gives each round its own file, long0 to long3, so that no create meets a journal from the
    // round before.
    int n = 0;
    for (const auto& c : cases) {
        const QString path = m_dir.filePath(QStringLiteral("long%1.qlb").arg(n++));
        QStringList args{"create", path, "--name", "Long", "--password-stdin"};
        if (c.noEncrypt)
            args << "--no-encrypt";
        const QByteArray password(c.length, 'p');
        const Outcome created = Cli(args, password + "\n");
        EXPECT_EQ(created.code, c.code) << c.length << created.err.toStdString();
        if (c.code != 0) {
            // Both refused lengths are one above their limit, so the limit the message must name
            // is the length less one: 128 for 129 and 10 for 11.
            EXPECT_TRUE(created.err.contains(QByteArray::number(c.length - 1) + " characters")) << created.err.data();
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        EXPECT_EQ(Cli({"write", path, "20240101", "--password-stdin"}, password + "\nLong words").code, 0);
        EXPECT_EQ(Cli({"read", path, "20240101", "--password-stdin"}, password + "\n").out, "Long words\n");
        // A password one character short must fail. If the program quietly cut off the end of long
        // passwords, 127 characters would open a journal locked with 128.
        EXPECT_EQ(Cli({"read", path, "20240101", "--password-stdin"}, password.left(c.length - 1) + "\n").code, 1);
    }
}

// Every command that reads or writes entries gives the same on an encrypted journal as on the plain one, and what
// it writes is sealed.
TEST_F(EncryptedCliTest, EveryCommandWorksOnAnEncryptedJournalAsOnAPlainOne)
{
    // Takes the place of the program's data folder. The small test dictionary is copied in under
    // the name SPL_MAIN, which spell looks for.
    QTemporaryDir program;
    for (const char* ext : {".aff", ".dic"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell/test") + QLatin1String(ext),
                                program.filePath(QStringLiteral("SPL_MAIN") + QLatin1String(ext))));
    // The files to import are written once and used for both journals, so their paths are the same
    // in both outputs.
    const QString in = Folder("in");
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980310.txt", "Imported: the harbour at dusk."));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980311.rtf", "{\\rtf1\\ansi Imported {\\b bold} words\\par}"));

    std::map<QString, QList<Outcome>> runs;
    // Both rounds run the same commands in the same order and differ only in --no-encrypt and the
    // names. The results are compared by position, so a command added here must go into both
    // rounds and shifts the numbers used after the loop.
    for (const char* name : {"plain", "sealed"}) {
        const bool encrypt = QByteArrayView(name) == "sealed";
        const QString journal = Journal(name);
        const QByteArray pw = "secret\n";
        QStringList create{"create", journal, "--name", "Notes", "--password-stdin"};
        if (!encrypt)
            create << "--no-encrypt";
        ASSERT_EQ(Cli(create, pw).code, 0);
        ASSERT_EQ(HeaderOf(Base(name))->version, encrypt ? kEncryptedJournalVersion : JournalHeader::kCurrentVersion);
        // Each journal exports into its own folder. The two paths differ, so they are replaced by
        // "OUT" in the outputs before the comparison.
        const QString out = Folder(encrypt ? "out-sealed" : "out-plain");
        const QString text = m_dir.filePath(QString::fromLatin1(name) + ".txt");
        QList<Outcome>& r = runs[name];
        r << Cli({"write", journal, "1998-03-04", "--password-stdin"}, pw + "Snow on the hills.\nThe catt sat.");
        r << Cli({"write", journal, "1998-03-05", "--password-stdin"}, pw + "Rain all day.");
        r << Cli({"write", journal, "1998-03-09", "--rtf", "--password-stdin"},
                 pw + "{\\rtf1\\ansi Sun {\\i at} last\\par}");
        r << Cli({"import", journal, in + "/19980310.txt", in + "/19980311.rtf", "--password-stdin"}, pw);
        r << Cli({"list", journal, "--password-stdin"}, pw);
        r << Cli({"read", journal, "19980304", "--password-stdin"}, pw);
        r << Cli({"read", journal, "19980309", "--rtf", "--password-stdin"}, pw);
        r << Cli({"locate", journal, "--any", "rain sun", "--password-stdin"}, pw);
        r << Cli({"export", journal, out, "--txt", "--password-stdin"}, pw);
        r << Cli({"print", journal, "--text", text, "--password-stdin"}, pw);
        r << Cli({"write", journal, "1998-03-05", "--password-stdin"}, pw); // emptied: the day goes
        r << Cli({"list", journal, "--password-stdin"}, pw);
        // The variable is set for the spell command alone and put back right after it, as it holds
        // for the whole process.
        const QByteArray saved = qgetenv("QUILLORA_DATA_DIR");
        qputenv("QUILLORA_DATA_DIR", program.path().toUtf8());
        r << Cli({"spell", journal, "19980304", "--password-stdin"}, pw);
        qputenv("QUILLORA_DATA_DIR", saved);
        for (Outcome& o : r) {
            o.err.replace(out.toUtf8(), "OUT");
            o.out.replace(out.toUtf8(), "OUT");
        }
        // The files the commands wrote are added as outcomes of their own, so that the loop below
        // compares their contents along with the streams.
        r << Outcome{0, testfiles::ReadAll(text), {}};
        // Sorted by name, so that the same day stands at the same position in both lists.
        for (const QString& file : QDir(out).entryList(QDir::Files, QDir::Name))
            r << Outcome{0, file.toUtf8() + ": " + testfiles::ReadAll(out + "/" + file), {}};
    }
    const QList<Outcome>& plain = runs["plain"];
    const QList<Outcome>& sealedRuns = runs["sealed"];
    // The loop below goes by the length of one list and reads from both, so unequal lengths have
    // to end the test here.
    ASSERT_EQ(plain.size(), sealedRuns.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(sealedRuns[i].code, plain[i].code) << i;
        EXPECT_EQ(sealedRuns[i].out, plain[i].out) << i;
        EXPECT_EQ(sealedRuns[i].err, plain[i].err) << i;
    }
    // What the plain run gave is what the commands are for.
    EXPECT_EQ(Lines(plain[4].out),
              (QStringList{"19980304 Snow on the hills.", "19980305 Rain all day.", "19980309 Sun at last",
                           "19980310 Imported: the harbour at dusk.", "19980311 Imported bold words"}));
    EXPECT_EQ(plain[7].code, 0);
    // --any asks for either word and takes no notice of case: "Rain all day." and "Sun at last"
    // match, one each.
    EXPECT_EQ(Lines(plain[7].out).size(), 2);
    // A misspelt word makes spell end with 1, so on this entry the code is a finding and not a
    // breakdown.
    EXPECT_EQ(plain[12].code, 1); // "catt"
    EXPECT_TRUE(plain[12].out.contains("catt: ")) << plain[12].out.toStdString();
    // Thirteen commands and the printed text make 14. Export ran before 5 March was emptied, so it
    // left five files.
    EXPECT_EQ(plain.size(), 14 + 5);
    for (const auto& [key, raw] : sealed::RawMemos(Base("sealed")))
        EXPECT_TRUE(IsEncryptedMemo(raw)) << key.toStdString();
    // Three entries were written and two imported; emptying 5 March took one away, which leaves
    // four.
    EXPECT_EQ(sealed::RawMemos(Base("sealed")).size(), 4u);
}

// Spoils the middle one of three entries and runs the commands over it. A command for one day
// fails outright; those that go through the journal deliver the other two days, report the third
// and still end with 1.
TEST_F(EncryptedCliTest, ADamagedEntryIsNamedAndFailsTheCommand)
{
    const QByteArray pw = "secret\n";
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Notes", "--password-stdin"}, pw).code, 0);
    for (const char* day : {"20240101", "20240102", "20240103"})
        ASSERT_EQ(Cli({"write", Journal(), day, "--password-stdin"}, pw + "Rain on " + day).code, 0);
    ASSERT_TRUE(sealed::AlterMemo(Base(), "20240102"));
    // Kept to compare at the end, after several commands have tried to write over this entry.
    const QByteArray damagedMemo = sealed::RawMemos(Base())["20240102"];
    // The sentence of commands that deal with a single day. It begins with the key of the day, and
    // write adds to it that nothing was written.
    const QString damaged =
        "quillora-cli: 20240102: The entry for " + DayText("20240102") + " is damaged and cannot be read.";
    // The sentence of commands that go through many days. It comes once, with the count and the
    // days, however many good entries were given out.
    const QString summary = "quillora-cli: 1 entry is damaged and could not be read: " + DayText("20240102") + ".";

    const Outcome read = Cli({"read", Journal(), "20240102", "--password-stdin"}, pw);
    EXPECT_EQ(read.code, 1);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(Lines(read.err), QStringList{damaged});
    // The damage stays with its own entry: the day after it still opens with the same password.
    EXPECT_EQ(Cli({"read", Journal(), "20240103", "--password-stdin"}, pw).out, "Rain on 20240103\n");

    const Outcome list = Cli({"list", Journal(), "--password-stdin"}, pw);
    EXPECT_EQ(list.code, 1);
    EXPECT_EQ(Lines(list.out), (QStringList{"20240101 Rain on 20240101", "20240103 Rain on 20240103"}));
    EXPECT_EQ(Lines(list.err), QStringList{summary});

    const Outcome locate = Cli({"locate", Journal(), "--all", "rain", "--password-stdin"}, pw);
    EXPECT_EQ(locate.code, 1);
    EXPECT_EQ(Lines(locate.out).size(), 2);
    EXPECT_EQ(Lines(locate.err), QStringList{summary});

    const QString out = Folder("out");
    const Outcome exported = Cli({"export", Journal(), out, "--txt", "--password-stdin"}, pw);
    EXPECT_EQ(exported.code, 1);
    // No file is made for the damaged day, not even an empty one, which could pass for an entry
    // without text.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"20240101.txt", "20240103.txt"}));
    EXPECT_EQ(Lines(exported.err), QStringList{summary});

    const QString text = m_dir.filePath("print.txt");
    const Outcome printed = Cli({"print", Journal(), "--text", text, "--password-stdin"}, pw);
    EXPECT_EQ(printed.code, 1);
    EXPECT_FALSE(testfiles::ReadAll(text).contains("20240102"));
    EXPECT_TRUE(testfiles::ReadAll(text).contains("Rain on 20240103"));
    EXPECT_EQ(Lines(printed.err), QStringList{summary});

    // Neither written nor emptied over, nor imported over: the entry may yet be had back.
    const Outcome write = Cli({"write", Journal(), "20240102", "--password-stdin"}, pw + "New words");
    EXPECT_EQ(write.code, 1);
    EXPECT_EQ(Lines(write.err), QStringList{damaged + " Nothing was written."});
    // Empty input would normally delete the day. Here that must be refused too, since it would do
    // away with the damaged memo.
    EXPECT_EQ(Cli({"write", Journal(), "20240102", "--password-stdin"}, pw).code, 1);
    ASSERT_TRUE(testfiles::WriteAll(out + "/20240102.txt", "Imported words"));
    // --overwrite allows a sound entry to be replaced, but it does not reach as far as a damaged
    // one.
    const Outcome import = Cli({"import", Journal(), out + "/20240102.txt", "--overwrite", "--password-stdin"}, pw);
    EXPECT_EQ(import.code, 1);
    EXPECT_TRUE(import.out.contains("20240102.txt: failed: the entry of that day is damaged")) << import.out.data();
    // The stored bytes are still those from just after the damage, so not one of the three
    // attempts changed them.
    EXPECT_EQ(sealed::RawMemos(Base())["20240102"], damagedMemo);

    // spell names it the same way.
    QTemporaryDir program;
    for (const char* ext : {".aff", ".dic"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell/test") + QLatin1String(ext),
                                program.filePath(QStringLiteral("SPL_MAIN") + QLatin1String(ext))));
    // Saved and put back around the one command, before the checks, so that a failing check cannot
    // leave the test folder in the environment.
    const QByteArray saved = qgetenv("QUILLORA_DATA_DIR");
    qputenv("QUILLORA_DATA_DIR", program.path().toUtf8());
    const Outcome spell = Cli({"spell", Journal(), "20240102", "--password-stdin"}, pw);
    qputenv("QUILLORA_DATA_DIR", saved);
    EXPECT_EQ(spell.code, 1);
    EXPECT_EQ(Lines(spell.err), QStringList{damaged});
}

// The built program with the cost the program writes: a journal created encrypted opens with its password only.
TEST_F(EncryptedCliTest, EndToEndWithTheProgramsOwnKeyCost)
{
    ASSERT_EQ(clitest::RunProgram({"create", Journal(), "--name", "Notes", "--password-stdin"}, "secret\n").code, 0);
    const auto header = HeaderOf(Base());
    ASSERT_TRUE(header);
    ASSERT_EQ(header->version, kEncryptedJournalVersion);
    KeyRecord record;
    ASSERT_EQ(ReadKeyRecord(KeyRecordBytesOf(*header), &record), KeyStatus::Ok);
    // A default KeyCost holds what the program is meant to use. Comparing both limits shows that
    // the cheap keys of the other tests have not found their way into journals the built program
    // makes.
    EXPECT_EQ(record.cost.opslimit, KeyCost{}.opslimit);
    EXPECT_EQ(record.cost.memlimit, KeyCost{}.memlimit);
    ASSERT_EQ(clitest::RunProgram({"write", Journal(), "20240101", "--password-stdin"}, "secret\nHarbour lights").code,
              0);
    // The memo file must not hold the text as it was typed.
    EXPECT_FALSE(testfiles::ReadAll(Base() + ".FPT").contains("Harbour"));
    EXPECT_EQ(clitest::RunProgram({"read", Journal(), "20240101", "--password-stdin"}, "secret\n").out,
              "Harbour lights\n");
    // One capital letter is the whole difference, and it has to be enough to be refused.
    const Outcome wrong = clitest::RunProgram({"read", Journal(), "20240101", "--password-stdin"}, "Secret\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(Lines(wrong.err), QStringList{"quillora-cli: Invalid Password!"});
}

} // namespace

// A record of an encrypted journal whose date is no day, with no index left to tell its day: its text is given
// back sealed, and only the password opens it.
TEST_F(EncryptedCliTest, AnEntryWhoseDateIsNoDayIsGivenBackSealed)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Sealed", "--password-stdin"}, "secret\n").code, 0);
    for (const char* day : {"20240101", "20240102", "20240103"})
        ASSERT_EQ(Cli({"write", Journal(), day, "--password-stdin"}, "secret\nthe words of " + QByteArray(day)).code,
                  0);
    const QString dbf = Base() + ".DBF";
    QByteArray bytes = testfiles::ReadAll(dbf);
    // Read as unsigned, because a plain char may be signed and a length byte above 127 would then
    // turn negative.
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Bytes 8 and 9 of the table hold the length of its header and 10 and 11 that of a record, the
    // low byte first. One header and one record on, the second record begins; past its deletion
    // mark and seven digits lies the last digit of the date. With a header of 97 and records of 19
    // bytes that is byte 124.
    bytes[h[8] + 256 * h[9] + (h[10] + 256 * h[11]) + 1 + 7] = '\xcd'; // record 2: "2024010\xcd"
    ASSERT_TRUE(testfiles::WriteAll(dbf, bytes));
    // The index still holds the day under its proper key and would let the rebuild put the entry
    // back in its place. Without it the day is truly lost.
    ASSERT_TRUE(QFile::remove(Base() + ".CDX"));

    const Outcome rebuilt = Cli({"rebuild", Journal(), "--password-stdin"}, "secret\n");
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.constData();
    // The number in the name is that of the record in the table, not a count of the files given
    // back.
    const QString recovered = Base() + ".recovered-2.rtf";
    ASSERT_TRUE(QFile::exists(recovered)) << rebuilt.err.constData();
    // From here on the name hides the namespace sealed, whose helpers this test does not call.
    const QByteArray sealed = testfiles::ReadAll(recovered);
    EXPECT_TRUE(IsEncryptedMemo(sealed));
    EXPECT_FALSE(sealed.contains("the words of"));
    // --recovered takes the number of the record in place of a date. The text comes back whole, so
    // only the day was lost.
    EXPECT_EQ(Cli({"read", Journal(), "--recovered", "2", "--password-stdin"}, "secret\n").out,
              "the words of 20240102\n");
    EXPECT_NE(Cli({"read", Journal(), "--recovered", "2", "--password-stdin"}, "wrong\n").code, 0);
    // The damaged record is no longer among the days: 1 and 3 January are left.
    EXPECT_EQ(Lines(Cli({"list", Journal(), "--password-stdin"}, "secret\n").out).size(), 2);
}

// Merges the same encrypted journal into a plain one, which is refused, and into an encrypted one
// with another password, which works.
TEST_F(EncryptedCliTest, SealedEntriesAreMergedOnlyIntoAnEncryptedJournalUnderItsKey)
{
    const QString text = m_dir.filePath("text");
    ASSERT_TRUE(testfiles::WriteAll(text, "a sealed day"));
    ASSERT_EQ(Cli({"create", Journal("other"), "--name", "Other", "--password-stdin"}, "theirs\n").code, 0);
    ASSERT_EQ(Cli({"write", Journal("other"), "20240301", text, "--password-stdin"}, "theirs\n").code, 0);
    ASSERT_EQ(Cli({"create", Journal("plain"), "--name", "Plain"}).code, 0);
    ASSERT_EQ(Cli({"create", Journal("sealed"), "--name", "Sealed", "--password-stdin"}, "ours\n").code, 0);

    // The journal's password first, the other's next.
    const Outcome refused = Cli({"merge", Journal("other"), Journal("plain"), "--password-stdin"}, "theirs\n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("merged only into an encrypted journal")) << refused.err.toStdString();
    // The refusal comes before anything is written: the plain journal has no entry on that day.
    EXPECT_TRUE(Cli({"read", Journal("plain"), "20240301"}).out.isEmpty());

    // The passwords stand in the opposite order to the paths: the journal that takes the entries
    // is named second, but its password comes first.
    const Outcome merged = Cli({"merge", Journal("other"), Journal("sealed"), "--password-stdin"}, "ours\ntheirs\n");
    ASSERT_EQ(merged.code, 0) << merged.err.toStdString();
    // Opens with the password of the journal it was merged into, so the entry was sealed anew and
    // does not depend on "theirs" any more.
    EXPECT_EQ(Cli({"read", Journal("sealed"), "20240301", "--password-stdin"}, "ours\n").out, "a sealed day\n");
    EXPECT_FALSE(testfiles::ReadAll(Base("sealed") + ".FPT").contains("a sealed day"));
}
