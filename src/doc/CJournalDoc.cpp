#include "doc/CJournalDoc.h"
#include "doc/JournalMerge.h"

#include "doc/CRecoveryCopier.h"
#include "doc/RecoveryCopy.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "doc/JournalFont.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/AtomicFile.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"
#include "store/JournalFiles.h"
#include "store/StoreErrors.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Conversion writes the new table under this base path beside the journal, and marks with this file that the new
// table is complete, so that a stop while the files are put in place is finished at the next opening instead of
// converting the already converted entries once more.
const QString kConvertingSuffix = QString::fromLatin1(CJournalStore::kConvertingSuffix);
const QString kConvertedMarker = QString::fromLatin1(CJournalStore::kConvertedExtension);
const char* const kTableExtensions[] = {CJournalStore::kTableExtension, CJournalStore::kIndexExtension,
                                        CJournalStore::kMemoExtension};

bool Exists(const QString& basePath, const char* extension)
{
    return FindJournalFile(basePath, extension).has_value();
}

// What the marker of a finished conversion records: each new table file's size and a checksum of its header
// (its first 4096 bytes), so that at the next opening only those very files count as converted.
QByteArray TableFingerprint(const QString& basePath, const char* extension)
{
    QFile file(ExistingOrAsGiven(basePath, extension));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4096);
    return QByteArray(extension) + ' ' + QByteArray::number(file.size()) + ' ' +
           QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex() + '\n';
}

// The user's runtime folder, where nobody else may look: it must exist, be the user's own and be open to the user
// only (0700). Empty when there is none such.
QString PrivateRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0777) != 0700)
        return {};
    return folder;
}

// A folder only the user may enter: it exists (made when missing), is the user's own and has mode 0700.
bool IsPrivateFolder(const QString& folder)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// The program's folder of state under ~/.local/state (or $XDG_STATE_HOME), made 0700 when it is missing.
QString PrivateStateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/quillora");
    if (!QFileInfo(folder).isSymLink() && !QFileInfo::exists(folder) && QDir().mkpath(folder))
        (void)::chmod(QFile::encodeName(folder).constData(), 0700);
    return IsPrivateFolder(folder) ? folder : QString();
}

// "QRS}{n.dbf" in folder for the first n with no such file.
QString FreeResultTableName(QString folder)
{
    AddTrailingSeparator(folder);
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("QRS}{") + QString::number(n) + QStringLiteral(".dbf");
        const QFileInfo file(name);
        if (!file.exists() && !file.isSymLink())
            return name;
    }
}

bool IsTextEmpty(const QTextDocument& text)
{
    return EntryIsEmpty(text);
}

} // namespace

CJournalDoc::CJournalDoc(CUserPrompts& prompts, QObject* parent)
    : QObject(parent), m_currentDay(JournalDate::Today()), m_store(std::make_unique<CJournalStore>(prompts)),
      m_editor(new QTextDocument(this)), m_scratch(new QTextDocument(this)), m_prompts(prompts)
{}

CJournalDoc::~CJournalDoc()
{
    m_copier.reset();
    if (m_resultTableNamed) {
        QFile::remove(m_resultTableName);
        QFile::remove(ChangeExtension(m_resultTableName, u"cdx"));
    }
}

bool CJournalDoc::ChooseResultTableName()
{
    const bool encrypted = m_store->IsEncrypted();
    if (m_resultTableNamed && m_resultTablePrivate == encrypted)
        return true;
    if (m_resultTableNamed) {
        // Encryption was turned on or off since: the table goes where the journal's results now belong.
        QFile::remove(m_resultTableName);
        QFile::remove(ChangeExtension(m_resultTableName, u"cdx"));
        m_resultTableNamed = false;
    }
    const QString folder = encrypted ? PrivateRuntimeFolder() : QFileInfo(m_store->BasePath()).absolutePath();
    if (folder.isEmpty())
        return false;
    m_resultTableName = FreeResultTableName(folder);
    m_resultTableNamed = true;
    m_resultTablePrivate = encrypted;
    return true;
}

bool CJournalDoc::ChoosePrivateResultTableName()
{
    if (m_resultTableNamed && m_resultTablePrivate)
        return false;
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        folder = PrivateStateFolder();
    if (folder.isEmpty())
        return false;
    m_resultTableName = FreeResultTableName(folder);
    m_resultTableNamed = true;
    m_resultTablePrivate = true;
    return true;
}

