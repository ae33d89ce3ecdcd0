/*
 * Implements the review commands' dialog interface with Qt windows, keeping just a weak reference
 * to the owner widget.
 */
#pragma once

#include "review/ReviewCommands.h"

#include <QPointer>
#include <QWidget>

// CReviewDialogs shown as the real windows over an owner window.
class QtReviewDialogs : public CReviewDialogs
{
public:
    explicit QtReviewDialogs(QWidget* owner = nullptr) : m_owner(owner) {}

    std::optional<JournalDate> ShowOverview(const std::vector<ReviewDay>& days, const JournalFigures& figures,
                                            const JournalDate& day) override;
    std::optional<JournalDate> ChooseOnThisDay(const JournalDate& inView,
                                               const std::vector<OnThisDayEntry>& entries) override;

private:
    // Not owned. QPointer turns null when the widget is destroyed, so a call made after that opens
    // its dialog without a parent.
    QPointer<QWidget> m_owner;
};
