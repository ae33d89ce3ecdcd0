/*
 * Draws the program's icons with vector strokes on a 24 by 24 grid, so that one drawing serves
 * every size. CommandIcon tries the desktop theme first and falls back on DrawnCommandIcon;
 * DrawnStyleIcon covers a few style pictures through pseudo-ids. Each drawn icon wraps a
 * DrawnIconEngine that stores just an id. When Qt asks for a picture, the engine picks a Palette
 * for the mode and desktop, scales the painter to the grid and lets Draw find the drawing function
 * in kPictures.
 */
#include "app/CommandIcons.h"

#include "app/CommandTable.h"
#include "base/CommandIds.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace {

// The colours handed to each drawing function. Render chooses them for light, dark and disabled
// looks, so a drawing that takes its colours from here adapts by itself, while one that builds its
// own QColor keeps it in every look until the disabled copy is turned grey.
struct Palette
{
    QColor ink;
    QColor paper;
    QColor accent;
    QColor accent2;
};

// Draws a sheet whose top right corner is cut by 4 units, then the two short lines of the fold.
// For r = (5, 2, 14, 19) the cut runs from (15, 2) to (19, 6). The sheet is filled with paper
// colour, so it hides what was painted under it. It leaves its own pen and brush set; callers that
// go on drawing choose theirs again.
void Page(QPainter& p, const Palette& c, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(c.paper);
    p.setPen(QPen(c.ink, 1.2));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

// Draws n left-aligned strokes, the first at y and each next one step lower. widths must hold at
// least n values, as the count is not checked against it.
void Lines(QPainter& p, const Palette& c, qreal x, qreal y, const qreal* widths, int n, qreal step = 3.5)
{
    p.setPen(QPen(c.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x, y + i * step), QPointF(x + widths[i], y + i * step));
}

// Centres the text in a box that ends at y = 20, which leaves room for the accent stroke at y =
// 21. That stroke is drawn by hand rather than through the font, so its place and thickness stay
// the same whichever font is found.
void Letter(QPainter& p, const Palette& c, const QString& text, bool bold, bool italic, bool underline)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(17);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(c.ink);
    p.drawText(QRectF(2, 0, 20, 20), Qt::AlignCenter, text);
    if (underline) {
        p.setPen(QPen(c.accent, 2));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
    }
}

// x is the left edge of a triangle 6 wide and 12 high, whichever way it points. Two arrows side by
// side therefore need starting points at least 6 apart: the entry pictures use 5 and 12, or 6 and
// 13.
void Arrow(QPainter& p, const Palette& c, qreal x, bool left)
{
    QPolygonF tri;
    if (left)
        tri << QPointF(x + 6, 6) << QPointF(x, 12) << QPointF(x + 6, 18);
    else
        tri << QPointF(x, 6) << QPointF(x + 6, 12) << QPointF(x, 18);
    p.setPen(QPen(c.ink, 1));
    p.setBrush(c.accent);
    p.drawPolygon(tri);
}

// The top 4 units of r become the accent band, and the rest is split into four columns and three
// rows. With r = (3, 3, 18, 17) the vertical lines fall at x = 7.5, 12 and 16.5, and the
// horizontal ones at about y = 11.3 and 15.7.
void CalendarGrid(QPainter& p, const Palette& c, QRectF r)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(c.paper);
    p.drawRect(r);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 4), c.accent);
    p.setPen(QPen(c.ink, 0.8));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(r.left() + i * r.width() / 4, r.top() + 4),
                   QPointF(r.left() + i * r.width() / 4, r.bottom()));
    for (int i = 1; i < 3; ++i) {
        const qreal y = r.top() + 4 + i * (r.height() - 4) / 3;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// The handle starts at 0.7 of the radius both across and down, which is about 0.99 radii from the
// centre, so it meets the rim. The lens is painted afterwards and covers the handle's round end.
// Its light blue is fixed and does not follow the palette.
void Magnifier(QPainter& p, const Palette& c, QPointF centre, qreal radius)
{
    p.setPen(QPen(c.ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.9, radius * 1.9));
    p.setPen(QPen(c.ink, 1.6));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(centre, radius, radius);
}

// Pseudo-ids for the style's pictures that the program draws like the commands' pictures: the toolbar's
// extension button and the journal window's title bar buttons (in its window menu).
constexpr int kExtensionRight = -1;
// Each pseudo-id needs a row in kPictures, or Draw would show the blank page for it. They are
// negative to stay apart from command ids in the same table.
constexpr int kExtensionDown = -2;
constexpr int kTitleMinimize = -3;
constexpr int kTitleMaximize = -4;
constexpr int kTitleRestore = -5;
constexpr int kTitleClose = -6;

// The paragraph of the alignment pictures: its lines' lengths.
constexpr qreal kParagraph[] = {12, 10, 12, 8};

// Two chevrons pointing where the toolbar's hidden buttons are.
void Chevrons(QPainter& p, const Palette& c, bool down)
{
    p.setPen(QPen(c.ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const qreal at : {6.0, 12.0}) {
        QPolygonF chevron;
        chevron << QPointF(at, 6) << QPointF(at + 5, 12) << QPointF(at, 18);
        // Swapping x and y mirrors the chevron on the diagonal: (6, 6), (11, 12), (6, 18) becomes
        // (6, 6), (12, 11), (18, 6), which points down.
        if (down)
            for (QPointF& point : chevron)
                point = QPointF(point.y(), point.x());
        p.drawPolyline(chevron);
    }
}

void DrawExtensionRight(QPainter& p, const Palette& c)
{
    Chevrons(p, c, false);
}

void DrawExtensionDown(QPainter& p, const Palette& c)
{
    Chevrons(p, c, true);
}

void DrawTitleMinimize(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 2.0));
    p.drawLine(QPointF(6, 17), QPointF(18, 17));
}

