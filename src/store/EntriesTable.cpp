/*
 * Keeps a journal as an xbase table with a date and a memo per record, finds days through an index
 * on the date, and scrambles the memo, or seals it when the journal has a key. Seek puts the table
 * on a day, and reading or deleting goes on from that current record. A save runs BeginEntry,
 * AppendEntryPiece and FinishEntry in that order, and they share m_pending, m_pendingKey and
 * m_appending. The repair code gives back records whose date is no day, and StagedCopy manages a
 * second table under a staging name that is kept on success and wiped on failure.
 */
#include "store/EntriesTable.h"

#include "base/CUserPrompts.h"
#include "store/AtomicFile.h"
#include "store/JournalFiles.h"
#include "store/MemoCipher.h"
#include "store/MemoScramble.h"
#include "store/StoreErrors.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace {

std::string KeyBytes(const QString& key)
{
    return key.toLatin1().toStdString();
}

} // namespace

// The digits are compared with '0' to '9' rather than by Unicode class, so a key that passes
// converts to Latin-1 without loss. "00991231" fails because its year, 99, is below 100;
// "20240230" has eight digits and a good year but is no day of the calendar.
bool IsEntryKey(const QString& key)
{
    if (key.size() != 8)
        return false;
    for (QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Journals hold days from 1 January 100 on.
    return key.left(4).toInt() >= 100 && xbase::DateKey(KeyBytes(key)).has_value();
}

namespace {

const std::vector<xbase::TagSpec>& EntriesTags()
{
    // The filter keeps deleted records out of the tag, so a day whose record was deleted is not
    // found by Seek or met by Walk, and can be written again.
    static const std::vector<xbase::TagSpec> tags = {{"DATE", "DATE", ".NOT. DELETED()"}};
    return tags;
}

} // namespace

xbase::Status EntriesTable::Create(const QString& basePath)
{
    const std::vector<xbase::FieldSpec> fields = {{"DATE", xbase::FieldType::Date, 8, 0},
                                                  {"ENTRY", xbase::FieldType::Memo, 10, 0}};
    auto table = xbase::Table::Create(basePath.toStdString(), fields, EntriesTags(), xbase::Overwrite::Refuse);
    if (!table)
        return table.status();
    return (*table)->Close();
}

xbase::Result<std::unique_ptr<EntriesTable>> EntriesTable::Open(const QString& basePath, xbase::Access access,
                                                                bool rebuildIndex)
{
    return Open(xbase::FindTableFiles(basePath.toStdString()), access, rebuildIndex);
}

xbase::Result<std::unique_ptr<EntriesTable>> EntriesTable::Open(const xbase::TableFiles& files, xbase::Access access,
                                                                bool rebuildIndex)
{
    xbase::OpenOptions options;
    options.rebuildIndex = rebuildIndex;
    return OpenWith(files, access, std::move(options));
}

xbase::Result<std::unique_ptr<EntriesTable>> EntriesTable::OpenWithFreshIndex(const QString& basePath,
                                                                              const QString& keepOldIndexAs)
{
    xbase::OpenOptions options;
    // The tag is given here in full because the index is built anew and nothing is taken from the
    // old one. It has to match what Create uses, hence the shared EntriesTags.
    options.freshIndex = EntriesTags();
    options.oldIndexKeptAs = QFile::encodeName(keepOldIndexAs).toStdString();
    return OpenWith(xbase::FindTableFiles(basePath.toStdString()), xbase::Access::ReadWrite, std::move(options));
}

xbase::Result<std::unique_ptr<EntriesTable>> EntriesTable::OpenWith(const xbase::TableFiles& files,
                                                                    xbase::Access access, xbase::OpenOptions options)
{
    // A reader or writer that holds the table (a save, a command of quillora-cli) is waited for a moment.
    options.lockWaitMilliseconds = lockWaitMilliseconds;
    auto opened = xbase::Table::Open(files, access, options);
    if (!opened)
        return opened.status();
    std::unique_ptr<xbase::Table> table = std::move(opened).value();
    const auto date = table->FieldByName("DATE");
    const auto entry = table->FieldByName("ENTRY");
    const auto tag = table->TagByName("DATE");
    // The tests run left to right, so *entry is read only once the field is known to exist. A
    // foreign table is turned away here, before any method can use its fields.
    if (!date || !entry || !tag || table->FieldInfoOf(*entry).type != xbase::FieldType::Memo)
        return xbase::Status::InvalidArgument("not an entries table (DATE, ENTRY or tag DATE missing)");
    // Seek, Top, Skip and Bottom follow the selected tag. Without this step the table would not be
    // in date order, and both the search by day and the early stop in Walk would fail.
    if (auto st = table->SelectTag(*tag); !st)
        return st;
    return std::unique_ptr<EntriesTable>(new EntriesTable(std::move(table), *date, *entry));
}

EntriesTable::EntriesTable(std::unique_ptr<xbase::Table> table, xbase::Field date, xbase::Field entry)
    : m_table(std::move(table)), m_date(date), m_entry(entry)
{}

EntriesTable::~EntriesTable()
{
    // A save that was begun but not finished may still hold plain text in m_pending.
    WipePending();
}

void EntriesTable::WipePending()
{
    // The bytes are overwritten before clear, which would merely release them with the text still
    // in memory. sodium_memzero is used because the compiler may not drop it as a useless write.
    if (!m_pending.isEmpty())
        sodium_memzero(m_pending.data(), static_cast<std::size_t>(m_pending.size()));
    m_pending.clear();
}

xbase::Status EntriesTable::Close()
{
    return m_table->Close();
}

xbase::Result<bool> EntriesTable::Seek(const QString& key)
{
    if (!IsEntryKey(key))
        return xbase::Status::InvalidArgument("not a date key");
    auto found = m_table->Seek(KeyBytes(key));
    if (!found)
        return found.status();
    // A search for a missing day may stop on a neighbouring record, so anything but an exact hit
    // counts as not found. Callers must not touch the current record when this is false.
    return *found == xbase::SeekResult::Exact;
}

xbase::Result<bool> EntriesTable::ReadEntry(const QString& key, const PieceSink& sink, qsizetype pieceSize)
{
    auto found = Seek(key);
    if (!found || !*found)
        return found;
    auto memo = CurrentEntry();
    if (!memo)
        return memo.status();
    const QByteArray& bytes = *memo;
    // A piece size of zero or less would keep the loop below from advancing, so it is raised to 1.
    // Ten bytes in pieces of 4 reach the sink as 4, 4 and 2. The memo is decoded whole before the
    // first piece, so a damaged entry sends nothing to the sink.
    pieceSize = std::max<qsizetype>(pieceSize, 1);
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        if (!sink(QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at))))
            break;
    }
    // True means that the day has an entry, even when the sink stopped early or the entry is empty
    // and the sink was never called.
    return true;
}

