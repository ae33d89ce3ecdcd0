/*
 * Runs the command line's commands on journals in temporary folders and checks the exit code, both
 * output streams and the files left on disk. Tests of behaviour call RunCli inside this process
 * over buffers, which also lets them make writes fail; those about real streams and the
 * environment start the built program. Tests share no files, as the fixture makes new folders for
 * each one, but within a test a command builds on what earlier commands left on disk. Where a
 * command must be refused, a snapshot of the folder before and after shows that nothing changed.
 * Exit code 1 stands for work that failed, 2 for a wrong command line.
 */
#include "cli/Cli.h"
#include "CliRunner.h"
#include "store/EntriesTable.h"
#include "store/JournalLock.h"
#include "store/MemoScramble.h"
#include "support/TestFiles.h"
#include "xbase/FaultInjection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using clitest::Outcome;

QString CliPath()
{
    return clitest::ProgramPath();
}

// A command run in this process over buffers; there is no terminal to ask a password on.
Outcome Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

// The same through the built program.
Outcome CliProcess(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunProgram(args, input);
}

// Every file of the folder but the lock file, where each writer leaves its mark.
QMap<QString, QByteArray> Snapshot(const QString& dir)
{
    // Names lead to whole contents, so comparing two snapshots finds a changed byte, a new file
    // and a removed file alike.
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so that a leftover whose name begins with a dot would also make
    // two snapshots differ.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        if (!f.endsWith(QLatin1String(".LCK"), Qt::CaseInsensitive))
            files[f] = testfiles::ReadAll(QDir(dir).filePath(f));
    }
    return files;
}

// Empty parts are dropped, so the newline at the end gives no extra element: "a\nb\n" becomes two
// lines. Blank lines in the middle vanish as well, so a test that cares about them has to compare
// the raw bytes.
QStringList Lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Googletest builds a new fixture for each test, and both folders go with it. Input files lie in
// m_files and not beside the journal, so that a listing of m_dir holds the journal's files and
// whatever the commands left there.
class CliTest : public ::testing::Test
{
protected:
    // The extension is in small letters while create leaves diary.QLB. On a file system that tells
    // the two apart, every command must therefore work out the real file names from the path it is
    // given.
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
    // ASSERT_TRUE cannot be used here, since it returns without a value and this method returns a
    // string. A failed write is recorded as a test failure and the path is handed back all the
    // same.
    QString File(const char* name, const QByteArray& content) const
    {
        const QString path = m_files.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testfiles::WriteAll(path, content));
        return path;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_files;
};

// The first line crosses a change of format, from the bold group to plain text, and must still
// read "Bold day". As text the whole gives "Bold day\nSecond\n"; the tests that ask for RTF expect
// these very bytes back.
const QByteArray kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\b Bold} day\\par Second\\par}";

} // namespace

// Cells of a row are joined by one tab with none after the last, and each row ends in a newline. A
// paragraph mark inside a cell becomes a space, as in "Bread\par and tea": a newline there would
// break the row in two.
TEST_F(CliTest, ReadTextOfATableGivesItsCellsApartByTabs)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    const QByteArray table = "{\\rtf1 Costs\\par\\trowd\\cellx2000\\cellx4000\\intbl Day\\cell What\\cell\\row"
                             "\\trowd\\cellx2000\\cellx4000\\intbl Monday\\cell Bread\\par and tea\\cell\\row"
                             "\\pard That was all.\\par}";
    ASSERT_EQ(Cli({"write", Journal(), "20240106", "--rtf", File("table.rtf", table)}).code, 0);
    EXPECT_EQ(Cli({"read", Journal(), "20240106", "--text"}).out,
              "Costs\nDay\tWhat\nMonday\tBread and tea\nThat was all.\n");
}

