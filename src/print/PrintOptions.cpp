/*
 * Turns what was typed in the print dialog into checked values, stopping at the first bad field,
 * so one call shows at most one message. The starting page is checked for every choice of what to
 * print, the dates only for DateRange. Values accepted before a refusal are already in options,
 * which is complete only when None is returned.
 */
#include "print/PrintOptions.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

PrintOptionsField CheckPrintOptions(PrintOptions& options, const QString& startingPageText, CUserPrompts& prompts)
{
    bool ok = false;
    // Empty text, "2.5" and numbers beyond 64 bits leave ok false and get the integer message.
    // 1000001 parses and gets the range message, and that check also keeps the cast to int
    // lossless.
    const qlonglong page = startingPageText.trimmed().toLongLong(&ok);
    if (!ok) {
        prompts.ShowMessage(QStringLiteral("Please enter an integer."));
        return PrintOptionsField::StartingPage;
    }
    if (page < kMinStartingPage || page > kMaxStartingPage) {
        prompts.ShowMessage(
            QStringLiteral("Please enter an integer between %1 and %2.").arg(kMinStartingPage).arg(kMaxStartingPage));
        return PrintOptionsField::StartingPage;
    }
    options.startingPage = static_cast<int>(page);
    if (options.what != PrintOptions::DateRange)
        return PrintOptionsField::None;

    if (options.startText.trimmed().isEmpty()) {
        options.startDate = JournalDate(100, 1, 1);
    } else if (const auto day = ParseUserDate(options.startText)) {
        options.startDate = *day;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid start date"));
        return PrintOptionsField::StartDate;
    }
    if (options.endText.trimmed().isEmpty()) {
        options.endDate = JournalDate(9999, 12, 31);
    } else if (const auto day = ParseUserDate(options.endText)) {
        options.endDate = *day;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid end date"));
        return PrintOptionsField::EndDate;
    }
    return PrintOptionsField::None;
}