void DrawTitleMaximize(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 6, 12, 12));
    p.drawLine(QPointF(6, 7.5), QPointF(18, 7.5));
}

// The rear window is an open line that stops where the front one begins: it ends at (16, 15), on
// the front rectangle's right edge. Nothing is filled here, so a full rear rectangle would show
// through the front one.
void DrawTitleRestore(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(9, 8) << QPointF(9, 5) << QPointF(19, 5) << QPointF(19, 15)
                               << QPointF(16, 15));
    p.drawRect(QRectF(5, 9, 11, 10));
}

void DrawTitleClose(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
}

// The star is three crossing strokes around (19, 17), laid over the page's lower right corner.
void DrawFileNew(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(5, 2, 14, 19));
    p.setPen(QPen(c.accent, 1.6));
    p.drawLine(QPointF(16, 14), QPointF(22, 20));
    p.drawLine(QPointF(22, 14), QPointF(16, 20));
    p.drawLine(QPointF(19, 13), QPointF(19, 21));
}

// The folder's yellows are fixed colours. The slanted flap is painted last, so that it covers the
// lower part of the back.
void DrawFileOpen(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(QColor(230, 190, 90));
    p.drawRect(QRectF(2, 6, 18, 14));
    p.setBrush(QColor(245, 210, 120));
    QPolygonF flap;
    flap << QPointF(5, 10) << QPointF(23, 10) << QPointF(20, 20) << QPointF(2, 20);
    p.drawPolygon(flap);
}

void DrawFileSave(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(c.accent);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.setBrush(c.paper);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.drawRect(QRectF(6, 13, 12, 8));
}

void DrawFilePrint(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(7, 2, 10, 9));
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(QColor(170, 170, 170));
    p.drawRoundedRect(QRectF(2, 10, 20, 8), 2, 2);
    p.setBrush(c.paper);
    p.drawRect(QRectF(6, 15, 12, 7));
}

void DrawEditCut(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.6));
    p.drawLine(QPointF(7, 3), QPointF(15, 15));
    p.drawLine(QPointF(17, 3), QPointF(9, 15));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.accent, 1.8));
    p.drawEllipse(QPointF(7, 18), 3.2, 3.2);
    p.drawEllipse(QPointF(17, 18), 3.2, 3.2);
}

// The second page must come last: its paper fill hides the overlapped corner of the first and
// makes the two look stacked.
void DrawEditCopy(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(3, 2, 12, 15));
    Page(p, c, QRectF(9, 7, 12, 15));
}

void DrawEditPaste(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(QColor(190, 140, 80));
    p.drawRoundedRect(QRectF(3, 4, 15, 18), 2, 2);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(7, 2, 7, 4));
    Page(p, c, QRectF(10, 9, 11, 13));
}

