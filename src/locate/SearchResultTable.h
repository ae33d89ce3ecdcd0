#pragma once

#include "xbase/Table.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The search result table of a Locate: DATE (the hit's date key) and CONTEXT (its snippet, 80 bytes), tag DATE
// without filter, rows appended in date order. One object creates, opens, fills and reads it.
class SearchResultTable
{
public:
    static constexpr int kContextWidth = 80;

    SearchResultTable() = default;
    SearchResultTable(const SearchResultTable&) = delete;
    SearchResultTable& operator=(const SearchResultTable&) = delete;
    ~SearchResultTable();

    // Creates the table at path (a name ending in ".dbf"; its index the same name ending in ".cdx"), replacing any
    // table of that name, and leaves it open with tag DATE selected.
    xbase::Status Create(const QString& path);
    // Opens the table at path with tag DATE selected. InvalidArgument when it is no search result table.
    xbase::Status Open(const QString& path, xbase::Access access = xbase::Access::ReadOnly);
    // Appends one row; the context is stored as EncodeContext gives it.
    xbase::Status Append(const QString& dateKey, const QString& context);
    // Closes the table (nothing when none is open); what the engine reports about the last writes.
    xbase::Status Close();

    bool IsOpen() const { return m_table != nullptr; }
    const QString& Path() const { return m_path; }
    xbase::Table* Table() const { return m_table.get(); }
    // The current row's date key and context (decoded, with its trailing blanks); empty without a current row.
    QString CurrentKey() const;
    QString CurrentContext() const;

private:
    xbase::Status Bind();

    std::unique_ptr<xbase::Table> m_table;
    xbase::Field m_date;
    xbase::Field m_context;
    QString m_path;
};

// CONTEXT's bytes for a snippet: Windows-1252 when every character has a byte there, else UTF-8 cut at a character
// boundary to at most 80 bytes. The engine pads it with blanks; DecodeHeaderText reads it back.
QByteArray EncodeContext(const QString& context);
