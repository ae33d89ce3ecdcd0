#include "doc/CJournalDoc.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/AtomicFile.h"
#include "store/CJournalStore.h"
#include "xbase/FileNames.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Conversion writes the new table under this base path beside the journal, and marks with this file that the new
// table is complete, so that a stop while the files are put in place is finished at the next opening instead of
// converting the already converted entries once more.
const QString kConvertingSuffix = QStringLiteral("-converting");
const QString kConvertedMarker = QStringLiteral(".CNV");
const char* const kTableExtensions[] = {CJournalStore::kTableExtension, CJournalStore::kIndexExtension,
                                        CJournalStore::kMemoExtension};

QString ExistingOrAsGiven(const QString& basePath, const char* extension)
{
    const std::optional<std::string> found = xbase::FindWithExtension(basePath.toStdString(), extension);
    return found ? QString::fromStdString(*found) : basePath + QLatin1String(extension);
}

bool Exists(const QString& basePath, const char* extension)
{
    return xbase::FindWithExtension(basePath.toStdString(), extension).has_value();
}

void RemoveTableFiles(const QString& basePath)
{
    for (const char* ext : kTableExtensions)
        while (const auto found = xbase::FindWithExtension(basePath.toStdString(), ext))
            if (!QFile::remove(QString::fromStdString(*found)))
                break;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsTextEmpty(const QTextDocument& text)
{
    return EntryIsEmpty(text);
}

} // namespace

CJournalDoc::CJournalDoc(CUserPrompts& prompts, QObject* parent)
    : QObject(parent), m_currentDay(JournalDate::Today()), m_store(std::make_unique<CJournalStore>(prompts)),
      m_editor(new QTextDocument(this)), m_scratch(new QTextDocument(this))
{}

CJournalDoc::~CJournalDoc()
{
    if (m_resultTableNamed) {
        QFile::remove(m_resultTableName);
        QFile::remove(ChangeExtension(m_resultTableName, u"cdx"));
    }
}

void CJournalDoc::ChooseResultTableName()
{
    if (m_resultTableNamed)
        return;
    QString folder = QFileInfo(m_store->BasePath()).absolutePath();
    AddTrailingSeparator(folder);
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("QRS}{") + QString::number(n) + QStringLiteral(".dbf");
        const QFileInfo file(name);
        if (!file.exists() && !file.isSymLink()) {
            m_resultTableName = name;
            m_resultTableNamed = true;
            return;
        }
    }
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
    const EntryFontSpec& font = m_store->Header().journalFont;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.Face()});
    if (font.height > 0)
        format.setFontPointSize(font.height / 20.0);
    const std::uint32_t c = font.colour;
    format.setForeground(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    return format;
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
    emit JournalFontApplied();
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
        m_saveError = QString::fromStdString(status.message());
    return status.ok();
}

bool CJournalDoc::WriteEntry(EntriesTable& table, QTextDocument& text, const QString& key, CUserPrompts* progress)
{
    if (IsTextEmpty(text))
        return Note(table.DeleteEntry(key).status());
    if (!Note(table.BeginEntry(key)))
        return false;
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
        written += piece.size();
        if (window)
            window->SetProgressPos(written);
    }
    return Note(table.FinishEntry());
}

