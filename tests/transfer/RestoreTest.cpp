/*
 * Restores journals from zip archives through the scripted prompts, then compares the messages
 * shown and the bytes left on disk with what is expected. The fixture builds a journal in notes;
 * Backup() zips it, and Restore() plans the archive and the folder before it runs RestoreBackup
 * and returns the messages. An answer to the overwrite question is planned before Restore() is
 * called, so it has to survive the Clear() inside. Archives that the program itself would not
 * write come from MakeZip, and some are then patched byte by byte at offsets counted from a
 * member's central header.
 */
#include "BackupTestSupport.h"

#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/JournalLock.h"
#include "store/RestorePlan.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/BackupArchive.h"
#include "transfer/BackupMenuActions.h"
#include "transfer/RestoreArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace backuptest;

namespace {

struct Member
{
    // Leaving out m stores no mode at all, which is not the same as storing mode 0. A constructor
    // with defaults lets the tables below write members as lists of two, three or four items.
    Member(QByteArray n, QByteArray d, std::optional<quint32> m = {}, const char* p = nullptr)
        : name(std::move(n)), data(std::move(d)), mode(m), password(p)
    {}
    QByteArray name;
    QByteArray data;
    std::optional<quint32> mode; // the Unix mode stored, when one is
    // Borrowed and not copied, so it has to outlive MakeZip; null leaves the member unencrypted.
    const char* password = nullptr;
};

// Adds the members in the order given, so the place of a member in the vector is also the index
// that CentralHeaderOf takes. The names are not checked here, which lets a test ask for names such
// as ../x.
bool MakeZip(const QString& path, const std::vector<Member>& members)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const Member& m : members) {
        // The final 0 tells libzip not to free the buffer. The bytes stay owned by m.data and are
        // read only when zip_close writes the archive, so members must stay unchanged until then.
        zip_source_t* src = zip_source_buffer(za, m.data.constData(), static_cast<zip_uint64_t>(m.data.size()), 0);
        const zip_int64_t i = zip_file_add(za, m.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0)
            return false;
        // The Unix mode sits in the upper 16 bits of the external attributes. For a symlink,
        // S_IFLNK | 0777 is 0xA1FF and is stored as 0xA1FF0000. The host system has to be given as
        // Unix, or a reader would not take those bits for a mode.
        if (m.mode)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, *m.mode << 16);
        if (m.password && zip_file_set_encryption(za, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, m.password) != 0)
            return false;
    }
    // libzip does the writing here, so a path that cannot be written or a source that cannot be
    // read shows up as a failed close and not earlier.
    return zip_close(za) == 0;
}

// Offset of the central header of the member numbered index (0-based).
qint64 CentralHeaderOf(const QByteArray& zip, int index)
{
    // Starting at -1 makes the first search begin at byte 0, and each later one a byte past the
    // last hit.
    qint64 at = -1;
    // Headers are found by signature alone, so no member's stored bytes may contain those four
    // bytes. The index must be that of an existing member: past the last one indexOf gives -1, and
    // a further step would start over at the front.
    for (int i = 0; i <= index; ++i)
        at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 1);
    return at;
}