bool CJournalDoc::IsModified() const
{
    return m_editor->isModified();
}

QString CJournalDoc::CanonicalPath() const
{
    if (m_pathName.isEmpty())
        return {};
    return QFileInfo(m_pathName).canonicalFilePath();
}

QTextCharFormat CJournalDoc::JournalCharFormat() const
{
    return JournalFontFormat(m_store->Header().journalFont);
}

void CJournalDoc::ApplyJournalFont()
{
    const QTextCharFormat format = JournalCharFormat();
    const bool modified = m_editor->isModified();
    m_editor->setDefaultFont(format.font());
    if (IsTextEmpty(*m_editor)) {
        // The format typing starts with is the empty first block's; setting it is no edit the user could undo.
        const bool undo = m_editor->isUndoRedoEnabled();
        m_editor->setUndoRedoEnabled(false);
        QTextCursor cursor(m_editor);
        cursor.setBlockCharFormat(format);
        cursor.setCharFormat(format);
        m_editor->setUndoRedoEnabled(undo);
    }
    m_editor->setModified(modified);
    emit journalFontApplied();
}

void CJournalDoc::ResetText(QTextDocument& text)
{
    text.setUndoRedoEnabled(false);
    text.clear();
    QTextCursor cursor(&text);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft);
    cursor.setBlockFormat(block);
    const QTextCharFormat format = JournalCharFormat();
    text.setDefaultFont(format.font());
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

bool CJournalDoc::Note(const xbase::Status& status)
{
    if (!status.ok())
        m_saveError = NoteFailure(status);
    return status.ok();
}

bool CJournalDoc::WriteEntry(EntriesTable& table, QTextDocument& text, const QString& key, CUserPrompts* progress)
{
    const bool inView = &text == m_editor;
    if (IsTextEmpty(text)) {
        const bool deleted = Note(table.DeleteEntry(key).status());
        if (deleted && inView)
            m_storedHash = ::StoredEntryHash({});
        return deleted;
    }
    if (!Note(table.BeginEntry(key)))
        return false;
    QCryptographicHash stored(QCryptographicHash::Sha256);
    RtfWriter writer(text);
    std::unique_ptr<CProgressWindow> window;
    if (progress) {
        window = progress->OpenProgress(QStringLiteral("Saving current entry..."));
        window->SetProgressRange(writer.TotalSize());
    }
    QByteArray piece;
    long long written = 0;
    while (writer.NextPiece(piece, EntriesTable::kPieceSize)) {
        if (!Note(table.AppendEntryPiece(piece)))
            return false;
        stored.addData(piece);
        written += piece.size();
        if (window)
            window->SetProgressPos(written);
    }
    if (!Note(table.FinishEntry()))
        return false;
    if (inView)
        m_storedHash = stored.result();
    return true;
}

bool CJournalDoc::EntryEditable() const
{
    return !m_unreadable && !m_store->WritesRefused();
}

bool CJournalDoc::SaveEntry(TableUse use, CUserPrompts* progress)
{
    const bool reopen = use == TableUse::OpenHere;
    if (!m_editor->isModified() || m_unreadable || m_store->WritesRefused())
        return true;
    const QString key = FormatDateKey(m_currentDay);
    if (key.isEmpty())
        return false;
    m_saveError.clear();
    if (reopen && !m_store->OpenEntriesTable())
        return Note(m_store->LastTableStatus());
    EntriesTable* table = m_store->Entries();
    if (!table)
        return false;
    bool ok = WriteEntry(*table, *m_editor, key, progress);
    if (reopen && !m_store->CloseEntriesTable())
        ok = Note(m_store->LastTableStatus()) && ok;
    // An emptied entry stays modified, as it was: its record is gone, and nothing else was written.
    if (ok && !IsTextEmpty(*m_editor))
        m_editor->setModified(false);
    return ok;
}

QString CJournalDoc::SaveFailureText() const
{
    QString day;
    FormatDisplayDate(day, m_currentDay, kTitleDisplayFormat);
    QString text = QStringLiteral("The entry for %1 could not be saved.").arg(day);
    if (!m_saveError.isEmpty())
        text += QLatin1Char('\n') + m_saveError;
    return text;
}