// Follows one journal through its life. The order counts: the later listings, the numbers info
// gives and the rebuild all rest on the three entries written first and on the one emptied after
// them.
TEST_F(CliTest, CreateWriteListReadDeleteAndRebuild)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    // The list is compared as a whole, so it also shows that create leaves no lock file or
    // temporary file behind. QDir sorts by name unless told otherwise, which fixes the order.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              (QStringList{"diary.CDX", "diary.DBF", "diary.FPT", "diary.QLB"}));

    // The three writes cover both spellings of a date and both sources. --text and --rtf name only
    // the format; the file is an argument of its own, and without one the entry is read from
    // standard input.
    EXPECT_EQ(Cli({"write", Journal(), "2024-01-05", "--text", File("one.txt", "First day\nsecond line\n")}).code, 0);
    EXPECT_EQ(Cli({"write", Journal(), "20240106", "--rtf", File("two.rtf", kRtf)}).code, 0);
    EXPECT_EQ(Cli({"write", Journal(), "20240107"}, "From standard input").code, 0);

    Outcome listed = Cli({"list", Journal()});
    EXPECT_EQ(listed.code, 0) << listed.err.constData();
    // Only the first line of an entry is listed: "second line" of 5 January and "Second" of 6
    // January must not show up.
    EXPECT_EQ(Lines(listed.out),
              (QStringList{"20240105 First day", "20240106 Bold day", "20240107 From standard input"}));
    // Both ends of the range belong to it: from 6 January to 6 January still gives that one day,
    // whichever way the two dates are spelled.
    EXPECT_EQ(Lines(Cli({"list", Journal(), "--from", "20240106", "--to", "2024-01-06"}).out),
              QStringList{"20240106 Bold day"});

    EXPECT_EQ(Cli({"read", Journal(), "20240105"}).out, "First day\nsecond line\n");
    // Asked for RTF, read returns the stored bytes unchanged; asked for nothing, it lays the same
    // entry out as text.
    EXPECT_EQ(Cli({"read", Journal(), "2024-01-06", "--rtf"}).out, kRtf);
    EXPECT_EQ(Cli({"read", Journal(), "20240106"}).out, "Bold day\nSecond\n");

    // Kept as a list because the check after the rebuild reuses it with two of its lines replaced.
    const QStringList info = {"Journal file name: " + m_dir.filePath("diary"), "Name of journal: Family",
                              "Number of entries: 3", "Earliest entry in journal: Friday January 5, 2024",
                              "Last entry in journal: Sunday January 7, 2024"};
    EXPECT_EQ(Lines(Cli({"info", Journal()}).out), info);

    // An emptied entry is deleted; its record stays counted until the journal is rebuilt.
    EXPECT_EQ(Cli({"write", Journal(), "20240107", "--text"}, "").code, 0);
    EXPECT_EQ(Lines(Cli({"list", Journal()}).out), (QStringList{"20240105 First day", "20240106 Bold day"}));
    // A day without an entry is a failure of the work (1), not of the command line (2), since the
    // date itself is sound.
    Outcome missing = Cli({"read", Journal(), "20240107"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(Lines(missing.err), QStringList{"quillora-cli: There is no entry on Sunday January 7, 2024."});
    // value(2) gives an empty string when there are fewer lines, so a short answer fails the
    // comparison and does not stop the test program.
    EXPECT_EQ(Lines(Cli({"info", Journal()}).out).value(2), "Number of entries: 3");
    EXPECT_EQ(Cli({"rebuild", Journal()}).code, 0);
    // The rebuild drops the deleted record: the count falls from 3 to 2, and the last entry moves
    // from 7 January back to 6 January.
    QStringList after = info;
    after[2] = "Number of entries: 2";
    after[4] = "Last entry in journal: Saturday January 6, 2024";
    EXPECT_EQ(Lines(Cli({"info", Journal()}).out), after);
    EXPECT_EQ(Cli({"read", Journal(), "2024-01-06", "--rtf"}).out, kRtf);
}

// An independent xBase reader sees the table the command line wrote: the days, and the memos under the scramble.
TEST_F(CliTest, ListGivesTheFirstLineTheReaderGivesFromTheStartOfLongEntries)
{
    // The expected lines are not spelled out but taken from read: whatever read prints before its
    // first newline, list must print after the date. The two can then not drift apart in how they
    // treat RTF.
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Long"}).code, 0);
    // Makes each entry more than 4,400 bytes long (400 times 11 bytes, plus the marks), so that
    // its end lies far behind its first line. The \par at the start of this part is what ends that
    // first line.
    const QByteArray rest = "\\par " + QByteArray("more words ").repeated(400) + "}";
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ";
    // Each start holds something that a quick search for "\par" would get wrong. In "Joined\pard
    // on" the mark \pard merely begins with those letters, so the line runs on to the \par of
    // rest. The 500 repeats of "long " make a first line of 2,500 bytes.
    const QByteArray firsts[] = {
        "Plain start",
        "A \\\\par is text here",               // an escaped backslash before par
        "Joined\\pard  on",                     // \pard ends no line
        "{\\*\\comment hidden\\par more}Shown", // a mark in a group without text
        "One\\line two",                        // a line break before the paragraph mark
        "Euro \\u8364? and \\'e9t\\'e9",
        QByteArray("long ").repeated(500), // the first line longer than what is read first
        "{\\pict\\pngblip 89504e47}Picture first",
        "Binary\\bin4 \\par after", // a mark that is four bytes of binary data
    };
    // Days run from 20240301 upwards in the order of the array. The two-digit padding keeps the
    // keys valid dates, and the listing, which goes by day, comes out in the same order as
    // expected.
    int day = 1;
    QStringList expected;
    for (const QByteArray& first : firsts) {
        const QString key = QStringLiteral("202403%1").arg(day++, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(Cli({"write", Journal(), key, "--rtf", File("e.rtf", head + first + rest)}).code, 0);
        const QString text = QString::fromUtf8(Cli({"read", Journal(), key}).out);
        // Cuts at the first newline. Should there be none, indexOf gives -1 and left then returns
        // the whole text.
        expected << key + QLatin1Char(' ') + text.left(text.indexOf(QLatin1Char('\n')));
    }
    const Outcome listed = Cli({"list", Journal()});
    EXPECT_EQ(listed.code, 0) << listed.err.constData();
    EXPECT_EQ(QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

// The table is opened by a Python library that shares no code with the program, so an error made
// alike in the program's own writing and reading would still show.
TEST_F(CliTest, TableIsReadableByDbfread)
{
    // Without Python or the module the test is skipped and not failed. The import is tried in a
    // run of its own, so that a missing module is not taken for an unreadable table.
    const QString python = testfiles::SystemPython();
    if (python.isEmpty() || testfiles::Run(python, {"-c", "import dbfread"}) != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "20240302", "--rtf", File("a.rtf", kRtf)}).code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "19991231"}, "Last day of the year").code, 0);
    // Latin-1 turns each byte into one character and back, so the memo's bytes survive being
    // decoded as text. XOR with 0xA5 then undoes the scramble. For each record the script prints
    // the day, the first five bytes and the length.
    const char* script = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict')
for r in t:
    memo = bytes(b ^ 0xA5 for b in r['ENTRY'].encode('latin-1'))
    print(r['DATE'].isoformat(), memo[:5].decode('ascii'), len(memo))
)";
    QByteArray out;
    QByteArray err;
    ASSERT_EQ(testfiles::Run(python, {"-c", script, m_dir.filePath("diary.DBF")}, &out, {}, &err), 0)
        << err.constData();
    const QStringList rows = Lines(out);
    ASSERT_EQ(rows.size(), 2);
    // Rows come in the order of the records, which is the order of writing: 2024 stands before
    // 1999 here. The RTF entry must have kept its exact length.
    EXPECT_EQ(rows[0], QStringLiteral("2024-03-02 {\\rtf %1").arg(kRtf.size()));
    // This entry was given as plain text and is stored as RTF of the program's own making, so only
    // its beginning is fixed.
    EXPECT_TRUE(rows[1].startsWith("1999-12-31 {\\rtf")) << rows[1].toStdString();
}

