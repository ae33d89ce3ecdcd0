#pragma once

#include "transfer/ForeignCommands.h"

#include <QDialog>

class CUserPrompts;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Import from another program": which program's journal, where it is, and what becomes of days that already
// have an entry.
class CForeignImportDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CForeignImportDlg(CUserPrompts& prompts, QWidget* parent = nullptr);

    ForeignImportChoice Choice() const;

    QComboBox* ProgramBox() const { return m_program; }
    QLineEdit* SourceEdit() const { return m_source; }
    QPushButton* BrowseButton() const { return m_browse; }
    QAbstractButton* ExistingButton(ExistingDay existing) const;

public slots:
    void accept() override;

private:
    void UpdateHint();
    void OnBrowse();
    ForeignFormat Format() const;

    CUserPrompts& m_prompts;
    QComboBox* m_program;
    QLabel* m_hint;
    QLineEdit* m_source;
    QPushButton* m_browse;
    QButtonGroup* m_existing;
};
