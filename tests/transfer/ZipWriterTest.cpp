/*
 * Writes ZIP archives through zipwrite::WriteArchive and checks both the bytes and the failure
 * path. One helper puts generated contents on disk, describes each file as a member with size and
 * checksum, and returns the finished archive as bytes. The first test compares a four-thread run
 * with a one-thread run, then reads the result with the project's directory reader, its restore
 * and outside tools. The second hands over a false checksum and expects an error. The generators
 * use fixed seeds, so equal arguments give equal bytes, which both tests rely on.
 */
#include "transfer/ZipWriter.h"
#include "BackupTestSupport.h"
#include "store/JournalLock.h"
#include "support/TestFiles.h"
#include "transfer/RestoreArchive.h"
#include "transfer/ZipFileAccess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Text that deflates well but is no run of one byte: words in a varying order.
QByteArray Compressible(int size)
{
    static const char* words[] = {"rain ", "sun ", "walked ", "the dog ", "{\\b Ann} ", "\\par\r\n", "ffd8ffe0 "};
    QRandomGenerator random(3);
    QByteArray out;
    // The last word may overshoot the wanted size, so the cut below makes the length exact; a size
    // of 0 skips the loop and gives an empty array.
    while (out.size() < size)
        out += words[random.bounded(7)];
    return out.left(size);
}

QByteArray Incompressible(int size)
{
    QByteArray out(size, '\0');
    QRandomGenerator random(5);
    for (char& c : out)
        c = static_cast<char>(random.generate());
    return out;
}