// With --password-stdin the first line of the input is the password and what follows it is the
// entry. "Secret\nHidden text" thus stores "Hidden text" under the password "Secret".
TEST_F(CliTest, PasswordFromStandardInput)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Locked", "--password-stdin"}, "Secret\n").code, 0);
    EXPECT_FALSE(testfiles::ReadAll(m_dir.filePath("diary.QLB")).contains("Secret"));
    EXPECT_EQ(Cli({"write", Journal(), "20240105", "--password-stdin"}, "Secret\nHidden text").code, 0);
    EXPECT_EQ(Cli({"read", Journal(), "20240105", "--password-stdin"}, "Secret\n").out, "Hidden text\n");

    const auto before = Snapshot(m_dir.path());
    // Differs from the password by one capital letter, so case has to count. The snapshot shows
    // that a refused password leaves no trace in the journal's files.
    Outcome wrong = Cli({"read", Journal(), "20240105", "--password-stdin"}, "secret\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(Lines(wrong.err), QStringList{"quillora-cli: Invalid Password!"});
    EXPECT_EQ(Snapshot(m_dir.path()), before);
}

// Every bad input gives one line on standard error, a non-zero exit and leaves the journal's files as they were.
TEST_F(CliTest, BadInputFailsWithOneLineAndWritesNothing)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "20240105"}, "kept").code, 0);

    struct Case
    {
        // Names the case in the trace, so that a failure in the loop tells which row it belongs
        // to.
        const char* what;
        // Gets the folder of the copy and spoils a file in it before the command runs. A null
        // function means that the journal stays sound and the arguments alone are at fault.
        std::function<void(const QString& dir)> damage;
        // "@" stands for the path of the copied journal and "%" for its folder; neither is known
        // before the loop has made the copy.
        QStringList args;
        int code;
        // Only a part of the message. The whole line also holds the program's name and may hold a
        // path that changes from run to run.
        const char* message;
    };
    // Byte 923 of the header is the journal's version. The values 2 and 5 lie on either side of
    // what the program opens, and each has its own message. 20240230 has the form of a date but
    // names no day.
    const Case cases[] = {
        {"truncated header",
         [](const QString& d) { testfiles::TruncateTo(d + "/diary.QLB", 3000); },
         {"list", "@"},
         1,
         "incomplete or damaged"},
        {"missing table",
         [](const QString& d) { QFile::remove(d + "/diary.DBF"); },
         {"write", "@", "20240106"},
         1,
         "entries table"},
        {"missing journal", nullptr, {"info", "%/nowhere.qlb"}, 1, "File not found"},
        {"no date", nullptr, {"write", "@", "20240230"}, 2, "'20240230' is not a date"},
        {"no date in range", nullptr, {"list", "@", "--from", "yesterday"}, 2, "is not a date"},
        {"year before 100", nullptr, {"read", "@", "0099-01-01"}, 2, "is not a date"},
        {"older version",
         [](const QString& d) { testfiles::CorruptBytes(d + "/diary.QLB", 923, 1, '\x02'); },
         {"write", "@", "20240106"},
         1,
         "earlier version of Quillora"},
        {"newer version",
         [](const QString& d) { testfiles::CorruptBytes(d + "/diary.QLB", 923, 1, '\x05'); },
         {"read", "@", "20240105"},
         1,
         "newer version of Quillora"},
        {"existing journal", nullptr, {"create", "@", "--name", "Again"}, 1, "already exists"},
        {"name too long", nullptr, {"create", "%/other", "--name", QString(81, 'n')}, 2, "80 characters"},
        {"unknown option", nullptr, {"read", "@", "20240105", "--html"}, 2, "Unknown option 'html'"},
        {"unknown command", nullptr, {"erase", "@"}, 2, "unknown command 'erase'"},
        {"RTF that is none", nullptr, {"write", "@", "20240106", "--rtf", "%/plain.txt"}, 1, "not sound RTF"},
    };
    // Written beside the original journal, so the loop copies it along and "%/plain.txt" is found
    // in each copy.
    ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath("plain.txt"), "just text"));
    // Compared again after the loop, to show that the commands worked on the copies and did not
    // reach the original.
    const QByteArray header = testfiles::ReadAll(m_dir.filePath("diary.QLB"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh copy, so the damage done for one does not reach the next.
        QTemporaryDir dir;
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(m_dir.filePath(f), dir.filePath(f)));
        if (c.damage)
            c.damage(dir.path());
        // Taken after the damage, because only what the command itself changes may count.
        const auto before = Snapshot(dir.path());
        QStringList args = c.args;
        // The replacement works inside strings too: "%/nowhere.qlb" becomes a path in the copy's
        // folder.
        args.replaceInStrings("@", dir.filePath("diary.qlb"));
        args.replaceInStrings("%", dir.path());
        const Outcome o = Cli(args);
        EXPECT_EQ(o.code, c.code);
        const QStringList err = Lines(o.err);
        // This has to be an ASSERT, since err[0] is read next and an empty list has no such
        // element.
        ASSERT_EQ(err.size(), 1) << o.err.constData();
        EXPECT_TRUE(err[0].contains(QString::fromUtf8(c.message))) << err[0].toStdString();
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    EXPECT_EQ(testfiles::ReadAll(m_dir.filePath("diary.QLB")), header);
}

