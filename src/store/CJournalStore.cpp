#include "store/CJournalStore.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "store/DamagedEntries.h"
#include "store/JournalFiles.h"
#include "store/PasswordHash.h"
#include "store/RestorePlan.h"
#include "store/StoreErrors.h"
#include "store/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const char* const kNewerVersionText =
    "This journal was created with a newer version of Quillora and cannot be opened by this version.";
const char* const kDamagedKeyText = "The key of this journal is damaged; its entries cannot be read.";
const char* const kConvertText = "Convert this journal to the new format?\n\n"
                                 "This journal was created by an earlier version of Quillora and must be "
                                 "converted to use with this version.";

// While any journal's key is in memory the process is not dumpable: a crash leaves no core file with entries.
int g_keysHeld = 0;

// Counts the holders, so that with two journals' keys in memory dropping the first leaves the
// process not dumpable. Each call needs its DropKeys; SetKeys pairs them.
void HoldKeys()
{
    if (g_keysHeld++ == 0)
        (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void DropKeys()
{
    if (--g_keysHeld == 0)
        (void)::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

// Zeroes a password's characters once it has been used.
void Wipe(QString& text)
{
    // The size is in bytes: 8 characters of two bytes each are 16. sodium_memzero is used because
    // a compiler may drop a plain memset of memory that is not read again.
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

// The sizes and modification times of the table's DBF and FPT, to tell whether a save wrote them.
QString TableFilesState(const xbase::TableFiles& files)
{
    QString state;
    for (const std::string* path : {&files.dbf, &files.fpt}) {
        struct stat st = {};
        if (path->empty() || ::stat(path->c_str(), &st) != 0)
            state += QStringLiteral("-;");
        else
            state += QStringLiteral("%1:%2.%3;").arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    }
    return state;
}

QString DayText(const QString& key)
{
    QString day;
    FormatDisplayDate(day, key, kTitleDisplayFormat);
    return day;
}

// The clock the file system takes a file's times from when it does not need a fine one.
std::int64_t CoarseNowNs()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// What CreateJournal and OpenJournal put back when they refuse. The keys, the lock and the open
// table are not part of it.
struct CJournalStore::Saved
{
    QString basePath;
    JournalFileNames files;
    JournalHeader header;
    QString password;
};

CJournalStore::CJournalStore(CUserPrompts& prompts) : m_prompts(prompts) {}

CJournalStore::~CJournalStore()
{
    (void)CloseEntriesTable();
    ReleaseJournal();
    SetKeys(nullptr);
}

// Changes of m_keys go through here, so that the count behind HoldKeys stays right: it moves only
// between no keys and some keys, not when one set replaces another. An open table is given the key
// afresh, because the old keys object is destroyed by the assignment.
void CJournalStore::SetKeys(std::unique_ptr<JournalKeys> keys)
{
    if (keys && !m_keys)
        HoldKeys();
    else if (!keys && m_keys)
        DropKeys();
    m_keys = std::move(keys);
    if (m_entries)
        m_entries->SetJournalKey(JournalKey());
}

// An encrypted journal counts as current only while its keys are held. Without them TakeJournal
// skips the damage check, and CompactIfWasteful and SwitchEncryption do nothing to the table.
bool CJournalStore::IsCurrentFormat() const
{
    return m_header.version == JournalHeader::kCurrentVersion ||
           (m_header.version == kEncryptedJournalVersion && m_keys);
}

// The journal's files share this path and differ in what follows it. They are looked up at once,
// so that JournalFilePath can answer from m_files.
void CJournalStore::SetBasePath(const QString& path)
{
    m_basePath = DirectoryPart(path) + RemoveExtension(FileNamePart(path));
    m_files.Find(m_basePath);
}

QString CJournalStore::JournalFilePath(const char* extension) const
{
    // m_files is good only for the base path it was filled with; for another one the name is
    // worked out without it.
    if (m_files.BasePath() != m_basePath)
        return ExistingOrAsGiven(m_basePath, extension);
    return m_files.PathOf(extension);
}

// Sets m_header and m_password only when it returns Ok. On the other results they still belong to
// the journal set before, though the base path may already be the new one, so the caller has to
// restore that.
CJournalStore::HeaderStatus CJournalStore::ReadHeader()
{
    QFile file(HeaderFilePath());
    if (!file.exists()) {
        m_files.Find(m_basePath); // it may have come since, under another name
        file.setFileName(HeaderFilePath());
        if (!file.exists())
            return HeaderStatus::Missing;
    }
    if (!file.open(QIODevice::ReadOnly))
        return HeaderStatus::Unreadable;
    const QByteArray bytes = file.read(static_cast<qint64>(JournalHeader::kSize));
    // A failed read and a short file both give fewer bytes than asked; the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return HeaderStatus::Unreadable;
    auto header = JournalHeader::FromBytes(bytes);
    if (!header)
        return HeaderStatus::TooShort;
    m_header = *header;
    // A hashed password is known only once typed; a legacy one is readable from the record.
    m_password =
        m_header.PasswordBlockKind() == JournalHeader::PasswordBlock::None ? m_header.LegacyPassword() : QString();
    return HeaderStatus::Ok;
}

// Writes the header as it stands in memory and tells the user of a failure itself. It does not
// undo the change in memory: ChangeEncryptedPassword and SwitchEncryption keep a copy for that.
bool CJournalStore::WriteHeader()
{
    const QString path = HeaderFilePath();
    xbase::Status failure;
    if (WriteFileAtomically(path, m_header.ToBytes(), &failure, m_writeHook))
        return true;
    m_prompts.ShowMessage(
        QStringLiteral("The journal file %1 could not be written.\n%2").arg(path, NoteFailure(failure)));
    return false;
}

bool CJournalStore::CreateJournal(const QString& path, CProgressWindow* progress)
{
    // Taken before SetBasePath, which overwrites the path and the files found.
    Saved saved = Save();
    SetBasePath(path);
    // A table, memo or index file left under this name stops the creation before anything is
    // written, so there is nothing to take back.
    for (const char* extension : {kTableExtension, kMemoExtension, kIndexExtension}) {
        if (QFile::exists(JournalFilePath(extension))) {
            Restore(std::move(saved));
            m_prompts.ShowMessage(QStringLiteral("A file with that name already exists."));
            return false;
        }
    }
    if (progress) {
        progress->SetProgressRange(2);
        progress->SetProgressPos(0);
    }
    // A new journal never takes the place of anything: a file, or a link (one leading nowhere included).
    const QString headerPath = HeaderFilePath();
    struct stat existing = {};
    // lstat looks at the link itself, where QFile::exists would follow it and miss a broken one.
    // WriteNewFile refuses an existing name again, which covers a file that appears between this
    // look and the write.
    if (::lstat(QFile::encodeName(headerPath).constData(), &existing) == 0) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(QStringLiteral("A journal with that filename already exists."));
        return false;
    }
    m_header = JournalHeader::NewJournal();
    m_password.clear();
    xbase::Status failure;
    bool exists = false;
    if (!WriteNewFile(headerPath, m_header.ToBytes(), &failure, &exists, m_writeHook)) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(exists ? QStringLiteral("A journal with that filename already exists.")
                                     : QStringLiteral("The journal file %1 could not be written.\n%2")
                                           .arg(headerPath, NoteFailure(failure)));
        return false;
    }
    if (progress)
        progress->SetProgressPos(1);
    if (const xbase::Status st = EntriesTable::Create(m_basePath); !st) {
        // A header without its table is no journal; take back what was written.
        QFile::remove(headerPath);
        // Copied for the message, since Restore puts the earlier journal's path back into
        // m_basePath.
        const QString base = m_basePath;
        Restore(std::move(saved));
        m_prompts.ShowMessage(
            QStringLiteral("The entries table of %1 could not be created.\n%2").arg(base, NoteFailure(st)));
        return false;
    }
    // The lookup in SetBasePath ran before these files existed, so it is repeated.
    m_files.Find(m_basePath);
    if (progress)
        progress->SetProgressPos(2);
    return true;
}

void CJournalStore::FinishInterruptedRestore(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString told = ::FinishInterruptedRestore(info.dir().filePath(dot > 0 ? name.left(dot) : name));
    if (!told.isEmpty())
        m_prompts.ShowMessage(told);
}

CJournalStore::OpenResult CJournalStore::OpenJournal(const QString& path)
{
    FinishInterruptedRestore(path);
    Saved saved = Save();
    SetBasePath(path);
    const QString headerPath = HeaderFilePath();
    switch (ReadHeader()) {
    case HeaderStatus::Ok:
        break;
    case HeaderStatus::Missing:
        Restore(std::move(saved));
        m_prompts.ShowMessage(QStringLiteral("File not found\n") + QDir::toNativeSeparators(headerPath));
        return OpenResult::Refused;
    case HeaderStatus::Unreadable:
        Restore(std::move(saved));
        m_prompts.ShowMessage(QStringLiteral("The journal file %1 cannot be read.").arg(headerPath));
        return OpenResult::Refused;
    case HeaderStatus::TooShort:
        Restore(std::move(saved));
        m_prompts.ShowMessage(
            QStringLiteral("The journal file %1 is incomplete or damaged and cannot be opened.").arg(headerPath));
        return OpenResult::Refused;
    }

    const VersionGate gate = CheckVersionGate(m_header);
    if (gate == VersionGate::DamagedKey) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(QString::fromLatin1(kDamagedKeyText), CUserPrompts::Icon::Exclamation);
        return OpenResult::Refused;
    }
    // A hash whose cost is past what the program ever writes is no hash of ours: it is not even tried.
    if (gate != VersionGate::Encrypted && m_header.PasswordBlockKind() == JournalHeader::PasswordBlock::Hash &&
        !HashCostIsAcceptable(m_header.PasswordHash())) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(
            QStringLiteral("The journal file %1 is incomplete or damaged and cannot be opened.").arg(headerPath));
        return OpenResult::Refused;
    }
    std::unique_ptr<JournalKeys> keys;
    if (HasPassword()) {
        const QString caption =
            QStringLiteral("Enter password for ") + FileNamePart(m_basePath) + QLatin1String(kHeaderExtension);
        // A mistyped password is asked for again, three tries in all.
        const int tries = std::max(1, m_prompts.PasswordTries());
        for (int attempt = 1;; ++attempt) {
            std::optional<QString> typed = m_prompts.PromptPassword(caption);
            if (!typed) {
                Restore(std::move(saved));
                return OpenResult::Refused;
            }
            bool right = false;
            if (gate == VersionGate::Encrypted) {
                keys = std::make_unique<JournalKeys>();
                const KeyStatus unwrapped = UnwrapKeyRecord(KeyRecordBytesOf(m_header), *typed, keys.get());
                Wipe(*typed);
                if (unwrapped == KeyStatus::Failed || unwrapped == KeyStatus::Damaged) {
                    Restore(std::move(saved));
                    m_prompts.ShowMessage(unwrapped == KeyStatus::Damaged
                                              ? QString::fromLatin1(kDamagedKeyText)
                                              : QStringLiteral("There is not enough memory to open this journal."),
                                          CUserPrompts::Icon::Exclamation);
                    return OpenResult::Refused;
                }
                right = unwrapped == KeyStatus::Ok;
            } else {
                right = VerifyTypedPassword(*typed);
            }
            if (right)
                break;
            m_prompts.ShowMessage(QStringLiteral("Invalid Password!"), CUserPrompts::Icon::Exclamation);
            if (attempt >= tries) {
                Restore(std::move(saved));
                return OpenResult::Refused;
            }
        }
    }

    if (gate == VersionGate::Encrypted) {
        m_password.clear();
        SetKeys(std::move(keys));
        KeyRecord record;
        (void)ReadKeyRecord(KeyRecordBytesOf(m_header), &record);
        // A switch that a stop interrupted is finished, or undone while its plain copy was still being written.
        if (record.switchPending == SwitchPending::StagingPlain) {
            if (!UndoSwitch()) {
                SetKeys(nullptr);
                Restore(std::move(saved));
                return OpenResult::Refused;
            }
            m_prompts.ShowMessage(QStringLiteral("Turning off the encryption of the journal %1 was interrupted; it "
                                                 "was undone, and the journal's entries are still encrypted.")
                                      .arg(m_basePath));
        } else if (record.switchPending != SwitchPending::None) {
            if (!FinishSwitch(record.switchPending, nullptr)) {
                SetKeys(nullptr);
                Restore(std::move(saved));
                return OpenResult::Refused;
            }
            m_prompts.ShowMessage(
                QStringLiteral("Turning %1 the encryption of the journal %2 was interrupted; it has been completed.")
                    .arg(record.switchPending == SwitchPending::TurningOn ? QStringLiteral("on")
                                                                          : QStringLiteral("off"),
                         m_basePath));
        }
        return OpenResult::Opened;
    }
    if (gate == VersionGate::Newer) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(QString::fromLatin1(kNewerVersionText), CUserPrompts::Icon::Exclamation);
        return OpenResult::Refused;
    }
    if (gate == VersionGate::Earlier &&
        !m_prompts.AskYesNo(QString::fromLatin1(kConvertText), CUserPrompts::Icon::Question)) {
        Restore(std::move(saved));
        return OpenResult::Refused;
    }
    // Another journal's keys go once this one is open.
    SetKeys(nullptr);
    return gate == VersionGate::Current ? OpenResult::Opened : OpenResult::NeedsConversion;
}

