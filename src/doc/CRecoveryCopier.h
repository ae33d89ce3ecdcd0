#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

class CJournalDoc;

// Keeps a recovery copy of the entry in view while it is modified: 2 seconds after the last change, and at least
// every 30 seconds while typing goes on. The text is taken on the UI thread and written on a worker of its own,
// so typing never waits for the disk. The copy goes when the entry is saved or its changes undone; a document
// destroyed with unsaved text leaves a last copy behind.
class CRecoveryCopier : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIdleMs = 2000;
    static constexpr int kLongestMs = 30000;

    // folder is where the copies go (RecoveryFolder()); the document must outlive the copier.
    CRecoveryCopier(CJournalDoc& doc, const QString& folder);
    ~CRecoveryCopier() override;

    // Test seam: other intervals than the fixed ones.
    void SetIntervals(int idleMs, int longestMs);
    // Writes to file from now on: a copy of an earlier run that the user chose to see, so that it stays on the
    // disk until the text is saved.
    void Adopt(const QString& file);
    // Takes a copy now when the text is unsaved, and waits until every copy is on the disk (the way out).
    void Flush();
    QString File() const { return m_file; }
    // Whether a copy of the text in view is on the disk or on its way there.
    bool HasCopy() const { return m_hasCopy; }

private:
    void OnContentsChanged();
    void OnModificationChanged(bool modified);
    void TakeCopy();
    void Remove();

    CJournalDoc& m_doc;
    QString m_folder;
    QString m_file;
    QTimer m_idle;
    QTimer m_longest;
    QThreadPool m_writer;
    bool m_hasCopy = false;
};