// On standard error the program's sentence comes with the engine's own words, and no half journal is left.
TEST_F(CliTest, DiskFullGivesTheSentenceAndTheEngineMessage)
{
    // With 0 the very first write already fails. The setting holds for the whole process and not
    // just for the next call.
    xbase::fault::FailWritesAfter(0);
    const Outcome created = Cli({"create", Journal(), "--name", "Family"});
    // Cleared before anything is checked: an ASSERT that fails leaves the test at once, and the
    // tests after it would then meet a full disk.
    xbase::fault::ClearWriteFailure();
    EXPECT_EQ(created.code, 1);
    const QStringList err = Lines(created.err);
    ASSERT_EQ(err.size(), 1) << created.err.constData();
    EXPECT_TRUE(err[0].contains("could not be created. The disk is full. Make room on it, then try again. ("))
        << err[0].toStdString();
    // The engine's own words stand in brackets after the sentence for the user, all on one line;
    // that is why a single line is expected above.
    EXPECT_TRUE(err[0].endsWith("No space left on device)")) << err[0].toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
}

// A journal of version 2 is refused until --convert is given; then its entries read as they were written.
TEST_F(CliTest, ConvertsAnOlderJournalOnlyWhenAsked)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Old", "--password-stdin"}, "Old1\n").code, 0);
    {
        // The old entries are put straight into the table, as no command writes the old form.
        // WriteEntry scrambles what it is given, so the bytes are scrambled once beforehand: XOR
        // with the same value twice cancels out, and the old form is what reaches the disk. The
        // block ends the table's life before a command opens the journal.
        auto table = EntriesTable::Open(m_dir.filePath("diary"));
        ASSERT_TRUE(table.ok());
        // Stored bytes in the old form: the addend instead of the scramble.
        for (const auto& [key, rtf] : {std::pair{"20000101", kRtf}, std::pair{"20000102", QByteArray("{\\rtf1 x}")}})
            ASSERT_TRUE((*table)->WriteEntry(key, ScrambleMemo(ScrambleOldMemo(rtf))).ok());
        ASSERT_TRUE((*table)->Close().ok());
    }
    // The header has to agree with the memos now in the table, so its version byte is set to 2.
    // After the conversion the same byte is read back as 3.
    ASSERT_TRUE(testfiles::CorruptBytes(m_dir.filePath("diary.QLB"), 923, 1, '\x02'));

    const auto before = Snapshot(m_dir.path());
    EXPECT_EQ(Cli({"list", Journal(), "--password-stdin"}, "Old1\n").code, 1);
    EXPECT_EQ(Snapshot(m_dir.path()), before);

    // Conversion is no command of its own: list converts the journal first and then lists it in
    // the same run.
    Outcome converted = Cli({"list", Journal(), "--password-stdin", "--convert"}, "Old1\n");
    EXPECT_EQ(converted.code, 0) << converted.err.constData();
    EXPECT_EQ(Lines(converted.out), (QStringList{"20000101 Bold day", "20000102 x"}));
    EXPECT_EQ(testfiles::ReadAll(m_dir.filePath("diary.QLB")).at(923), '\x03');
    // Conversion writes each entry again through the editor's RTF writer: the text stays, the bytes need not.
    EXPECT_EQ(Cli({"read", Journal(), "20000101", "--password-stdin"}, "Old1\n").out, "Bold day\nSecond\n");
}