// Compares the typed password with the form the header holds and keeps it in m_password when it is
// right. A right legacy password is also turned into a hash, in memory only; nothing is written
// here.
bool CJournalStore::VerifyTypedPassword(const QString& typed)
{
    if (m_header.PasswordBlockKind() != JournalHeader::PasswordBlock::None) {
        // A block of an unknown kind cannot be checked, so it admits nobody.
        if (!VerifyPassword(m_header.PasswordHash(), typed))
            return false;
        m_password = typed;
        return true;
    }
    if (typed != m_header.LegacyPassword())
        return false;
    // The scrambled copy is not written again: the next header write stores the hash in its place.
    const QByteArray hash = HashPassword(typed);
    // An empty result means that hashing failed. The legacy copy then stays in the header and the
    // journal opens all the same.
    if (!hash.isEmpty()) {
        m_header.SetPasswordHash(hash);
        m_header.ClearLegacyPassword();
    }
    m_password = typed;
    return true;
}

void CJournalStore::DeleteJournalFiles()
{
    if (m_entries)
        (void)CloseEntriesTable();
    m_presence.Withdraw();
    m_lock.Release();
    m_writesRefused = false;
    m_damageReport.clear();
    RemoveTableFiles(m_basePath + QLatin1String(kConvertingSuffix));
    RemoveTableFiles(m_basePath + QLatin1String(kSwitchingSuffix));
    // What repairs kept beside the journal goes with it: an index set aside, entries given back in files.
    QFile::remove(JournalFilePath(kIndexExtension) + QLatin1String(kDamagedIndexSuffix));
    const QFileInfo base(m_basePath);
    QDir folder = base.absoluteDir();
    for (const QString& name :
         folder.entryList({base.fileName() + QStringLiteral(".recovered-*.rtf")}, QDir::Files | QDir::Hidden))
        folder.remove(name);
    for (const char* extension : {kHeaderExtension, kTableExtension, kIndexExtension, kMemoExtension, kTopicExtension,
                                  kBookmarkExtension, JournalLock::kExtension, kConvertedExtension}) {
        const QString file = JournalFilePath(extension);
        // A link goes with the file it leads to.
        const QFileInfo info(file);
        if (info.isSymLink() && QFileInfo::exists(info.symLinkTarget()))
            QFile::remove(info.symLinkTarget());
        if (info.exists() || info.isSymLink())
            QFile::remove(file);
    }
    m_header = JournalHeader();
    m_password.clear();
    SetKeys(nullptr);
    m_basePath.clear();
    m_files.Clear();
}

