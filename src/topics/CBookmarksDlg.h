#pragma once

#include "topics/TopicList.h"

#include <QDialog>

class CBookmarkListBox;
class CCaptionButton;
class CUserPrompts;
class QLabel;

// "Bookmarks": the journal's bookmarks as "Description (Mar 4, 1998)" under the type-ahead echo line, and the
// buttons Go To, Add, Edit, Delete and Close. Add marks the day in view when the dialog opened. Every change is
// saved as it is made. Calling order: construct, SetDayKey, LoadBookmarkFile, exec, then DayKey on accept.
class CBookmarksDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CBookmarksDlg(CUserPrompts& prompts, QWidget* owner = nullptr);

    void SetDayKey(const QString& key) { m_dayKey = key; }
    void LoadBookmarkFile(const QString& path);
    // Before exec the day in view; after Go To the highlighted bookmark's day (empty when its date is none).
    const QString& DayKey() const { return m_dayKey; }

    CBookmarkList& Model() { return m_model; }
    CBookmarkListBox* List() const { return m_list; }
    QLabel* Echo() const { return m_echo; }
    CCaptionButton* GoToButton() const { return m_goTo; }
    CCaptionButton* AddButton() const { return m_add; }
    CCaptionButton* EditButton() const { return m_edit; }
    CCaptionButton* DeleteButton() const { return m_delete; }
    CCaptionButton* CloseButton() const { return m_close; }

    void accept() override;

private:
    void FillList(int row);
    void Apply(std::optional<int> row);

    CBookmarkList m_model;
    QString m_dayKey;
    CBookmarkListBox* m_list = nullptr;
    QLabel* m_echo = nullptr;
    CCaptionButton* m_goTo = nullptr;
    CCaptionButton* m_add = nullptr;
    CCaptionButton* m_edit = nullptr;
    CCaptionButton* m_delete = nullptr;
    CCaptionButton* m_close = nullptr;
};