// The program holds the journal from opening to closing (through the same lock its store takes here): a writing
// command is refused and changes nothing, a reading one goes on.
TEST_F(CliTest, AWritingCommandIsRefusedWhileTheProgramHoldsTheJournal)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "20240105"}, "precious entry").code, 0);
    // Plays the part of the open program. The lock is held until Release near the end, so every
    // command in between meets it.
    JournalLock program;
    ASSERT_EQ(program.Take(m_dir.filePath("diary.LCK")), JournalLock::Outcome::Taken);
    const auto before = Snapshot(m_dir.path());
    // The input "x" would replace the entry if write got through, which the snapshot after the
    // loop would show.
    for (const QStringList& args : {QStringList{"write", Journal(), "20240105"}, QStringList{"rebuild", Journal()}}) {
        const Outcome refused = Cli(args, "x");
        EXPECT_EQ(refused.code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(refused.err, "quillora-cli: The journal is open in Quillora; close it there first.\n");
    }
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    const Outcome read = Cli({"read", Journal(), "20240105"});
    EXPECT_EQ(read.code, 0) << read.err.constData();
    EXPECT_EQ(read.out, "precious entry\n");
    // The write that was refused before now succeeds, so it was the lock that stopped it and
    // nothing else in the journal.
    program.Release();
    EXPECT_EQ(Cli({"write", Journal(), "20240105"}, "x").code, 0);
}