xbase::Status CJournalDoc::ReadEntry(EntriesTable& table, QTextDocument& text, const QString& key)
{
    std::optional<RtfReader> reader;
    std::optional<QByteArray> plain; // a memo that is not RTF, gathered whole
    QCryptographicHash stored(QCryptographicHash::Sha256);
    const xbase::Result<bool> found = table.ReadEntry(key, [&](QByteArrayView piece) {
        if (&text == m_editor)
            stored.addData(piece);
        if (!reader && !plain) {
            if (!LooksLikeRtf(piece))
                plain.emplace();
            else
                reader.emplace(text);
        }
        if (plain) {
            plain->append(piece);
            return true;
        }
        return reader->Feed(piece);
    });
    if (!found.ok())
        return found.status();
    if (&text == m_editor)
        m_storedHash = stored.result();
    if (reader)
        (void)reader->Finish(); // what was sound is shown; a damaged entry shows as far as it reads
    if (plain) {
        QTextCursor cursor(&text);
        cursor.insertText(DecodeTextFileBytes(*plain), JournalCharFormat());
    }
    return {};
}

bool CJournalDoc::LoadEntry(TableUse use)
{
    const bool reopen = use == TableUse::OpenHere;
    bool ok = !reopen || m_store->OpenEntriesTable();
    bool damaged = false;
    ResetText(*m_editor);
    m_storedHash = ::StoredEntryHash({});
    if (ok) {
        EntriesTable* table = m_store->Entries();
        const xbase::Status read =
            table ? ReadEntry(*table, *m_editor, FormatDateKey(m_currentDay)) : xbase::Status::NoRecord("no table");
        ok = read.ok();
        damaged = read.code() == xbase::StatusCode::Damaged;
        if (!ok)
            ResetText(*m_editor); // nothing half-read is shown
    }
    m_editor->setDefaultFont(JournalCharFormat().font());
    if (reopen && m_store->IsEntriesTableOpen())
        ok = m_store->CloseEntriesTable() && ok;
    m_unreadable = !ok;
    // Loading is no edit: nothing of it can be undone, and the entry starts unmodified.
    m_editor->setUndoRedoEnabled(false);
    m_editor->setUndoRedoEnabled(true);
    m_editor->setModified(false);
    emit entryLoaded();
    if (!ok) {
        QString day;
        FormatDisplayDate(day, m_currentDay, kTitleDisplayFormat);
        // A memo that does not open under the journal's key (altered, moved, or of another form) is no passing
        // fault: reading it again gives the same.
        m_prompts.ShowMessage(damaged ? DamagedEntryText(FormatDateKey(m_currentDay))
                                      : QStringLiteral("The entry for %1 cannot be read. It is shown read-only, so "
                                                       "that nothing is saved over it.")
                                            .arg(day),
                              CUserPrompts::Icon::Exclamation);
    }
    return ok;
}

void CJournalDoc::UndoAllChanges()
{
    m_editor->setModified(false);
    (void)LoadEntry(TableUse::OpenHere);
}

bool CJournalDoc::GoToDay(const JournalDate& day, CUserPrompts& prompts)
{
    if (!day.IsInJournalRange())
        return false;
    // A save that failed keeps the day and its text in view, so the edits are not thrown away by the load.
    if (!SaveEntry(TableUse::OpenHere, &prompts)) {
        prompts.ShowMessage(SaveFailureText());
        return false;
    }
    m_currentDay = day;
    (void)LoadEntry(TableUse::OpenHere);
    UpdateTitle();
    return true;
}

void CJournalDoc::SetRecoveryCopies(const QString& folder)
{
    if (folder.isEmpty()) {
        m_copier.reset();
        return;
    }
    if (!m_copier)
        m_copier = std::make_unique<CRecoveryCopier>(*this, folder);
}

bool CJournalDoc::ShowRecoveredText(const JournalDate& day, const QByteArray& rtf, CUserPrompts& prompts)
{
    if (day != m_currentDay && !GoToDay(day, prompts))
        return false;
    if (!EntryEditable())
        return false;
    ResetText(*m_editor);
    if (LooksLikeRtf(rtf))
        (void)ReadRtf(*m_editor, rtf);
    else
        QTextCursor(m_editor).insertText(QString::fromUtf8(rtf), JournalCharFormat());
    // Shown as an edit: the user saves it, or Undo all changes goes back to the stored entry.
    m_editor->setModified(true);
    emit entryLoaded();
    return true;
}

