/*
 * Shows one tip at a time and passes the user's choices on to m_model, which supplies the text and
 * keeps the start-up setting. The constructor builds the widgets, fills them from the model and
 * shows the first tip. After that the "Next" button moves the model on and redraws through
 * ShowTip, while the "Close" button hands over the check box before the dialog ends.
 */
#include "app/CStartupTipDlg.h"

#include "app/ProgramPictures.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// m_model is the first member of the class, so it is ready before the widgets exist and before the
// body asks it for their state.
CStartupTipDlg::CStartupTipDlg(QSettings& settings, const QString& tipsPath, CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_model(settings, tipsPath, prompts), m_tip(new QLabel(this)),
      m_showTips(new QCheckBox(QStringLiteral("&Show Tips on StartUp"), this)),
      m_next(new QPushButton(QStringLiteral("&Next Tip"), this)),
      m_close(new QPushButton(QStringLiteral("&Close"), this))
{
    setObjectName(QStringLiteral("TipOfTheDay"));
    setWindowTitle(QStringLiteral("Tip of the Day"));

    // The painting area: white, the bulb at its top left and the heading beside it.
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("1000"));
    area->setFrameShape(QFrame::Box);
    area->setAccessibleName(QStringLiteral("Tip"));
    area->setAutoFillBackground(true);
    QPalette white = area->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    area->setPalette(white);
    auto* bulb = new QLabel(area);
    bulb->setPixmap(LightBulbPicture(devicePixelRatioF()));
    bulb->setAccessibleName(QStringLiteral("Light bulb"));
    auto* heading = new QLabel(QStringLiteral("Did you know..."), area);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    heading->setFont(f);
    // The heading takes the bulb's height, so centring its text vertically puts it level with the
    // middle of the picture.
    heading->setFixedHeight(bulb->sizeHint().height());
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tip->setObjectName(QStringLiteral("1004"));
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setPalette(white);
    m_tip->setAutoFillBackground(true);
    m_tip->setMinimumHeight(90);

    auto* top = new QHBoxLayout;
    top->addWidget(bulb, 0, Qt::AlignTop);
    top->addWidget(heading, 1, Qt::AlignTop);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(8, 8, 12, 12);
    areaLayout->addLayout(top);
    auto* tipRow = new QHBoxLayout;
    // Indents the tip past the bulb, under the heading: a bulb 32 wide gives 38.
    tipRow->addSpacing(bulb->sizeHint().width() + 6);
    tipRow->addWidget(m_tip, 1);
    areaLayout->addLayout(tipRow, 1);

    m_showTips->setObjectName(QStringLiteral("1001"));
    m_next->setObjectName(QStringLiteral("1002"));
    m_close->setDefault(true);
    m_close->setAutoDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showTips);
    bottom->addStretch(1);
    bottom->addWidget(m_next);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addLayout(bottom);
    resize(440, 290);

    m_showTips->setChecked(m_model.ShowAtStartup());
    m_next->setEnabled(m_model.HasTipsFile());
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The model has to move on first, since ShowTip only displays the model's present text.
        m_model.NextTip();
        ShowTip();
    });
    connect(m_close, &QPushButton::clicked, this, &CStartupTipDlg::OnClose);
    ShowTip();
}

QString CStartupTipDlg::ShownTip() const
{
    return m_tip->text();
}

// Strips trailing CR and LF in any mix: "Hello\r\n" loses two characters, and line ends inside the
// tip stay. A tip made up of line ends alone becomes empty, which also ends the loop.
void CStartupTipDlg::ShowTip()
{
    QString text = m_model.TipText();
    // The line end belongs to the tip as read; the label needs no empty line after it.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    m_tip->setText(text);
}

void CStartupTipDlg::OnClose()
{
    m_model.Close(m_showTips->isChecked());
    accept();
}