// A damaged journal takes no write from the command line until quillora-cli rebuild has repaired it.
TEST_F(CliTest, ADamagedJournalIsRepairedByRebuildBeforeItTakesWrites)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Family"}).code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "20240105"}, "fifth").code, 0);
    ASSERT_EQ(Cli({"write", Journal(), "20240106"}, "sixth").code, 0);
    // The second day's record points at the first day's memo.
    const QString dbf = m_dir.filePath("diary.DBF");
    QByteArray bytes = testfiles::ReadAll(dbf);
    // The header takes 97 bytes (32, two fields of 32 each and an end mark) and a record 19:
    // deletion mark 1, date 8, memo number 10. The memo number thus begins 9 bytes into a record.
    // That is byte 106 for the first record and 125 for the second, and the ten bytes at 106 are
    // copied over those at 125.
    bytes.replace(97 + 19 + 9, 10, bytes.mid(97 + 9, 10));
    ASSERT_TRUE(testfiles::WriteAll(dbf, bytes));

    const auto before = Snapshot(m_dir.path());
    // The write is aimed at one of the two days that now share a memo. The message has to name the
    // trouble and also the command that repairs it.
    const Outcome refused = Cli({"write", Journal(), "20240106"}, "changed");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("is damaged. These days share their text with another day: "))
        << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("(quillora-cli rebuild)")) << refused.err.constData();
    EXPECT_EQ(Snapshot(m_dir.path()), before);

    const Outcome rebuilt = Cli({"rebuild", Journal()});
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.constData();
    EXPECT_EQ(Cli({"read", Journal(), "20240106"}).out, "fifth\n"); // the text it read before the repair
    // After the repair each day has a text of its own: changing 6 January must leave "fifth" in
    // place on 5 January.
    EXPECT_EQ(Cli({"write", Journal(), "20240106"}, "changed").code, 0);
    EXPECT_EQ(Cli({"read", Journal(), "20240105"}).out, "fifth\n");
    EXPECT_EQ(Cli({"read", Journal(), "20240106"}).out, "changed\n");
}