xbase::Result<std::optional<QByteArray>> EntriesTable::ReadEntry(const QString& key)
{
    auto found = Seek(key);
    if (!found)
        return found.status();
    // No entry is an empty optional, an empty entry is an optional holding an empty array, and a
    // failure is a status. Callers can tell these three apart.
    if (!*found)
        return std::optional<QByteArray>();
    auto memo = CurrentEntry();
    if (!memo)
        return memo.status();
    return std::optional<QByteArray>(std::move(memo).value());
}

xbase::Status EntriesTable::BeginEntry(const QString& key)
{
    auto found = Seek(key);
    if (!found)
        return found.status();
    // State left by an earlier save that was never finished is cleared first. m_appending turns
    // true only when the new record is fully prepared, so a failure on the way cannot make
    // FinishEntry append a half-made one.
    m_appending = false;
    m_pendingKey = key;
    WipePending();
    if (!*found) {
        // The record is appended with its memo in FinishEntry: a save that fails leaves no empty day behind.
        xbase::Status st = m_table->AppendStart();
        if (st)
            st = m_table->Blank();
        if (st)
            st = m_table->AssignText(m_date, KeyBytes(key));
        if (!st)
            return st;
        m_appending = true;
    }
    // Empties the memo so that the pieces that follow replace the old text instead of being added
    // to it.
    return m_table->MemoAssign(m_entry, {});
}

