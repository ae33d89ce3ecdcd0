/*
 * Shows the found entries in a list and turns the highlighted row into a day. OK and a
 * double-click both go through accept, which asks the list for the row's key and stores the day
 * before closing. The list is not in the layout: the frame is, and resizeEvent copies its geometry
 * to the list.
 */
#include "locate/CSearchResultsDlg.h"

#include "base/DialogUnits.h"
#include "dates/DateText.h"
#include "locate/CSearchResultList.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QVBoxLayout>

CSearchResultsDlg::CSearchResultsDlg(const QString& tablePath, QWidget* parent)
    : QDialog(parent), m_list(new CSearchResultList(this)), m_frame(new QFrame(this))
{
    setWindowTitle(QStringLiteral("Search Results"));
    // The frame marks where the list goes; the list lies exactly over it.
    m_frame->setObjectName(QStringLiteral("listFrame"));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setAccessibleName(QStringLiteral("Search results"));
    m_frame->setMinimumSize(DialogUnitsSize(*this, 296, 187));
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setAccessibleName(QStringLiteral("Search results"));
    m_list->setProperty("controlId", kListId);
    // AttachTable opens whatever path is set, so the path comes first.
    m_list->SetPath(tablePath);
    m_list->AttachTable();
    connect(m_list, &CDataList::doubleClicked, this, &CSearchResultsDlg::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSearchResultsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSearchResultsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(buttons);
    resize(DialogUnitsSize(*this, 310, 220));
    // The frame was created after the list and would otherwise lie above it.
    m_list->raise();
    m_list->setFocus();
}

CSearchResultsDlg::~CSearchResultsDlg() = default;

// The layout has already placed the frame for the new size when this runs; both widgets are
// children of the dialog, so the geometry needs no conversion.
void CSearchResultsDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_list->setGeometry(m_frame->geometry());
}

void CSearchResultsDlg::accept()
{
    const QString key = m_list->CurrentKey();
    if (key.isEmpty())
        return; // an empty list chooses nothing
    m_chosen = DateFromKey(key);
    QDialog::accept();
}
