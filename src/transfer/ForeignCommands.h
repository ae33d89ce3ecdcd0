#pragma once

#include "transfer/ExportFiles.h"
#include "transfer/ForeignImport.h"

#include <optional>

class CJournalDoc;
class CUserPrompts;

// What "Import from another program..." asks.
struct ForeignImportChoice
{
    ForeignFormat format = ForeignFormat::RedNotebook;
    QString source;
    ExistingDay existing = ExistingDay::Skip;
};

// What "Export as Markdown or HTML..." asks: the kind, and the days and topics as the export dialog has them
// (its format is not used).
struct BookExportChoice
{
    enum class Kind
    {
        Markdown,
        Html,
    };
    Kind kind = Kind::Markdown;
    ExportOptions options;
};

// The dialogs of the two commands; the Qt ones are in quillora_transfer_foreign_dialogs, tests script them.
class CForeignTransferDialogs
{
public:
    virtual ~CForeignTransferDialogs() = default;
    virtual std::optional<ForeignImportChoice> AskForeignImport(CUserPrompts& prompts) = 0;
    // OK runs CheckExportDates in range mode.
    virtual std::optional<BookExportChoice> EditBookExport(const QString& topicFilePath, CUserPrompts& prompts) = 0;
};

// Import from another program: the choice, the source read (a source refused is told and nothing written), the
// preview with Yes to go on (No writes nothing), then the import in a wait window with Cancel, and what it did.
void ImportFromAnotherProgram(CJournalDoc& doc, CUserPrompts& prompts, CForeignTransferDialogs& dialogs);

// Export as Markdown (a folder) or as one HTML book (a file).
void ExportAsMarkdownOrHtml(CJournalDoc& doc, CUserPrompts& prompts, CForeignTransferDialogs& dialogs);

// The message at the end of an import.
QString ForeignImportResult(const ForeignImportSummary& summary, const QString& listPath);