void DrawInsertTime(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.4));
    p.setBrush(c.paper);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setPen(QPen(c.accent, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void DrawEditFind(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(3, 2, 13, 17));
    Magnifier(p, c, QPointF(14, 13), 4.5);
}

void DrawLocate(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(c.accent);
    p.drawRect(QRectF(2, 4, 12, 16));
    p.setBrush(c.paper);
    p.drawRect(QRectF(4, 4, 10, 16));
    Magnifier(p, c, QPointF(15, 12), 4.5);
}

void DrawRepeatLocate(QPainter& p, const Palette& c)
{
    Magnifier(p, c, QPointF(10, 10), 5);
    p.setPen(QPen(c.accent, 1.8));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at the top (90 degrees) and runs 270 degrees round to the right-hand side, which
    // leaves the upper right quarter open for the arrow head.
    p.drawArc(QRectF(12, 12, 10, 10), 90 * 16, 270 * 16);
    p.setBrush(c.accent);
    QPolygonF head;
    head << QPointF(17, 10) << QPointF(20, 12.5) << QPointF(17, 15);
    p.drawPolygon(head);
}

void DrawSpellCheck(QPainter& p, const Palette& c)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in pixels, not points, so the painter's scaling alone decides how large the
    // letters get and they keep their place on the grid.
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.ink);
    p.drawText(QRectF(0, 1, 24, 11), Qt::AlignCenter, QStringLiteral("ABC"));
    p.setPen(QPen(QColor(40, 150, 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick;
    tick << QPointF(6, 16) << QPointF(10, 20) << QPointF(19, 12);
    p.drawPolyline(tick);
}

void DrawFormatFont(QPainter& p, const Palette& c)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(17);
    p.setFont(f);
    p.setPen(c.ink);
    p.drawText(QRectF(0, 0, 16, 22), Qt::AlignCenter, QStringLiteral("A"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(c.accent);
    p.drawText(QRectF(12, 8, 12, 14), Qt::AlignCenter, QStringLiteral("a"));
}

void DrawBold(QPainter& p, const Palette& c)
{
    Letter(p, c, QStringLiteral("B"), true, false, false);
}

void DrawItalic(QPainter& p, const Palette& c)
{
    Letter(p, c, QStringLiteral("I"), false, true, false);
}

void DrawUnderline(QPainter& p, const Palette& c)
{
    Letter(p, c, QStringLiteral("U"), false, false, true);
}

void DrawAlignLeft(QPainter& p, const Palette& c)
{
    Lines(p, c, 4, 6, kParagraph, 4);
}

// Lines starts every stroke at the same x, so the centred strokes are drawn here, half their
// length to either side of x = 12. The first runs from 4 to 20, the second from 7 to 17.
void DrawAlignCenter(QPainter& p, const Palette& c)
{
    static const qreal w[] = {16, 10, 16, 8};
    p.setPen(QPen(c.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(12 - w[i] / 2, 6 + i * 3.5), QPointF(12 + w[i] / 2, 6 + i * 3.5));
}

// All strokes end at x = 20 and only their starts differ. Odd rows get 4 more units: row 1 starts
// at 20 - 10 - 4 = 6, row 0 at 20 - 12 = 8.
void DrawAlignRight(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(20 - kParagraph[i] - (i % 2) * 4, 6 + i * 3.5), QPointF(20, 6 + i * 3.5));
}

// The dots and the strokes share the start y = 6 and the step 6, giving rows at 6, 12 and 18;
// changing one without the other would pull them apart.
void DrawBullets(QPainter& p, const Palette& c)
{
    static const qreal w[] = {11, 11, 11};
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(5, 6 + i * 6), 2, 2);
    Lines(p, c, 9, 6, w, 3, 6);
}

void DrawAppExit(QPainter& p, const Palette& c)
{
    p.setPen(QPen(c.ink, 1.2));
    p.setBrush(QColor(160, 110, 70));
    p.drawRect(QRectF(3, 2, 11, 20));
    p.setPen(QPen(c.accent, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 12), QPointF(21, 12));
    p.drawLine(QPointF(17, 8), QPointF(21, 12));
    p.drawLine(QPointF(17, 16), QPointF(21, 12));
}

void DrawCalendar(QPainter& p, const Palette& c)
{
    CalendarGrid(p, c, QRectF(3, 3, 18, 17));
}

void DrawJumpToDate(QPainter& p, const Palette& c)
{
    CalendarGrid(p, c, QRectF(2, 2, 14, 14));
    p.setPen(QPen(c.accent, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 19), QPointF(21, 19));
    p.drawLine(QPointF(18, 16), QPointF(21, 19));
    p.drawLine(QPointF(18, 22), QPointF(21, 19));
}

void DrawPreviousEntry(QPainter& p, const Palette& c)
{
    Arrow(p, c, 5, true);
    Arrow(p, c, 12, true);
}

void DrawPreviousDay(QPainter& p, const Palette& c)
{
    Arrow(p, c, 9, true);
}

void DrawNextDay(QPainter& p, const Palette& c)
{
    Arrow(p, c, 9, false);
}

void DrawNextEntry(QPainter& p, const Palette& c)
{
    Arrow(p, c, 6, false);
    Arrow(p, c, 13, false);
}

// The heading stroke at y = 6 is in accent colour; the three indented lines follow at 10.5, 14 and
// 17.5, from the default step of Lines.
void DrawTopicList(QPainter& p, const Palette& c)
{
    static const qreal w[] = {8, 8, 8};
    Page(p, c, QRectF(3, 2, 18, 20));
    p.setPen(QPen(c.accent, 2));
    p.drawLine(QPointF(6, 6), QPointF(16, 6));
    Lines(p, c, 8, 10.5, w, 3);
}

// The ribbon's notch is the middle point (15, 11), 3 units above its two tips. This is the one
// drawing that uses accent2.
void DrawBookmarks(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(3, 2, 16, 20));
    QPolygonF ribbon;
    ribbon << QPointF(12, 2) << QPointF(18, 2) << QPointF(18, 14) << QPointF(15, 11) << QPointF(12, 14);
    p.setPen(QPen(c.ink, 0.8));
    p.setBrush(c.accent2);
    p.drawPolygon(ribbon);
}

void DrawBlankPage(QPainter& p, const Palette& c)
{
    Page(p, c, QRectF(5, 2, 14, 19));
}

// Pairs an id with a plain function pointer, so the whole table can be constexpr and costs no work
// at start-up.
struct Picture
{
    int id;
    void (*draw)(QPainter&, const Palette&);
};

// Holds a row for each command in the two toolbar lists as well as for the pseudo-ids. The order
// has no meaning as long as no id appears twice, since Draw stops at the first match. A new
// toolbar command without a row here gets the blank page.
constexpr Picture kPictures[] = {
    {kExtensionRight, DrawExtensionRight},
    {kExtensionDown, DrawExtensionDown},
    {kTitleMinimize, DrawTitleMinimize},
    {kTitleMaximize, DrawTitleMaximize},
    {kTitleRestore, DrawTitleRestore},
    {kTitleClose, DrawTitleClose},
    {cmd::FileNew, DrawFileNew},
    {cmd::FileOpen, DrawFileOpen},
    {cmd::FileSave, DrawFileSave},
    {cmd::FilePrint, DrawFilePrint},
    {cmd::EditCut, DrawEditCut},
    {cmd::EditCopy, DrawEditCopy},
    {cmd::EditPaste, DrawEditPaste},
    {cmd::InsertTime, DrawInsertTime},
    {cmd::EditFind, DrawEditFind},
    {cmd::Locate, DrawLocate},
    {cmd::RepeatLocate, DrawRepeatLocate},
    {cmd::SpellCheck, DrawSpellCheck},
    {cmd::FormatFont, DrawFormatFont},
    {cmd::Bold, DrawBold},
    {cmd::Italic, DrawItalic},
    {cmd::Underline, DrawUnderline},
    {cmd::AlignLeft, DrawAlignLeft},
    {cmd::AlignCenter, DrawAlignCenter},
    {cmd::AlignRight, DrawAlignRight},
    {cmd::Bullets, DrawBullets},
    {cmd::AppExit, DrawAppExit},
    {cmd::Calendar, DrawCalendar},
    {cmd::JumpToDate, DrawJumpToDate},
    {cmd::PreviousEntry, DrawPreviousEntry},
    {cmd::PreviousDay, DrawPreviousDay},
    {cmd::NextDay, DrawNextDay},
    {cmd::NextEntry, DrawNextEntry},
    {cmd::TopicList, DrawTopicList},
    {cmd::Bookmarks, DrawBookmarks},
};

// Expects a painter already scaled to the 24-unit grid. An unknown id is no error: it gets an
// empty sheet, so a command without a drawing still has a visible icon.
void Draw(QPainter& p, int id, const Palette& c)
{
    for (const Picture& picture : kPictures)
        if (picture.id == id)
            return picture.draw(p, c);
    DrawBlankPage(p, c);
}

// Paints on demand instead of storing bitmaps, so each size is drawn afresh and a change of
// desktop palette shows at the next paint. paint and pixmap both end in Render; a disabled icon
// always takes the way through pixmap, because turning it grey needs access to finished pixels.
class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(int id) : m_id(id) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode == QIcon::Disabled) {
            // The grey copy is made at the device's pixels, or it would look blurred on a 2x screen.
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            // At a ratio of 2 a 24 by 24 rectangle asks for 48 by 48 pixels. Setting the ratio on
            // the result makes it count as 24 by 24 again when it is drawn.
            QPixmap grey = pixmap(rect.size() * dpr, mode, state);
            grey.setDevicePixelRatio(dpr);
            painter->drawPixmap(rect, grey);
            return;
        }
        Render(*painter, rect, mode);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined contents, so it has to be cleared before the drawing leaves
        // parts of it untouched.
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is returned or converted; it must
            // not still be painted on by then.
            QPainter p(&pm);
            Render(p, QRect(QPoint(0, 0), size), mode);
        }
        if (mode != QIcon::Disabled)
            return pm;
        // Some pictures have colours of their own (a green tick, a yellow folder): a disabled one is all grey.
        QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        // The conversion above gives 32 bits a pixel with colours not multiplied by alpha, so a
        // row can be read as QRgb and the grey of a half-transparent edge is not darkened by its
        // transparency.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Squeezes brightness from 0..255 into 110..235: black becomes 110, white 235, and
                // 128 becomes 110 + 62 = 172. Dark strokes turn pale but stay distinct from the
                // paper. Alpha is kept, so the outline stays smooth.
                const int grey = 110 + qGray(line[x]) * 125 / 255;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
        return QPixmap::fromImage(image);
    }
    // QIcon calls this when a shared icon has to get an engine of its own; the id is all there is
    // to copy, and the caller owns the result.
    QIconEngine* clone() const override { return new DrawnIconEngine(m_id); }

