/*
 * Paints the program icon, the splash picture and the light bulb with QPainter instead of loading
 * images. Icon and splash share one quill drawing, laid out in a 64 by 64 square and scaled by the
 * caller. The icon goes through an engine that Qt asks for a size; it draws that size once and
 * keeps the result.
 */
#include "app/ProgramPictures.h"

#include "base/ProgramDirectory.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// A quill over an open book, in a 64 by 64 square.
void DrawQuill(QPainter& p)
{
    // The layers go from back to front: cover, pages, fold, then the feather over them. Pen, brush
    // and antialiasing stay changed on p, so a caller that draws on needs save and restore.
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient cover(0, 40, 0, 60);
    cover.setColorAt(0, QColor(70, 110, 170));
    cover.setColorAt(1, QColor(40, 70, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(4, 38, 56, 20), 4, 4);
    p.setBrush(QColor(250, 246, 232));
    QPainterPath pages;
    pages.moveTo(7, 40);
    pages.quadTo(19, 35, 32, 41);
    pages.quadTo(45, 35, 57, 40);
    // The lower edge repeats the upper one 14 units further down (40 becomes 54, 41 becomes 55),
    // running right to left to close the outline.
    pages.lineTo(57, 54);
    pages.quadTo(45, 49, 32, 55);
    pages.quadTo(19, 49, 7, 54);
    pages.closeSubpath();
    p.drawPath(pages);
    p.setPen(QPen(QColor(180, 170, 150), 1));
    p.drawLine(QPointF(32, 41), QPointF(32, 55));

    QPainterPath feather;
    feather.moveTo(22, 46);
    feather.cubicTo(26, 30, 40, 10, 58, 4);
    feather.cubicTo(52, 18, 42, 34, 24, 45);
    feather.closeSubpath();
    QLinearGradient vane(22, 46, 58, 4);
    vane.setColorAt(0, QColor(200, 120, 40));
    vane.setColorAt(1, QColor(240, 190, 90));
    p.setPen(QPen(QColor(120, 70, 20), 1.2));
    p.setBrush(vane);
    p.drawPath(feather);
    p.setPen(QPen(QColor(110, 60, 20), 1.4));
    p.drawLine(QPointF(20, 50), QPointF(50, 12));
}

// Draws each size when it is first shown: most are never asked for (a window manager may want them all).
class ProgramIconEngine : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // Drawn at the device's pixels: a picture made at the logical size looks blurred on a 2x screen.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        // On a 2x screen a rect of 24 by 20 gives side 20 and a pixmap of 40 by 40 pixels, which
        // the ratio set next shows at 20 again. pm is a copy, so the kept pixmap stays at ratio 1.
        QPixmap pm = pixmap(QSize(side, side) * dpr, QIcon::Normal, QIcon::Off);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(QRect(rect.topLeft(), QSize(side, side)), pm);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // At least 1, since a pixmap of no size is null and cannot be painted on. Mode and state
        // are ignored: a disabled icon gets the same picture.
        const int side = std::max(1, std::min(size.width(), size.height()));
        for (const QPixmap& made : m_made)
            if (made.width() == side)
                return made;
        m_made.push_back(DrawProgramIcon(side));
        return m_made.back();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)};
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    QList<QPixmap> m_made;
};

} // namespace

QPixmap DrawProgramIcon(int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Painter coordinates are logical, as pm already has its ratio: for size 32 at dpr 2 the scale
    // is 0.5, and the 64 unit square fills 64 real pixels.
    p.scale(size / 64.0, size / 64.0);
    DrawQuill(p);
    return pm;
}

QIcon ProgramIcon()
{
    // Drawn rather than read from icons/quillora.svg: loading the SVG support costs start-up time.
    return QIcon(new ProgramIconEngine);
}

QPixmap SplashPicture()
{
    const int w = 420;
    const int h = 240;
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(252, 248, 236));
    bg.setColorAt(1, QColor(236, 226, 200));
    p.fillRect(pm.rect(), bg);
    p.setPen(QPen(QColor(150, 120, 80), 2));
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on its line, so an inset of 1 fills just the outermost two pixels.
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    p.setPen(QPen(QColor(190, 170, 130), 1));
    p.drawRect(QRectF(7, 7, w - 14, h - 14));

    p.save();
    p.translate(28, 52);
    // The quill's square now covers 28 to 156 across and 52 to 180 down, left of the text that
    // starts at 170.
    p.scale(2.0, 2.0);
    DrawQuill(p);
    p.restore();

    QFont title(QStringLiteral("DejaVu Serif"));
    // Sizes in pixels, not points, keep the text in step with the fixed picture whatever the
    // screen's resolution.
    title.setPixelSize(46);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(QColor(60, 45, 30));
    p.drawText(QRectF(170, 60, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillora"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(100, 80, 60));
    p.drawText(QRectF(174, 118, 240, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Your personal journal"));
    sub.setPixelSize(12);
    p.setFont(sub);
    p.drawText(QRectF(174, 190, 230, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Version 3.01"));
    return pm;
}

QPixmap LightBulbPicture(qreal dpr)
{
    QPixmap pm(QSize(40, 48) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(20, 17, 16);
    glow.setColorAt(0, QColor(255, 250, 200));
    glow.setColorAt(1, QColor(245, 200, 40));
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(glow);
    QPainterPath bulb;
    bulb.moveTo(14, 31);
    bulb.cubicTo(4, 24, 4, 4, 20, 3);
    bulb.cubicTo(36, 4, 36, 24, 26, 31);
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.setPen(QPen(QColor(200, 150, 30), 1));
    p.drawLine(QPointF(17, 31), QPointF(18, 20));
    p.drawLine(QPointF(23, 31), QPointF(22, 20));
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(QColor(170, 170, 180));
    // The cap starts at y 31, where the glass and both wires end, and is painted over that edge.
    p.drawRoundedRect(QRectF(13.5, 31, 13, 10), 2, 2);
    p.drawLine(QPointF(14, 34.5), QPointF(26, 34.5));
    p.drawLine(QPointF(14, 38), QPointF(26, 38));
    p.setBrush(QColor(90, 90, 100));
    p.drawEllipse(QRectF(17, 41, 6, 4));
    return pm;
}
