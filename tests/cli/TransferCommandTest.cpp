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
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-04"}, "[Work]\nA meeting.\n[Family]\nDinner with Ann.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-05"}, "Rain all day.").code, 0);
        ASSERT_EQ(Cli({"write", Journal(), "1998-03-09"}, "Sun at last.").code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }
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

    QDir(Out()).removeRecursively();
    QDir().mkpath(Out());
    r = Cli({"export", Journal(), Out(), "--txt", "--from", "1998-03-04", "--to", "19980308", "--only-topics", "Family",
             "--no-topic-names"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(Written(), QStringList{"19980304.txt"});
    EXPECT_EQ(testfiles::ReadAll(Out("19980304.txt")), "Dinner with Ann.");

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
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980305.txt", "Replaced rain."));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980310.RTF", "{\\rtf1\\ansi {\\b New} day\\par}"));
    ASSERT_TRUE(testfiles::WriteAll(in + "/19980311.rtf", "{\\rtf1 never closed"));
    ASSERT_TRUE(testfiles::WriteAll(in + "/notes.txt", "no date"));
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
        const qsizetype data = rtf.indexOf("\r\n", at) + 2, end = rtf.indexOf('}', at);
        out << QByteArray::fromHex(rtf.mid(data, end - data));
    }
    return out;
}

} // namespace

TEST_F(TransferCommandTest, PhotoEntriesKeepTheirPicturesByteForByteThroughImportAndExport)
{
    const QByteArray jpeg = PictureFile("JPG"), png = PictureFile("PNG");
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