void CJournalDoc::UpdateTitle()
{
    QString day;
    FormatDisplayDate(day, m_currentDay, kTitleDisplayFormat);
    // A journal without a name goes by its file's name; the header keeps the name as it was typed.
    QString name = m_store->Header().Name();
    if (name.isEmpty())
        name = QFileInfo(m_store->BasePath()).fileName();
    const QString title = name + QStringLiteral(" (") + day + QStringLiteral(")");
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}

bool CJournalDoc::OnNewDocument(const NewJournalRequest& request, CUserPrompts& prompts)
{
    std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(QStringLiteral("Creating Journal..."));
    if (!m_store->CreateJournal(request.path, window.get()))
        return false;
    if (!m_store->TakeJournal()) {
        m_store->DeleteJournalFiles();
        return false;
    }
    // A journal that cannot hold its name and password is no use: the new files go again, and the user is told
    // (a failed header write tells itself).
    if (!m_store->Header().SetName(request.name)) {
        m_store->DeleteJournalFiles();
        prompts.ShowMessage(QStringLiteral("The journal's name cannot be stored; the journal was not created."));
        return false;
    }
    // An encrypted journal keeps no password hash: its key record, written by the switch, is the only check.
    const bool encrypt = request.encrypt && !request.password.isEmpty();
    if (!encrypt && !m_store->SetPassword(request.password)) {
        m_store->DeleteJournalFiles();
        prompts.ShowMessage(QStringLiteral("The password could not be protected (too little memory to hash it); "
                                           "the journal was not created."));
        return false;
    }
    if (!m_store->WriteHeader()) {
        m_store->DeleteJournalFiles();
        return false;
    }
    if (encrypt && !m_store->SwitchEncryption(true, request.password, window.get())) {
        m_store->DeleteJournalFiles();
        return false;
    }
    window.reset();
    m_pathName = m_store->HeaderFilePath();
    m_currentDay = JournalDate::Today();
    ResetText(*m_editor);
    m_editor->setUndoRedoEnabled(true);
    m_editor->setModified(false);
    ApplyJournalFont();
    UpdateTitle();
    return true;
}

bool CJournalDoc::OnOpenDocument(const QString& path, CUserPrompts& prompts)
{
    const QString headerPath = ChangeExtension(path, u"qlb");
    m_store->FinishInterruptedRestore(headerPath);
    const std::optional<QString> found = FindJournalFile(headerPath);
    if (!found) {
        prompts.ShowMessage(QStringLiteral("File not found\n") + QDir::toNativeSeparators(headerPath));
        return false;
    }
    const CJournalStore::OpenResult opened = m_store->OpenJournal(*found);
    if (opened == CJournalStore::OpenResult::Refused)
        return false;
    // The one writer from here to closing, conversion included; another one refuses this opening.
    if (!m_store->TakeJournal())
        return false;
    if (opened == CJournalStore::OpenResult::NeedsConversion && !ConvertOldJournal(prompts))
        return false;
    if (opened == CJournalStore::OpenResult::Opened)
        QFile::remove(m_store->BasePath() + kConvertedMarker); // left by a stop after the header was written
    // A journal whose entries cannot be read at all is not opened as if it were empty. The file named is the one
    // that is damaged: the index, which a repair builds again, or the table.
    const auto damagedText = [&] {
        const QString index = DamagedIndexPath(m_store->LastTableStatus(), m_store->BasePath());
        return !index.isEmpty() ? DamagedIndexText(index)
                                : QStringLiteral("The journal file %1 is incomplete or damaged and cannot be opened.")
                                      .arg(m_store->JournalFilePath(CJournalStore::kTableExtension));
    };
    if (!m_store->OpenEntriesTable()) {
        const bool locked = m_store->LastTableStatus().code() == xbase::StatusCode::Locked;
        prompts.ShowMessage(locked
                                ? QStringLiteral("The journal is being changed by quillora-cli; try again in a moment.")
                                : damagedText());
        m_store->ReleaseJournal();
        return false;
    }
    if (!m_store->CloseEntriesTable()) {
        prompts.ShowMessage(damagedText());
        m_store->ReleaseJournal();
        return false;
    }
    m_pathName = m_store->HeaderFilePath();
    // A sync program's conflict copies beside the journal: merged now if the user wants (a converted journal is
    // left as the conversion made it).
    if (opened == CJournalStore::OpenResult::Opened)
        OfferConflictMerge(*this, prompts);
    ApplyJournalFont();
    (void)LoadEntry(TableUse::OpenHere);
    UpdateTitle();
    return true;
}