xbase::Status EntriesTable::AppendEntryPiece(QByteArrayView piece)
{
    // Sealing works on the whole text at once, so with a key the pieces are only gathered here,
    // and FinishEntry writes them.
    if (m_key) {
        m_pending.append(piece);
        return {};
    }
    QByteArray scrambled;
    for (qsizetype at = 0; at < piece.size(); at += kPieceSize) {
        const QByteArrayView part = piece.sliced(at, std::min(kPieceSize, piece.size() - at));
        // Each part is scrambled on its own, while DecodeMemo undoes the scramble over the whole
        // memo in one call. This holds only as long as ScrambleMemo gives the same bytes however
        // the text is cut, and is its own inverse.
        scrambled = ScrambleMemo(part.toByteArray());
        if (auto st = m_table->MemoAppend(
                m_entry, std::string_view(scrambled.constData(), static_cast<std::size_t>(scrambled.size())));
            !st)
            return st;
    }
    return {};
}

xbase::Status EntriesTable::FinishEntry()
{
    // The flag is taken and cleared in one step, so it does not outlive this call even if sealing
    // or writing fails.
    const bool appending = std::exchange(m_appending, false);
    if (m_key) {
        const QByteArray sealed = SealMemo(m_pending, m_pendingKey.toLatin1(), *m_key);
        // The plain text is wiped before the result is looked at, so it goes on failure too. An
        // empty result can stand for failure because a sealed memo is never empty, not even that
        // of an empty entry.
        WipePending();
        if (sealed.isEmpty())
            return xbase::Status::IoError("the entry could not be encrypted");
        for (qsizetype at = 0; at < sealed.size(); at += kPieceSize) {
            const qsizetype n = std::min(kPieceSize, sealed.size() - at);
            if (auto st = m_table->MemoAppend(m_entry,
                                              std::string_view(sealed.constData() + at, static_cast<std::size_t>(n)));
                !st)
                return st;
        }
    }
    // A new day enters the table only here, with its memo complete; an existing record just has
    // its changes written out.
    xbase::Status saved = appending ? m_table->Append() : m_table->Flush();
    if (saved.ok() && m_syncEachSave)
        saved = m_table->Sync();
    return saved;
}

xbase::Status EntriesTable::WriteEntry(const QString& key, QByteArrayView bytes)
{
    if (auto st = BeginEntry(key); !st)
        return st;
    if (auto st = AppendEntryPiece(bytes); !st)
        return st;
    return FinishEntry();
}

xbase::Result<bool> EntriesTable::DeleteEntry(const QString& key)
{
    auto found = Seek(key);
    if (!found || !*found)
        return found;
    if (auto st = m_table->Delete(); !st)
        return st;
    if (auto st = m_syncEachSave ? m_table->Sync() : m_table->Flush(); !st)
        return st;
    return true;
}

xbase::Status EntriesTable::Walk(const Visitor& visit, const QString& from, const QString& to)
{
    // Bounds are inclusive. If from has no entry, the walk starts at the record where the seek
    // stopped, the next later day; only a seek past the last key leaves nothing to visit.
    bool onRecord = false;
    if (from.isEmpty()) {
        auto top = m_table->Top();
        if (!top)
            return top.status();
        onRecord = *top;
    } else {
        if (!IsEntryKey(from))
            return xbase::Status::InvalidArgument("not a date key");
        auto found = m_table->Seek(KeyBytes(from));
        if (!found)
            return found.status();
        onRecord = *found != xbase::SeekResult::Eof;
    }
    while (onRecord) {
        const QString key = CurrentKey();
        // Keys are eight digits with the year first, so comparing them as text compares the dates:
        // "20240131" is less than "20240201".
        if (!to.isEmpty() && key > to)
            break;
        // A visitor that returns false ends the walk, and that is no error: the status is still
        // OK. The visitor must leave the table on its record, because Skip moves on from wherever
        // it stands.
        if (!visit(key))
            break;
        auto moved = m_table->Skip(1);
        if (!moved)
            return moved.status();
        onRecord = *moved == xbase::SkipResult::Moved;
    }
    return {};
}

