#pragma once

#include <QDialog>

class QCheckBox;

// "Import": what a batch import expects of its files, and whether it replaces existing entries.
class CImportDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CImportDlg(QWidget* parent = nullptr);

    bool Overwrite() const;
    QCheckBox* OverwriteBox() const { return m_overwrite; }

private:
    QCheckBox* m_overwrite;
};
