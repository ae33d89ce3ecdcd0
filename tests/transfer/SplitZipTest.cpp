/*
 * Checks backups cut into parts: that a set is written within its part size, can be read by other
 * zip tools, and gives the journal back whether this program or Info-ZIP made it. The fixture's
 * tests work on real files, with Split() writing a set into disk and RestoreBackup reading it into
 * target. The plain tests below them go under that level, with archives held in memory, to check
 * splitting, joining and the ZIP64 fields byte for byte or value by value.
 */
#include "BackupTestSupport.h"

#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/BackupArchive.h"
#include "transfer/BackupMenuActions.h"
#include "transfer/RestoreArchive.h"
#include "transfer/SplitZipSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

using namespace backuptest;

namespace {

class SplitZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* f : {"notes", "disk", "target"})
            QDir(m_dir.path()).mkpath(f);
        m_base = m_dir.filePath("notes/Diary");
        // About 600 KB that deflate cannot shrink much: many parts of a small size.
        ASSERT_TRUE(MakeJournal(m_base, 1500, 400, true));
    }
    // The target's files but the lock the restore held.
    QMap<QString, QByteArray> Restored() const
    {
        QMap<QString, QByteArray> files = FolderContents(m_dir.filePath("target"));
        files.remove("Diary.LCK");
        return files;
    }
    // With no name it gives the folder itself.
    QString Disk(const QString& name = {}) const { return QDir(m_dir.filePath("disk")).filePath(name); }
    // Writes the set Diary.z01, Diary.z02 and so on, with Diary.zip as its last part. partSize is
    // in bytes and is the most a part may take.
    BackupOutcome Split(quint64 partSize)
    {
        BackupRequest request;
        request.basePath = m_base;
        request.archivePath = Disk("Diary.zip");
        request.partSize = partSize;
        return WriteBackup(request);
    }

    QTemporaryDir m_dir;
    QString m_base;
    ScriptedPrompts m_prompts;
};

TEST_F(SplitZipTest, ASplitBackupIsReadByOtherToolsAndRestoresByteIdentical)
{
    const BackupOutcome outcome = Split(64 * 1024);
    ASSERT_EQ(outcome.code, BackupOutcome::Code::Completed) << outcome.detail.toStdString();
    // At least five parts make sure that the z02 and z03 used below exist and lie in the middle of
    // the set.
    ASSERT_GE(outcome.files.size(), 5);
    // The part named .zip comes last because it holds the directory, so it is also the one a user
    // or a tool opens.
    EXPECT_EQ(outcome.files.front(), Disk("Diary.z01"));
    EXPECT_EQ(outcome.files.back(), Disk("Diary.zip"));
    for (const QString& part : outcome.files)
        EXPECT_LE(QFileInfo(part).size(), 64 * 1024);
    // The signature of a split archive, which stands once at the start of the first part.
    EXPECT_EQ(testfiles::ReadAll(outcome.files.front()).left(4), QByteArray("PK\x07\x08", 4));
    if (HaveTool("7zz")) {
        QByteArray out;
        // 7-Zip is given only the last part and finds the others by their names. Its output is
        // kept to explain a failure.
        EXPECT_EQ(testfiles::Run("7zz", {"t", Disk("Diary.zip")}, &out), 0) << out.toStdString();
    }

    // The parts' extensions in capitals are found too.
    QFile::rename(Disk("Diary.z02"), Disk("Diary.Z02"));
    m_prompts.PlanFileName(Disk("Diary.zip"));
    m_prompts.PlanFileName(m_dir.filePath("target"));
    RestoreBackup(m_prompts, {});
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Backup restored"});
    EXPECT_EQ(Restored(), FolderContents(m_dir.filePath("notes")));

    // A missing part is named, and nothing is written.
    QDir(m_dir.filePath("target")).removeRecursively();
    // An empty target again, so that the check at the end sees only what the next attempt writes.
    QDir().mkpath(m_dir.filePath("target"));
    QFile::remove(Disk("Diary.z03"));
    m_prompts.Clear();
    // Only the archive is planned. No other folder is offered for the missing part, so the restore
    // has to end by naming it.
    m_prompts.PlanFileName(Disk("Diary.zip"));
    RestoreBackup(m_prompts, {});
    EXPECT_EQ(m_prompts.MessageTexts(),
              QStringList{"The backup is incomplete: Diary.z03 is missing; nothing was restored."});
    EXPECT_TRUE(QDir(m_dir.filePath("target")).isEmpty());
}

