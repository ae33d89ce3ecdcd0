/*
 * Turns the two date texts of an export into the options' range, start first, and stops at the
 * first text that is no date. Only one message is therefore shown per call.
 */
#include "transfer/TransferDialogs.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

ExportDateField CheckExportDates(const QString& startText, const QString& endText, ExportOptions& options,
                                 CUserPrompts& prompts)
{
    // Other ranges ignore the texts, so leftover invalid input there does not block the export.
    if (options.range != ExportOptions::Range::DateRange)
        return ExportDateField::None;
    if (startText.isEmpty()) {
        options.start = JournalDate::FirstJournalDay();
    } else if (const std::optional<JournalDate> start = ParseUserDate(startText)) {
        // Stored at once, so options keeps the new start even when the end is then refused.
        options.start = *start;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid start date"));
        return ExportDateField::Start;
    }
    if (endText.isEmpty()) {
        options.end = JournalDate::LastJournalDay();
    } else if (const std::optional<JournalDate> end = ParseUserDate(endText)) {
        options.end = *end;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid end date"));
        return ExportDateField::End;
    }
    return ExportDateField::None;
}