// Overwrites four bytes in place, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00. The length
// does not change, so the other offsets in the archive stay right. The bytes from at to at + 3
// must exist.
void PutLE32(QByteArray& bytes, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

quint32 LE32(const QByteArray& bytes, qint64 at)
{
    quint32 v = 0;
    // Each byte goes through unsigned char first. Where char is signed, a byte of 0x80 would
    // otherwise widen to 0xFFFFFF80 and set the bits of all the higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<quint32>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// googletest makes a new fixture object for each test, so the folder, the planned prompts and the
// journal reported as open do not carry over from one test to the next.
class RestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // journal being there.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("notes");
        QDir(m_dir.path()).mkpath("target");
        m_base = m_dir.filePath("notes/Diary");
        ASSERT_TRUE(MakeJournal(m_base, 40));
    }
    QString Target() const { return m_dir.filePath("target"); }
    // Packs the journal as it is at the moment of the call, so a test that removes a file first
    // gets an archive without that member. The path is the same each time. EXPECT is used because
    // ASSERT cannot return from a function that has a result.
    QString Backup()
    {
        const QString archive = m_dir.filePath("Diary.zip");
        BackupRequest request;
        request.basePath = m_base;
        request.archivePath = archive;
        EXPECT_EQ(WriteBackup(request).code, BackupOutcome::Code::Completed);
        return archive;
    }
    // The names are planned in the order RestoreBackup asks for them, first the archive and then
    // the folder. The result is every message shown, questions included, so an accepted overwrite
    // gives at least two texts.
    QStringList Restore(const QString& archive, const QString& folder)
    {
        m_prompts.Clear();
        m_prompts.PlanFileName(archive);
        m_prompts.PlanFileName(folder);
        struct Unplan // what was not asked for is not left to the next call
        {
            ScriptedPrompts& p;
            // Runs after the returned list has been built. It draws planned names until an empty
            // one comes back; a refused archive, for example, leaves the folder unasked, and that
            // name would otherwise answer the first question of a later restore.
            ~Unplan()
            {
                while (!p.OpenFileName({}, {}, {}).isEmpty()) {
                }
            }
        } unplan{m_prompts};
        // The callback stands in for the program's own knowledge of open journals: it says yes for
        // just the one header path in m_openHeader.
        RestoreBackup(m_prompts, [this](const QString& header) { return header == m_openHeader; });
        return m_prompts.MessageTexts();
    }

    QTemporaryDir m_dir;
    QString m_base;
    // Path of the header to report as open. While it is empty no journal counts as open, since the
    // path of a header is not empty.
    QString m_openHeader;
    ScriptedPrompts m_prompts;
};