TEST_F(SplitZipTest, InfoZipJoinsASetOfTheSizeItsOwnSetsJoinAt)
{
    if (!HaveTool("zip") || !HaveTool("unzip"))
        GTEST_SKIP() << "Info-ZIP is not installed";
    // zip 3.0's own "zip -s 0" mis-joins some sets; its own 64 KiB and 128 KiB sets of these files fail the same
    // join, while 100 KiB sets pass. That is the size checked here.
    const BackupOutcome outcome = Split(100 * 1024);
    ASSERT_EQ(outcome.code, BackupOutcome::Code::Completed);
    ASSERT_GE(outcome.files.size(), 3);
    QByteArray out;
    // A size of 0 asks zip for one unsplit archive, and --out puts it in a new file beside the
    // set.
    ASSERT_EQ(testfiles::Run("zip", {"-s", "0", Disk("Diary.zip"), "--out", m_dir.filePath("whole.zip")}, &out), 0)
        << out.toStdString();
    // Joining alone does not prove the data; -t makes unzip read every member and check its
    // checksum.
    EXPECT_EQ(testfiles::Run("unzip", {"-tq", m_dir.filePath("whole.zip")}, &out), 0) << out.toStdString();
}

TEST_F(SplitZipTest, ASetInfoZipSplitRestoresToo)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP is not installed";
    // The journal's files alone, and its folder as zip -r packs it.
    const QString notes = m_dir.filePath("notes");
    // The first set runs zip directly, with full paths and -j so that the members get bare names.
    // The second begins with -c and runs through sh, with the temporary folder as $0 and the
    // archive as $1, so that the members are named notes/....
    const struct
    {
        const char* what;
        QStringList args;
    } sets[] = {
        {"files", QStringList{"-q", "-j", "-s", "64k", Disk("Diary.zip")} +
                      [&] {
                          QStringList files;
                          for (const QString& name : QDir(notes).entryList(QDir::Files))
                              files << QDir(notes).filePath(name);
                          return files;
                      }()},
        {"folder", {"-c", "cd \"$0\" && exec zip -q -r -s 64k \"$1\" notes", m_dir.path(), Disk("Diary.zip")}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        // zip would update an archive that is already there, and an old Diary.z02 could satisfy
        // the check below without a new split.
        for (const QString& name : QDir(Disk()).entryList(QDir::Files))
            QFile::remove(Disk(name));
        QDir(m_dir.filePath("target")).removeRecursively();
        QDir().mkpath(m_dir.filePath("target"));
        ASSERT_EQ(testfiles::Run(set.args.front() == "-c" ? "sh" : "zip", set.args), 0);
        // A second numbered part shows that the archive really was split into at least three
        // files.
        ASSERT_TRUE(QFileInfo::exists(Disk("Diary.z02")));
        m_prompts.Clear();
        m_prompts.PlanFileName(Disk("Diary.zip"));
        m_prompts.PlanFileName(m_dir.filePath("target"));
        RestoreBackup(m_prompts, {});
        EXPECT_EQ(m_prompts.MessageTexts(), QStringList{"Backup restored"});
        EXPECT_EQ(Restored(), FolderContents(notes));
    }
}

TEST_F(SplitZipTest, AFullDiskAsksForAnotherDiskForTheNextPart)
{
    const QString small = m_dir.filePath("small");
    if (!MountSmallDisk(small, 256))
        GTEST_SKIP() << "no small disk can be mounted here";
    ScriptedBackupDialogs dialogs;
    dialogs.answers = {BackupChoice{true, 700}};
    // The first name is where the backup starts, on the small disk. The second answers the
    // question that comes when that disk is full.
    m_prompts.PlanFileName(QDir(small).filePath("Diary.zip"));
    m_prompts.PlanFileName(Disk());
    const bool made = BackUpJournal(m_base, m_prompts, dialogs);
    // Both listings are taken while the small disk is mounted, as its files are out of reach
    // afterwards. Hidden files are listed too, so an unfinished part left behind would show.
    const QStringList onSmall = QDir(small).entryList(QDir::Files | QDir::Hidden);
    const QStringList onDisk = QDir(Disk()).entryList(QDir::Files | QDir::Hidden);
    // Restoring from the second disk asks for the part left on the first.
    ScriptedPrompts restore;
    // Planned in the order of the questions: the archive, the folder that holds the part not found
    // beside it, then the target.
    restore.PlanFileName(Disk("Diary.zip"));
    restore.PlanFileName(small);
    restore.PlanFileName(m_dir.filePath("target"));
    RestoreBackup(restore, {});
    Unmount(small);

    EXPECT_TRUE(made);
    EXPECT_EQ(m_prompts.FileCaptions().back(), "Part 2 of the backup: choose a folder on another disk.");
    // The first disk keeps one finished part and the second takes the rest, which here is the last
    // part alone.
    EXPECT_EQ(onSmall, QStringList{"Diary.z01"});
    EXPECT_EQ(onDisk, QStringList{"Diary.zip"});
    EXPECT_EQ(restore.MessageTexts(), QStringList{"Backup restored"});
    EXPECT_EQ(Restored(), FolderContents(m_dir.filePath("notes")));
}

