#pragma once

#include "print/PrintDialogs.h"

#include <QPointer>

#include <functional>

class CUserPrompts;
class QPrinter;
class QWidget;

// The program's current printer, kept until the program ends: the one chosen with Print Setup, else the system's
// default printer.
QPrinter* SessionPrinter();

// The Qt side of the page setup and print dialogs, and the current printer for the print engine.
class QtPrintDialogs : public CPrintDialogs, public CPrinterAccess
{
public:
    // prompts and fonts must outlive the dialogs; fonts may be null (the Font buttons then do nothing).
    QtPrintDialogs(CUserPrompts& prompts, CFontSpecChooser* fonts);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Opens the help at a topic (the page setup dialog's Help button).
    void SetHelp(std::function<void(const QString& topic)> help) { m_help = std::move(help); }

    bool EditPageSetup(PageSetupValues& values) override;
    bool EditPrintOptions(PrintOptions& options, const PrintDialogContext& context) override;
    CPrinterAccess& Printers() override { return *this; }
    bool ShowPreview(const std::function<void(QPagedPaintDevice&)>& paint) override;

    QPagedPaintDevice* Printer() override;
    QString PrinterName() override;
    QString PrinterWhere() override;

private:
    CUserPrompts& m_prompts;
    CFontSpecChooser* m_fonts;
    QPointer<QWidget> m_owner;
    std::function<void(const QString&)> m_help;
};

// Help topic of the page setup dialog.
inline constexpr char kPageSetupHelpTopic[] = "page-setup";
