#pragma once

#include "app/AppSettings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;

// The Options dialog: start-up preferences and the arrangement of journal windows after opening one.
class COptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit COptionsDlg(QWidget* parent = nullptr);

    // Check boxes checked for 1 ("Maximized") or nonzero ("OpenLastJournals"); no radio button for an
    // arrangement outside 0 to 3.
    void SetValues(const StartupSettings& values);
    // The controls as values: check boxes as 1 or 0, the radio group as 0 to 3, or -1 with none chosen.
    StartupSettings Values() const;

    QCheckBox* OpenLastBox() const { return m_openLast; }
    QCheckBox* MaximizeBox() const { return m_maximize; }
    QButtonGroup* TilingGroup() const { return m_tiling; }
    QCheckBox* SpellingBox() const { return m_spelling; }
    QCheckBox* OnThisDayBox() const { return m_onThisDay; }

private:
    QCheckBox* m_openLast;
    QCheckBox* m_maximize;
    QButtonGroup* m_tiling;
    QCheckBox* m_spelling;
    QCheckBox* m_onThisDay;
    QCheckBox* m_recovery;
};