QString EntriesTable::CurrentKey() const
{
    return QString::fromLatin1(m_table->FieldText(m_date));
}

xbase::Result<QByteArray> EntriesTable::CurrentEntry(MemoForm form)
{
    auto memo = m_table->MemoRead(m_entry);
    if (!memo)
        return memo.status();
    QByteArray bytes(memo->data(), static_cast<qsizetype>(memo->size()));
    // The old form is undone without looking at the key or testing for a sealed memo; that is for
    // callers who know they are reading such a journal.
    if (form == MemoForm::Old)
        return UnscrambleOldMemo(std::move(bytes));
    return DecodeMemo(std::move(bytes), CurrentKey(), m_key);
}

xbase::Result<QByteArray> EntriesTable::DecodeMemo(QByteArray raw, const QString& key, const SecretKey* journalKey)
{
    if (!journalKey) {
        // Sealed text in a journal without a key is never taken for plain text, nor written over as such.
        if (IsEncryptedMemo(raw))
            return xbase::Status::Damaged("an encrypted entry in a journal without a key");
        return ScrambleMemo(std::move(raw));
    }
    QByteArray rtf;
    // The day takes part in opening the memo, so a sealed text that was moved to another day's
    // record does not open and is reported as damaged.
    if (!OpenMemo(raw, key.toLatin1(), *journalKey, &rtf))
        return xbase::Status::Damaged("the entry does not decrypt");
    return rtf;
}

// The returned view points into memo, so it holds only until the caller changes or destroys that
// string. On success memo contains the decoded text; on failure it is unchanged.
xbase::Result<QByteArrayView> EntriesTable::DecodeMemoInPlace(std::string& memo, const QString& key) const
{
    // A view, not a copy: a photo journal's memos are megabytes.
    const QByteArray raw = QByteArray::fromRawData(memo.data(), qsizetype(memo.size()));
    if (!m_key) {
        // This test must come before the scramble below: raw looks at the same bytes as memo,
        // which are then changed in place.
        if (IsEncryptedMemo(raw))
            return xbase::Status::Damaged("an encrypted entry in a journal without a key");
        ScrambleMemo(memo.data(), memo.size());
        return QByteArrayView(memo.data(), qsizetype(memo.size()));
    }
    QByteArray rtf;
    if (!OpenMemo(raw, key.toLatin1(), *m_key, &rtf))
        return xbase::Status::Damaged("the entry does not decrypt");
    memo.assign(rtf.constData(), std::size_t(rtf.size()));
    return QByteArrayView(memo.data(), qsizetype(memo.size()));
}

xbase::Result<EntriesTable::Summary> EntriesTable::Summarize()
{
    Summary summary;
    summary.recordCount = m_table->RecordCount();
    auto top = m_table->Top();
    if (!top)
        return top.status();
    // In a table without entries Top and Bottom give false, and both keys stay empty. The call
    // leaves the table on another record than before.
    if (*top)
        summary.firstKey = CurrentKey();
    auto bottom = m_table->Bottom();
    if (!bottom)
        return bottom.status();
    if (*bottom)
        summary.lastKey = CurrentKey();
    return summary;
}

xbase::Status EntriesTable::PackAndCompress(CProgressWindow* progress)
{
    if (progress)
        progress->SetProgressRange(2);
    // Pack comes first, so that records marked as deleted are gone before the memo file is
    // compressed and their texts need not be kept.
    if (auto st = m_table->Pack(); !st)
        return st;
    if (progress)
        progress->SetProgressPos(1);
    if (auto st = m_table->MemoCompress(); !st)
        return st;
    if (progress)
        progress->SetProgressPos(2);
    return {};
}

