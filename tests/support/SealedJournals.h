#pragma once

// Encrypted journals for the tests of the modules above the store: cheap keys, and memos read, damaged or moved
// straight in the table's files.

#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/JournalKey.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

namespace sealed {

// While it lives, the key records the store writes take the least derivation libsodium allows.
class CheapKeys
{
public:
    CheapKeys() : m_saved(CJournalStore::newKeyCost) { CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory}; }
    ~CheapKeys() { CJournalStore::newKeyCost = m_saved; }
    CheapKeys(const CheapKeys&) = delete;
    CheapKeys& operator=(const CheapKeys&) = delete;

private:
    KeyCost m_saved;
};

// Every day's memo as the file holds it.
inline std::map<QString, QByteArray> RawMemos(const QString& base)
{
    std::map<QString, QByteArray> out;
    auto table = EntriesTable::Open(base, xbase::Access::ReadOnly);
    if (!table.ok())
        return out;
    (void)(*table)->Walk([&](const QString& key) {
        auto memo = (*table)->Table().MemoRead((*table)->EntryField());
        out[key] = memo.ok() ? QByteArray::fromStdString(*memo) : QByteArray();
        return true;
    });
    (void)(*table)->Close();
    return out;
}

// Replaces the memo of day key with bytes, as they are, in the journal's files (no lock, no key).
inline bool PutRawMemo(const QString& base, const QString& key, const QByteArray& bytes)
{
    auto table = EntriesTable::Open(base);
    if (!table.ok())
        return false;
    auto found = (*table)->Seek(key);
    bool ok =
        found.ok() && *found &&
        (*table)->Table().MemoAssign((*table)->EntryField(), std::string_view(bytes.constData(), bytes.size())).ok();
    ok = (*table)->Table().Flush().ok() && ok;
    return (*table)->Close().ok() && ok;
}

// Flips one byte in the middle of the day's memo.
inline bool AlterMemo(const QString& base, const QString& key)
{
    QByteArray memo = RawMemos(base)[key];
    if (memo.isEmpty())
        return false;
    memo[memo.size() / 2] = char(memo[memo.size() / 2] ^ 0x01);
    return PutRawMemo(base, key, memo);
}

// Gives day to the memo of day from, as a memo moved to another day would be.
inline bool MoveMemo(const QString& base, const QString& from, const QString& to)
{
    const QByteArray memo = RawMemos(base)[from];
    return !memo.isEmpty() && PutRawMemo(base, to, memo);
}

} // namespace sealed