std::uint32_t Crc(const QByteArray& bytes)
{
    // The inner call with a null buffer returns zlib's starting value, so empty input gives 0.
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// Writes the archive of the files (name, bytes) with blocks of blockSize on threads threads; its bytes.
QByteArray Archive(const QString& folder, const QList<std::pair<QString, QByteArray>>& files, const QString& path,
                   int threads, std::size_t blockSize)
{
    std::vector<zipwrite::Member> members;
    for (const auto& [name, bytes] : files) {
        const QString source = QDir(folder).filePath(name);
        // The function returns a value, so the ASSERT macros, which need a void function, can't be
        // used here: a failed step is recorded and the run goes on.
        EXPECT_TRUE(testfiles::WriteAll(source, bytes));
        // The mode is that of a regular file its owner may read and write, shifted into the upper
        // 16 bits, where ZIP keeps Unix modes. Mode and time are constants, so two archives of the
        // same files can be compared byte for byte.
        members.push_back({QFile::encodeName(source).toStdString(), name.toStdString(), std::uint64_t(bytes.size()),
                           Crc(bytes), (0100600u) << 16, 946684800});
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    zipwrite::Options options;
    options.threads = threads;
    options.blockSize = blockSize;
    const zipwrite::Result r = zipwrite::WriteArchive(fd, members, options);
    ::close(fd);
    EXPECT_EQ(r.error, 0) << r.what;
    return testfiles::ReadAll(path);
}

} // namespace

TEST(ZipWriterTest, ParallelDeflateGivesArchivesEveryToolAccepts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sources = dir.filePath("in"), restored = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(sources) && QDir().mkpath(restored));
    constexpr std::size_t kBlock = 4096;
    // The sizes sit around the block limit of 4096: 5914 leaves 1818 bytes for its second block,
    // and 37 full blocks plus 123 bytes make 38.
    const QList<std::pair<QString, QByteArray>> files{
        {"J.QLB", Compressible(5914)},                   // two blocks, the second short
        {"J.TPC", QByteArray()},                         // 0 bytes
        {"J.BMK", QByteArray("x")},                      // 1 byte
        {"J.DBF", Compressible(int(kBlock))},            // exactly one block
        {"J.FPT", Compressible(int(kBlock) * 37 + 123)}, // many blocks
        {"J.CDX", Incompressible(int(kBlock) * 5)},      // does not shrink: stored
    };
    const QString archive = dir.filePath("J.zip");
    const QByteArray parallel = Archive(sources, files, archive, 4, kBlock);
    // Block size and contents are the same in both runs; only the thread count and the archive's
    // path differ.
    EXPECT_EQ(Archive(sources, files, dir.filePath("one.zip"), 1, kBlock), parallel)
        << "the threads change nothing of the bytes";

    // The methods as the directory has them.
    splitzip::FileReader reader(QFile::encodeName(archive).toStdString());
    std::string why;
    const auto directory = splitzip::ReadDirectory(reader, {}, &why);
    ASSERT_TRUE(directory) << why;
    // Must stop the test on a mismatch, because the loop uses the same index for the directory and
    // for the list of files, and so also expects the members in the order they were given.
    ASSERT_EQ(directory->entries.size(), std::size_t(files.size()));
    for (std::size_t i = 0; i < directory->entries.size(); ++i) {
        const auto& entry = directory->entries[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.uncompressedSize, std::uint64_t(files[qsizetype(i)].second.size()));
        // In ZIP, method 0 is stored and 8 is deflated. Empty and one-byte members belong with the
        // random one, since deflate would only make them longer.
        EXPECT_EQ(entry.method, entry.name == "J.CDX" || entry.name == "J.TPC" || entry.name == "J.BMK" ? 0 : 8)
            << "what does not shrink is stored";
        if (entry.method == 8) {
            EXPECT_LT(entry.compressedSize, entry.uncompressedSize);
        }
    }

    // Our restore takes it, every member whole.
    const BackupSource source = InspectBackup(archive, {});
    ASSERT_EQ(source.status, BackupSource::Status::Ok) << source.offender.toStdString();
    JournalLock lock;
    ASSERT_EQ(RestoreMembers(source, restored, lock).code, RestoreOutcome::Code::Restored);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(testfiles::ReadAll(QDir(restored).filePath(name)), bytes) << name.toStdString();

    // And the independent tools.
    QStringList missing;
    // A tool that isn't installed is noted rather than failed, so the remaining checks still run.
    for (const auto& [tool, args] : {std::pair{QStringLiteral("unzip"), QStringList{"-tq", archive}},
                                     std::pair{QStringLiteral("7zz"), QStringList{"t", archive}}}) {
        if (backuptest::HaveTool(tool)) {
            EXPECT_EQ(testfiles::Run(tool, args), 0) << tool.toStdString();
        } else {
            missing << tool;
        }
    }
    const QString python = testfiles::SystemPython();
    if (!python.isEmpty()) {
        QByteArray out;
        // testzip returns None when no member is damaged. The script then prints a line per member
        // in directory order, such as "J.TPC 0 True", and a failed assert shows as a non-zero exit
        // code.
        const QString script = QStringLiteral("import sys, zipfile, zlib\n"
                                              "z = zipfile.ZipFile(sys.argv[1])\n"
                                              "assert z.testzip() is None\n"
                                              "for i in z.infolist(): print(i.filename, len(z.read(i)), "
                                              "zlib.crc32(z.read(i)) == i.CRC)\n");
        ASSERT_EQ(testfiles::Run(python, {"-c", script, archive}, &out), 0) << out.constData();
        QByteArray expected;
        for (const auto& [name, bytes] : files)
            expected += name.toUtf8() + ' ' + QByteArray::number(bytes.size()) + " True\n";
        EXPECT_EQ(out, expected);
    } else {
        missing << "python3";
    }
    // Comes last so that a missing tool hides none of the checks above; a test with an earlier
    // failure still counts as failed.
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.join(", ").toStdString();
}

TEST(ZipWriterTest, AFileThatChangedAfterItsChecksumFailsTheArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("J.FPT");
    ASSERT_TRUE(testfiles::WriteAll(source, Compressible(20000)));
    for (int threads : {1, 4}) {
        // The file itself stays as written. Flipping the lowest bit of its checksum stands for the
        // change, and the size remains right, so only the checksum can give it away.
        const zipwrite::Member member{
            QFile::encodeName(source).toStdString(), "J.FPT", 20000, Crc(Compressible(20000)) ^ 1, 0, 0};
        const int fd = ::open(QFile::encodeName(dir.filePath("J.zip")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        zipwrite::Options options;
        options.threads = threads;
        // 20000 bytes make five blocks, the last of 3616, so the mismatch has to be found over
        // several blocks with one thread as well as with four.
        options.blockSize = 4096;
        const zipwrite::Result r = zipwrite::WriteArchive(fd, {member}, options);
        ::close(fd);
        EXPECT_NE(r.error, 0);
        EXPECT_NE(r.what.find("changed"), std::string::npos) << r.what;
    }
}