bool CJournalDoc::OnSaveDocument(CUserPrompts& prompts)
{
    if (SaveEntry(TableUse::OpenHere, &prompts))
        return true;
    prompts.ShowMessage(SaveFailureText());
    return false;
}

bool CJournalDoc::OnCloseDocument(CUserPrompts& prompts)
{
    if (m_closed)
        return true;
    // Closing must not throw away an entry that could not be saved without the user saying so.
    if (!m_store->BasePath().isEmpty() && !SaveEntry(TableUse::OpenHere, &prompts) &&
        !prompts.ConfirmYesNo(SaveFailureText() + QStringLiteral("\n\nClose the journal anyway and lose the changes?"),
                              CUserPrompts::Icon::Exclamation))
        return false;
    m_closed = true;
    m_store->ReleaseJournal();
    emit closeRequested();
    return true;
}

bool CJournalDoc::WriteName(const QString& name)
{
    const JournalHeader before = m_store->Header();
    if (name == before.Name())
        return true;
    if (!m_store->Header().SetName(name) || !m_store->WriteHeader()) {
        m_store->Header() = before;
        return false;
    }
    return true;
}

bool CJournalDoc::SwitchEncryption(bool encrypt, const QString& password, CUserPrompts& prompts)
{
    // Every entry is rewritten from the table, so the day in view goes there first.
    if (!SaveEntry(TableUse::OpenHere, &prompts)) {
        prompts.ShowMessage(SaveFailureText());
        return false;
    }
    bool ok = false;
    {
        std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(
            encrypt ? QStringLiteral("Encrypting entries...") : QStringLiteral("Decrypting entries..."));
        ok = m_store->SwitchEncryption(encrypt, password, window.get());
    }
    (void)LoadEntry(TableUse::OpenHere);
    return ok;
}

void CJournalDoc::OnNameAndPassword(CUserPrompts& prompts, CDocDialogs& dialogs)
{
    const bool encrypted = m_store->IsEncrypted();
    JournalNameSetup setup;
    setup.encrypted = encrypted;
    setup.values.name = m_store->Header().Name();
    setup.values.password = encrypted ? QString() : m_store->Password();
    setup.values.encrypt = encrypted;
    // The dialog checks the current password before it closes; one it has checked is not derived again here.
    std::optional<QString> checked;
    if (encrypted)
        setup.checkCurrentPassword = [&](const QString& password) {
            const bool right = m_store->CheckEncryptedPassword(password) == KeyStatus::Ok;
            if (right)
                checked = password;
            return right;
        };
    const std::optional<JournalNameValues> values = dialogs.EditNameAndPassword(QString(), setup, prompts);
    if (!values)
        return;

    if (!encrypted && !(values->encrypt && !values->password.isEmpty())) {
        const JournalNameValues& current = setup.values;
        const JournalHeader before = m_store->Header();
        if (!m_store->Header().SetName(values->name) || !m_store->SetPassword(values->password) ||
            !m_store->WriteHeader()) {
            // The file keeps the old name and password; so does the journal in memory.
            (void)m_store->SetPassword(current.password);
            m_store->Header() = before;
            return;
        }
        UpdateTitle();
        return;
    }

    const auto currentIsRight = [&] {
        if (checked && *checked == values->currentPassword)
            return true;
        if (!values->currentPassword.isEmpty() &&
            m_store->CheckEncryptedPassword(values->currentPassword) == KeyStatus::Ok)
            return true;
        prompts.ShowMessage(QStringLiteral("Invalid Password!"));
        return false;
    };

    if (!encrypted) {
        // Turning encryption on: the name is written first; the password takes effect with the key record, so
        // a switch that fails leaves the journal with the password it had.
        if (!WriteName(values->name))
            return;
        UpdateTitle();
        (void)SwitchEncryption(true, values->password, prompts);
        return;
    }
    if (values->removePassword) {
        if (!WriteName(values->name))
            return;
        UpdateTitle();
        (void)SwitchEncryption(false, QString(), prompts);
        return;
    }
    if (!values->encrypt) {
        // The plain journal keeps a password: the new one, or the current one, hashed.
        if (!currentIsRight() || !WriteName(values->name))
            return;
        UpdateTitle();
        (void)SwitchEncryption(false, values->password.isEmpty() ? values->currentPassword : values->password, prompts);
        return;
    }
    if (values->password.isEmpty()) {
        if (WriteName(values->name))
            UpdateTitle();
        return;
    }
    // A new password: the journal key is wrapped anew under it; the name goes in the same header write.
    const JournalHeader before = m_store->Header();
    if (!m_store->Header().SetName(values->name)) {
        m_store->Header() = before;
        return;
    }
    const KeyStatus changed = m_store->ChangeEncryptedPassword(values->currentPassword, values->password);
    if (changed != KeyStatus::Ok) {
        m_store->Header() = before;
        if (changed == KeyStatus::WrongPassword)
            prompts.ShowMessage(QStringLiteral("Invalid Password!"));
        else if (changed == KeyStatus::Damaged)
            prompts.ShowMessage(QStringLiteral("The key of this journal is damaged; its entries cannot be read."));
        else
            prompts.ShowMessage(QStringLiteral("The password could not be changed."));
        return;
    }
    UpdateTitle();
}

