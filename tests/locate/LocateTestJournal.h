#pragma once

#include "doc/CJournalDoc.h"
#include "support/ScriptedPrompts.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace locatetest {

// The RTF our writer gives for plain text; "\n" starts a new paragraph.
QByteArray RtfOf(const QString& text);

// A new journal in its own temporary folder, its entries written straight into the table.
class TestJournal
{
public:
    TestJournal();
    ~TestJournal();

    CJournalDoc& Doc() { return *m_doc; }
    ScriptedPrompts& Prompts() { return m_prompts; }
    QString Folder() const { return m_dir.path(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Writes entries (key, text) into the journal; false when the engine failed.
    bool Write(const std::vector<std::pair<QString, QString>>& entries);
    bool WriteRaw(const QString& key, const QByteArray& memo);
    // Gives the journal a password and turns encryption on (the journal's entries are sealed from then on); false
    // when the store refused. The caller keeps the key derivation cheap.
    bool Encrypt(const QString& password);
    QString Base() const { return m_dir.filePath(QStringLiteral("diary")); }
    // Destroys the document, as closing the journal does.
    void CloseDoc() { m_doc.reset(); }

private:
    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    std::unique_ptr<CJournalDoc> m_doc;
};

// The rows of a search result table as "key|context" with the context's trailing blanks kept.
QStringList ResultRows(const QString& tablePath);
// A result table of count rows at path: days from 1 January 2000 on, contexts "Entry n".
bool MakeResultTable(const QString& path, int count);

} // namespace locatetest
