#pragma once

#include "print/PrintDialogs.h"
#include "print/PrintOptions.h"

#include <QDialog>

class CUserPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Print your journal": what to print, which topics, the options and where to. "&Print" checks the fields
// (CheckPrintOptions) and closes only when they are sound.
class CPrintJournalDlg : public QDialog
{
    Q_OBJECT

public:
    CPrintJournalDlg(const PrintOptions& options, const PrintDialogContext& context, CUserPrompts& prompts,
                     QWidget* parent = nullptr);

    // The options as "&Print" read them.
    const PrintOptions& Options() const { return m_options; }

    void accept() override;

private:
    void UpdateEnabling();
    void StepPage(int step);

    PrintDialogContext m_context;
    CUserPrompts& m_prompts;
    PrintOptions m_options;
    QRadioButton* m_what[3];
    QLabel* m_startLabel;
    QLineEdit* m_start;
    QLabel* m_endLabel;
    QLineEdit* m_end;
    QRadioButton* m_topicMode[3];
    QLineEdit* m_topicFilter;
    QPushButton* m_topicList;
    QCheckBox* m_newPage;
    QCheckBox* m_topicNames;
    QLineEdit* m_startingPage;
    QComboBox* m_printTo;
};