private:
    // Draws the picture in the largest square that fits into rect, centred.
    void Render(QPainter& painter, const QRect& rect, QIcon::Mode mode) const
    {
        // On a dark desktop the dark ink would vanish into the toolbar: light ink on dark paper there.
        const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        Palette c{QColor(40, 40, 48), QColor(255, 255, 255), QColor(40, 100, 180), QColor(200, 50, 50)};
        if (dark)
            c = Palette{QColor(228, 228, 234), QColor(62, 62, 70), QColor(110, 170, 240), QColor(240, 100, 100)};
        // Being disabled overrides the colours chosen above, with a separate set for dark
        // desktops.
        if (mode == QIcon::Disabled)
            c = dark ? Palette{QColor(115, 115, 115), QColor(70, 70, 70), QColor(100, 100, 100), QColor(100, 100, 100)}
                     : Palette{QColor(150, 150, 150), QColor(235, 235, 235), QColor(170, 170, 170),
                               QColor(170, 170, 170)};
        // The painter may belong to a widget that goes on using it, so its transformation, pen,
        // brush and hints are put back at the end.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(rect.topLeft());
        // The shifts come before the scaling and so count in the caller's units. A rectangle of 32
        // by 24 gives side 24, a shift of 4 to the right and a scale of 1; one of 48 by 48 gives
        // no shift and a scale of 2.
        const qreal side = std::min(rect.width(), rect.height());
        painter.translate((rect.width() - side) / 2.0, (rect.height() - side) / 2.0);
        painter.scale(side / 24.0, side / 24.0);
        Draw(painter, m_id, c);
        painter.restore();
    }

    int m_id;
};

} // namespace

