/*
 * Goes through the recovery files of a journal being opened and settles each one: set aside,
 * removed, kept for later or shown as the day's modified entry. A file is decoded and checked
 * against the journal, then compared with the stored entry, and the user is asked only when the
 * two differ. Comparison is by content after both texts pass through the same reader and writer,
 * so a different spelling of the same RTF raises no question. The file is kept wherever the stored
 * entry could not be read or the text could not be shown.
 */
#include "doc/RecoveryOffer.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "doc/CRecoveryCopier.h"
#include "doc/RecoveryCopy.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Larger than any entry the table takes: a bigger file is no copy of ours.
constexpr qint64 kMaxRecoveryFile = qint64(1100) * 1024 * 1024;

// Loads the text into a document and writes it out again, so that two sources with the same
// content end up as the same bytes. Text that does not look like RTF is taken as UTF-8.
QByteArray Canonical(const QByteArray& text)
{
    QTextDocument doc;
    if (LooksLikeRtf(text))
        (void)ReadRtf(doc, text);
    else
        QTextCursor(&doc).insertText(QString::fromUtf8(text));
    // An empty document still counts one character, its closing paragraph mark. RTF that holds no
    // text thus becomes empty bytes and equals a day without an entry.
    if (doc.toPlainText().isEmpty() && doc.characterCount() <= 1)
        return {};
    return WriteRtf(doc);
}

} // namespace

bool SameEntryText(const QByteArray& a, const QByteArray& b)
{
    // Identical bytes settle the matter without building two documents.
    return a == b || Canonical(a) == Canonical(b);
}

// Leaves the entries table as it was found: opened here only if it was closed, and then closed
// again. On false, *rtf may already have been written and should not be used.
bool ReadStoredEntry(CJournalDoc& doc, const QString& dayKey, QByteArray* rtf)
{
    CJournalStore& store = doc.Store();
    const bool opened = !store.IsEntriesTableOpen();
    if (opened && !store.OpenEntriesTable())
        return false;
    bool ok = false;
    if (EntriesTable* table = store.Entries()) {
        const auto entry = table->ReadEntry(dayKey);
        ok = entry.ok();
        if (ok)
            *rtf = entry->value_or(QByteArray());
    }
    // The close stands first so that it runs even after a failed read; a failed close also makes
    // the result false.
    if (opened)
        ok = store.CloseEntriesTable() && ok;
    return ok;
}

void OfferRecoveryCopies(CJournalDoc& doc, CUserPrompts& prompts, const QString& folder)
{
    // This comes before the clean-up too, so a journal that refuses writes leaves the folder
    // untouched.
    if (doc.Store().WritesRefused())
        return;
    const QString journal = doc.CanonicalPath();
    RemoveStaleRecoveryTemporaries(folder, journal);
    for (const QString& file : RecoveryFilesOf(folder, journal)) {
        QFile in(file);
        RecoveryCopy copy;
        RecoveryReadResult read = RecoveryReadResult::Damaged;
        // The size is tested before the file is read into memory. A file that is too large or will
        // not open keeps the Damaged result set above.
        if (in.size() <= kMaxRecoveryFile && in.open(QIODevice::ReadOnly))
            read = DecodeRecoveryCopy(in.readAll(), doc.Store().JournalKey(), &copy);
        in.close();
        const JournalDate day = DateFromKey(copy.dayKey);
        // The day is tested here because decoding checks only for digits: 20241399 would pass
        // there. Sealed copies that the journal's key does not open are set aside as well.
        if (read != RecoveryReadResult::Ok || !RecoveryCopyBelongsTo(copy, journal) || !day.IsInJournalRange()) {
            const QString aside = SetRecoveryFileAside(file);
            prompts.ShowMessage(
                aside.isEmpty() ? QStringLiteral("A recovery copy of this journal cannot be read: %1")
                                      .arg(QDir::toNativeSeparators(file))
                                : QStringLiteral("A recovery copy of this journal cannot be read. It was moved to %1.")
                                      .arg(QDir::toNativeSeparators(QFileInfo(aside).absolutePath())));
            continue;
        }
        QByteArray stored;
        if (!ReadStoredEntry(doc, copy.dayKey, &stored))
            continue; // asked again at an opening that can read the day
        if (SameEntryText(copy.rtf, stored)) {
            QFile::remove(file);
            continue;
        }
        QString date;
        FormatDisplayDate(date, day, kTitleDisplayFormat);
        QString question =
            QStringLiteral("Quillora found text for %1 that was not saved when the program last ended. Show it?")
                .arg(date);
        // The hash tells whether the entry is still the one the typing started from; a mismatch
        // only adds a line to the question.
        if (copy.storedHash != StoredEntryHash(stored))
            question += QStringLiteral("\nThe stored entry has changed since.");
        const auto answer =
            prompts.AskThreeWay(question, CUserPrompts::Icon::Question,
                                {QStringLiteral("&Show it"), QStringLiteral("&Later"), QStringLiteral("&Discard")},
                                CUserPrompts::Answer::Yes);
        // Cancel is the answer that removes the file. Any answer but Cancel and Yes leaves it for
        // the next opening, and so does a Yes whose text could not be shown.
        if (answer == CUserPrompts::Answer::Cancel) {
            QFile::remove(file);
        } else if (answer == CUserPrompts::Answer::Yes && doc.ShowRecoveredText(day, copy.rtf, prompts)) {
            // The file stays until the text is saved or undone: the window's copier writes to it from now on.
            if (CRecoveryCopier* copier = doc.RecoveryCopier())
                copier->Adopt(file);
        }
    }
}