void CJournalDoc::OnDeleteJournal(CUserPrompts& prompts)
{
    // With several journals open, the question says which one.
    QString name = m_store->Header().Name();
    if (name.isEmpty())
        name = QFileInfo(m_store->BasePath()).fileName();
    const QString which = QStringLiteral("%1 (%2)").arg(name, QDir::toNativeSeparators(m_store->HeaderFilePath()));
    if (!prompts.ConfirmYesNo(QStringLiteral("Delete the current journal from the disk?\n") + which))
        return;
    m_store->DeleteJournalFiles();
    OnCloseDocument(prompts);
}

JournalInfo CJournalDoc::CollectJournalInfo()
{
    JournalInfo info;
    info.fileName = m_store->BasePath();
    info.name = m_store->Header().Name();
    if (!m_store->OpenEntriesTable()) {
        info.complete = false;
        return info;
    }
    const xbase::Result<EntriesTable::Summary> summary = m_store->Entries()->Summarize();
    (void)m_store->CloseEntriesTable();
    info.complete = summary.ok();
    if (summary.ok()) {
        info.entryCount = summary->recordCount;
        if (!summary->firstKey.isEmpty())
            FormatDisplayDate(info.earliest, summary->firstKey, kTitleDisplayFormat);
        if (!summary->lastKey.isEmpty())
            FormatDisplayDate(info.latest, summary->lastKey, kTitleDisplayFormat);
    }
    return info;
}

void CJournalDoc::ShowJournalInformation(CDocDialogs& dialogs)
{
    const JournalInfo info = CollectJournalInfo();
    if (!info.complete) {
        m_prompts.ShowMessage(QStringLiteral("The entries of the journal %1 cannot be read, so its information "
                                             "cannot be shown.")
                                  .arg(info.fileName),
                              CUserPrompts::Icon::Exclamation);
        return;
    }
    dialogs.ShowJournalInfo(info);
}

std::vector<bool> CJournalDoc::DaysWithEntries(const std::vector<JournalDate>& days)
{
    std::vector<bool> marks(days.size(), false);
    if (!m_store->OpenEntriesTable())
        return marks;
    EntriesTable* table = m_store->Entries();
    for (std::size_t i = 0; i < days.size(); ++i) {
        const QString key = FormatDateKey(days[i]);
        if (key.isEmpty())
            continue;
        const xbase::Result<bool> found = table->Seek(key);
        marks[i] = found.ok() && *found;
    }
    (void)m_store->CloseEntriesTable();
    return marks;
}

std::function<CJournalDoc::CalendarCellMarks(const CJournalDoc::CalendarCells&)> CJournalDoc::EntryMarksCallback()
{
    return [doc = QPointer<CJournalDoc>(this)](const CalendarCells& cells) {
        CalendarCellMarks marks{};
        if (!doc)
            return marks;
        const std::vector<bool> found = doc->DaysWithEntries(std::vector<JournalDate>(cells.begin(), cells.end()));
        std::copy(found.begin(), found.end(), marks.begin());
        return marks;
    };
}

bool CJournalDoc::Checkpoint(int step)
{
    return !conversionCheckpoint || conversionCheckpoint(step);
}

