#include "print/QtPrintDialogs.h"

#include "print/CPageSetupDlg.h"
#include "print/CPrintJournalDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <memory>

QPrinter* SessionPrinter()
{
    static const std::unique_ptr<QPrinter> printer = [] {
        auto made = std::make_unique<QPrinter>(QPrinter::HighResolution);
        made->setDocName(QStringLiteral("Journal")); // the name of the job in the printer's queue
        return made;
    }();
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

bool QtPrintDialogs::ShowPreview(const std::function<void(QPagedPaintDevice&)>& paint)
{
    QPrintPreviewDialog dialog(SessionPrinter(), m_owner);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* printer) { paint(*printer); });
    // Pages are read at a size that shows them: two thirds of the screen at least.
    if (const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen())
        dialog.resize(dialog.size().expandedTo(screen->availableGeometry().size() * 2 / 3));
    // The preview's own Print button would print through Qt's dialog (a PDF into the home folder, readable by
    // all): it closes the preview and asks for our Print command instead.
    bool printAsked = false;
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        QObject::disconnect(action, &QAction::triggered, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&dialog, &printAsked] {
            printAsked = true;
            dialog.accept();
        });
    }
    dialog.exec();
    return printAsked;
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