// An encrypted header with a key record counts even before its keys are unwrapped; that is what
// makes OpenJournal ask for the password.
bool CJournalStore::HasPassword() const
{
    if (m_keys || (m_header.version == kEncryptedJournalVersion && !KeyRecordIsEmpty(KeyRecordBytesOf(m_header))))
        return true;
    if (m_header.PasswordBlockKind() != JournalHeader::PasswordBlock::None)
        return true;
    // A legacy password that starts with a zero is an empty one, so the journal has none.
    return m_header.legacyPassword[0] != 0;
}

// Changes the password in memory only; the caller has to write the header. An empty password takes
// the protection away. False for an encrypted journal, whose password goes through
// ChangeEncryptedPassword, and when hashing fails, which leaves everything as it was.
bool CJournalStore::SetPassword(const QString& password)
{
    if (m_keys)
        return false;
    // The same text is not enough: a password still held in the legacy form is hashed even if it
    // stays the same, and an empty one counts as unchanged only when the header holds no password
    // either.
    const bool unchanged =
        password == m_password &&
        (password.isEmpty() ? !HasPassword() : m_header.PasswordBlockKind() == JournalHeader::PasswordBlock::Hash);
    if (unchanged)
        return true;
    QByteArray hash;
    if (!password.isEmpty()) {
        hash = HashPassword(password);
        if (hash.isEmpty())
            return false;
    }
    m_header.SetPasswordHash(hash);
    m_header.ClearLegacyPassword();
    m_password = password;
    return true;
}

