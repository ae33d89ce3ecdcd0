/*
 * Lets the user pick a font and its effects while a sample line follows each change. The widgets
 * themselves hold the state: SetChoice spreads a FontChoice over them, Choice reads one back, and
 * UpdateSample draws from what Choice returns. An attribute that differs within the selection is
 * shown as an empty box, no selected row or a partly checked box, and Choice turns that look back
 * into a mixed flag. The style list depends on the face, so it is refilled after each change of
 * face. QtFontChooser runs the dialog modally and returns the result, or nothing on cancel.
 */
#include "editor/CEntryFontDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The sixteen colours of the classic palette, then "Custom..." for any other.
const struct
{
    const char* name;
    // Written as 0xRRGGBB without alpha; the QColor made from it is opaque.
    QRgb rgb;
} kColours[] = {{"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
                {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
                {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
                {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF}};

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A pen one pixel wide draws a rectangle of width 13 over pixels 0 to 13, the edge of the
    // 14-pixel square. The outline keeps White visible on a light list.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// Finds the row whose stored colour equals the given one, or -1. The "Custom..." row stores no
// colour, so a valid colour does not match it.
int ColourIndex(QComboBox* box, const QColor& colour)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).value<QColor>() == colour)
            return i;
    return -1;
}

// These are only suggestions; the size box is editable and takes other values, such as 10.5.
const int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

} // namespace