namespace {

// The days of the records numbered, in date order; a record that cannot be read is left out.
QStringList DaysOf(xbase::Table& table, xbase::Field date, const std::vector<std::uint32_t>& records)
{
    QStringList days;
    for (std::uint32_t recno : records)
        if (table.Go(recno).ok())
            days << QString::fromLatin1(table.FieldText(date));
    days.sort();
    return days;
}

} // namespace

xbase::Result<EntriesTable::Damage> EntriesTable::CheckForDamage()
{
    auto checked = m_table->Check();
    if (!checked)
        return checked.status();
    Damage damage;
    // The index is damaged when it cannot be read or when its count of keys differs from the
    // records that belong in it, such as 99 keys for 100 records.
    damage.index = checked->tagUnreadable || checked->tagKeys != checked->taggedRecords;
    damage.sharedDays = DaysOf(*m_table, m_date, checked->sharedMemo);
    damage.lostDays = DaysOf(*m_table, m_date, checked->badMemo);
    // These dates are given with their record numbers, because text that is no day cannot be used
    // to find the record again.
    for (std::uint32_t recno : checked->badKey)
        if (m_table->Go(recno).ok())
            damage.badDates.push_back({recno, QString::fromLatin1(m_table->FieldText(m_date))});
    return damage;
}

QString DamagedIndexOf(const QString& basePath)
{
    auto table = EntriesTable::Open(basePath, xbase::Access::ReadOnly);
    // A damaged index can already make the open or the check fail, so both statuses go to
    // DamagedIndexPath to see whether the index is the cause. An index that opens but disagrees
    // with the table is caught by the counts further down.
    if (!table)
        return DamagedIndexPath(table.status(), basePath);
    auto checked = (*table)->Table().Check();
    if (!checked)
        return DamagedIndexPath(checked.status(), basePath);
    if (checked->tagUnreadable || checked->tagKeys != checked->taggedRecords)
        return ExistingOrAsGiven(basePath, ".CDX");
    return {};
}

QString RecoveredEntryPath(const QString& basePath, std::uint32_t record)
{
    return basePath + QStringLiteral(".recovered-%1.rtf").arg(record);
}

QByteArray RecoveredEntryKey(std::uint32_t record)
{
    // Stands in for the day when a recovered text is sealed, since its record has none. Record 42
    // gives "00000042". GiveBack and ReadRecoveredEntry must use the same form, or the file will
    // not open.
    return QByteArray::number(record).rightJustified(8, '0');
}