// QIcon takes ownership of the engine. Any id is accepted; one without a picture gives the blank
// page.
QIcon DrawnCommandIcon(int id)
{
    return QIcon(new DrawnIconEngine(id));
}

// Translates the style's names into pseudo-ids. The null icon for other values lets a caller tell
// "not ours" from a picture with isNull.
QIcon DrawnStyleIcon(QStyle::StandardPixmap pixmap)
{
    switch (pixmap) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        return QIcon(new DrawnIconEngine(kExtensionRight));
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return QIcon(new DrawnIconEngine(kExtensionDown));
    case QStyle::SP_TitleBarMinButton:
        return QIcon(new DrawnIconEngine(kTitleMinimize));
    case QStyle::SP_TitleBarMaxButton:
        return QIcon(new DrawnIconEngine(kTitleMaximize));
    case QStyle::SP_TitleBarNormalButton:
        return QIcon(new DrawnIconEngine(kTitleRestore));
    case QStyle::SP_TitleBarCloseButton:
        return QIcon(new DrawnIconEngine(kTitleClose));
    default:
        return QIcon();
    }
}

// The theme is used only if the command is known, names a theme icon and the theme has it, tested
// in that order so that a missing row is never dereferenced. FileNew names "document-new" and may
// come from the theme; InsertTime names none and is always drawn. The choice is made once, when
// the icon is requested.
QIcon CommandIcon(int id)
{
    const CommandInfo* info = FindCommand(id);
    if (info && !info->themeIcon.isEmpty() && QIcon::hasThemeIcon(info->themeIcon))
        return QIcon::fromTheme(info->themeIcon);
    return DrawnCommandIcon(id);
}
