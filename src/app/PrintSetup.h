#pragma once

#include <QStringList>

class CUserPrompts;
class QPrintDialog;
class QPrinter;
class QWidget;

// Print Setup. Qt's print dialog has no setup form, so it is shown with everything that belongs to one print job
// turned off (print to file, page range, selection, current page, copies, collate): what remains is the printer,
// its paper and the orientation, which stay in printer for the next print until the program ends. With no printer
// on the machine there is nothing to choose: the user is told so and no dialog opens. False when nothing was
// chosen.
bool RunPrintSetup(QPrinter& printer, const QStringList& printerNames, CUserPrompts& prompts, QWidget* parent);
void ConfigurePrintSetupDialog(QPrintDialog& dialog);

inline constexpr char kNeedPrinter[] = "You need to select a printer.";
