/*
 * Explains the rules of a batch import and asks one question, whether imported days replace
 * existing entries. It picks and reads no files itself: it ends with Continue or Cancel, and the
 * caller takes the answer from Overwrite().
 */
#include "transfer/CImportDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Word wrap lets the long texts follow the width of the dialog; without it each would ask for one
// very wide line.
QLabel* Paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The check box starts unchecked, so replacing entries has to be asked for.
CImportDlg::CImportDlg(QWidget* parent)
    : QDialog(parent), m_overwrite(new QCheckBox(
                           QStringLiteral("&Overwrite existing entries with imported data from the same day?"), this))
{
    setWindowTitle(QStringLiteral("Import"));
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Paragraph(QStringLiteral("Quillora allows you to import either text (.txt) files or Rich Text "
                                               "(.rtf) files into a journal.  Quillora will display a File Open "
                                               "dialog, where you may select one or more files to import."),
                                this));
    layout->addWidget(Paragraph(QStringLiteral("You can select multiple files in the file dialog using Ctrl+Mouse "
                                               "click and/or Shift+Mouse click."),
                                this));
    layout->addWidget(Paragraph(QStringLiteral("The files you import must each have an 8 character name in the format "
                                               "YYYYMMDD.RTF (or .TXT) which specifies the date it will be imported "
                                               "into.  For example, a file named 19980513.RTF will be imported into "
                                               "May 13, 1998."),
                                this));
    layout->addWidget(m_overwrite);
    auto* buttons = new QDialogButtonBox(this);
    // The accept role ties this button to accepted and so to QDialog::accept; Cancel gets to
    // reject the same way.
    QPushButton* ok = buttons->addButton(QStringLiteral("&Continue"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Wrapped labels can shrink to narrow, tall columns, so a least width is set.
    setMinimumWidth(420);
}

// Can be read after the dialog has closed, as the box lives as long as the dialog object. It says
// nothing about whether Continue was pressed; that is the result of exec().
bool CImportDlg::Overwrite() const
{
    return m_overwrite->isChecked();
}
