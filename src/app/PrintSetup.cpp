#include "app/PrintSetup.h"

#include "base/CUserPrompts.h"

#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>

void ConfigurePrintSetupDialog(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    // Qt has no option for the number of copies: its box (with collate and reverse order) goes, found by the
    // name Qt's own dialog gives it; a dialog of another make keeps what it has.
    if (auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
        if (auto* box = qobject_cast<QGroupBox*>(copies->parentWidget()))
            box->hide();
        else
            copies->setEnabled(false);
    }
}

bool RunPrintSetup(QPrinter& printer, const QStringList& printerNames, CUserPrompts& prompts, QWidget* parent)
{
    if (printerNames.isEmpty()) {
        prompts.ShowMessage(QString::fromLatin1(kNeedPrinter));
        return false;
    }
    // A file target (a previous job's) is not a printer to choose from.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        printer.setOutputFormat(QPrinter::NativeFormat);
    if (!printerNames.contains(printer.printerName()))
        printer.setPrinterName(printerNames.front());
    QPrintDialog dialog(&printer, parent);
    ConfigurePrintSetupDialog(dialog);
    // Copies belong to a print job, not to the setup.
    printer.setCopyCount(1);
    return dialog.exec() == QDialog::Accepted;
}