TEST(SplitZipSetTest, JoiningASplitSetGivesTheArchiveBack)
{
    // A whole archive in memory, split into memory parts and joined again: same directory, same member bytes.
    QTemporaryDir dir;
    ASSERT_TRUE(MakeJournal(dir.filePath("J"), 600, 300, true, false));
    BackupRequest request;
    request.basePath = dir.filePath("J");
    request.archivePath = dir.filePath("J.zip");
    ASSERT_EQ(WriteBackup(request).code, BackupOutcome::Code::Completed);
    splitzip::MemoryReader whole(testfiles::ReadAll(dir.filePath("J.zip")).toStdString());

    // Parts in memory; the first disk offered may hold only a few bytes (then full, as a disk would be).
    struct MemoryParts : splitzip::PartFactory
    {
        // bytes points to a string owned by the factory. Each string is held by its own
        // unique_ptr, so its address stays the same when the vector of parts grows.
        struct Part : splitzip::PartSink
        {
            std::string* bytes;
            std::size_t room = SIZE_MAX;
            int Write(const void* d, std::size_t n) override
            {
                // A write is taken whole or not at all. With room for 3 the 4-byte signature fails
                // and the part stays empty.
                if (bytes->size() + n > room)
                    return ENOSPC;
                bytes->append(static_cast<const char*>(d), n);
                return 0;
            }
            std::uint64_t Written() const override { return bytes->size(); }
            int TruncateTo(std::uint64_t size) override
            {
                bytes->resize(size);
                return 0;
            }
        };
        std::unique_ptr<splitzip::PartSink> OpenPart(int, bool, int*) override
        {
            parts.emplace_back(std::make_unique<std::string>());
            auto p = std::make_unique<Part>();
            p->bytes = parts.back().get();
            // Counts openings and not parts, so it does not go back when a part is discarded. Part
            // 1 opened a second time therefore has unlimited room, like a second disk.
            if (opened++ == 0)
                p->room = firstRoom;
            return p;
        }
        // Ignores the number and drops the newest part, so only the part opened last may be
        // discarded, and its sink must not be used afterwards.
        void DiscardPart(int) override { parts.pop_back(); }
        std::vector<std::unique_ptr<std::string>> parts;
        std::size_t firstRoom = SIZE_MAX;
        int opened = 0;
    };
    // An archive that fits in a single part would test no split.
    ASSERT_GT(whole.Size(), 64 * 1024u);
    std::string original(whole.Size(), '\0');
    ASSERT_TRUE(whole.ReadAt(0, original.data(), original.size()));
    // SIZE_MAX is a disk that never fills. The others fill too early for the 4-byte signature,
    // right after it, and 36 bytes beyond it, so part 1 has to be begun again elsewhere.
    for (const std::size_t firstRoom : {SIZE_MAX, std::size_t(3), std::size_t(4), std::size_t(40)}) {
        SCOPED_TRACE(firstRoom);
        MemoryParts factory;
        factory.firstRoom = firstRoom;
        const splitzip::SplitResult split = splitzip::SplitArchive(whole, 64 * 1024, factory);
        ASSERT_TRUE(split.ok);
        // Part 1, wherever it was made, opens with the split signature once, then the first member's header.
        ASSERT_GE(factory.parts.front()->size(), 8u);
        EXPECT_EQ(factory.parts.front()->substr(0, 8), std::string("PK\x07\x08PK\x03\x04", 8));
        // readers owns the readers and view only points to them, in part order, so readers has to
        // live until the join is done.
        std::vector<std::unique_ptr<splitzip::MemoryReader>> readers;
        std::vector<splitzip::Reader*> view;
        for (const auto& p : factory.parts) {
            readers.push_back(std::make_unique<splitzip::MemoryReader>(*p));
            view.push_back(readers.back().get());
        }
        // Disks are numbered from 0, so a set of three parts ends on disk 2.
        EXPECT_EQ(splitzip::LastDiskOf(*view.back()), factory.parts.size() - 1);
        // For the bytes to match, the join has to leave out the split signature and turn offsets
        // within a part back into offsets within the whole archive.
        splitzip::StringSink joined;
        ASSERT_TRUE(splitzip::JoinParts(view, joined).ok);
        EXPECT_TRUE(joined.bytes == original); // libzip's own layout comes back byte for byte
    }
}

} // namespace