bool CJournalStore::OpenEntriesTable()
{
    if (m_entries)
        return true;
    const xbase::Access access = m_writesRefused ? xbase::Access::ReadOnly : xbase::Access::ReadWrite;
    // The files found when the journal was opened, unless one of them is reached through a link (a rewrite may
    // have put a file in place of the link) or one of them has gone since: then they are found afresh.
    if (m_files.BasePath() != m_basePath || m_files.Table().throughLinks)
        m_files.Find(m_basePath);
    auto opened = EntriesTable::Open(m_files.Table(), access);
    if (!opened && opened.status().code() == xbase::StatusCode::NotFound) {
        m_files.Find(m_basePath);
        opened = EntriesTable::Open(m_files.Table(), access);
    }
    if (!opened) {
        m_tableStatus = opened.status();
        return false;
    }
    if (access == xbase::Access::ReadWrite) {
        m_files.LeftoversRemoved();
        m_tableFilesBefore = TableFilesState(m_files.Table());
    }
    m_tableStatus = {};
    m_entries = std::move(opened).value();
    m_entries->SetJournalKey(JournalKey());
    if (m_entries->Table().Repairs().any())
        ReportRepairs(m_entries->Table().Repairs());
    return true;
}

// Gives the caller a table of its own, read only and apart from m_entries. SwitchEncryption reads
// from it while it writes the staged copy.
xbase::Result<std::unique_ptr<EntriesTable>> CJournalStore::OpenEntriesForReading() const
{
    auto opened = EntriesTable::Open(m_basePath, xbase::Access::ReadOnly);
    if (opened.ok())
        (*opened)->SetJournalKey(JournalKey());
    return opened;
}

// Joins what was done into one message. Two records taken in and a rebuilt index give "the 2
// entries being saved then were kept, the index was rebuilt".
void CJournalStore::ReportRepairs(const xbase::OpenRepairs& repairs)
{
    QStringList done;
    if (repairs.recordsTakenIn == 1)
        done << QStringLiteral("the entry being saved then was kept");
    else if (repairs.recordsTakenIn > 1)
        done << QStringLiteral("the %1 entries being saved then were kept").arg(repairs.recordsTakenIn);
    if (repairs.recordsCutOff > 0)
        done << QStringLiteral("an incomplete entry was removed");
    if (repairs.indexRebuilt)
        done << QStringLiteral("the index was rebuilt");
    m_prompts.ShowMessage(
        QStringLiteral("The journal %1 was interrupted while it was being changed and has been repaired: %2.")
            .arg(m_basePath, done.join(QStringLiteral(", "))));
}

bool CJournalStore::TakeJournal()
{
    if (!TakeLock())
        return false;
    // A staged copy of a switch that the header does not name was never finished: it goes.
    if (const QString staging = m_basePath + QLatin1String(kSwitchingSuffix); AnyTableFile(staging))
        WipeTableFiles(staging);
    const bool unchanged = UnchangedSinceCleanClose();
    MarkTaken(); // before anything is written
    m_checkedWhole = false;
    // A journal of an earlier format is checked by its conversion, which writes every entry afresh.
    if (!IsCurrentFormat() || !CheckSyncState() || !CheckPresence())
        return true;
    if (unchanged) {
        m_writesRefused = false;
        m_damageReport.clear();
        CompactIfWasteful();
        return true;
    }
    m_checkedWhole = true;
    if (CheckJournal())
        CompactIfWasteful();
    return true;
}

JournalStamps CJournalStore::StampJournal() const
{
    return {StampFile(HeaderFilePath()), StampFile(m_files.PathOf(kTableExtension)),
            StampFile(m_files.PathOf(kMemoExtension)), StampFile(m_files.PathOf(kIndexExtension))};
}

// As SQLite decides on a hot journal: only a mark of a clean close, over files unchanged since in size, times and
// identity, lets the check go. A restored, copied or synced journal, or one a writer left without closing, is
// checked whole.
bool CJournalStore::UnchangedSinceCleanClose()
{
    m_memoSpace.reset();
    const std::optional<QByteArray> contents = m_lock.ReadContents();
    if (!contents)
        return false;
    const std::optional<WriterMark> mark = ParseWriterMark(*contents);
    if (!mark || !mark->closed)
        return false;
    const JournalStamps now = StampJournal();
    if (now != mark->files || !std::all_of(now.begin(), now.end(), [](const FileStamp& file) { return file.exists; }))
        return false;
    const FileStamp& memo = now[2];
    if (std::uint64_t(memo.size) == mark->memoFileBytes && mark->memoLiveBytes <= mark->memoFileBytes)
        m_memoSpace = KnownSpace{{mark->memoFileBytes, mark->memoLiveBytes}, memo.inode, memo.device};
    return true;
}

void CJournalStore::MarkTaken()
{
    // Synced: once a write may follow, the clean close before it must not be what a crash leaves.
    (void)m_lock.WriteContents(FormatWriterMark(WriterMark{}), true);
}

