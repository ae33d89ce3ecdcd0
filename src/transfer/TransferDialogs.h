#pragma once

#include "transfer/ExportFiles.h"

#include <QString>

#include <optional>

class CUserPrompts;

// The dialogs of import and export, so that the commands' logic never touches a widget. The Qt implementation
// lives in quillora_transfer_dialogs; tests script it.
class CTransferDialogs
{
public:
    virtual ~CTransferDialogs() = default;
    // CImportDlg: the overwrite box on Continue, empty optional on Cancel.
    virtual std::optional<bool> AskImportOverwrite() = 0;
    // CExportDlg for the journal whose topic file is topicFilePath (for Topic List): empty optional on Cancel. OK
    // runs CheckExportDates.
    virtual std::optional<ExportOptions> EditExportOptions(const QString& topicFilePath, CUserPrompts& prompts) = 0;
};

// What OK in the export dialog does with the date texts in range mode: an empty start is 1 January 100 and an
// empty end 31 December 9999, anything else must be a date. Shows "Invalid start date" or "Invalid end date" and
// says which field is wrong; the dialog then stays open with the focus there.
enum class ExportDateField
{
    None,
    Start,
    End
};
ExportDateField CheckExportDates(const QString& startText, const QString& endText, ExportOptions& options,
                                 CUserPrompts& prompts);
