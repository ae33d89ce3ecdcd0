#pragma once

#include "doc/CDocDialogs.h"

#include <QDialog>

class QLabel;

// "Journal Information": file name, name, number of entries, earliest and last entry.
class CJournalInfoDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CJournalInfoDlg(const JournalInfo& info, QWidget* parent = nullptr);
    // The value shown beside the label of that row (0 to 4).
    QString ValueText(int row) const;

private:
    QLabel* m_values[5];
};
