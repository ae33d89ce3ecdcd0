#pragma once

#include "editor/EntrySearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Find" and "Replace": find what, match whole word only, match case, and (Find) the direction; Replace adds
// replace with, Replace and Replace All. Modeless; the view acts on its signals.
class CFindReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Kind
    {
        Find,
        Replace,
    };

    CFindReplaceDlg(Kind kind, const FindOptions& initial, QWidget* parent = nullptr);

    FindOptions Options() const;
    QString ReplaceWith() const;
    Kind DialogKind() const { return m_replace ? Kind::Replace : Kind::Find; }

    QLineEdit* FindWhat() const { return m_findWhat; }
    QLineEdit* ReplaceEdit() const { return m_replaceWith; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QRadioButton* UpButton() const { return m_up; }
    QPushButton* FindNextButton() const { return m_findNext; }
    QPushButton* ReplaceButton() const { return m_replaceOne; }
    QPushButton* ReplaceAllButton() const { return m_replaceAll; }

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    bool m_replace;
    QLineEdit* m_findWhat = nullptr;
    QLineEdit* m_replaceWith = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
};
