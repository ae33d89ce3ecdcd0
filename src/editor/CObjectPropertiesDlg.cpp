/*
 * Lets the user set a picture's display size through three linked boxes: width, height and
 * percentage. The constructor fills the boxes before connecting them, so the starting values
 * trigger no adjustment. After that, an edit in one box runs the follow lambda, which works out
 * the others from the natural size, and DisplaySize reads back the width and height boxes.
 */
#include "editor/CObjectPropertiesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CObjectPropertiesDlg::CObjectPropertiesDlg(const QSizeF& natural, const QSizeF& shown, QWidget* parent)
    : QDialog(parent), m_natural(natural)
{
    setWindowTitle(QStringLiteral("Object Properties"));
    auto makeBox = [this](double max, const QString& suffix) {
        auto* box = new QDoubleSpinBox(this);
        // With whole numbers from 1 up, no side can become 0; the box clamps a computed value to
        // its range and rounds fractions.
        box->setRange(1, max);
        box->setDecimals(0);
        box->setSuffix(suffix);
        return box;
    };
    m_width = makeBox(100000, QStringLiteral(" px"));
    m_height = makeBox(100000, QStringLiteral(" px"));
    m_scale = makeBox(10000, QStringLiteral(" %"));
    m_keepShape = new QCheckBox(QStringLiteral("&Keep the picture's shape"), this);
    m_keepShape->setChecked(true);
    m_width->setValue(shown.width());
    m_height->setValue(shown.height());
    m_scale->setValue(natural.width() > 0 ? 100.0 * shown.width() / natural.width() : 100.0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Type:"), new QLabel(QStringLiteral("Picture"), this));
    form->addRow(QStringLiteral("Original size:"),
                 new QLabel(QStringLiteral("%1 x %2 pixels").arg(natural.width()).arg(natural.height()), this));
    form->addRow(QStringLiteral("&Width:"), m_width);
    form->addRow(QStringLiteral("&Height:"), m_height);
    form->addRow(QStringLiteral("&Scale:"), m_scale);
    form->addRow(m_keepShape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const auto follow = [this](QDoubleSpinBox* changed) {
        if (m_updating || m_natural.width() <= 0 || m_natural.height() <= 0)
            return;
        // setValue emits valueChanged again, so without this flag the boxes set below would start
        // further rounds and could overwrite the number just typed.
        m_updating = true;
        double factor = 0;
        if (changed == m_scale)
            factor = m_scale->value() / 100.0;
        else if (changed == m_width)
            factor = m_width->value() / m_natural.width();
        else
            factor = m_height->value() / m_natural.height();
        // A scale edit sets both sides even when the shape is unlocked. For a 200 x 100 picture,
        // typing width 300 gives factor 1.5, height 150 and scale 150.
        if (m_keepShape->isChecked() || changed == m_scale) {
            if (changed != m_width)
                m_width->setValue(m_natural.width() * factor);
            if (changed != m_height)
                m_height->setValue(m_natural.height() * factor);
        }
        // The percentage is taken from the width alone, so with the shape unlocked a height edit
        // does not move it.
        if (changed != m_scale)
            m_scale->setValue(100.0 * m_width->value() / m_natural.width());
        m_updating = false;
    };
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [=, this] { follow(m_width); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [=, this] { follow(m_height); });
    connect(m_scale, &QDoubleSpinBox::valueChanged, this, [=, this] { follow(m_scale); });
}

QSizeF CObjectPropertiesDlg::DisplaySize() const
{
    return {m_width->value(), m_height->value()};
}
