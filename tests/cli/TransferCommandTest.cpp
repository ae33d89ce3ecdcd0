/*
 * Checks the export, import and print commands by running them on a real journal in one temporary
 * folder and looking at what they print and at the files they leave in another. The fixture puts
 * in three days of March 1998, the first split into two topics, and the tests pick ranges, topics
 * and formats that tell those days apart. Exit codes are part of the contract: 2 for a command
 * line that is refused, 1 for a run that fails or finds no entries. Helpers further down damage a
 * table and make and extract pictures.
 */
#include "CliRunner.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using CliRun = clitest::Outcome;

CliRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return clitest::RunInProcess(args, input);
}

class TransferCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Family Notes"}).code, 0);
        // A name in brackets on a line of its own opens a topic. The other two entries have no
        // topics, so a topic filter can tell this day from them.
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-04"}, "[Work]\nA meeting.\n[Family]\nDinner with Ann.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-05"}, "Rain all day.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-09"}, "Sun at last.").code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
    // Without a name this is the output folder itself.
    QString Out(const QString& name = {}) const { return m_out.filePath(name); }
    QStringList Written() const { return QDir(m_out.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

TEST_F(TransferCommandTest, ExportChoosesDaysTopicsAndKind)
{
    CliRun r = Cli({"export", Journal(), Out()});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(Written(), (QStringList{"19980304.rtf", "19980305.rtf", "19980309.rtf"}));
    EXPECT_TRUE(testfiles::ReadAll(Out("19980305.rtf")).startsWith("{\\rtf1"));

    // The RTF files of the first run must go, or Written() would still list them.
    QDir(Out()).removeRecursively();
    QDir().mkpath(Out());
    // The range leaves out 9 March, and 5 March has no Family topic, so one file remains. Its text
    // is compared whole: no topic name and no line end added.
    r = Cli({"export", Journal(), Out(), "--txt", "--from", "1998-03-04", "--to", "19980308", "--only-topics", "Family",
             "--no-topic-names"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(Written(), QStringList{"19980304.txt"});
    EXPECT_EQ(testfiles::ReadAll(Out("19980304.txt")), "Dinner with Ann.");

    // Refused in turn: a folder that does not exist, two topic options that exclude each other, 31
    // February, and a topic list of 3001 characters.
    for (const QStringList& bad :
         {QStringList{"export", Journal(), Out("missing")},
          QStringList{"export", Journal(), Out(), "--only-topics", "a", "--except-topics", "b"},
          QStringList{"export", Journal(), Out(), "--from", "1998-02-31"},
          QStringList{"export", Journal(), Out(), "--only-topics", QString(3001, 'a')}})
        EXPECT_EQ(Cli(bad).code, 2) << bad.join(' ').left(80).toStdString();
}

TEST_F(TransferCommandTest, ImportTellsOfEachFile)
{
    const QString in = Out();
    // One file for each outcome: a day that has an entry, a new day with its extension in
    // capitals, RTF whose group is never closed, and a name without a date.
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980305.txt", "Replaced rain."));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980310.RTF", "{\\rtf1\\ansi {\\b New} day\\par}"));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980311.rtf", "{\\rtf1 never closed"));
    ASSERT_TRUE(testfiles::WriteAll(in + "/notes.txt", "no date"));
    // Given in reverse order, while the report is expected sorted by name.
    const QStringList files{in + "/notes.txt", in + "/19980311.rtf", in + "/19980310.RTF", in + "/19980305.txt"};

    CliRun r = Cli(QStringList{"import", Journal()} + files);
    EXPECT_EQ(r.code, 1);
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.constData();
    EXPECT_EQ(lines[0], in + "/19980305.txt: left out: day exists");
    EXPECT_EQ(lines[1], in + "/19980310.RTF: imported");
    EXPECT_TRUE(lines[2].startsWith(in + "/19980311.rtf: failed: ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], in + "/notes.txt: skipped: no date name");
    EXPECT_FALSE(QFile::exists(in + "/IMPORT.LST"));

    r = Cli({"import", Journal(), in + "/19980305.txt", "--overwrite"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (in + "/19980305.txt: imported\n").toUtf8());
    EXPECT_EQ(Cli({"read", Journal(), "19980305", "--text"}).out.trimmed(), "Replaced rain.");
    EXPECT_EQ(Cli({"read", Journal(), "19980310", "--text"}).out.trimmed(), "New day");
    EXPECT_EQ(Cli({"import", Journal()}).code, 2);
}

TEST_F(TransferCommandTest, ImportFromAnotherProgramShowsFirstThenWrites)
{
    const QString source = Out("journal.json");
    // Worked on as a copy, because the real import leaves IMPORT.LST in the folder that holds the
    // source.
    ASSERT_TRUE(QFile::copy(QUILLORA_TEST_DATA_DIR "/import/jrnl/journal.json", source));
    // Gives one of the two days to be imported an entry beforehand, which the dry run must report
    // and --append must add to.
    ASSERT_EQ(Cli({"write", Journal(), "2021-05-04"}, "Already here.").code, 0);

    // With --from the journal comes last, where the plain import takes it first. The day to be
    // skipped is still counted among the 2 days and 3 entries.
    CliRun r = Cli({"import", "--from", "jrnl", "--dry-run", source, Journal()});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), "2 days, 3 entries, 0 pictures\nFrom 2021-05-03 to 2021-05-04\n"
                                        "1 day already has an entry and will be skipped: 2021-05-04\n");
    EXPECT_EQ(Cli({"read", Journal(), "2021-05-03"}).code, 1);
    EXPECT_FALSE(QFile::exists(Out("IMPORT.LST")));

    r = Cli({"import", "--from", "jrnl", "--append", source, Journal()});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    // Both days count as written, since appending also changes the day that had an entry. There
    // the old text stays first, followed by a blank line and the imported entry with its time.
    EXPECT_TRUE(r.out.startsWith("2 days written\n")) << r.out.constData();
    EXPECT_TRUE(Cli({"read", Journal(), "2021-05-03", "--text"}).out.startsWith("08:15 Morning run."));
    EXPECT_EQ(Cli({"read", Journal(), "2021-05-04", "--text"}).out.trimmed(), "Already here.\n\n12:00 Rain all day.");
    EXPECT_TRUE(
        testfiles::ReadAll(Out("IMPORT.LST")).startsWith("Files not imported because entries already existed."));

    // Refused in turn: an unknown source, overwrite and append together, a missing journal, and
    // --dry-run without --from.
    for (const QStringList& bad :
         {QStringList{"import", "--from", "evernote", source, Journal()},
          QStringList{"import", "--from", "jrnl", "--overwrite", "--append", source, Journal()},
          QStringList{"import", "--from", "jrnl", source}, QStringList{"import", Journal(), source, "--dry-run"}})
        EXPECT_EQ(Cli(bad).code, 2) << bad.join(' ').toStdString();
    // The command line is well formed and the folder exists, but its contents are wrong, so this
    // is a failed run with 1 and not a usage error with 2.
    r = Cli({"import", "--from", "rednotebook", Out(), Journal()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("This is not a RedNotebook data folder: ")) << r.err.constData();
}

TEST_F(TransferCommandTest, ExportAsMarkdownOrAnHtmlBook)
{
    CliRun r = Cli({"export", Journal(), "--markdown", Out(), "--only-topics", "Family"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(Written(), QStringList{"1998-03-04.md"});
    EXPECT_TRUE(testfiles::ReadAll(Out("1998-03-04.md")).contains("Dinner with Ann."));
    EXPECT_FALSE(testfiles::ReadAll(Out("1998-03-04.md")).contains("meeting"));

    // Starting on 5 March leaves two days and drops the entry with the meeting; the heading is the
    // journal's name.
    r = Cli({"export", Journal(), "--html", Out("book.html"), "--from", "1998-03-05"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.out, ("2 days written to " + Out("book.html") + "\n").toUtf8());
    const QByteArray html = testfiles::ReadAll(Out("book.html"));
    EXPECT_TRUE(html.contains("<h1>Family Notes</h1>"));
    EXPECT_FALSE(html.contains("meeting"));

    // The export wants one target: a plain folder, --markdown or --html. Two of them, or none, is
    // a usage error.
    for (const QStringList& bad : {QStringList{"export", Journal(), Out(), "--markdown", Out()},
                                   QStringList{"export", Journal(), "--markdown", Out(), "--html", Out("b.html")},
                                   QStringList{"export", Journal()}})
        EXPECT_EQ(Cli(bad).code, 2) << bad.join(' ').toStdString();
}

// A text file reads the same whichever of the encodings editors save it in, through write and through import.
TEST_F(TransferCommandTest, WriteAndImportReadEveryTextEncodingAlike)
{
    // Each character here exists in Windows-1252, or the five files could not hold the same text.
    // The accents, curly quotes and dash have different bytes there than in UTF-8 and UTF-16, so a
    // wrongly chosen encoding shows.
    const QString text = QString::fromUtf8("Café “quoted” – naïve\r\nsecond line");
    const auto utf16 = [&](bool bigEndian) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const QChar c : text) {
            // Splitting each 16-bit unit by hand keeps the bytes independent of the machine's own
            // order. The é, U+00E9, becomes 00 E9 in big-endian and E9 00 in little-endian order.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {{"UTF-8", text.toUtf8()},
                 {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
                 {"UTF-16 LE", utf16(false)},
                 {"UTF-16 BE", utf16(true)},
                 {"Windows-1252", QByteArray("Caf\xE9 \x93quoted\x94 \x96 na\xEFve\r\nsecond line")}};
    // Each encoding takes two days, 10 and 11 up to 18 and 19, so no import meets a day that
    // already has an entry. The numbers go into the date without padding and so must have two
    // digits.
    int day = 10;
    for (const auto& file : files) {
        const QString written = QStringLiteral("199804%1").arg(day++);
        const QString imported = QStringLiteral("199804%1").arg(day++);
        const QString path = Out(imported + ".txt");
        ASSERT_TRUE(testfiles::WriteAll(path, file.bytes));
        EXPECT_EQ(Cli({"write", Journal(), written, path}).code, 0) << file.name;
        EXPECT_EQ(Cli({"import", Journal(), path}).code, 0) << file.name;
        // Line ends come back as a single line feed whichever way the text came in, and read adds
        // one more at the end.
        for (const QString& key : {written, imported})
            EXPECT_EQ(QString::fromUtf8(Cli({"read", Journal(), key}).out), QString(text).replace("\r\n", "\n") + "\n")
                << file.name << " " << key.toStdString();
    }
}

// A range of days without an entry says so on standard error and fails, for export and print alike; nothing is
// written.
TEST_F(TransferCommandTest, AnEmptyRangeIsToldAndFails)
{
    const QString none =
        "quillora-cli: There are no entries between Tuesday March 10, 1998 and Sunday March 15, 1998.\n";
    const QStringList runs[] = {
        {"export", Journal(), Out(), "--from", "1998-03-10", "--to", "1998-03-15"},
        {"print", Journal(), "--text", Out("days.txt"), "--from", "1998-03-10", "--to", "1998-03-15"},
    };
    for (const QStringList& args : runs) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 1) << args.first().toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err), none);
        EXPECT_EQ(Written(), QStringList{}) << args.first().toStdString();
    }
    // An open end reaches to the last day a journal can hold.
    const CliRun open = Cli({"export", Journal(), Out(), "--from", "1998-03-10"});
    EXPECT_EQ(open.code, 1);
    EXPECT_TRUE(open.err.startsWith(
        "quillora-cli: There are no entries between Tuesday March 10, 1998 and Friday December 31, 9999."))
        << open.err.constData();
}

// Points the memo of the table's first record past the end of the memo file.
void BreakFirstMemoPointer(const QString& dbf)
{
    QFile file(dbf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The table header starts with 32 bytes that hold its full length in bytes 8 and 9, low byte
    // first; the field descriptions follow, 32 bytes each.
    const QByteArray head = file.read(32);
    const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
    for (int at = 32; at + 32 <= headerLength && file.seek(at); at += 32) {
        const QByteArray field = file.read(32);
        if (field[0] == '\r')
            break;
        if (field[11] != 'M')
            continue;
        // Bytes 12 and 13 give the field's place within a record and byte 16 its width. Records
        // start right after the header, so header length plus offset lands in record 1. The block
        // number is written as digits, aligned right and cut to the width.
        const int offset = quint8(field[12]) | quint8(field[13]) << 8;
        ASSERT_TRUE(file.seek(headerLength + offset));
        ASSERT_EQ(file.write(QByteArray("    999999").right(quint8(field[16]))), quint8(field[16]));
        return;
    }
    FAIL() << "no memo field";
}

// An entry whose memo cannot be read is a read failure of that day, told in the program's words, and the export
// that passed over it fails.
TEST_F(TransferCommandTest, AnUnreadableEntryIsToldByItsDay)
{
    // SetUp wrote 4 March first, so the first record is that day's.
    BreakFirstMemoPointer(m_dir.filePath("diary.DBF"));
    const CliRun r = Cli({"export", Journal(), Out()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The entry for Wednesday March 4, 1998 could not be read.")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("FPT")) << "no engine text";
    EXPECT_EQ(Written(), (QStringList{"19980305.rtf", "19980309.rtf"}));
}

} // namespace

namespace {

QByteArray PictureFile(const char* format)
{
    QImage image(90, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 3, y * 4, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The bytes of each picture of an RTF file laid out as our writer lays it: its words, a line end, its hex up to '}'.
QList<QByteArray> PicturesIn(const QByteArray& rtf)
{
    QList<QByteArray> out;
    for (qsizetype at = rtf.indexOf("{\\pict"); at >= 0; at = rtf.indexOf("{\\pict", at + 1)) {
        // Needs a line end and a closing brace after each picture's start. fromHex skips
        // characters that are not hex digits, so line breaks within the data do no harm.
        const qsizetype data = rtf.indexOf("\r\n", at) + 2, end = rtf.indexOf('}', at);
        out << QByteArray::fromHex(rtf.mid(data, end - data));
    }
    return out;
}

} // namespace

TEST_F(TransferCommandTest, PhotoEntriesKeepTheirPicturesByteForByteThroughImportAndExport)
{
    // JPEG loses detail when encoded, so a picture decoded and saved again on the way would be
    // likely to come out with other bytes.
    const QByteArray jpeg = PictureFile("JPG"), png = PictureFile("PNG");
    // A subfolder keeps the source apart from the export, which writes a file of the same name.
    const QString in = Out("in");
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19990101.rtf",
                                    "{\\rtf1\\ansi A walk.\\par{\\pict\\jpegblip\\picw90\\pich60\r\n" + jpeg.toHex() +
                                        "}\\par{\\pict\\pngblip\r\n" + png.toHex() + "} and back.\\par}"));
    ASSERT_EQ(Cli({"import", Journal(), in + "/19990101.rtf"}).code, 0);
    ASSERT_EQ(Cli({"export", Journal(), Out(), "--from", "19990101", "--to", "19990101"}).code, 0);
    const QList<QByteArray> pictures = PicturesIn(testfiles::ReadAll(Out("19990101.rtf")));
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0], jpeg);
    EXPECT_EQ(pictures[1], png);
}