// Builds the widgets, fills them from initial and only then connects the signals that refresh the
// sample, so the handlers do not run on a half-filled dialog.
CEntryFontDlg::CEntryFontDlg(const FontChoice& initial, QWidget* parent, const QString& caption) : QDialog(parent)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Font") : caption);
    m_face = new QFontComboBox(this);
    m_face->setEditable(true);
    // Screen and printer fonts; no vector fonts (which fontconfig does not have anyway).
    m_face->setFontFilters(QFontComboBox::AllFonts);
    m_face->lineEdit()->setAccessibleName(QStringLiteral("Font"));
    m_style = new QListWidget(this);
    m_style->setAccessibleName(QStringLiteral("Font style"));
    m_style->setMaximumHeight(110);
    m_size = new QComboBox(this);
    m_size->setEditable(true);
    m_size->lineEdit()->setAccessibleName(QStringLiteral("Size"));
    for (int size : kStandardSizes)
        m_size->addItem(QString::number(size));
    m_colour = new QComboBox(this);
    for (const auto& c : kColours)
        m_colour->addItem(Swatch(QColor(c.rgb)), QString::fromLatin1(c.name), QColor(c.rgb));
    // This row must stay last: the handler below knows it by its position, and new colours are
    // inserted just before it.
    m_colour->addItem(QStringLiteral("Custom..."));
    m_underline = new QCheckBox(QStringLiteral("&Underline"), this);
    m_strikeOut = new QCheckBox(QStringLiteral("Stri&keout"), this);
    // A mixed effect shows as partly checked; a click decides it, and it never goes back to mixed.
    for (QCheckBox* box : {m_underline, m_strikeOut})
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    m_sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(180, 50);
    m_sample->setFrameShape(QFrame::StyledPanel);
    m_sample->setAutoFillBackground(true);

    // A label's mnemonic only works (and only stops showing its '&') when it has a buddy.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("&Font:"), m_face), 0, 0);
    grid->addWidget(label(QStringLiteral("Font st&yle:"), m_style), 0, 1);
    grid->addWidget(label(QStringLiteral("&Size:"), m_size), 0, 2);
    grid->addWidget(m_face, 1, 0);
    // The style list spans two rows, so it can be taller than the face and size boxes beside it.
    grid->addWidget(m_style, 1, 1, 2, 1);
    grid->addWidget(m_size, 1, 2);
    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_underline);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(label(QStringLiteral("&Color:"), m_colour));
    effectsLayout->addWidget(m_colour);
    grid->addWidget(effects, 3, 0);
    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
    (new QVBoxLayout(sampleBox))->addWidget(m_sample);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Must come after all the widgets exist, since it ends in UpdateSample, which reads every one
    // of them.
    SetChoice(initial);

    // The old style list is still in place when Choice runs here, so the weight and slant chosen
    // for the previous face carry over to the nearest style of the new one. A mixed style stays
    // mixed.
    connect(m_face, &QFontComboBox::currentFontChanged, this, [this] {
        const FontChoice choice = Choice();
        FillStyles(choice.weight, choice.italic, choice.IsMixed(FontChoice::Style));
        UpdateSample();
    });
    connect(m_style, &QListWidget::currentRowChanged, this, [this] { UpdateSample(); });
    connect(m_size, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    connect(m_underline, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(m_strikeOut, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    // activated is sent for the user's picks only, so the setCurrentIndex calls here and in
    // SetChoice do not open the colour dialog.
    connect(m_colour, &QComboBox::activated, this, [this](int index) {
        if (index == m_colour->count() - 1) {
            const QColor picked = QColorDialog::getColor(Qt::black, this);
            if (picked.isValid()) {
                int at = ColourIndex(m_colour, picked);
                if (at < 0) {
                    // With the 16 colours and "Custom..." there are 17 rows: the new one goes in
                    // at 16, the count becomes 18, and 18 - 2 is its row. Picking the same colour
                    // again finds that row and adds none.
                    m_colour->insertItem(m_colour->count() - 1, Swatch(picked), picked.name(), picked);
                    at = m_colour->count() - 2;
                }
                m_colour->setCurrentIndex(at);
            } else {
                // Cancelling the colour dialog selects Black, so "Custom..." does not stay
                // selected as if it were a colour.
                m_colour->setCurrentIndex(0);
            }
        }
        UpdateSample();
    });
}

// Lists the styles of the current face and selects the one nearest to weight and italic, or none
// when mixed. It reads the face box, so the face must be set first.
void CEntryFontDlg::FillStyles(int weight, bool italic, bool mixed)
{
    const QString family = m_face->currentText();
    // Clearing and filling the list changes its current row; without the blocker UpdateSample
    // would run on a partly filled list.
    QSignalBlocker block(m_style);
    m_style->clear();
    QStringList styles = QFontDatabase::styles(family);
    // A face the font database does not know still gets four styles, so a weight and slant can be
    // chosen for it.
    if (styles.isEmpty())
        styles = {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                  QStringLiteral("Bold Italic")};
    int best = -1;
    int bestDistance = 1 << 20;
    for (const QString& style : styles) {
        // The database gives no positive weight for a style it does not know, and the name decides
        // instead: "Bold Italic" gives 700 and, by the test below, italic.
        int w = QFontDatabase::weight(family, style);
        if (w <= 0)
            w = style.contains(QStringLiteral("Bold"), Qt::CaseInsensitive) ? 700 : 400;
        const bool i = QFontDatabase::italic(family, style) ||
                       style.contains(QStringLiteral("Italic"), Qt::CaseInsensitive) ||
                       style.contains(QStringLiteral("Oblique"), Qt::CaseInsensitive);
        auto* item = new QListWidgetItem(style, m_style);
        // Choice reads the weight and slant back from these two roles, not from the style's name.
        item->setData(Qt::UserRole, w);
        item->setData(Qt::UserRole + 1, i);
        // A wrong slant costs 1000, more than weights can differ, so slant wins over weight. For
        // 600 italic, "Bold Italic" at 700 scores 100 while an upright 600 scores 1000. On a tie
        // the earlier style stays.
        const int distance = std::abs(w - weight) + (i == italic ? 0 : 1000);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = m_style->count() - 1;
        }
    }
    m_style->setCurrentRow(mixed ? -1 : best);
}

// Shows choice in the widgets, with a blank look for each mixed attribute. The face comes before
// the styles, which depend on it, and the sample is drawn once more at the end because the face,
// style and size signals are blocked.
void CEntryFontDlg::SetChoice(const FontChoice& choice)
{
    // Without this the face change would refill the styles from the old selection before the new
    // weight and slant are applied.
    QSignalBlocker blockFace(m_face);
    if (choice.IsMixed(FontChoice::Face)) {
        m_face->setCurrentIndex(-1);
        m_face->setEditText(QString());
    } else {
        // A face this machine lacks (a journal from elsewhere) is shown by its own name, first in the list, with
        // the family that stands in for it: the list would otherwise highlight the stand-in as if it were chosen.
        if (m_face->findText(choice.face, Qt::MatchFixedString) < 0 && !choice.face.isEmpty()) {
            const QString standIn = QFontInfo(QFont(choice.face)).family();
            m_face->insertItem(0, choice.face);
            if (standIn.compare(choice.face, Qt::CaseInsensitive) != 0)
                m_face->setItemData(0, QStringLiteral("%1 (%2)").arg(choice.face, standIn), Qt::ToolTipRole);
        }
        m_face->setCurrentIndex(m_face->findText(choice.face, Qt::MatchFixedString));
        // The search above ignores case, so the text is set again to keep the name exactly as it
        // was given; Choice reads this text.
        m_face->setEditText(choice.face);
    }
    FillStyles(choice.weight, choice.italic, choice.IsMixed(FontChoice::Style));
    QSignalBlocker blockSize(m_size);
    // Up to four significant digits without trailing zeros: 12 shows as "12" and 10.5 as "10.5".
    m_size->setEditText(choice.IsMixed(FontChoice::Size) ? QString() : QString::number(choice.pointSize, 'g', 4));
    if (choice.IsMixed(FontChoice::Colour)) {
        m_colour->setCurrentIndex(-1);
    } else {
        int colour = ColourIndex(m_colour, choice.colour);
        if (colour < 0) {
            // A colour outside the palette gets its own row before "Custom...", named by its hex
            // value, so that Choice can return it unchanged.
            m_colour->insertItem(m_colour->count() - 1, Swatch(choice.colour), choice.colour.name(), choice.colour);
            colour = m_colour->count() - 2;
        }
        m_colour->setCurrentIndex(colour);
    }
    const auto setEffect = [](QCheckBox* box, bool on, bool mixed) {
        // Tristate is on only while the effect is mixed, so an effect with a definite value just
        // toggles between on and off.
        box->setTristate(mixed);
        box->setCheckState(mixed ? Qt::PartiallyChecked : on ? Qt::Checked : Qt::Unchecked);
    };
    setEffect(m_underline, choice.underline, choice.IsMixed(FontChoice::Underline));
    setEffect(m_strikeOut, choice.strikeOut, choice.IsMixed(FontChoice::StrikeOut));
    UpdateSample();
}

// The colour label is not kept in a member, so it is found by its buddy. The hidden boxes keep
// their values, and Choice still reports them.
void CEntryFontDlg::HideColourAndStrikeOut()
{
    m_colour->hide();
    m_strikeOut->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == m_colour)
            label->hide();
}

