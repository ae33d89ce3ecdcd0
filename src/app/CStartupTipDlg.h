#pragma once

#include "app/TipOfTheDay.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// "Tip of the Day": one tip from the tips file under "Did you know...". Only "&Close" records the check box;
// Escape or the close box leave "StartUp" as it was. The file position is kept whichever way it ends.
class CStartupTipDlg : public QDialog
{
    Q_OBJECT

public:
    CStartupTipDlg(QSettings& settings, const QString& tipsPath, CUserPrompts& prompts, QWidget* parent = nullptr);

    bool ShowAtStartup() const { return m_model.ShowAtStartup(); }
    QCheckBox* ShowTipsBox() const { return m_showTips; }
    QPushButton* NextTipButton() const { return m_next; }
    QPushButton* CloseButton() const { return m_close; }
    QString ShownTip() const;

private:
    void ShowTip();
    void OnClose();

    CTipOfTheDay m_model;
    QLabel* m_tip;
    QCheckBox* m_showTips;
    QPushButton* m_next;
    QPushButton* m_close;
};