xbase::Result<QByteArray> ReadRecoveredEntry(const QString& basePath, std::uint32_t record, const SecretKey* journalKey)
{
    const QString path = RecoveredEntryPath(basePath, record);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return xbase::Status::NotFound(QFile::encodeName(path).toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (!journalKey) {
        if (IsEncryptedMemo(bytes))
            return xbase::Status::Damaged("an encrypted entry in a journal without a key");
        // Without a key the file is plain RTF as GiveBack wrote it. It is not scrambled as a memo
        // is, so it must not go through DecodeMemo.
        return bytes;
    }
    QByteArray rtf;
    if (!OpenMemo(bytes, RecoveredEntryKey(record), *journalKey, &rtf))
        return xbase::Status::Damaged("the recovered entry does not decrypt");
    return rtf;
}

// The text of the current record, whose DATE is no day. An encrypted memo names its day: the stored DATE, or one
// that differs from it in one digit, opens it; nothing else is tried.
std::optional<QByteArray> EntriesTable::TextOfBadDate(const QByteArray& raw, const QByteArray& date) const
{
    if (!m_key) {
        auto plain = DecodeMemo(raw, QString::fromLatin1(date), nullptr);
        return plain.ok() ? std::optional<QByteArray>(*plain) : std::nullopt;
    }
    QByteArray rtf;
    if (OpenMemo(raw, date, *m_key, &rtf))
        return rtf;
    // Tries each place with each digit, at most 80 candidates for eight characters, and skips
    // those that are no day. For "20240230" that includes "20240220" and "20240130"; the first
    // that opens the memo wins.
    for (qsizetype i = 0; i < date.size(); ++i) {
        QByteArray candidate = date;
        for (char digit = '0'; digit <= '9'; ++digit) {
            candidate[i] = digit;
            if (candidate != date && IsEntryKey(QString::fromLatin1(candidate)) &&
                OpenMemo(raw, candidate, *m_key, &rtf))
                return rtf;
        }
    }
    return std::nullopt;
}

// A record whose DATE is no day, given back: its old day when the old index knew it and it is free, else its text
// in a file of its own beside the journal (and the record goes).
xbase::Status EntriesTable::GiveBack(std::uint32_t recno, const QString& basePath,
                                     const QMap<std::uint32_t, QString>& oldKeys, RepairReport& report)
{
    if (auto st = m_table->Go(recno); !st)
        return st;
    const QByteArray date = QByteArray::fromStdString(m_table->FieldText(m_date));
    auto memo = m_table->MemoRead(m_entry);
    if (!memo)
        return memo.status();
    const QByteArray raw(memo->data(), static_cast<qsizetype>(memo->size()));
    // A record the old index did not know gives an empty string, which IsEntryKey refuses, so it
    // goes on to the recovery file.
    const QString old = oldKeys.value(recno);
    if (IsEntryKey(old)) {
        auto taken = Seek(old);
        if (!taken)
            return taken.status();
        // The old day must be free, or the journal would have two records for it, and the memo
        // must open under that day, or the restored entry would be unreadable. The memo itself is
        // not rewritten.
        if (!*taken && DecodeMemo(raw, old, m_key).ok()) {
            // Seek has moved the table, so it must return to this record before the date is
            // assigned; otherwise another entry's date would be overwritten.
            if (auto st = m_table->Go(recno); !st)
                return st;
            if (auto st = m_table->AssignText(m_date, KeyBytes(old)); !st)
                return st;
            if (auto st = m_table->Flush(); !st)
                return st;
            report.given.push_back({recno, old, {}});
            return {};
        }
    }
    std::optional<QByteArray> text = TextOfBadDate(raw, date);
    if (!text) {
        // The record stays in the table and is only reported. The status is OK, so one unreadable
        // text does not stop the repair of the others.
        report.notRead.push_back(recno);
        return {};
    }
    const QString path = RecoveredEntryPath(basePath, recno);
    const QByteArray content = m_key ? SealMemo(*text, RecoveredEntryKey(recno), *m_key) : *text;
    // Without a key, content shares its bytes with text. data() detaches first, so the wipe clears
    // a separate copy and leaves what is about to be written intact.
    sodium_memzero(text->data(), static_cast<std::size_t>(text->size()));
    xbase::Status failure;
    // The file must be written before the record is deleted below. If writing fails, the record is
    // kept and its text is not lost.
    if (content.isEmpty() || !WriteNewFile(path, content, &failure)) {
        report.notRead.push_back(recno);
        return {};
    }
    if (auto st = m_table->Go(recno); !st)
        return st;
    if (auto st = m_table->Delete(); !st)
        return st;
    if (auto st = m_table->Flush(); !st)
        return st;
    report.given.push_back({recno, {}, path});
    return {};
}

xbase::Status EntriesTable::Repair(const QString& basePath, const QMap<std::uint32_t, QString>& oldKeys,
                                   RepairReport* report, CProgressWindow* progress)
{
    RepairReport scratch;
    RepairReport& done = report ? *report : scratch;
    if (progress)
        progress->SetProgressRange(3);
    {
        // Giving back comes before Pack because the numbers in badKey and oldKeys refer to the
        // records as they are now. Pack renumbers: once record 3 is dropped, record 4 becomes 3.
        auto before = m_table->Check();
        if (!before)
            return before.status();
        for (std::uint32_t recno : before->badKey)
            if (auto st = GiveBack(recno, basePath, oldKeys, done); !st)
                return st;
    }
    if (auto st = m_table->Pack(); !st)
        return st;
    if (auto tag = m_table->TagByName("DATE"); tag)
        if (auto st = m_table->SelectTag(*tag); !st)
            return st;
    if (progress)
        progress->SetProgressPos(1);
    // A second check is needed because the record numbers of the first no longer hold after Pack.
    auto checked = m_table->Check();
    if (!checked)
        return checked.status();
    done.lostDays = DaysOf(*m_table, m_date, checked->badMemo);
    for (std::uint32_t recno : checked->badMemo) {
        if (auto st = m_table->Go(recno); !st)
            return st;
        // A memo that cannot be read is replaced by an empty one. The day stays in the journal,
        // and lostDays tells the user which days lost their text.
        if (auto st = m_table->MemoAssign(m_entry, {}); !st)
            return st;
        if (m_key) {
            // An empty entry of an encrypted journal is sealed like any other.
            const QByteArray sealed = SealMemo({}, QByteArray::fromStdString(m_table->FieldText(m_date)), *m_key);
            if (auto st = m_table->MemoAppend(
                    m_entry, std::string_view(sealed.constData(), static_cast<std::size_t>(sealed.size())));
                !st)
                return st;
        }
        if (auto st = m_table->Flush(); !st)
            return st;
    }
    if (progress)
        progress->SetProgressPos(2);
    // Runs last, when the records with bad memos have been given new ones, so the compression does
    // not have to read a broken memo.
    if (auto st = m_table->MemoCompress(); !st)
        return st;
    if (progress)
        progress->SetProgressPos(3);
    if (auto tag = m_table->TagByName("DATE"); tag)
        return m_table->SelectTag(*tag);
    return {};
}

StagedCopy::StagedCopy(QString stagingBase, std::unique_ptr<EntriesTable> source, std::unique_ptr<EntriesTable> target)
    : m_stagingBase(std::move(stagingBase)), m_source(std::move(source)), m_target(std::move(target))
{}

xbase::Result<StagedCopy> StagedCopy::Begin(const QString& stagingBase,
                                            xbase::Result<std::unique_ptr<EntriesTable>> source)
{
    WipeTableFiles(stagingBase); // what a stopped run left behind is incomplete
    // The source arrives as a Result so that a caller can pass on what Open returned. If it
    // failed, nothing has been created yet under the staging name.
    if (!source.ok())
        return source.status();
    if (xbase::Status created = EntriesTable::Create(stagingBase); !created.ok())
        return created;
    auto target = EntriesTable::Open(stagingBase);
    if (!target.ok()) {
        RemoveTableFiles(stagingBase);
        return target.status();
    }
    (*target)->SetSyncEachSave(false); // Finish syncs the staged table once it is complete
    return StagedCopy(stagingBase, std::move(source).value(), std::move(target).value());
}

// Returns an empty string on success, with the staged files left for the caller. The earliest
// failure is the one told: the caller's own, then the walk's, then that of syncing or closing.
QString StagedCopy::Finish(const xbase::Status& walked, QString failure)
{
    if (!walked.ok() && failure.isEmpty())
        failure = NoteFailure(walked);
    xbase::Status closed = m_target->Table().Sync();
    // The target is closed even if Sync failed, and a failed Sync is not hidden by a Close that
    // succeeds. Both tables are closed before the staged files are wiped.
    if (xbase::Status st = m_target->Close(); closed.ok())
        closed = std::move(st);
    (void)m_source->Close(); // it was only read
    if (!closed.ok() && failure.isEmpty())
        failure = NoteFailure(closed);
    if (!failure.isEmpty())
        WipeTableFiles(m_stagingBase);
    return failure;
}