TEST_F(CliTest, HelpAndVersion)
{
    Outcome help = Cli({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* command : {"create", "info", "list", "read", "write", "rebuild"})
        EXPECT_TRUE(help.out.contains(QByteArray("  ") + command)) << command;
    // Every summary starts in one column, whatever the length of the command's name ("bookmarks" has nine).
    const QString commands =
        QString::fromUtf8(help.out).section(QStringLiteral("Commands:\n"), 1).section("\n\n", 0, 0);
    // Collects the width of everything before the summary: two spaces, the name and the padding.
    // "list" needs five spaces more than "bookmarks" to reach the same column, and if all the
    // lines agree, one value is left in the set.
    QSet<qsizetype> columns;
    for (const QString& line : commands.split('\n'))
        columns.insert(QRegularExpression(QStringLiteral("^  \\S+ +")).match(line).capturedLength());
    EXPECT_EQ(columns.size(), 1) << commands.toStdString();
    // A line that does not match counts as width 0. If no line matched, the set would hold one
    // value too and pass the check above, so 0 is ruled out.
    EXPECT_FALSE(columns.contains(0));
    Outcome readHelp = Cli({"read", "--help"});
    EXPECT_EQ(readHelp.code, 0);
    EXPECT_TRUE(readHelp.out.startsWith("Usage: quillora-cli read [options] PATH DATE"));
    for (const char* option : {"--rtf", "--text", "--password-stdin", "--convert", "--help"})
        EXPECT_TRUE(readHelp.out.contains(option)) << option;
    EXPECT_EQ(Cli({"--version"}).out, "quillora-cli 3.01\n");
    // No command at all is a wrong command line and not a call for help, hence 2.
    EXPECT_EQ(Cli({}).code, 2);
}

// Only the commands that lay out text start the GUI application.
TEST(CliNeedsTest, GuiOnlyForTextLayout)
{
    // CliNeeds judges by the arguments alone, so none of these files has to exist. The option can
    // decide as well as the command: list needs only the core application, but with --convert it
    // writes entries again and needs the GUI one. An empty or unknown command gets the core
    // application, which is enough to report the error.
    const std::pair<QStringList, CliApplication> cases[] = {
        {{}, CliApplication::Core},
        {{"--version"}, CliApplication::Core},
        {{"info", "j.qlb"}, CliApplication::Core},
        {{"list", "j.qlb", "--password-stdin"}, CliApplication::Core},
        {{"read", "j.qlb", "20240101", "--text"}, CliApplication::Core},
        {{"create", "j", "--name", "N"}, CliApplication::Core},
        {{"rebuild", "j.qlb"}, CliApplication::Core},
        {{"write", "j.qlb", "20240101"}, CliApplication::Gui},
        {{"list", "j.qlb", "--convert"}, CliApplication::Gui},
        {{"export", "j.qlb", "out"}, CliApplication::Gui},
        {{"print", "j.qlb", "--pdf", "out.pdf"}, CliApplication::Gui},
        {{"backup", "j.qlb", "j.zip"}, CliApplication::Core},
        {{"themes"}, CliApplication::Core},
        {{"erase", "j.qlb"}, CliApplication::Core},
    };
    for (const auto& [args, needs] : cases)
        EXPECT_EQ(CliNeeds(args), needs) << args.join(' ').toStdString();
}

// The built program: standard streams, the application object each command needs, and the exit code.
TEST_F(CliTest, EndToEnd)
{
    // Checked first, so that a program that was not built gives one clear failure and not a row of
    // puzzling exit codes.
    ASSERT_TRUE(QFile::exists(CliPath()));
    // Each call is a new process. What one of them writes must therefore be on disk when it ends,
    // or the next would not find it.
    ASSERT_EQ(CliProcess({"create", Journal(), "--name", "Family", "--password-stdin"}, "Secret\n").code, 0);
    EXPECT_EQ(CliProcess({"write", Journal(), "20240105", "--password-stdin"}, "Secret\nFirst day").code, 0);
    EXPECT_EQ(CliProcess({"list", Journal(), "--password-stdin"}, "Secret\n").out, "20240105 First day\n");
    EXPECT_EQ(CliProcess({"read", Journal(), "20240105", "--password-stdin"}, "Secret\n").out, "First day\n");
    Outcome wrong = CliProcess({"info", Journal(), "--password-stdin"}, "wrong\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.err, "quillora-cli: Invalid Password!\n");
    EXPECT_EQ(CliProcess({"--version"}).out, "quillora-cli 3.01\n");
    // Commands that lay out text, on the application object they start.
    EXPECT_EQ(CliProcess({"export", Journal(), m_files.path(), "--txt", "--password-stdin"}, "Secret\n").code, 0);
    // The exported file is named after the day. Its text is trimmed, because the line end that
    // export adds is not what is tested here.
    EXPECT_EQ(testfiles::ReadAll(m_files.filePath("20240105.txt")).trimmed(), "First day");
    const QString pdf = m_files.filePath("journal.pdf");
    EXPECT_EQ(CliProcess({"print", Journal(), "--pdf", pdf, "--password-stdin"}, "Secret\n").code, 0);
    EXPECT_TRUE(testfiles::ReadAll(pdf).startsWith("%PDF"));
}

// Qt's own options ("-name", "-display", "-platform", ...) belong to the windowing system; the command line is
// ours alone, whatever platform the user's session names.
TEST_F(CliTest, OptionsAreOursUnderAnyQtPlatform)
{
    // The variable is changed in the test's own environment, for the started programs to inherit.
    // With "xcb" a program that follows it needs an X server, so create succeeds without a display
    // only if it does not go by this setting.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    Outcome created = CliProcess({"create", Journal(), "--name", "Family"});
    // Had Qt taken "-name x" out of the arguments, a correct write command would be left and would
    // succeed. Exit code 2 shows that the words reached the program's own parser.
    Outcome written = CliProcess({"write", Journal(), "20240105", "-name", "x"});
    Outcome info = CliProcess({"info", Journal(), "-platform", "offscreen"});
    // Put back before the checks, so that the tests that follow run on the platform they were
    // started with.
    qputenv("QT_QPA_PLATFORM", platform);
    EXPECT_EQ(created.code, 0) << created.err.constData();
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).contains("diary.QLB"));
    EXPECT_EQ(written.code, 2) << "-name is no option of write";
    EXPECT_EQ(info.code, 2) << "-platform is no option of info";
}