// Reads the widgets into a FontChoice. A mixed attribute still gets a usable value beside its
// flag, so callers must look at the flag before they apply the value.
FontChoice CEntryFontDlg::Choice() const
{
    FontChoice choice;
    choice.face = m_face->currentText().trimmed();
    if (choice.face.isEmpty())
        choice.mixed |= FontChoice::Face;
    bool ok = false;
    const double size = m_size->currentText().toDouble(&ok);
    // Text that is not a number above zero, such as "abc" or "0", counts as 10 points. An empty
    // box gives 10 as well but is flagged as mixed.
    choice.pointSize = ok && size > 0 ? size : 10.0;
    if (m_size->currentText().trimmed().isEmpty())
        choice.mixed |= FontChoice::Size;
    const QVariant colour = m_colour->currentData();
    // No selected row means no stored colour, and Black stands in.
    choice.colour = colour.isValid() ? colour.value<QColor>() : QColor(Qt::black);
    if (m_colour->currentIndex() < 0)
        choice.mixed |= FontChoice::Colour;
    // With no row selected, weight and italic keep the defaults of FontChoice and the style is
    // flagged as mixed.
    if (const QListWidgetItem* item = m_style->currentItem()) {
        choice.weight = item->data(Qt::UserRole).toInt();
        choice.italic = item->data(Qt::UserRole + 1).toBool();
    } else {
        choice.mixed |= FontChoice::Style;
    }
    choice.underline = m_underline->checkState() == Qt::Checked;
    if (m_underline->checkState() == Qt::PartiallyChecked)
        choice.mixed |= FontChoice::Underline;
    choice.strikeOut = m_strikeOut->checkState() == Qt::Checked;
    if (m_strikeOut->checkState() == Qt::PartiallyChecked)
        choice.mixed |= FontChoice::StrikeOut;
    return choice;
}

void CEntryFontDlg::UpdateSample()
{
    const FontChoice choice = Choice();
    QFont font(choice.face);
    // The sample stops growing at 36 points so that it does not stretch the dialog: a choice of 72
    // is drawn at 36, but Choice still returns 72.
    font.setPointSizeF(std::min(choice.pointSize, 36.0));
    font.setWeight(static_cast<QFont::Weight>(choice.weight));
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeOut);
    m_sample->setFont(font);
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::WindowText, choice.colour);
    // The background is fixed to white whatever the desktop theme; it shows because the label
    // fills its own background.
    palette.setColor(QPalette::Window, Qt::white);
    m_sample->setPalette(palette);
}

// Blocks until the dialog closes. Attributes the user left mixed are still flagged in the result,
// so the caller can leave those alone.
std::optional<FontChoice> QtFontChooser::ChooseFont(const FontChoice& initial, const QString& caption)
{
    CEntryFontDlg dialog(initial, m_parent, caption);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}