bool CJournalDoc::SaveEntry(bool reopen, CUserPrompts* progress)
{
    if (!m_editor->isModified())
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

bool CJournalDoc::ReadEntry(EntriesTable& table, QTextDocument& text, const QString& key)
{
    std::optional<RtfReader> reader;
    const xbase::Result<bool> found = table.ReadEntry(key, [&](QByteArrayView piece) {
        if (!reader)
            reader.emplace(text);
        return reader->Feed(piece);
    });
    if (!found.ok())
        return false;
    if (reader)
        (void)reader->Finish(); // what was sound is shown; a damaged entry shows as far as it reads
    return true;
}

bool CJournalDoc::LoadEntry(bool reopen)
{
    if (reopen && !m_store->OpenEntriesTable()) {
        ResetText(*m_editor);
        m_editor->setUndoRedoEnabled(true);
        m_editor->setModified(false);
        return false;
    }
    ResetText(*m_editor);
    bool ok = false;
    if (EntriesTable* table = m_store->Entries())
        ok = ReadEntry(*table, *m_editor, FormatDateKey(m_currentDay));
    m_editor->setDefaultFont(JournalCharFormat().font());
    if (reopen)
        ok = m_store->CloseEntriesTable() && ok;
    // Loading is no edit: nothing of it can be undone, and the entry starts unmodified.
    m_editor->setUndoRedoEnabled(false);
    m_editor->setUndoRedoEnabled(true);
    m_editor->setModified(false);
    emit EntryLoaded();
    return ok;
}

void CJournalDoc::UndoAllChanges()
{
    m_editor->setModified(false);
    (void)LoadEntry(true);
}

bool CJournalDoc::GoToDay(const JournalDate& day, CUserPrompts& prompts)
{
    if (!day.IsInJournalRange())
        return false;
    // A save that failed keeps the day and its text in view, so the edits are not thrown away by the load.
    if (!SaveEntry(true, &prompts)) {
        prompts.ShowMessage(SaveFailureText());
        return false;
    }
    m_currentDay = day;
    (void)LoadEntry(true);
    UpdateTitle();
    return true;
}

void CJournalDoc::UpdateTitle()
{
    QString day;
    FormatDisplayDate(day, m_currentDay, kTitleDisplayFormat);
    const QString title = m_store->Header().Name() + QStringLiteral(" (") + day + QStringLiteral(")");
    if (title == m_title)
        return;
    m_title = title;
    emit TitleChanged(m_title);
}

bool CJournalDoc::OnNewDocument(const NewJournalRequest& request, CUserPrompts& prompts)
{
    {
        std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(QStringLiteral("Creating Journal..."));
        if (!m_store->CreateJournal(request.path, window.get()))
            return false;
    }
    if (!m_store->TakeJournal()) {
        m_store->DeleteJournalFiles();
        return false;
    }
    if (!m_store->Header().SetName(request.name) || !m_store->SetPassword(request.password) ||
        !m_store->WriteHeader()) {
        // A journal that cannot hold its name and password is no use: take the new files away again.
        m_store->DeleteJournalFiles();
        return false;
    }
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
    const std::optional<std::string> found = xbase::FindExistingFile(headerPath.toStdString());
    if (!found) {
        prompts.ShowMessage(QStringLiteral("File not found"));
        return false;
    }
    const CJournalStore::OpenResult opened = m_store->OpenJournal(QString::fromStdString(*found));
    if (opened == CJournalStore::OpenResult::Refused)
        return false;
    // The one writer from here to closing, conversion included; another one refuses this opening.
    if (!m_store->TakeJournal())
        return false;
    if (opened == CJournalStore::OpenResult::NeedsConversion && !ConvertOldJournal(prompts))
        return false;
    if (opened == CJournalStore::OpenResult::Opened)
        QFile::remove(m_store->BasePath() + kConvertedMarker); // left by a stop after the header was written
    m_pathName = m_store->HeaderFilePath();
    ApplyJournalFont();
    (void)LoadEntry(true);
    UpdateTitle();
    return true;
}

bool CJournalDoc::OnSaveDocument(CUserPrompts& prompts)
{
    if (SaveEntry(true, &prompts))
        return true;
    prompts.ShowMessage(SaveFailureText());
    return false;
}

bool CJournalDoc::OnCloseDocument(CUserPrompts& prompts)
{
    if (m_closed)
        return true;
    // Closing must not throw away an entry that could not be saved without the user saying so.
    if (!m_store->BasePath().isEmpty() && !SaveEntry(true, &prompts) &&
        !prompts.ConfirmYesNo(SaveFailureText() + QStringLiteral("\n\nClose the journal anyway and lose the changes?"),
                              CUserPrompts::Icon::Exclamation))
        return false;
    m_closed = true;
    m_store->ReleaseJournal();
    emit CloseRequested();
    return true;
}

void CJournalDoc::OnNameAndPassword(CUserPrompts& prompts, CDocDialogs& dialogs)
{
    const JournalNameValues current{m_store->Header().Name(), m_store->Password()};
    const std::optional<JournalNameValues> values = dialogs.EditJournalName(QString(), current, prompts);
    if (!values)
        return;
    const JournalHeader before = m_store->Header();
    if (!m_store->Header().SetName(values->name) || !m_store->SetPassword(values->password) ||
        !m_store->WriteHeader()) {
        // The file keeps the old name and password; so does the journal in memory.
        (void)m_store->SetPassword(current.password);
        m_store->Header() = before;
        return;
    }
    UpdateTitle();
}

void CJournalDoc::OnDeleteJournal(CUserPrompts& prompts)
{
    if (!prompts.ConfirmYesNo(QStringLiteral("Delete the current journal from the disk?")))
        return;
    m_store->DeleteJournalFiles();
    OnCloseDocument(prompts);
}

JournalInfo CJournalDoc::CollectJournalInfo()
{
    JournalInfo info;
    info.fileName = m_store->BasePath();
    info.name = m_store->Header().Name();
    if (!m_store->OpenEntriesTable())
        return info;
    const xbase::Result<EntriesTable::Summary> summary = m_store->Entries()->Summarize();
    (void)m_store->CloseEntriesTable();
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
    dialogs.ShowJournalInfo(CollectJournalInfo());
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

    // The new table was complete when the last run stopped: only putting it in place is left.
    if (QFile::exists(marker))
        return FinishConversion();

    RemoveTableFiles(staging); // what a stopped run left behind is incomplete
    if (!EntriesTable::Create(staging).ok())
        return false;
    xbase::Result<std::unique_ptr<EntriesTable>> target = EntriesTable::Open(staging);
    xbase::Result<std::unique_ptr<EntriesTable>> source = EntriesTable::Open(base, xbase::Access::ReadOnly);
    if (!target.ok() || !source.ok()) {
        if (target.ok())
            (void)(*target)->Close();
        RemoveTableFiles(staging);
        return false;
    }
    EntriesTable& from = **source;
    EntriesTable& to = **target;

    bool failed = false;
    bool stopped = false;
    int converted = 0;
    const xbase::Status walked = from.Walk([&](const QString& key) {
        const xbase::Result<double> position = from.Table().RelativePosition();
        if (position.ok())
            window->SetProgressPos(static_cast<long long>(*position * 100));
        xbase::Result<QByteArray> memo = from.CurrentEntry(EntriesTable::MemoForm::Old);
        if (!memo.ok()) {
            failed = true;
            return false;
        }
        ResetText(*m_scratch);
        if (!memo->isEmpty())
            (void)ReadRtf(*m_scratch, *memo);
        // An entry that reads as empty text is dropped, as saving an emptied entry does.
        if (!IsTextEmpty(*m_scratch) && !WriteEntry(to, *m_scratch, key, nullptr)) {
            failed = true;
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
    const bool written = walked.ok() && !failed && to.Table().Sync().ok();
    const bool closed = to.Close().ok();
    (void)from.Close();
    if (!written || !closed) {
        RemoveTableFiles(staging);
        return false;
    }

    if (!WriteFileAtomically(marker, QByteArrayLiteral("converted\n"))) {
        RemoveTableFiles(staging);
        return false;
    }
    if (!Checkpoint(-1))
        return false;
    return FinishConversion();
}

bool CJournalDoc::FinishConversion()
{
    const QString base = m_store->BasePath();
    const QString staging = base + kConvertingSuffix;
    const QString marker = base + kConvertedMarker;
    int step = -2;
    for (const char* ext : kTableExtensions) {
        if (!Exists(staging, ext))
            continue; // put in place before the stop
        const QString from = ExistingOrAsGiven(staging, ext);
        const QString to = ExistingOrAsGiven(base, ext);
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return false;
        if (!Checkpoint(step--))
            return false;
    }
    SyncFolder(QFileInfo(base).absolutePath());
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
