/*
 * Implements the document dialog interface with modal Qt dialogs parented to a replaceable owner.
 */
#pragma once

#include "doc/CDocDialogs.h"

#include <QPointer>
#include <QWidget>

// CDocDialogs shown as the real dialogs over an owner window.
class QtDocDialogs : public CDocDialogs
{
public:
    explicit QtDocDialogs(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    std::optional<JournalNameValues> EditJournalName(const QString& caption, const JournalNameValues& initial,
                                                     CUserPrompts& prompts) override;
    std::optional<JournalNameValues> EditNameAndPassword(const QString& caption, const JournalNameSetup& setup,
                                                         CUserPrompts& prompts) override;
    void ShowJournalInfo(const JournalInfo& info) override;

private:
    // Turns null by itself when the owner widget is destroyed, so a later dialog opens without a
    // parent instead of using a dangling pointer.
    QPointer<QWidget> m_owner;
};