TEST_F(RestoreTest, RestoresByteIdenticalFilesThatOpenWithTheirEntries)
{
    const QString archive = Backup();
    // A folder given without a trailing slash, and with one, give the same.
    for (const QString& folder : {Target(), m_dir.filePath("second/")}) {
        QDir().mkpath(folder);
        // Both folders start empty, so no overwrite question comes and the result is the only
        // message.
        EXPECT_EQ(Restore(archive, folder), QStringList{"Backup restored"});
        QMap<QString, QByteArray> restored = FolderContents(folder);
        EXPECT_TRUE(restored.remove("Diary.LCK")); // the lock the restore held
        EXPECT_EQ(restored, FolderContents(m_dir.filePath("notes")));
        for (const QString& name : restored.keys()) {
            const QFileInfo file(QDir(folder).filePath(name));
            // Qt reports the rights of the current user in the bits 0x0F00 besides those of owner,
            // group and others. Masking them out leaves the mode itself, which has to be exactly
            // 0600.
            EXPECT_EQ(file.permissions() & ~QFileDevice::Permissions(0x0F00),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The time stored in the archive (to the two seconds of a DOS time).
            EXPECT_LE(std::abs(file.lastModified().secsTo(QFileInfo(m_dir.filePath("notes/" + name)).lastModified())),
                      2)
                << name.toStdString();
        }
    }
    // Equal bytes show a true copy; opening that copy through the store shows that it also works
    // as a journal in its new folder.
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    ASSERT_EQ(store.OpenJournal(QDir(Target()).filePath("Diary.QLB")), CJournalStore::OpenResult::Opened);
    ASSERT_TRUE(store.OpenEntriesTable());
    auto summary = store.Entries()->Summarize();
    // The summary is dereferenced below, so a failed one has to end the test here.
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(summary->recordCount, 40u);
    EXPECT_EQ(summary->firstKey, "20010101");
    (void)store.CloseEntriesTable();
}

// One target folder goes through a declined restore, two that meet an open journal, and then
// accepted ones. The state in before is taken once, and each attempt that must not write is
// compared with it.
TEST_F(RestoreTest, AnExistingJournalIsReplacedByWhatTheBackupHoldsAndNothingElseIsLost)
{
    // The backup lacks a topic file; the folder holds a journal of that name with lower-case extensions, a topic
    // file, a printout and notes of that name.
    ASSERT_TRUE(QFile::remove(m_base + ".TPC"));
    const QString archive = Backup();
    ASSERT_TRUE(MakeJournal(QDir(Target()).filePath("Diary"), 3, 100, false, false));
    // With lower-case extensions on disk and capitals in the archive, the restore has to match
    // names without regard to case. Otherwise Diary.DBF would land beside Diary.dbf.
    for (const QString ext : {"QLB", "DBF", "FPT", "CDX"})
        QFile::rename(QDir(Target()).filePath("Diary." + ext), QDir(Target()).filePath("Diary." + ext.toLower()));
    // These share the journal's name but are not its files, so a restore may neither replace them
    // nor move them aside.
    const QMap<QString, QByteArray> others{
        {"Diary.old", "stale"}, {"Diary.pdf", "%PDF-1.4 printout"}, {"Diary.notes.txt", "notes"}};
    for (auto it = others.begin(); it != others.end(); ++it)
        ASSERT_TRUE(testfiles::WriteAll(QDir(Target()).filePath(it.key()), it.value()));
    // A file that does belong to the journal but has no member in the backup, so it is the one to
    // be moved aside.
    ASSERT_TRUE(testfiles::WriteAll(QDir(Target()).filePath("Diary.tpc"), "Old topic\x0c\r\n"));
    const QMap<QString, QByteArray> before = FolderContents(Target());

    // The answer is planned ahead of the call. The expected list holds the question alone, so
    // nothing more may be said after a No.
    m_prompts.PlanAnswer(CUserPrompts::Answer::No);
    EXPECT_EQ(Restore(archive, Target()), QStringList{"Overwrite existing journal?"});
    EXPECT_EQ(m_prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    EXPECT_EQ(FolderContents(Target()), before);

    // While the journal is open (in this program, or by its lock) nothing is asked or written.
    m_openHeader = QDir(Target()).filePath("Diary.QLB");
    // m_openHeader ends in QLB while the file on disk is now Diary.qlb. The match therefore
    // depends on the callback being given the header's name in capitals.
    EXPECT_EQ(Restore(archive, Target()), QStringList{"The journal " + QDir(Target()).filePath("Diary") +
                                                      " is open; close it before restoring over it."});
    m_openHeader.clear();
    const QString lock = QDir(Target()).filePath("Diary.LCK");
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
    // The empty braces zero the struct. An open file description lock needs l_pid to be 0, and a
    // start and length of 0 cover the whole file.
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The lock belongs to this open file description and not to the process. An ordinary record
    // lock would not conflict with a second open in the same process, and the restore under test
    // runs in this very process.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    EXPECT_EQ(Restore(archive, Target()).size(), 1);
    EXPECT_TRUE(m_prompts.MessageTexts().front().contains("is open"));
    ::close(fd);
    // The lock file was made by the test after before was taken, so it has to go before the
    // folders are compared.
    QFile::remove(lock);
    EXPECT_EQ(FolderContents(Target()), before);

    // Planned by hand and not through Restore(), because here RestoreBackup gets an empty callback
    // and has to do without one.
    m_prompts.Clear();
    m_prompts.PlanFileName(archive);
    m_prompts.PlanFileName(Target());
    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    RestoreBackup(m_prompts, {});
    // The bar follows the members' bytes to their end.
    ASSERT_EQ(m_prompts.Progress().size(), 1u);
    EXPECT_EQ(m_prompts.Progress()[0]->caption, "Restoring journal");
    // A total above zero is checked first, since a bar that ends at 0 of 0 would pass the
    // comparison below. The list must also hold something before back() may be called on it.
    EXPECT_GT(m_prompts.Progress()[0]->total, 0);
    ASSERT_FALSE(m_prompts.Progress()[0]->positions.empty());
    EXPECT_EQ(m_prompts.Progress()[0]->positions.back(), m_prompts.Progress()[0]->total);
    EXPECT_TRUE(m_prompts.Progress()[0]->closed);
    // The end of the folder's name differs from run to run, so the folder is found by pattern and
    // its real name is used in the expected message.
    const QStringList kept = QDir(Target()).entryList({"Diary.before-restore-*"}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QString keptIn = QDir(Target()).filePath(kept.front());
    EXPECT_EQ(m_prompts.MessageTexts(), (QStringList{"Overwrite existing journal?",
                                                     "Backup restored. Files of the journal that the backup did not "
                                                     "hold were moved to " +
                                                         keptIn + "."}));
    // The members replace their files under the names those had; the topic file the backup lacks is kept aside,
    // private; every other file is as it was.
    const QMap<QString, QByteArray> source = FolderContents(m_dir.filePath("notes"));
    const QMap<QString, QByteArray> after = FolderContents(Target());
    // QMap gives its keys sorted by character code, which puts BMK and LCK before the lower-case
    // names. The folder of kept files is not among them, because the map holds only the files
    // directly in the target.
    EXPECT_EQ(after.keys(), (QStringList{"Diary.BMK", "Diary.LCK", "Diary.cdx", "Diary.dbf", "Diary.fpt",
                                         "Diary.notes.txt", "Diary.old", "Diary.pdf", "Diary.qlb"}));
    EXPECT_EQ(after["Diary.dbf"], source["Diary.DBF"]);
    EXPECT_EQ(after["Diary.qlb"], source["Diary.QLB"]);
    for (auto it = others.begin(); it != others.end(); ++it)
        EXPECT_EQ(after[it.key()], it.value());
    EXPECT_EQ(FolderContents(keptIn), (QMap<QString, QByteArray>{{"Diary.tpc", before["Diary.tpc"]}}));
    EXPECT_EQ(QFileInfo(keptIn).permissions() & ~QFileDevice::Permissions(0x0F00),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(QFileInfo(keptIn + "/Diary.tpc").permissions() & ~QFileDevice::Permissions(0x0F00),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A second restore the same second keeps nothing more (the backup's journal has no topic file), and one of
    // a backup that lacks the bookmarks too puts them in a folder of its own name.
    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    // Only the last message is compared, as the overwrite question comes before it.
    EXPECT_EQ(Restore(archive, Target()).back(), "Backup restored");
    ASSERT_TRUE(QFile::remove(m_base + ".BMK"));
    const QString second = Backup();
    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    (void)Restore(second, Target());
    // Sorted by name, so when one name is the start of the other the shorter comes first, and the
    // one with the added ending is folders[1].
    const QStringList folders = QDir(Target()).entryList({"Diary.before-restore-*"}, QDir::Dirs, QDir::Name);
    ASSERT_EQ(folders.size(), 2);
    // If the clock moved on between the two restores the names differ by themselves, and there is
    // no ending to check.
    if (folders[1].startsWith(folders[0])) { // made the same second
        EXPECT_EQ(folders[1], folders[0] + "-2");
    }
    EXPECT_FALSE(QFile::exists(QDir(Target()).filePath("Diary.BMK")));
}

// Builds by hand what a stopped restore leaves behind, then restores again and expects both the
// old work finished and the new backup in place.
TEST_F(RestoreTest, TheNextRestoreFinishesAStoppedOneFirst)
{
    const QString archive = Backup();
    EXPECT_EQ(Restore(archive, Target()), QStringList{"Backup restored"});
    // A restore stopped before its last rename: a member still under its temporary name, the marker written.
    RestorePlan plan;
    plan.folder = Target();
    plan.base = "Diary";
    // The two steps are renames from the first name to the second. The files below are laid out as
    // if step one had been done and step two had not: Diary.BMK is already away under
    // .Diary-replaced-x, and its successor still waits as .Diary-restore-x. Finishing must
    // therefore accept a step that is already done.
    plan.steps = {{RestoreStep::Kind::Aside, "Diary.BMK", ".Diary-replaced-x"},
                  {RestoreStep::Kind::Member, ".Diary-restore-x", "Diary.BMK"}};
    ASSERT_TRUE(QFile::rename(QDir(Target()).filePath("Diary.BMK"), QDir(Target()).filePath(".Diary-replaced-x")));
    ASSERT_TRUE(testfiles::WriteAll(QDir(Target()).filePath(".Diary-restore-x"), "stopped"));
    ASSERT_TRUE(WriteRestorePlan(plan));
    // A leftover of a stopped backup is added too. The comparison at the end allows no extra file
    // in the folder, so the restore has to clear it away.
    ASSERT_TRUE(testfiles::WriteAll(QDir(Target()).filePath(".Diary-backup-y"), "a stopped backup's"));

    m_prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    // The order matters: the user agrees to the overwrite first, then hears that the stopped
    // restore was finished, and then gets the result of the new one.
    EXPECT_EQ(Restore(archive, Target()), (QStringList{"Overwrite existing journal?",
                                                       "A restore of the journal " + QDir(Target()).filePath("Diary") +
                                                           " from a backup was interrupted; it has now been finished.",
                                                       "Backup restored"}));
    QMap<QString, QByteArray> restored = FolderContents(Target());
    restored.remove("Diary.LCK");
    EXPECT_EQ(restored, FolderContents(m_dir.filePath("notes"))); // nothing hidden is left
}

// Each case builds an archive, damages its bytes if it has to, and expects one message and no new
// file anywhere in the temporary folder.
TEST_F(RestoreTest, HostileArchivesAreRefusedWholeAndWriteNothing)
{
    // The bytes of a real header, so that a case is refused for the fault it is about and not for
    // a header that cannot be read.
    const QByteArray header = testfiles::ReadAll(m_base + ".QLB");
    const QString path = m_dir.filePath("hostile.zip");
    const QString notABackup = "The file you selected does not contain a Quillora backup";
    auto refused = [](const QString& name) {
        return "The backup contains files that Quillora will not restore (" + name + "); nothing was restored.";
    };
    struct Case
    {
        const char* what;
        std::vector<Member> members;
        // Changes the bytes of the finished archive, for faults that libzip would not write
        // itself. Empty when the members alone make the case.
        std::function<void(QByteArray&)> damage;
        QString message;
    };
    // 4 MiB of zeros, which deflate to very little. One case below then declares only 1000 bytes
    // for them.
    QByteArray zeros(4 << 20, '\0');
    // The patches count from the start of a central header: the checksum is at 16, the compressed
    // size at 20, the uncompressed size at 24 and the offset of the local header at 42. Cutting 30
    // bytes removes the whole 22-byte end record, so no directory can be found. Where two members
    // clash, as with the case twins or the two headers, the message names the later one.
    const std::vector<Case> cases = {
        {"parent folder", {{"Diary.QLB", header}, {"../x", "x"}}, {}, refused("../x")},
        {"absolute path", {{"Diary.QLB", header}, {"/etc/x", "x"}}, {}, refused("/etc/x")},
        {"header in a folder", {{"a/b.QLB", header}, {"Diary.DBF", "x"}}, {}, refused("a/b.QLB")},
        {"header deeper than the common folder", {{"j/a/b.QLB", header}, {"j/b.DBF", "x"}}, {}, refused("j/a/b.QLB")},
        {"parent of the common folder", {{"j/Diary.QLB", header}, {"j/../x", "x"}}, {}, refused("j/../x")},
        {"backslash", {{"Diary.QLB", header}, {"Diary.\\x", "x"}}, {}, refused("Diary.\\x")},
        {"drive", {{"C:Diary.QLB", header}}, {}, refused("C:Diary.QLB")},
        {"case twins", {{"Diary.QLB", header}, {"Diary.DBF", "x"}, {"Diary.dbf", "y"}}, {}, refused("Diary.dbf")},
        {"device", {{"Diary.QLB", header}, {"Diary.DBF", "", S_IFCHR | 0600u}}, {}, refused("Diary.DBF")},
        {"link beside the journal", {{"Diary.QLB", header}, {"notes", "/etc", S_IFLNK | 0777u}}, {}, refused("notes")},
        {"two headers", {{"Diary.QLB", header}, {"Other.qlb", header}}, {}, refused("Other.qlb")},
        {"symlink", {{"Diary.QLB", header}, {"Diary.DBF", "/etc/passwd", S_IFLNK | 0777u}}, {}, refused("Diary.DBF")},
        {"zip password",
         {{"Diary.QLB", header, {}, "secret"}},
         {},
         "The backup is encrypted with a zip password; Quillora cannot restore it."},
        {"no header", {{"Diary.DBF", "x"}, {"readme.txt", "x"}}, {}, notABackup},
        {"not a zip", {{"Diary.QLB", header}}, [](QByteArray& z) { z = "plain text"; }, notABackup},
        {"truncated", {{"Diary.QLB", header}}, [](QByteArray& z) { z.chop(30); }, notABackup},
        // The member says it is smaller than it inflates to.
        {"larger than declared",
         {{"Diary.QLB", header}, {"Diary.DBF", zeros}},
         [](QByteArray& z) { PutLE32(z, CentralHeaderOf(z, 1) + 24, 1000); },
         refused("Diary.DBF")},
        // The second member's directory entry points at the first member's bytes.
        {"overlapping",
         {{"Diary.QLB", header}, {"Diary.DBF", "x"}},
         [](QByteArray& z) { PutLE32(z, CentralHeaderOf(z, 1) + 42, LE32(z, CentralHeaderOf(z, 0) + 42)); },
         refused("Diary.DBF")},
        {"outside the archive",
         {{"Diary.QLB", header}, {"Diary.DBF", "x"}},
         [](QByteArray& z) { PutLE32(z, CentralHeaderOf(z, 1) + 20, 0x7fffffff); },
         refused("Diary.DBF")},
        {"bad checksum",
         {{"Diary.QLB", header}},
         [](QByteArray& z) { PutLE32(z, CentralHeaderOf(z, 0) + 16, 0x12345678); },
         refused("Diary.QLB")},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, since all of them share the lines below.
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeZip(path, c.members));
        if (c.damage) {
            QByteArray bytes = testfiles::ReadAll(path);
            c.damage(bytes);
            ASSERT_TRUE(testfiles::WriteAll(path, bytes));
        }
        // Taken after the archive was written, so that the archive is in both lists. Looking at
        // the parent folder as well catches a member such as ../x that landed beside the target.
        const QStringList root = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(Restore(path, Target()), QStringList{c.message});
        EXPECT_TRUE(QDir(Target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), root);
    }
}

TEST_F(RestoreTest, ArchivesOfTheJournalsFolderMadeByOtherToolsRestoreWithTheirStoredTimes)
{
    // The journal's folder as a user zips it: with a README, every file last changed at one known time.
    const QString folder = m_dir.filePath("zips/MyJournal");
    QDir().mkpath(folder);
    ASSERT_TRUE(testfiles::CopyFiles(m_dir.filePath("notes"), folder));
    ASSERT_TRUE(testfiles::WriteAll(folder + "/README.txt", "my journal"));
    // An even second, because a DOS time counts in steps of two and an odd one could not be held
    // exactly.
    const QDateTime when(QDate(2020, 5, 6), QTime(7, 8, 10), Qt::UTC);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        // Qt sets times only on an open file. ReadWrite keeps the contents, where opening for
        // writing alone would cut the file to nothing.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QMap<QString, QByteArray> journal = FolderContents(m_dir.filePath("notes"));
    // Run in the folder above, so that every member's name begins with MyJournal/.
    const auto inZips = [&](const QString& program, const QStringList& args) {
        // After -c and the script, sh takes the next argument as $0 and the rest as "$@". Thus the
        // folder is $0 and the program with its arguments follows, and no path has to be quoted
        // into the script. From zips, ../j.zip lies directly in the temporary folder.
        return testfiles::Run("sh",
                              QStringList{"-c", "cd \"$0\" && exec \"$@\"", m_dir.filePath("zips"), program} + args);
    };
    const struct
    {
        const char* what;
        const char* program;
        QStringList args;
    } tools[] = {
        {"Info-ZIP", "zip", {"-q", "-r", "../j.zip", "MyJournal"}},
        {"7-Zip", "7zz", {"a", "-tzip", "-bso0", "-bsp0", "../j.zip", "MyJournal"}},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.what);
        if (!HaveTool(tool.program))
            continue; // skipped at the end
        // Both tools add to an archive that already exists, so the one the other tool made has to
        // go first.
        QFile::remove(m_dir.filePath("j.zip"));
        QDir(Target()).removeRecursively();
        QDir().mkpath(Target());
        ASSERT_EQ(inZips(tool.program, tool.args), 0);
        // The members are named MyJournal/..., yet the files are expected directly in the target:
        // the common folder is dropped when restoring, but kept in the name that the message
        // gives.
        EXPECT_EQ(Restore(m_dir.filePath("j.zip"), Target()),
                  QStringList{"Backup restored. These files of the backup are not the journal's and were not "
                              "restored: MyJournal/README.txt."});
        QMap<QString, QByteArray> restored = FolderContents(Target());
        restored.remove("Diary.LCK");
        EXPECT_EQ(restored, journal);
        for (const QString& name : restored.keys())
            EXPECT_EQ(QFileInfo(QDir(Target()).filePath(name)).lastModified().toUTC(), when) << name.toStdString();
    }

    // A zip password: refused as such, naming no member; nothing written.
    if (HaveTool("zip")) {
        QFile::remove(m_dir.filePath("j.zip"));
        QDir(Target()).removeRecursively();
        QDir().mkpath(Target());
        // zip -P uses the older zip encryption, where MakeZip used AES. Both have to lead to the
        // same message.
        ASSERT_EQ(inZips("zip", {"-q", "-r", "-P", "secret", "../j.zip", "MyJournal"}), 0);
        EXPECT_EQ(Restore(m_dir.filePath("j.zip"), Target()),
                  QStringList{"The backup is encrypted with a zip password; Quillora cannot restore it."});
        EXPECT_TRUE(QDir(Target()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // A member whose Unix mode has no file type is a file, restored private like every other.
    const QString plain = m_dir.filePath("mode0.zip");
    // Neither mode has file type bits, which must not be taken for a device or a link. The 0 and
    // the 0644 both have to end up as 0600 on disk, so the stored rights are not applied.
    ASSERT_TRUE(MakeZip(plain, {{"Diary.QLB", journal["Diary.QLB"], 0u}, {"Diary.DBF", journal["Diary.DBF"], 0644u}}));
    QDir(Target()).removeRecursively();
    QDir().mkpath(Target());
    EXPECT_EQ(Restore(plain, Target()), QStringList{"Backup restored"});
    for (const char* name : {"Diary.QLB", "Diary.DBF"})
        EXPECT_EQ(QFileInfo(QDir(Target()).filePath(name)).permissions() & ~QFileDevice::Permissions(0x0F00),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // GTEST_SKIP returns from the test, so it stands last. The checks that need no tool, or only
    // the one installed, have run by then.
    if (!HaveTool("zip") || !HaveTool("7zz"))
        GTEST_SKIP() << "Info-ZIP or 7-Zip is not installed";
}

TEST_F(RestoreTest, MembersAreHeldToTheRoomTheyDeclare)
{
    // A bomb that declares what it inflates to: refused when the folder lacks the room, before anything is written.
    const QString path = m_dir.filePath("bomb.zip");
    // 64 MiB of zeros deflate to a small archive whose declared size is true. InspectBackup
    // therefore accepts it, and only the check for room can stop it.
    ASSERT_TRUE(MakeZip(path, {{"Diary.QLB", QByteArray(64 << 20, '\0')}}));
    const BackupSource source = InspectBackup(path, {});
    ASSERT_EQ(source.status, BackupSource::Status::Ok);
    JournalLock lock;
    // The callback gives the free room of the folder as 8 MiB, 8388608 bytes, against the 67108864
    // the member needs. The outcome does not depend on the real disk.
    const RestoreOutcome outcome =
        RestoreMembers(source, Target(), lock, [](const QString&) { return quint64(8) << 20; });
    EXPECT_EQ(outcome.code, RestoreOutcome::Code::NoRoom);
    EXPECT_TRUE(QDir(Target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // 101 members whose names all begin like the journal's. InspectBackup alone has to refuse
    // them, before any folder comes into play.
    std::vector<Member> many{{"Diary.QLB", "h"}};
    for (int i = 0; i < 100; ++i)
        many.push_back({"Diary.x" + QByteArray::number(i), "x"});
    ASSERT_TRUE(MakeZip(path, many));
    EXPECT_EQ(InspectBackup(path, {}).status, BackupSource::Status::Refused);
}

} // namespace
