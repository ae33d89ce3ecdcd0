#include "store/CJournalStore.h"

#include "base/CUserPrompts.h"
#include "dates/TextHelpers.h"
#include "store/JournalFiles.h"
#include "store/PasswordHash.h"
#include "store/StoreErrors.h"

#include <QDir>
#include <QFile>

namespace {

const char* const kNewerVersionText =
    "This journal was created with a newer version of Quillora and cannot be opened by this version.";
const char* const kConvertText = "Convert this journal to the new format?\n\n"
                                 "This journal was created by an earlier version of Quillora and must be "
                                 "converted to use with this version.";

} // namespace

struct CJournalStore::Saved
{
    QString basePath;
    JournalHeader header;
    QString password;
};

CJournalStore::CJournalStore(CUserPrompts& prompts) : m_prompts(prompts) {}

CJournalStore::~CJournalStore()
{
    if (m_entries)
        (void)m_entries->Close();
}

void CJournalStore::SetBasePath(const QString& path)
{
    m_basePath = DirectoryPart(path) + RemoveExtension(FileNamePart(path));
}

QString CJournalStore::JournalFilePath(const char* extension) const
{
    return ExistingOrAsGiven(m_basePath, extension);
}

CJournalStore::HeaderStatus CJournalStore::ReadHeader()
{
    QFile file(HeaderFilePath());
    if (!file.exists())
        return HeaderStatus::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return HeaderStatus::Unreadable;
    const QByteArray bytes = file.read(static_cast<qint64>(JournalHeader::kSize));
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
    Saved saved = Save();
    SetBasePath(path);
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
    const bool hadHeader = QFile::exists(HeaderFilePath());
    m_header = JournalHeader::NewJournal();
    m_password.clear();
    if (!WriteHeader()) {
        Restore(std::move(saved));
        return false;
    }
    if (progress)
        progress->SetProgressPos(1);
    if (const xbase::Status st = EntriesTable::Create(m_basePath); !st) {
        // A header without its table is no journal; take back what was written.
        if (!hadHeader)
            QFile::remove(HeaderFilePath());
        const QString base = m_basePath;
        Restore(std::move(saved));
        m_prompts.ShowMessage(
            QStringLiteral("The entries table of %1 could not be created.\n%2").arg(base, NoteFailure(st)));
        return false;
    }
    if (progress)
        progress->SetProgressPos(2);
    return true;
}

CJournalStore::OpenResult CJournalStore::OpenJournal(const QString& path)
{
    Saved saved = Save();
    SetBasePath(path);
    const QString headerPath = HeaderFilePath();
    switch (ReadHeader()) {
    case HeaderStatus::Ok:
        break;
    case HeaderStatus::Missing:
        Restore(std::move(saved));
        m_prompts.ShowMessage(QStringLiteral("File not found"));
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

    if (HasPassword()) {
        const QString caption =
            QStringLiteral("Enter password for ") + FileNamePart(m_basePath) + QLatin1String(kHeaderExtension);
        const std::optional<QString> typed = m_prompts.PromptPassword(caption);
        if (!typed) {
            Restore(std::move(saved));
            return OpenResult::Refused;
        }
        if (!VerifyTypedPassword(*typed)) {
            Restore(std::move(saved));
            m_prompts.ShowMessage(QStringLiteral("Invalid Password!"), CUserPrompts::Icon::Exclamation);
            return OpenResult::Refused;
        }
    }

    const std::int16_t version = m_header.version;
    if (version > JournalHeader::kCurrentVersion) {
        Restore(std::move(saved));
        m_prompts.ShowMessage(QString::fromLatin1(kNewerVersionText), CUserPrompts::Icon::Exclamation);
        return OpenResult::Refused;
    }
    if (version == JournalHeader::kCurrentVersion)
        return OpenResult::Opened;
    if (!m_prompts.AskYesNo(QString::fromLatin1(kConvertText), CUserPrompts::Icon::Question)) {
        Restore(std::move(saved));
        return OpenResult::Refused;
    }
    return OpenResult::NeedsConversion;
}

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
    for (const char* extension :
         {kHeaderExtension, kTableExtension, kIndexExtension, kMemoExtension, kTopicExtension, kBookmarkExtension}) {
        const QString file = JournalFilePath(extension);
        if (QFile::exists(file))
            QFile::remove(file);
    }
    m_header = JournalHeader();
    m_password.clear();
    m_basePath.clear();
}

bool CJournalStore::HasPassword() const
{
    if (m_header.PasswordBlockKind() != JournalHeader::PasswordBlock::None)
        return true;
    return m_header.legacyPassword[0] != 0;
}

bool CJournalStore::SetPassword(const QString& password)
{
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
    auto opened = EntriesTable::Open(m_basePath);
    if (!opened) {
        m_tableStatus = opened.status();
        return false;
    }
    m_tableStatus = {};
    m_entries = std::move(opened).value();
    return true;
}

bool CJournalStore::CloseEntriesTable()
{
    if (!m_entries)
        return true;
    m_tableStatus = m_entries->Close();
    m_entries.reset();
    return m_tableStatus.ok();
}

CJournalStore::Saved CJournalStore::Save() const
{
    return Saved{m_basePath, m_header, m_password};
}

void CJournalStore::Restore(Saved saved)
{
    m_basePath = std::move(saved.basePath);
    m_header = saved.header;
    m_password = std::move(saved.password);
}
