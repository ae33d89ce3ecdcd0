/*
 * Builds a read-only form of five journal values with an OK button, and gives back the text of
 * each value by its row.
 */
#include "doc/CJournalInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CJournalInfoDlg::CJournalInfoDlg(const JournalInfo& info, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Journal Information"));
    // Labels and values are paired by index, and ValueText uses the same index, so a change of
    // order must be made in both arrays.
    const QString labels[5] = {QStringLiteral("Journal file name:"), QStringLiteral("Name of journal:"),
                               QStringLiteral("Number of entries:"), QStringLiteral("Earliest entry in journal:"),
                               QStringLiteral("Last entry in journal:")};
    const QString values[5] = {info.fileName, info.name, QString::number(info.entryCount), info.earliest, info.latest};
    auto* form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        m_values[i] = new QLabel(values[i], this);
        // Lets the user select a value, such as the file name, with the mouse and copy it.
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(labels[i], m_values[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString CJournalInfoDlg::ValueText(int row) const
{
    // A row outside 0 to 4 gives an empty string instead of reading past the array.
    return row >= 0 && row < 5 ? m_values[row]->text() : QString();
}