bool CJournalDoc::ConvertOldJournal(CUserPrompts& prompts)
{
    const QString base = m_store->BasePath();
    const QString staging = base + kConvertingSuffix;
    const QString marker = base + kConvertedMarker;
    std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(QStringLiteral("Converting journal..."));
    window->SetProgressRange(100);

    // The new table was complete when the last run stopped: only putting it in place is left. A marker that
    // does not describe the files there (a leftover) is dropped, and the conversion starts again.
    if (QFile::exists(marker)) {
        if (MarkerMatches())
            return FinishConversion(prompts);
        QFile::remove(marker);
    }

    const auto failed = [&](const QString& why) {
        prompts.ShowMessage(
            QStringLiteral("The journal %1 could not be converted.\n%2\nIt is left as it was.").arg(base, why));
        return false;
    };
    auto copy = StagedCopy::Begin(staging, EntriesTable::Open(base, xbase::Access::ReadOnly));
    if (!copy.ok())
        return failed(NoteFailure(copy.status()));
    EntriesTable& from = copy->Source();
    EntriesTable& to = copy->Target();

    QString failure;
    bool stopped = false;
    int converted = 0;
    const xbase::Status walked = from.Walk([&](const QString& key) {
        const xbase::Result<double> position = from.Table().RelativePosition();
        if (position.ok())
            window->SetProgressPos(static_cast<long long>(*position * 100));
        xbase::Result<QByteArray> memo = from.CurrentEntry(EntriesTable::MemoForm::Old);
        if (!memo.ok()) {
            failure = NoteFailure(memo.status());
            return false;
        }
        ResetText(*m_scratch);
        if (!memo->isEmpty() && LooksLikeRtf(*memo)) {
            (void)ReadRtf(*m_scratch, *memo);
        } else if (!memo->isEmpty()) {
            // An entry that is no RTF is kept as the text it holds.
            QTextCursor cursor(m_scratch);
            cursor.insertText(DecodeTextFileBytes(*memo), JournalCharFormat());
        }
        // An entry that reads as empty text is dropped, as saving an emptied entry does.
        if (!IsTextEmpty(*m_scratch) && !WriteEntry(to, *m_scratch, key, nullptr)) {
            failure = m_saveError;
            return false;
        }
        if (!Checkpoint(++converted)) {
            stopped = true;
            return false;
        }
        return true;
    });
    m_scratch->clear();
    if (stopped)
        return false; // as if the program had died here: the staging files stay, the journal is untouched
    if (failure = copy->Finish(walked, failure); !failure.isEmpty())
        return failed(failure);

    QByteArray fingerprint;
    for (const char* ext : kTableExtensions)
        fingerprint += TableFingerprint(staging, ext);
    xbase::Status error;
    if (!WriteFileAtomically(marker, fingerprint, &error)) {
        RemoveTableFiles(staging);
        return failed(NoteFailure(error));
    }
    if (!Checkpoint(-1))
        return false;
    return FinishConversion(prompts);
}

// Whether the marker describes the new table files as they are now: staged, or already put in place.
bool CJournalDoc::MarkerMatches() const
{
    const QString base = m_store->BasePath();
    const QString staging = base + kConvertingSuffix;
    QByteArray now;
    for (const char* ext : kTableExtensions)
        now += TableFingerprint(Exists(staging, ext) ? staging : base, ext);
    QFile marker(base + kConvertedMarker);
    return marker.open(QIODevice::ReadOnly) && marker.size() < 4096 && marker.readAll() == now;
}

bool CJournalDoc::FinishConversion(CUserPrompts& prompts)
{
    const QString base = m_store->BasePath();
    const QString staging = base + kConvertingSuffix;
    const QString marker = base + kConvertedMarker;
    int step = -2;
    bool stopped = false;
    if (const xbase::Status put = PutStagedTableInPlace(staging, base,
                                                        [&] {
                                                            stopped = !Checkpoint(step--);
                                                            return !stopped;
                                                        });
        !put) {
        prompts.ShowMessage(QStringLiteral("The journal %1 could not be converted.\n%2\nOpening it again completes the "
                                           "conversion.")
                                .arg(base, NoteFailure(put)));
        return false;
    }
    if (stopped)
        return false;
    JournalHeader& header = m_store->Header();
    const JournalHeader before = header;
    header.version = JournalHeader::kCurrentVersion;
    header.reservedWord = JournalHeader::kReservedWordValue;
    if (!m_store->WriteHeader()) {
        header = before;
        return false;
    }
    QFile::remove(marker);
    return true;
}
