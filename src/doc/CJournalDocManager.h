#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CDocDialogs;
class CJournalDoc;
class CUserPrompts;

// The canonical path of a journal's existing header file, from any path of it; empty when there is none.
QString CanonicalHeaderPath(const QString& path);

// The open journals of the application: the New and Open commands, and the rule that one journal is open at most
// once (by the canonical path of its header file). The application makes a window for each document added and
// takes it away when the document asks to close.
class CJournalDocManager : public QObject
{
    Q_OBJECT

public:
    // prompts is handed to every document's store; it must outlive the manager.
    explicit CJournalDocManager(CUserPrompts& prompts, QObject* parent = nullptr);
    ~CJournalDocManager() override;

    // New (57600): name and password, then the file name (again while a journal of that name exists). Returns
    // the new document, or nullptr when cancelled or when the journal could not be made.
    CJournalDoc* NewJournal(CDocDialogs& dialogs);
    // Open (57601 and every other way a path comes in). A journal that is open already is only activated
    // (activateRequested) and returned. nullptr when it does not open; its messages have been shown.
    CJournalDoc* OpenJournal(const QString& path);
    // The document of an open journal, given any path of it; nullptr when it is not open.
    CJournalDoc* FindOpen(const QString& path) const;

    const std::vector<CJournalDoc*>& Documents() const { return m_docs; }
    // Recovery copies of the entries being typed, in folder (RecoveryFolder()): for the documents open and those
    // to come. An empty folder turns them off. Copies of earlier runs are offered at every opening either way.
    void SetRecoveryCopies(const QString& folder);
    // Offers the copies of doc's journal that earlier runs left (OfferRecoveryCopies), once its window shows.
    void OfferRecoveryCopies(CJournalDoc& doc);
    // Where copies are looked for (RecoveryFolderPath() unless a test says otherwise).
    void SetRecoveryFolder(const QString& folder) { m_recoveryFolder = folder; }
    // Closes every document (each saves its entry), as Close All and Exit do; false when one stays open because
    // its entry could not be saved.
    bool CloseAll();
    // The way out when the session ends (a signal, the desktop's request to save): the entry in view of every open
    // journal is saved as moving to another day saves it, asking nothing. An entry that cannot be saved has its
    // recovery copy written at once and is handed to unsaved with the reason; it stays modified. False when one
    // could not be saved.
    bool SaveEveryEntry(const std::function<void(CJournalDoc& doc, const QString& reason)>& unsaved);

signals:
    // A document was made or opened: give it a window, then arrange the windows.
    void documentAdded(CJournalDoc* doc);
    // The document's window should come to the front.
    void activateRequested(CJournalDoc* doc);
    // The journal's header file goes to the top of the recent-file list.
    void recentFileAdded(const QString& path);
    // The document is closing; its window goes and the document is deleted later.
    void documentClosing(CJournalDoc* doc);

private:
    void Adopt(CJournalDoc* doc);

    CUserPrompts& m_prompts;
    std::vector<CJournalDoc*> m_docs;
    QString m_copiesFolder;   // where the open documents keep their copies; empty: none
    QString m_recoveryFolder; // where an opening looks for copies of earlier runs
};
