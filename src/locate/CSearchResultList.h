#pragma once

#include "locate/CDataList.h"
#include "locate/SearchResultTable.h"

// The rows of a search result table in date order: "DATE" (display format 16) and "ENTRY" (the context).
class CSearchResultList : public CDataList
{
    Q_OBJECT

public:
    explicit CSearchResultList(QWidget* parent = nullptr);
    ~CSearchResultList() override;

    void SetPath(const QString& path) { m_path = path; }
    // Opens the table of the path (read only); a table that does not open shows as empty.
    void AttachTable() override;
    // The date key of the highlighted row; empty when there is none.
    QString CurrentKey();

protected:
    void GetCellText(QString& text, int column) override;

private:
    SearchResultTable m_results;
    QString m_path;
};
