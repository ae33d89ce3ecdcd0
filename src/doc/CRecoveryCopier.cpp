/*
 * Watches the editor's document and turns its changes into a sealed copy of the entry on disk, or
 * removes that copy. Two timers lead to one step, which builds the bytes on the calling thread and
 * queues them on a one-thread pool. Removal goes through the same queue, so a delete cannot be
 * overtaken by an earlier write.
 */
#include "doc/CRecoveryCopier.h"

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "doc/RecoveryCopy.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"

#include <QDateTime>
#include <QFile>
#include <QTextDocument>

CRecoveryCopier::CRecoveryCopier(CJournalDoc& doc, const QString& folder)
    : m_doc(doc), m_folder(folder), m_file(NewRecoveryFileName(folder, doc.CanonicalPath()))
{
    m_writer.setMaxThreadCount(1); // copies reach the disk in the order they were taken
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    m_longest.setSingleShot(true);
    m_longest.setInterval(kLongestMs);
    connect(&m_idle, &QTimer::timeout, this, &CRecoveryCopier::TakeCopy);
    connect(&m_longest, &QTimer::timeout, this, &CRecoveryCopier::TakeCopy);
    connect(doc.Editor(), &QTextDocument::contentsChanged, this, &CRecoveryCopier::OnContentsChanged);
    connect(doc.Editor(), &QTextDocument::modificationChanged, this, &CRecoveryCopier::OnModificationChanged);
}

CRecoveryCopier::~CRecoveryCopier()
{
    Flush();
}

void CRecoveryCopier::SetIntervals(int idleMs, int longestMs)
{
    m_idle.setInterval(idleMs);
    m_longest.setInterval(longestMs);
}

// The own copy is removed before the name changes, because afterwards nothing here would know that
// file.
void CRecoveryCopier::Adopt(const QString& file)
{
    if (m_hasCopy && file != m_file)
        Remove();
    m_file = file;
    m_hasCopy = true;
}

void CRecoveryCopier::Flush()
{
    if (m_idle.isActive() || m_longest.isActive())
        TakeCopy();
    m_writer.waitForDone();
}

void CRecoveryCopier::OnContentsChanged()
{
    if (!m_doc.Editor()->isModified())
        return;
    // The idle timer restarts with each change, the longest one does not: with changes every
    // second from 0 s, idle never fires and a copy is taken at 30 s.
    m_idle.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void CRecoveryCopier::OnModificationChanged(bool modified)
{
    if (!modified)
        Remove();
}

void CRecoveryCopier::TakeCopy()
{
    m_idle.stop();
    m_longest.stop();
    if (!m_doc.Editor()->isModified() || !m_doc.EntryEditable() || m_folder.isEmpty())
        return;
    RecoveryCopy copy;
    copy.journalPath = m_doc.CanonicalPath();
    copy.dayKey = FormatDateKey(m_doc.CurrentDay());
    copy.written = QDateTime::currentDateTimeUtc();
    copy.storedHash = m_doc.StoredEntryHash();
    copy.rtf = WriteRtf(*m_doc.Editor());
    const QByteArray bytes = EncodeRecoveryCopy(copy, m_doc.Store().JournalKey());
    if (bytes.isEmpty())
        return; // never plain in place of sealed
    m_hasCopy = true;
    // Captured by value, so the worker reads no member while Adopt may change m_file.
    const QString file = m_file;
    m_writer.start([file, bytes] { (void)WriteRecoveryFile(file, bytes); });
}

void CRecoveryCopier::Remove()
{
    m_idle.stop();
    m_longest.stop();
    if (!m_hasCopy)
        return;
    m_hasCopy = false;
    const QString file = m_file;
    m_writer.start([file] { QFile::remove(file); });
}
