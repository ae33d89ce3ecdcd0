/*
 * Builds throwaway journals for the locate tests and makes or reads the search result tables they
 * compare. A TestJournal creates its document in a temporary folder, and entries go straight into
 * the store's table as RTF from RtfOf. Failures come back as false or as a marker row, so that a
 * test can assert on them.
 */
#include "locate/LocateTestJournal.h"

#include "dates/DateText.h"
#include "locate/SearchResultTable.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"

#include <QTextDocument>

namespace locatetest {

QByteArray RtfOf(const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return WriteRtf(doc);
}

TestJournal::TestJournal() : m_doc(std::make_unique<CJournalDoc>(m_prompts))
{
    (void)m_doc->OnNewDocument({m_dir.filePath(QStringLiteral("diary.qlb")), QStringLiteral("Test"), {}}, m_prompts);
    // Forgets what creating the journal prompted, so that a test finds only messages of its own.
    m_prompts.Clear();
}

TestJournal::~TestJournal() = default;

bool TestJournal::Write(const std::vector<std::pair<QString, QString>>& entries)
{
    for (const auto& [key, text] : entries) {
        if (!WriteRaw(key, RtfOf(text)))
            return false;
    }
    return true;
}

bool TestJournal::WriteRaw(const QString& key, const QByteArray& memo)
{
    CJournalStore& store = m_doc->Store();
    if (!store.OpenEntriesTable())
        return false;
    const bool ok = store.Entries()->WriteEntry(key, memo).ok();
    // The close stands first in the condition so that a failed write still closes the table.
    return store.CloseEntriesTable() && ok;
}

bool TestJournal::Encrypt(const QString& password)
{
    CJournalStore& store = m_doc->Store();
    // With encryption already on, the password is not looked at.
    if (store.IsEncrypted())
        return true;
    return store.SetPassword(password) && store.WriteHeader() && store.SwitchEncryption(true, password);
}

QStringList ResultRows(const QString& tablePath)
{
    QStringList rows;
    SearchResultTable table;
    // The marker row keeps a table that would not open apart from an empty one.
    if (!table.Open(tablePath).ok())
        return {QStringLiteral("<no table>")};
    auto on = table.Table()->Top();
    while (on.ok() && *on) {
        rows << table.CurrentKey() + QLatin1Char('|') + table.CurrentContext();
        auto moved = table.Table()->Skip(1);
        on = moved.ok() && *moved == xbase::SkipResult::Moved;
    }
    return rows;
}

bool MakeResultTable(const QString& path, int count)
{
    SearchResultTable table;
    if (!table.Create(path).ok())
        return false;
    const JournalDate first(2000, 1, 1);
    for (int n = 1; n <= count; ++n) {
        // Key and context run together: n = 32 gives 1 February 2000 and "Entry 32".
        if (!table.Append(FormatDateKey(first + (n - 1)), QStringLiteral("Entry %1").arg(n)).ok())
            return false;
    }
    return table.Close().ok();
}

} // namespace locatetest
