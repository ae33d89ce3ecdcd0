#pragma once

#include "locate/LocateSearch.h"

#include <QPointer>
#include <QWidget>

// CLocateDialogs shown as the real dialogs over an owner window.
class QtLocateDialogs : public CLocateDialogs
{
public:
    explicit QtLocateDialogs(QWidget* owner = nullptr) : m_owner(owner) {}

    std::optional<LocateCriteria> EditCriteria(CUserPrompts& prompts) override;
    std::optional<JournalDate> ChooseSearchResult(const QString& tablePath) override;

private:
    QPointer<QWidget> m_owner;
};
