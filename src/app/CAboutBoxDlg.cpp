/*
 * Builds the fixed-size About box in its constructor: icon, name and OK button on top, a line and
 * the notices below, with OK closing the dialog as accepted.
 */
#include "app/CAboutBoxDlg.h"

#include "app/ProgramPictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutBoxDlg::CAboutBoxDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quillora"));

    auto* icon = new QLabel(this);
    icon->setPixmap(DrawProgramIcon(48, devicePixelRatioF()));
    icon->setAccessibleName(QStringLiteral("Quillora's icon"));
    // QUILLORA_VERSION_TEXT must be a string literal, as it is joined to its neighbours when
    // compiled. The b tag makes the label show rich text; the notices have no tags, so their line
    // breaks hold.
    auto* name = new QLabel(QStringLiteral("<b>Quillora</b> Version " QUILLORA_VERSION_TEXT), this);
    name->setObjectName(QStringLiteral("NameAndVersion"));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setAccessibleName(QStringLiteral("Line"));
    auto* notices = new QLabel(QStringLiteral("A personal journal: one entry for every day you write.\n"
                                              "Copyright \u00a9 Vantrel. Free software under the GNU GPL,\n"
                                              "version 3 or later, with no warranty.\n"
                                              "Your journals stay on your own computer."),
                               this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(14);
    // The icon spans rows 0 and 1, so it can be taller than the name beside it.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1, Qt::AlignVCenter);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->addWidget(rule, 2, 0, 1, 3);
    layout->addWidget(notices, 3, 0, 1, 3);
    // Comes last, since the size hint is worked out from the widgets already in the layout.
    setFixedSize(sizeHint());
}