namespace {

TEST(ZipStructuresTest, NamesAreUtf8AndLargeValuesTakeZip64Fields)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QString::fromUtf8("Dagbók"));
    ASSERT_TRUE(MakeJournal(base, 3));
    BackupRequest request;
    request.basePath = base;
    request.archivePath = dir.filePath("b.zip");
    ASSERT_EQ(WriteBackup(request).code, BackupOutcome::Code::Completed);
    splitzip::MemoryReader archive(testfiles::ReadAll(request.archivePath).toStdString());
    const auto dir1 = splitzip::ReadDirectory(archive, {}, nullptr);
    ASSERT_TRUE(dir1.has_value());
    // The six files of the journal. The accented letter in their name is what makes the UTF-8 flag
    // necessary.
    ASSERT_EQ(dir1->entries.size(), 6u);
    for (const splitzip::CentralEntry& e : dir1->entries) {
        EXPECT_TRUE(e.flags & splitzip::kUtf8NameFlag) << e.name;
        // 0100600 is a regular file that only its owner may read and write, held in the upper 16
        // bits.
        EXPECT_EQ(e.externalAttributes >> 16, 0100600u) << e.name;
    }

    // A member past 4 GiB on disk 70000 of a set whose directory lies past 4 GiB: every such value goes to ZIP64
    // fields and records, and reads back the same.
    splitzip::CentralEntry big;
    big.name = "J.FPT";
    big.uncompressedSize = 5ull << 30;
    // This number would fit in 32 bits, but there it is the mark that says the value is in the
    // ZIP64 field. It therefore has to go to that field itself.
    big.compressedSize = 0xFFFFFFFFull;
    big.localOffset = 4ull << 30;
    // More than 65535, the most that the 16-bit disk field can hold.
    big.diskStart = 70000;
    splitzip::CentralEntry small = big;
    small.name = "J.QLB";
    // Small values in the same directory, to show that entries with and without ZIP64 fields can
    // follow one another.
    small.uncompressedSize = small.compressedSize = 5914;
    small.localOffset = 30;
    small.diskStart = 0;
    // The directory at offset 8 of the bytes held, standing for an offset past 4 GiB on its disk.
    std::string bytes(8, '\0');
    const std::string central = splitzip::EncodeCentralEntry(big) + splitzip::EncodeCentralEntry(small);
    bytes += central;
    splitzip::EndValues end;
    end.lastDisk = end.directoryDisk = 70001;
    end.entries = end.entriesOnLastDisk = 2;
    end.directorySize = central.size();
    end.directoryOffset = (6ull << 30) + 8;
    // Set before the end records are appended, so it is the place where the first of them will
    // start: right after the directory.
    end.zip64EndPosition = (6ull << 30) + bytes.size();
    ASSERT_TRUE(splitzip::NeedsZip64End(end));
    bytes += splitzip::EncodeEnd(end);
    splitzip::MemoryReader reader(bytes);
    // The callback turns a disk and an offset into a place in the bytes held. The directory at 6
    // GiB + 8 on disk 70001 is found at index 8; another disk or a lower offset has no place
    // there.
    const auto read = splitzip::ReadDirectory(
        reader,
        [](std::uint32_t disk, std::uint64_t offset) -> std::optional<std::uint64_t> {
            if (disk != 70001 || offset < (6ull << 30))
                return std::nullopt;
            return offset - (6ull << 30);
        },
        nullptr);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->lastDisk, 70001u);
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[0].uncompressedSize, big.uncompressedSize);
    EXPECT_EQ(read->entries[0].compressedSize, big.compressedSize);
    EXPECT_EQ(read->entries[0].localOffset, big.localOffset);
    EXPECT_EQ(read->entries[0].diskStart, big.diskStart);
    // The ZIP64 field is used up while reading and must not remain among the extra data.
    EXPECT_TRUE(read->entries[0].extra.empty());
    EXPECT_EQ(read->entries[1].localOffset, 30u);
    EXPECT_EQ(splitzip::LastDiskOf(reader), 70001u);
}

} // namespace