void CJournalStore::MarkClosed()
{
    // A damaged journal, one of an earlier format or one with a table still open stays marked taken: the next
    // writer checks it.
    if (m_writesRefused || !IsCurrentFormat() || m_entries)
        return;
    const std::optional<xbase::Table::MemoSpace> space = KnownMemoSpace();
    if (!space)
        return;
    WriterMark mark;
    mark.closed = true;
    mark.files = StampJournal();
    mark.memoFileBytes = space->fileBytes;
    mark.memoLiveBytes = space->liveBytes;
    if (std::uint64_t(mark.files[2].size) != space->fileBytes)
        return;
    // A file written again within the tick of a coarse file system clock in which it was last written keeps its
    // times: the mark is made only once that tick has passed, so that any later write shows. It is a wait of a
    // tick at most, and none where the file system gives a file that was looked at a fine time of its own.
    std::int64_t newest = 0;
    for (const FileStamp& f : mark.files)
        newest = std::max({newest, f.mtimeNs, f.ctimeNs});
    constexpr int kMostWaits = 50;
    for (int waits = 0; CoarseNowNs() <= newest; ++waits) {
        if (waits == kMostWaits)
            return; // a clock that does not move on (or files from the future): left marked taken
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Not synced: a crash that loses it leaves the mark of the taking, which only costs a check.
    (void)m_lock.WriteContents(FormatWriterMark(mark), false);
}

std::optional<xbase::Table::MemoSpace> CJournalStore::KnownMemoSpace() const
{
    if (!m_memoSpace)
        return std::nullopt;
    const FileStamp memo = StampFile(m_files.PathOf(kMemoExtension));
    if (!memo.exists || memo.inode != m_memoSpace->inode || memo.device != m_memoSpace->device ||
        std::uint64_t(memo.size) != m_memoSpace->space.fileBytes)
        return std::nullopt;
    return m_memoSpace->space;
}

void CJournalStore::RememberMemoSpace(const xbase::Table::MemoSpace& space)
{
    const FileStamp memo = StampFile(m_files.PathOf(kMemoExtension));
    m_memoSpace.reset();
    if (memo.exists && std::uint64_t(memo.size) == space.fileBytes)
        m_memoSpace = KnownSpace{space, memo.inode, memo.device};
}

// New memos go to the end of the memo file: what they take is added to both figures, what the memos they
// replace gave up is taken from the live bytes.
void CJournalStore::TallyMemoWrites(const xbase::Table::MemoTally& tally)
{
    if (!m_memoSpace)
        return;
    xbase::Table::MemoSpace& space = m_memoSpace->space;
    if (!tally.exact || tally.released > space.liveBytes + tally.written) {
        m_memoSpace.reset();
        return;
    }
    space.fileBytes += tally.written;
    space.liveBytes = space.liveBytes + tally.written - tally.released;
}

bool CJournalStore::TakeLock()
{
    QString error;
    const QString path = JournalFilePath(JournalLock::kExtension);
    switch (m_lock.Take(path, &error)) {
    case JournalLock::Outcome::Taken:
        break;
    case JournalLock::Outcome::HeldByProgram:
        m_prompts.ShowMessage(QStringLiteral("The journal is open in Quillora; close it there first."));
        return false;
    case JournalLock::Outcome::HeldByCommandLine:
        m_prompts.ShowMessage(QStringLiteral("The journal is being changed by quillora-cli; try again in a moment."));
        return false;
    case JournalLock::Outcome::BeingBackedUp:
        m_prompts.ShowMessage(QStringLiteral("The journal is being backed up; try again in a moment."));
        return false;
    case JournalLock::Outcome::Failed:
        m_prompts.ShowMessage(QStringLiteral("The lock file %1 cannot be created (%2).").arg(path, error));
        return false;
    }
    return true;
}

namespace {

QString DayList(const QStringList& keys)
{
    QStringList days;
    for (const QString& key : keys) {
        QString day;
        FormatDisplayDate(day, key, kTitleDisplayFormat);
        days << day;
    }
    return days.join(QStringLiteral("; "));
}

} // namespace

// Once, when a writer takes the journal: damage that reads would follow silently, and writes make worse.
bool CJournalStore::CheckJournal()
{
    m_writesRefused = false;
    m_damageReport.clear();
    // An index that cannot be read is damage like any other: the repair builds it again from the records.
    QString damagedIndex;
    std::optional<EntriesTable::Damage> damage;
    if (OpenEntriesTable()) {
        auto checked = m_entries->CheckForDamage();
        (void)CloseEntriesTable();
        if (checked) {
            damage = std::move(checked).value();
        } else {
            m_tableStatus = checked.status();
            damagedIndex = DamagedIndexPath(checked.status(), m_basePath);
        }
    } else {
        damagedIndex = DamagedIndexPath(m_tableStatus, m_basePath);
    }
    if (!damage && damagedIndex.isEmpty())
        return false; // told by whoever opens it next
    if (damage && !damage->Any())
        return true;
    QStringList lines;
    if (!damagedIndex.isEmpty())
        lines << QStringLiteral("The index %1 is damaged; it can be built again from the entries.").arg(damagedIndex);
    else if (damage->index)
        lines << QStringLiteral("The index of the entries does not agree with the entries.");
    // With an index that cannot be read, what else is wrong shows once it is built again.
    if (damage) {
        QStringList records;
        for (const EntriesTable::BadDate& bad : damage->badDates)
            records << QStringLiteral("record %1 (\"%2\")").arg(bad.record).arg(bad.date);
        if (!records.isEmpty())
            lines << QStringLiteral("The date of these records is no day, so their entries cannot be reached: %1.")
                         .arg(records.join(QStringLiteral("; ")));
        if (!damage->sharedDays.isEmpty())
            lines
                << QStringLiteral("These days share their text with another day: %1.").arg(DayList(damage->sharedDays));
        if (!damage->lostDays.isEmpty())
            lines << QStringLiteral("The text of these days lies outside the memo file: %1.")
                         .arg(DayList(damage->lostDays));
    }
    m_damageReport = QStringLiteral("The journal %1 is damaged.\n%2").arg(m_basePath, lines.join(QLatin1Char('\n')));
    if (m_prompts.AskYesNo(m_damageReport + QStringLiteral("\n\nRepair it now?"), CUserPrompts::Icon::Exclamation) &&
        RepairJournal())
        return true;
    m_writesRefused = true;
    return false;
}

// Before a repair: whether the index in place is damaged (it is then kept beside the new one), and the days it
// still holds for records whose DATE is no day.
CJournalStore::OldIndex CJournalStore::ReadOldIndex() const
{
    OldIndex old;
    auto table = OpenEntriesForReading();
    if (!table) {
        old.damaged = !DamagedIndexPath(table.status(), m_basePath).isEmpty();
        return old;
    }
    xbase::Table& t = (*table)->Table();
    auto checked = t.Check();
    if (!checked) {
        old.damaged = true;
        return old;
    }
    old.damaged = checked->tagUnreadable || checked->tagKeys != checked->taggedRecords;
    for (std::uint32_t recno : checked->badKey) {
        auto key = t.KeyInTag(recno);
        if (key && *key)
            old.keys.insert(recno, QString::fromStdString(**key));
    }
    return old;
}

bool CJournalStore::RepairJournal(CProgressWindow* progress)
{
    if (m_entries)
        (void)CloseEntriesTable();
    const OldIndex old = ReadOldIndex();
    const QString keptIndex = JournalFilePath(kIndexExtension) + QLatin1String(kDamagedIndexSuffix);
    auto opened = EntriesTable::OpenWithFreshIndex(m_basePath, old.damaged ? keptIndex : QString());
    m_files.Find(m_basePath);
    if (!opened) {
        m_tableStatus = opened.status();
        m_prompts.ShowMessage(
            QStringLiteral("The journal %1 could not be repaired.\n%2").arg(m_basePath, NoteFailure(opened.status())));
        return false;
    }
    (*opened)->SetJournalKey(JournalKey());
    EntriesTable::RepairReport report;
    m_memoSpace.reset(); // the repair writes the memo file afresh
    const xbase::Status repaired = (*opened)->Repair(m_basePath, old.keys, &report, progress);
    const xbase::Status closed = (*opened)->Close();
    if (!repaired || !closed) {
        m_tableStatus = !repaired ? repaired : closed;
        m_prompts.ShowMessage(
            QStringLiteral("The journal %1 could not be repaired.\n%2").arg(m_basePath, NoteFailure(m_tableStatus)));
        return false;
    }
    m_writesRefused = false;
    m_heldForSync = false;
    m_syncRefusal.clear();
    m_damageReport.clear();
    if (!old.damaged)
        QFile::remove(keptIndex); // an index set aside by an earlier repair goes once a rebuild has gone well
    m_files.Find(m_basePath);
    if (!m_files.Table().dbf.empty() && !m_files.Table().fpt.empty())
        (void)StampSet(QFile::decodeName(m_files.Table().dbf.c_str()), QFile::decodeName(m_files.Table().fpt.c_str()));
    const QStringList& lost = report.lostDays;
    if (!lost.isEmpty())
        m_prompts.ShowMessage(QStringLiteral("The journal %1 was repaired. The text of these days could not be "
                                             "recovered; they are kept with an empty entry: %2.")
                                  .arg(m_basePath, DayList(lost)));
    QStringList given;
    for (const EntriesTable::RepairReport::Given& g : report.given)
        given << (g.day.isEmpty() ? QStringLiteral("The date of record %1 was no day; its entry is in %2 (quillora-cli "
                                                   "read --recovered %1 shows it).")
                                        .arg(g.record)
                                        .arg(g.file)
                                  : QStringLiteral("The date of record %1 was no day; it is %2 again, as the index "
                                                   "had it.")
                                        .arg(g.record)
                                        .arg(DayText(g.day)));
    for (std::uint32_t record : report.notRead)
        given << QStringLiteral("The date of record %1 is no day and its entry cannot be read; it is left as it is, "
                                "out of the index.")
                     .arg(record);
    if (!given.isEmpty())
        m_prompts.ShowMessage(
            QStringLiteral("The journal %1 was repaired.\n%2").arg(m_basePath, given.join(QLatin1Char('\n'))));
    for (const EntriesTable::RepairReport::Given& g : report.given)
        if (!g.file.isEmpty())
            OfferRecoveredEntry(g.record);
    return true;
}

// An entry a repair put in a file of its own goes to a day the user types, one without an entry; no day typed
// (or no one to ask: the command line) keeps the file.
void CJournalStore::OfferRecoveredEntry(std::uint32_t record)
{
    auto text = ReadRecoveredEntry(m_basePath, record, JournalKey());
    if (!text)
        return;
    const QString caption = QStringLiteral("The entry of record %1 had no day. Type the day it belongs to, or "
                                           "cancel to keep it in %2.")
                                .arg(record)
                                .arg(RecoveredEntryPath(m_basePath, record));
    for (;;) {
        const std::optional<QString> typed = m_prompts.PromptText(caption, 64, {});
        if (!typed)
            break;
        const std::optional<JournalDate> day = ParseUserDate(*typed);
        if (!day) {
            m_prompts.ShowMessage(QStringLiteral("\"%1\" is no day.").arg(*typed));
            continue;
        }
        const QString key = FormatDateKey(*day);
        if (!OpenEntriesTable())
            break;
        auto taken = m_entries->Seek(key);
        xbase::Status written = taken.ok() ? xbase::Status() : taken.status();
        if (taken.ok() && *taken) {
            (void)CloseEntriesTable();
            m_prompts.ShowMessage(QStringLiteral("%1 has an entry already; type another day.").arg(DayText(key)));
            continue;
        }
        if (written.ok())
            written = m_entries->WriteEntry(key, *text);
        const bool closed = CloseEntriesTable();
        if (written.ok() && closed) {
            QFile::remove(RecoveredEntryPath(m_basePath, record));
            break;
        }
        m_prompts.ShowMessage(
            QStringLiteral("The entry could not be written; it stays in %1.\n%2")
                .arg(RecoveredEntryPath(m_basePath, record), NoteFailure(written.ok() ? m_tableStatus : written)));
        break;
    }
    sodium_memzero(text->data(), static_cast<std::size_t>(text->size()));
}

void CJournalStore::ReleaseJournal()
{
    if (!m_lock.IsHeld())
        return;
    CompactIfWasteful();
    MarkClosed();
    m_presence.Withdraw();
    m_lock.Release();
}

// Saves never write over a memo: they leave dead space behind, taken back here, between saves, once it is more
// than half the memo file. A failure leaves the journal as it was and is no reason to refuse it.
void CJournalStore::CompactIfWasteful()
{
    // A damaged journal waits for its repair; one of an earlier format is left as it is until it is converted.
    if (m_writesRefused || !IsCurrentFormat())
        return;
    const bool wasOpen = m_entries != nullptr;
    // The space kept up to date since it was last measured, when the memo file is still the one measured: the
    // measure walks every record.
    std::optional<xbase::Table::MemoSpace> space = KnownMemoSpace();
    std::optional<xbase::Table::MemoSpace> measured;
    if (!space) {
        if (!OpenEntriesTable())
            return;
        if (auto m = m_entries->Table().MeasureMemoSpace())
            space = measured = *m;
    }
    if (space && space->fileBytes - std::min(space->liveBytes, space->fileBytes) > space->fileBytes / 2 &&
        OpenEntriesTable()) {
        xbase::Table& table = m_entries->Table();
        (void)table.MemoCompress();
        if (auto tag = table.TagByName("DATE"))
            (void)table.SelectTag(*tag);
        measured.reset();
        if (auto m = table.MeasureMemoSpace())
            measured = *m;
    }
    if (wasOpen) {
        // What the open table has written is in the measure and would be counted again at its close.
        if (measured)
            m_memoSpace.reset();
        return;
    }
    (void)CloseEntriesTable();
    if (measured)
        RememberMemoSpace(*measured);
}

bool CJournalStore::CloseEntriesTable()
{
    if (!m_entries)
        return true;
    m_tableStatus = m_entries->Close();
    TallyMemoWrites(m_entries->Table().MemoWrites());
    m_entries.reset();
    if (m_tableStatus.ok())
        StampIfChanged();
    m_tableFilesBefore.clear();
    return m_tableStatus.ok();
}

// Every save marks the DBF and FPT as one set; a table opened and closed without a write is left alone.
void CJournalStore::StampIfChanged()
{
    if (m_tableFilesBefore.isEmpty())
        return;
    m_files.Find(m_basePath);
    if (TableFilesState(m_files.Table()) == m_tableFilesBefore)
        return;
    const xbase::TableFiles& files = m_files.Table();
    if (files.dbf.empty() || files.fpt.empty())
        return;
    // A stamp that cannot be written leaves figures that differ from the files: the next open checks them.
    if (const xbase::Status st = StampSet(QFile::decodeName(files.dbf.c_str()), QFile::decodeName(files.fpt.c_str()));
        !st)
        (void)NoteFailure(st);
}

CJournalStore::Saved CJournalStore::Save() const
{
    return Saved{m_basePath, m_files, m_header, m_password};
}

// The path and m_files go back together; apart, JournalFilePath would find that they do not match
// and leave m_files unused.
void CJournalStore::Restore(Saved saved)
{
    m_basePath = std::move(saved.basePath);
    m_files = std::move(saved.files);
    m_header = saved.header;
    m_password = std::move(saved.password);
}

// Tries the password on the header's key record. The null pointer asks for the status alone, so
// the keys in use are not replaced.
KeyStatus CJournalStore::CheckEncryptedPassword(const QString& password) const
{
    if (!m_keys)
        return KeyStatus::Failed;
    return UnwrapKeyRecord(KeyRecordBytesOf(m_header), password, static_cast<JournalKeys*>(nullptr));
}

// Seals the keys under a new password and writes the header. It goes by the current password first
// and hands back that check's status when it is not Ok; a failure later on is Failed, with header
// and keys as before.
KeyStatus CJournalStore::ChangeEncryptedPassword(const QString& current, const QString& newPassword)
{
    if (!m_keys)
        return KeyStatus::Failed;
    const KeyStatus checked = CheckEncryptedPassword(current);
    if (checked != KeyStatus::Ok)
        return checked;
    // The journal's own key is passed on to the new set. The entries are not rewritten here, so
    // they must stay readable with it; only the record in the header changes.
    auto keys = std::make_unique<JournalKeys>(MakeJournalKeys(newPassword, &m_keys->journal, newKeyCost));
    const QByteArray record = keys->IsValid() ? keys->Seal(SwitchPending::None) : QByteArray();
    if (record.isEmpty())
        return KeyStatus::Failed;
    const JournalHeader before = m_header;
    // WriteHeader runs only when the record could be put into the header. Either failure brings
    // the old header back, to agree with the file.
    if (!PutKeyRecordBytes(m_header, record) || !WriteHeader()) {
        m_header = before;
        return KeyStatus::Failed;
    }
    // Only once the header is on disk: until then the old record is the one that counts.
    SetKeys(std::move(keys));
    return KeyStatus::Ok;
}

bool CJournalStore::SwitchEncryption(bool encrypt, const QString& password, CProgressWindow* progress)
{
    const QString base = m_basePath;
    const auto failed = [&](const QString& why) {
        m_prompts.ShowMessage(
            QStringLiteral("The encryption of the journal %1 could not be changed.\n%2\nThe journal is left as it "
                           "was.")
                .arg(base, why));
        return false;
    };
    if (encrypt == IsEncrypted())
        return true;
    if (!m_lock.IsHeld() || m_writesRefused || !IsCurrentFormat())
        return failed(QStringLiteral("The journal is not open for changes."));
    if (encrypt && password.isEmpty())
        return failed(QStringLiteral("An encrypted journal needs a password."));
    if (m_entries)
        (void)CloseEntriesTable();

    std::unique_ptr<JournalKeys> keys;
    if (encrypt) {
        keys = std::make_unique<JournalKeys>(MakeJournalKeys(password, nullptr, newKeyCost));
        if (!keys->IsValid())
            return failed(QStringLiteral("There is not enough memory for the journal's key."));
    }
    QByteArray finalHash;
    if (!encrypt && !password.isEmpty()) {
        finalHash = HashPassword(password);
        if (finalHash.isEmpty())
            return failed(QStringLiteral("The password could not be hashed."));
    }

    const QString staging = base + QLatin1String(kSwitchingSuffix);
    auto copy = StagedCopy::Begin(staging, OpenEntriesForReading());
    if (!copy.ok())
        return failed(NoteFailure(copy.status()));
    EntriesTable& from = copy->Source();
    EntriesTable& to = copy->Target();
    to.SetJournalKey(keys ? &keys->journal : nullptr);
    // Turning encryption off writes entries in the clear: only once the header says so, so that an opening after a
    // stop removes them and the journal stays as it was.
    const JournalHeader unmarked = m_header;
    if (!encrypt && (!PutKeyRecordBytes(m_header, m_keys->Seal(SwitchPending::StagingPlain)) || !WriteHeader())) {
        m_header = unmarked;
        (void)copy->Finish({}, QStringLiteral("The journal's key could not be written."));
        return failed(QStringLiteral("The journal's key could not be written."));
    }
    if (progress)
        progress->SetProgressRange(std::max<long long>(1, from.Table().RecordCount()));

    QString failure;
    bool stopped = false;
    int copied = 0;
    const xbase::Status walked = from.Walk([&](const QString& key) {
        xbase::Result<QByteArray> memo = from.CurrentEntry();
        if (!memo.ok()) {
            failure = memo.status().code() == xbase::StatusCode::Damaged
                          ? DamagedEntryText(key)
                          : QStringLiteral("The entry for %1 cannot be read.\n%2")
                                .arg(DayText(key), NoteFailure(memo.status()));
            return false;
        }
        const xbase::Status written = to.WriteEntry(key, *memo);
        sodium_memzero(memo->data(), static_cast<std::size_t>(memo->size()));
        if (!written.ok()) {
            failure = NoteFailure(written);
            return false;
        }
        if (progress)
            progress->SetProgressPos(++copied);
        else
            ++copied;
        if (!SwitchCheckpoint(copied)) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (stopped)
        return false; // as if the program had died here: the staged files stay, the journal is untouched
    if (failure = copy->Finish(walked, failure); !failure.isEmpty()) {
        if (!encrypt)
            (void)UndoSwitch(&unmarked);
        return failed(failure);
    }

    // One header write makes the staged table the journal's: from here on an opening finishes the switch.
    const JournalHeader before = m_header;
    bool marked = false;
    if (encrypt) {
        m_header.version = kEncryptedJournalVersion;
        m_header.SetPasswordHash({});
        m_header.ClearLegacyPassword();
        marked = PutKeyRecordBytes(m_header, keys->Seal(SwitchPending::TurningOn));
    } else {
        // The password the journal keeps afterwards is written now, beside the record that marks the switch.
        m_header.SetPasswordHash(finalHash);
        marked = PutKeyRecordBytes(m_header, m_keys->Seal(SwitchPending::TurningOff));
    }
    if (!marked || !WriteHeader()) {
        m_header = before;
        if (encrypt)
            WipeTableFiles(staging);
        else
            (void)UndoSwitch(&unmarked);
        return marked ? false : failed(QStringLiteral("The journal's key could not be written."));
    }
    if (encrypt)
        SetKeys(std::move(keys));
    if (!SwitchCheckpoint(-1))
        return false;
    if (!FinishSwitch(encrypt ? SwitchPending::TurningOn : SwitchPending::TurningOff, progress))
        return false;
    m_password = encrypt ? QString() : password;
    return true;
}

// A switch that was turning encryption off and had not finished its plain staged table: the table goes (its memo
// file zeroed first) and the mark with it (unmarked: the header as it was before), so that the journal stays
// encrypted. Needs the journal's keys.
bool CJournalStore::UndoSwitch(const JournalHeader* unmarked)
{
    const bool tookLock = !m_lock.IsHeld();
    if (tookLock && !TakeLock())
        return false;
    WipeTableFiles(m_basePath + QLatin1String(kSwitchingSuffix));
    if (unmarked)
        m_header = *unmarked;
    const bool ok =
        (unmarked || (m_keys && PutKeyRecordBytes(m_header, m_keys->Seal(SwitchPending::None)))) && WriteHeader();
    if (tookLock)
        m_lock.Release();
    return ok;
}

// Puts the staged table of a switch in place and clears the mark: after SwitchEncryption's header write, or at an
// opening that finds the mark. Needs the journal's keys.
bool CJournalStore::FinishSwitch(SwitchPending pending, CProgressWindow*)
{
    const QString base = m_basePath;
    // During an opening the lock is not held yet, so it is taken for this work alone and given
    // back by done. Called from SwitchEncryption, the lock is already held and stays with the
    // caller.
    const bool tookLock = !m_lock.IsHeld();
    if (tookLock && !TakeLock())
        return false;
    const auto done = [&](bool ok) {
        if (tookLock)
            m_lock.Release();
        return ok;
    };
    int step = -2;
    bool stopped = false;
    if (const xbase::Status put = PutStagedTableInPlace(base + QLatin1String(kSwitchingSuffix), base,
                                                        [&] {
                                                            // Called for the steps of the replacement with -2,
                                                            // -3 and so on; a false answer breaks it off there.
                                                            stopped = !SwitchCheckpoint(step--);
                                                            return !stopped;
                                                        });
        !put) {
        m_prompts.ShowMessage(QStringLiteral("The encryption of the journal %1 could not be changed.\n%2\nOpening "
                                             "it again completes the change.")
                                  .arg(base, NoteFailure(put)));
        return done(false);
    }
    // Broken off by the checkpoint: the mark is still in the header, so the next opening takes the
    // switch up again.
    if (stopped)
        return done(false);
    // The table in place is the new one now, whatever becomes of the header write: the store follows it, and a
    // failed write is finished by the next opening.
    bool ok = false;
    // Turning on, the record is sealed again without the mark. Turning off, the record is emptied,
    // the version goes back to the unencrypted one and the keys are dropped, since the table now
    // in place needs none.
    if (pending == SwitchPending::TurningOn) {
        ok = m_keys && PutKeyRecordBytes(m_header, m_keys->Seal(SwitchPending::None));
    } else {
        ok = PutKeyRecordBytes(m_header, {});
        m_header.version = JournalHeader::kCurrentVersion;
        SetKeys(nullptr);
    }
    // WriteHeader runs before done is entered, so the header is written while the lock is still
    // held.
    return done(ok && WriteHeader());
}
