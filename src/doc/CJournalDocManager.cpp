/*
 * Holds the list of open journals and takes New and Open through one common ending. Either command
 * builds a document and lets that document create or open its journal; only on success does Adopt
 * put it on the list and announce it. Open first searches the list by canonical header path, so a
 * second request for the same file brings the open document forward. A document leaves the list
 * through its own closeRequested signal, which is also how CloseAll empties it.
 */
#include "doc/CJournalDocManager.h"

#include "base/CUserPrompts.h"
#include "dates/TextHelpers.h"
#include "doc/CDocDialogs.h"
#include "doc/CJournalDoc.h"
#include "doc/CRecoveryCopier.h"
#include "doc/RecoveryCopy.h"
#include "doc/RecoveryOffer.h"
#include "store/JournalFiles.h"

#include <QFileInfo>

#include <algorithm>

QString CanonicalHeaderPath(const QString& path)
{
    // The extension is replaced first, so diary.dbf and diary.qlb in one folder lead to the same
    // header file.
    const QString qlb = ChangeExtension(path, u"qlb");
    const std::optional<QString> found = FindJournalFile(qlb);
    return found ? QFileInfo(*found).canonicalFilePath() : QString();
}

CJournalDocManager::CJournalDocManager(CUserPrompts& prompts, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_recoveryFolder(RecoveryFolderPath())
{}

CJournalDocManager::~CJournalDocManager() = default;

CJournalDoc* CJournalDocManager::NewJournal(CDocDialogs& dialogs)
{
    const std::optional<JournalNameValues> values =
        dialogs.EditNameAndPassword(QStringLiteral("Create a New Journal"), JournalNameSetup{}, m_prompts);
    if (!values)
        return nullptr;
    QString path;
    for (;;) {
        path = m_prompts.SaveFileName(QStringLiteral("Enter filename for new journal"), QString(),
                                      QStringLiteral("Quillora file (*.qlb *.QLB)"));
        if (path.isEmpty())
            return nullptr;
        path = ChangeExtension(path, u"qlb");
        // Any name there counts, a link that leads nowhere included: a new journal never takes its place.
        if (!FindJournalFile(path) && !QFileInfo(path).isSymLink())
            break;
        m_prompts.ShowMessage(QStringLiteral("A journal with that filename already exists."));
    }
    auto* doc = new CJournalDoc(m_prompts, this);
    // A document that fails here was never adopted: it is on no list and nothing was announced, so
    // a plain delete is enough.
    if (!doc->OnNewDocument(NewJournalRequest{path, values->name, values->password, values->encrypt}, m_prompts)) {
        delete doc;
        return nullptr;
    }
    Adopt(doc);
    return doc;
}

CJournalDoc* CJournalDocManager::FindOpen(const QString& path) const
{
    const QString canonical = CanonicalHeaderPath(path);
    // Without this test a path that has no file would match a listed document whose own canonical
    // path is empty.
    if (canonical.isEmpty())
        return nullptr;
    const auto it =
        std::find_if(m_docs.begin(), m_docs.end(), [&](CJournalDoc* doc) { return doc->CanonicalPath() == canonical; });
    return it == m_docs.end() ? nullptr : *it;
}

CJournalDoc* CJournalDocManager::OpenJournal(const QString& path)
{
    if (CJournalDoc* open = FindOpen(path)) {
        emit activateRequested(open);
        return open;
    }
    auto* doc = new CJournalDoc(m_prompts, this);
    if (!doc->OnOpenDocument(path, m_prompts)) {
        delete doc;
        return nullptr;
    }
    Adopt(doc);
    return doc;
}

void CJournalDocManager::OfferRecoveryCopies(CJournalDoc& doc)
{
    ::OfferRecoveryCopies(doc, m_prompts, m_recoveryFolder);
}

void CJournalDocManager::SetRecoveryCopies(const QString& folder)
{
    // Kept as well as passed on, because Adopt gives it to documents that join later.
    m_copiesFolder = folder;
    for (CJournalDoc* doc : m_docs)
        doc->SetRecoveryCopies(folder);
}

void CJournalDocManager::Adopt(CJournalDoc* doc)
{
    doc->SetRecoveryCopies(m_copiesFolder);
    m_docs.push_back(doc);
    // The document is off the list before documentClosing goes out, so receivers no longer find it
    // in Documents(). It is still inside its own signal at this point, hence deleteLater instead
    // of delete.
    connect(doc, &CJournalDoc::closeRequested, this, [this, doc] {
        m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
        emit documentClosing(doc);
        doc->deleteLater();
    });
    emit recentFileAdded(doc->PathName());
    emit documentAdded(doc);
}

bool CJournalDocManager::CloseAll()
{
    // Closing a document erases it from m_docs, which would invalidate a loop over the member
    // itself.
    const std::vector<CJournalDoc*> docs = m_docs;
    bool all = true;
    // The call stands left of && so that it runs even after an earlier refusal: if the second of
    // three stays open, the third is still closed and the result is false.
    for (CJournalDoc* doc : docs)
        all = doc->OnCloseDocument(m_prompts) && all;
    return all;
}

bool CJournalDocManager::SaveEveryEntry(const std::function<void(CJournalDoc& doc, const QString& reason)>& unsaved)
{
    bool all = true;
    for (CJournalDoc* doc : std::vector<CJournalDoc*>(m_docs)) {
        if (doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr))
            continue;
        all = false;
        // The text goes to its recovery copy now, so that the next start offers it back.
        if (CRecoveryCopier* copier = doc->RecoveryCopier())
            copier->Flush();
        if (unsaved)
            unsaved(*doc, doc->SaveFailureText());
    }
    return all;
}
