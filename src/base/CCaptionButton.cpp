/*
 * Draws a push button with a picture and two lines of text, bold name over plain description. The
 * name is also the button's real text, which gives it its mnemonic shortcut, while painting is
 * done here. sizeHint and paintEvent use the same margin, picture size and fonts, so a change to
 * the layout must be made in both.
 */
#include "base/CCaptionButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kPictureSize = 24;
constexpr int kMargin = 6;

// Derived from the widget's current font at each use, so a font change carries over to measuring
// and painting.
QFont NameFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setBold(true);
    return font;
}

} // namespace

CCaptionButton::CCaptionButton(const QString& name, const QString& description, const QIcon& picture, QWidget* parent)
    : QPushButton(name, parent), m_name(name), m_description(description)
{
    setIcon(picture);
    setIconSize(QSize(kPictureSize, kPictureSize));
    setToolTip(description);
    setAccessibleDescription(description);
}

QSize CCaptionButton::sizeHint() const
{
    const QFontMetrics nameMetrics(NameFont(*this));
    const QFontMetrics metrics(font());
    QString shown = m_name;
    // The mnemonic mark is not drawn as a character and must not add to the width.
    shown.remove(QLatin1Char('&'));
    const int textWidth = std::max(nameMetrics.horizontalAdvance(shown), metrics.horizontalAdvance(m_description));
    const int textHeight = nameMetrics.height() + metrics.height();
    return {kMargin * 3 + kPictureSize + textWidth + 4, std::max(kPictureSize, textHeight) + kMargin * 2};
}

void CCaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With text and icon emptied, the style draws just the button itself; otherwise its own
    // caption would show beneath ours.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    painter.drawPixmap(area.left(), area.top() + (area.height() - kPictureSize) / 2, picture);

    const QFontMetrics nameMetrics(NameFont(*this));
    const QFontMetrics metrics(font());
    const int textLeft = area.left() + kPictureSize + kMargin;
    const int textTop = area.top() + (area.height() - nameMetrics.height() - metrics.height()) / 2;
    const QRect nameRect(textLeft, textTop, area.right() - textLeft, nameMetrics.height());
    const QRect descriptionRect(textLeft, nameRect.bottom() + 1, nameRect.width(), metrics.height());
    const QPalette::ColorRole role = QPalette::ButtonText;
    painter.setFont(NameFont(*this));
    // The name is drawn with its mnemonic underlined; the description below lacks that flag, so an
    // "&" in it appears as typed.
    style()->drawItemText(&painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), m_name, role);
    painter.setFont(font());
    style()->drawItemText(&painter, descriptionRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          m_description, role);
}

QIcon CaptionButtonPicture(const QWidget& widget, const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), widget.style()->standardIcon(fallback));
}
