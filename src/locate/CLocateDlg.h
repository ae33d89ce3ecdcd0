#pragma once

#include "locate/LocateCriteria.h"

#include <QDialog>

class CUserPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Locate text in journal": the four word and phrase fields, the whole journal or a range of dates, and match case.
class CLocateDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CLocateDlg(CUserPrompts& prompts, QWidget* parent = nullptr);

    // The criteria as the fields hold them; after OK, with the range's days filled in.
    const LocateCriteria& Criteria() const { return m_criteria; }

    QLineEdit* AllWordsEdit() const { return m_all; }
    QLineEdit* AnyWordsEdit() const { return m_any; }
    QLineEdit* NoneWordsEdit() const { return m_none; }
    QLineEdit* PhraseEdit() const { return m_phrase; }
    QRadioButton* EntireJournalRadio() const { return m_entire; }
    QRadioButton* RangeRadio() const { return m_rangeRadio; }
    QLineEdit* StartEdit() const { return m_start; }
    QLineEdit* EndEdit() const { return m_end; }
    QCheckBox* MatchCaseCheck() const { return m_matchCase; }

public slots:
    void accept() override;

private:
    void EnableDates();
    void ReadFields();

    CUserPrompts& m_prompts;
    LocateCriteria m_criteria;
    QLineEdit* m_all;
    QLineEdit* m_any;
    QLineEdit* m_none;
    QLineEdit* m_phrase;
    QRadioButton* m_entire;
    QRadioButton* m_rangeRadio;
    QLabel* m_startLabel;
    QLineEdit* m_start;
    QLabel* m_endLabel;
    QLineEdit* m_end;
    QCheckBox* m_matchCase;
};
