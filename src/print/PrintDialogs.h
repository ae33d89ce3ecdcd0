#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;
struct PageSetupValues;
struct PrintOptions;

// The font dialog of the page settings (face, style, size, underline; no colour or strike-out). Nothing on Cancel.
class CFontSpecChooser
{
public:
    virtual ~CFontSpecChooser() = default;
    virtual std::optional<QFont> ChooseFont(const QFont& initial) = 0;
};

// What the print options dialog may do besides editing the options.
struct PrintDialogContext
{
    // The Page Setup button: the page setup of the journal, stored at once.
    std::function<void()> pageSetup;
    // The Topic List button: a topic filter text from the journal's topics, or nothing on Cancel. Without it the
    // button stays disabled.
    std::function<std::optional<QString>()> topicList;
    // Print Preview asks with "Print to" fixed to the printer.
    bool printerOnly = false;
};

// The program's current printer: the one chosen with Print Setup, else the system's default.
class CPrinterAccess
{
public:
    virtual ~CPrinterAccess() = default;
    // Null when the system has no printer.
    virtual QPagedPaintDevice* Printer() = 0;
    // The printing window's lines for it: its name, and "on " with its location or queue name.
    virtual QString PrinterName() = 0;
    virtual QString PrinterWhere() = 0;
};

// The dialogs of page setup and printing, so that the logic never touches a widget. The Qt implementation lives in
// quillora_print_engine_dialogs; tests script it.
class CPrintDialogs
{
public:
    virtual ~CPrintDialogs() = default;
    // "Page Setup" over values; false on Cancel (values are then as they came in).
    virtual bool EditPageSetup(PageSetupValues& values) = 0;
    // "Print your journal"; false on Cancel. Its "&Print" runs CheckPrintOptions.
    virtual bool EditPrintOptions(PrintOptions& options, const PrintDialogContext& context) = 0;
    virtual CPrinterAccess& Printers() = 0;
    // Print Preview: shows the pages that paint draws on the device it is given (once per layout of the preview).
    // True when the user asked to print from it: the caller then runs the Print command.
    virtual bool ShowPreview(const std::function<void(QPagedPaintDevice&)>& paint) = 0;
};
