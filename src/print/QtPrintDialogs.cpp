/*
 * Runs the modal print dialogs and shares one printer object between the preview and the print
 * engine. The two Edit methods write the dialog's values back to the caller only when it was
 * accepted, so the result tells whether there is anything to use. Printer name and place are read
 * from the same object, so they describe the printer that Printer() returns.
 */
#include "print/QtPrintDialogs.h"

#include "print/CPageSetupDlg.h"
#include "print/CPrintJournalDlg.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

QPrinter* SessionPrinter()
{
    // Made on the first call, so the application object must exist by then. Later calls return the
    // same printer, still owned here.
    static const std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer.get();
}

QtPrintDialogs::QtPrintDialogs(CUserPrompts& prompts, CFontSpecChooser* fonts) : m_prompts(prompts), m_fonts(fonts) {}

bool QtPrintDialogs::EditPageSetup(PageSetupValues& values)
{
    CPageSetupDlg dialog(
        values, m_prompts, m_fonts,
        [this] {
            // m_help is read when the button is pressed; without one the button does nothing.
            if (m_help)
                m_help(QString::fromLatin1(kPageSetupHelpTopic));
        },
        m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}

bool QtPrintDialogs::EditPrintOptions(PrintOptions& options, const PrintDialogContext& context)
{
    CPrintJournalDlg dialog(options, context, m_prompts, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.Options();
    return true;
}

void QtPrintDialogs::ShowPreview(const std::function<void(QPagedPaintDevice&)>& paint)
{
    QPrintPreviewDialog dialog(SessionPrinter(), m_owner);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // Qt asks for the pages when the preview opens and again when its layout changes, so paint
    // must be able to run more than once. The reference to paint holds because exec returns only
    // after the preview has closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* printer) { paint(*printer); });
    dialog.exec();
}

QPagedPaintDevice* QtPrintDialogs::Printer()
{
    QPrinter* printer = SessionPrinter();
    // Without a printer in the system Qt turns its printer into a PDF writer with no file: that is no printer.
    if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName().isEmpty() || !printer->isValid())
        return nullptr;
    return printer;
}

QString QtPrintDialogs::PrinterName()
{
    const QPrinter* printer = SessionPrinter();
    const QPrinterInfo info(*printer);
    return info.description().isEmpty() ? printer->printerName() : info.description();
}

QString QtPrintDialogs::PrinterWhere()
{
    const QPrinter* printer = SessionPrinter();
    const QPrinterInfo info(*printer);
    // A printer with the location "Room 4" gives "on Room 4"; without a location the printer's
    // name takes its place.
    return QStringLiteral("on ") + (info.location().isEmpty() ? printer->printerName() : info.location());
}