namespace {

TEST_F(CliTest, TopicsAndBookmarksAsTheDialogsShowThem)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Notes"}).code, 0);
    // No topic or bookmark file yet: nothing to list, and no failure.
    for (const char* command : {"topics", "bookmarks"}) {
        const Outcome o = Cli({QString::fromLatin1(command), Journal()});
        EXPECT_EQ(o.code, 0) << command;
        EXPECT_TRUE(o.out.isEmpty()) << command;
    }
    // A line with a form feed holds a topic and a topic below it. The lower one is printed
    // indented by six spaces, without its parent's name. The extension is in small letters here
    // and in capitals for the bookmarks; both files must be found.
    ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath("diary.tpc"), "Work\r\nWork\fMeetings\r\nHome\r\n"));
    // The form feed parts the title from the day. A line without one is still shown: its two date
    // columns stay empty, which gives the two tabs before "Odd line".
    ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath("diary.BMK"), "Trip to Rome\f19980304\r\nOdd line\r\n"));
    const Outcome topics = Cli({"topics", Journal()});
    EXPECT_EQ(topics.code, 0);
    EXPECT_EQ(topics.out, QByteArray("Work\n      Meetings\nHome\n"));
    const Outcome marks = Cli({"bookmarks", Journal()});
    EXPECT_EQ(marks.code, 0);
    EXPECT_EQ(marks.out, QByteArray("19980304\tMar 4, 1998\tTrip to Rome\n\t\tOdd line\n"));
}

// The topics lie in a file of their own beside the journal, yet the command checks the journal's
// password before it prints them.
TEST_F(CliTest, TopicsAskTheJournalsPassword)
{
    ASSERT_EQ(Cli({"create", Journal(), "--name", "Private", "--password-stdin"}, "tulip\n").code, 0);
    ASSERT_TRUE(testfiles::WriteAll(m_dir.filePath("diary.TPC"), "Health\r\n"));
    EXPECT_NE(Cli({"topics", Journal(), "--password-stdin"}, "wrong\n").code, 0);
    const Outcome o = Cli({"topics", Journal(), "--password-stdin"}, "tulip\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, QByteArray("Health\n"));
}

} // namespace
