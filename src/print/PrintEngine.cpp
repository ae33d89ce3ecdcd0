#include "print/PrintEngine.h"

#include "dates/DateText.h"
#include "print/PageSetup.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Tolerance for comparing positions, so that rounding in sums of line heights neither counts as a
// cut line nor produces an empty slice.
constexpr double kEpsilon = 0.01;
constexpr int kTwipsPerPoint = 20;

// A stretch of the laid-out text that a page end must not cut: a line, or a table row that fits on a page.
struct Span
{
    double top;
    double bottom;
};

// Where a text may be divided. Spans can overlap, as table cells stand side by side and a row
// encloses its own lines, so the running maximum is needed to know whether an earlier span reaches
// past a position. The collecting functions fill spans and candidates in any order;
// FindBreakPoints sorts both and adds maxBottom.
struct BreakPoints
{
    std::vector<Span> spans;        // sorted by top
    std::vector<double> maxBottom;  // the greatest bottom among spans[0..i]
    std::vector<double> candidates; // ascending
};

void CollectBlock(const QTextBlock& block, QAbstractTextDocumentLayout& layout, std::vector<Span>& spans)
{
    // The block's rectangle (which lays the block out first) starts at its layout's position; its lines are
    // placed relative to that position.
    const double origin = layout.blockBoundingRect(block).top();
    const QTextLayout* lines = block.layout();
    if (!lines)
        return;
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        spans.push_back({origin + line.y(), origin + line.y() + line.height()});
    }
}

// Declared ahead because the two functions call each other: a cell is read through CollectFrame,
// which may meet another table inside it.
void CollectFrame(QTextFrame::iterator it, QAbstractTextDocumentLayout& layout, double bodyHeight, BreakPoints& points);

void CollectTable(QTextTable& table, QAbstractTextDocumentLayout& layout, double bodyHeight, BreakPoints& points)
{
    double previousBottom = -1;
    for (int row = 0; row < table.rows(); ++row) {
        std::vector<Span> lines;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue; // covered by a cell that spans into it
            // Each cell is collected on its own, because the extent of the row is worked out from
            // the lines of its cells alone.
            BreakPoints inCell;
            CollectFrame(cell.begin(), layout, bodyHeight, inCell);
            lines.insert(lines.end(), inCell.spans.begin(), inCell.spans.end());
            points.candidates.insert(points.candidates.end(), inCell.candidates.begin(), inCell.candidates.end());
        }
        // A row without lines adds nothing and leaves previousBottom at the last row that had
        // some.
        if (lines.empty())
            continue;
        double top = lines.front().top;
        double bottom = lines.front().bottom;
        for (const Span& s : lines) {
            top = std::min(top, s.top);
            bottom = std::max(bottom, s.bottom);
        }
        points.spans.insert(points.spans.end(), lines.begin(), lines.end());
        // A row moves to the next page whole, unless it is taller than a page: then only its lines are kept whole.
        if (bottom - top <= bodyHeight)
            points.spans.push_back({top, bottom});
        // If the lines of one row end at 100 and those of the next begin at 108, the page may end
        // at 104.
        if (previousBottom >= 0 && top > previousBottom)
            points.candidates.push_back((previousBottom + top) / 2); // between two rows
        previousBottom = bottom;
    }
    // Lets a page end below the table's lower edge and not just at the bottom of its last line.
    points.candidates.push_back(layout.frameBoundingRect(&table).bottom());
}

void CollectFrame(QTextFrame::iterator it, QAbstractTextDocumentLayout& layout, double bodyHeight, BreakPoints& points)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                CollectTable(*table, layout, bodyHeight, points);
            else
                CollectFrame(child->begin(), layout, bodyHeight, points);
        } else {
            CollectBlock(it.currentBlock(), layout, points.spans);
        }
    }
}

BreakPoints FindBreakPoints(QTextDocument& text, double bodyHeight)
{
    BreakPoints points;
    QAbstractTextDocumentLayout& layout = *text.documentLayout();
    CollectFrame(text.rootFrame()->begin(), layout, bodyHeight, points);
    std::sort(points.spans.begin(), points.spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
    double greatest = 0;
    for (const Span& s : points.spans) {
        greatest = std::max(greatest, s.bottom);
        points.maxBottom.push_back(greatest);
        points.candidates.push_back(s.bottom);
    }
    std::sort(points.candidates.begin(), points.candidates.end());
    return points;
}

// True when a page end at y would cut one of the spans.
bool CutsSpan(const BreakPoints& points, double y)
{
    // The spans before this iterator begin above y, and y cuts one of them if their greatest
    // bottom lies below it. With spans 0 to 30, 2 to 12 and 14 to 24 and y = 12, two begin above
    // and the greatest bottom is 30, so a page may not end there although the second span does.
    const auto after = std::lower_bound(points.spans.begin(), points.spans.end(), y - kEpsilon,
                                        [](const Span& s, double v) { return s.top < v; });
    const auto count = after - points.spans.begin();
    return count > 0 && points.maxBottom[static_cast<std::size_t>(count - 1)] > y + kEpsilon;
}

// Where the text goes on at the top of a new page: the next line at or below from, so that the space between two
// paragraphs is not carried over to the top of a page.
// The paragraph of the text's outermost level that begins above Y and goes on below it: a page that begins at Y
// holds the rest of it.
QTextBlock RunOnParagraph(QTextDocument& text, double y)
{
    QAbstractTextDocumentLayout& layout = *text.documentLayout();
    for (QTextFrame::iterator it = text.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (it.currentFrame())
            continue;
        const QTextBlock block = it.currentBlock();
        const QRectF rect = layout.blockBoundingRect(block);
        if (rect.top() > y)
            break;
        if (rect.top() < y - kEpsilon && rect.bottom() > y + kEpsilon && block.layout() &&
            block.layout()->lineCount() > 1)
            return block;
    }
    return {};
}

// Where the text goes on at the top of a new page: the next line at or below from, so that the space between two
// paragraphs is not carried over to the top of a page.
double NextContentTop(const BreakPoints& points, double from)
{
    // If a page ends at 500 and the next line begins at 512, the new page goes on at 512. The
    // maximum keeps from when that line begins a hair above it.
    const auto next = std::lower_bound(points.spans.begin(), points.spans.end(), from - kEpsilon,
                                       [](const Span& s, double v) { return s.top < v; });
    return next == points.spans.end() ? from : std::max(from, next->top);
}

// The lowest place in (from, limit] where the page may end; from itself when there is none.
double FindBreak(const BreakPoints& points, double from, double limit)
{
    // Walks back from the last candidate within limit, so the first one that cuts no span fills
    // the page best. The tolerance can admit a candidate just past limit; the minimum brings it
    // back.
    auto it = std::upper_bound(points.candidates.begin(), points.candidates.end(), limit + kEpsilon);
    while (it != points.candidates.begin()) {
        --it;
        if (*it <= from + kEpsilon)
            break;
        if (!CutsSpan(points, *it))
            return std::min(*it, limit);
    }
    return from;
}

// Goes through FontFromSpec so that the date gets the same fallback size and style hint as the
// header and footer fonts.
QTextCharFormat DateCharFormat(const PrintFontSpec& spec)
{
    const QFont font = FontFromSpec(spec);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.family()});
    format.setFontPointSize(font.pointSizeF());
    format.setFontWeight(font.weight());
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());
    format.setFontStrikeOut(false);
    format.setFontStyleHint(font.styleHint());
    format.setFontFixedPitch(font.fixedPitch());
    format.setForeground(Qt::black);
    return format;
}

} // namespace

CPrintFont::CPrintFont()
{
    (void)m_spec.SetFace(QStringLiteral("Arial"));
    m_spec.size = 10;
    // 0x20 | 2, the swiss family with variable pitch.
    m_spec.pitchAndFamily = 34;
}

// Font and metrics are bound to the print device, because the same point size has a different
// height in pixels at another resolution. Prepare sizes the header and footer lines from these
// figures.
void CPrintFont::Create(const PrintFontSpec& spec, QPaintDevice& device)
{
    m_spec = spec;
    m_font = QFont(FontFromSpec(spec), &device);
    const QFontMetricsF metrics(m_font, &device);
    m_height = metrics.height();
    m_lineHeight = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    m_averageWidth = metrics.averageCharWidth();
    m_created = true;
}

CJournalPagePrinter::CJournalPagePrinter(const JournalHeader& header, QPagedPaintDevice& device, int startingPage,
                                         bool newPagePerDay)
    : m_header(header), m_device(device), m_page(startingPage), m_newPagePerDay(newPagePerDay)
{}

// Ends a run that the caller left early; after an explicit Finish there is no painter and nothing
// more happens.
CJournalPagePrinter::~CJournalPagePrinter()
{
    (void)Finish();
}

// A margin of 1440 twips is one inch, which is 600 pixels at 600 dpi.
double CJournalPagePrinter::TwipsToX(double twips) const
{
    return std::round(twips * m_layout.dpiX / 1440.0);
}

double CJournalPagePrinter::TwipsToY(double twips) const
{
    return std::round(twips * m_layout.dpiY / 1440.0);
}

CJournalPagePrinter::Setup CJournalPagePrinter::Prepare()
{
    m_layout = {};
    m_layout.dpiX = m_device.logicalDpiX();
    m_layout.dpiY = m_device.logicalDpiY();
    const QPageLayout page = m_device.pageLayout();
    const QRect full = page.fullRectPixels(m_device.logicalDpiX());
    // If the printable area begins 100 pixels inside the sheet, the origin below becomes -100 and
    // sheet position 100 falls on the painter's 0.
    const QRect paint = page.paintRectPixels(m_device.logicalDpiX());
    // The painter's origin is the corner of the printable area; the layout counts from the sheet's corner.
    m_origin = QPointF(full.left() - paint.left(), full.top() - paint.top());
    const QRectF sheet = page.fullRect(QPageLayout::Point);
    // Twentieths of a point: a sheet 612 points wide gives 12240 twips.
    m_layout.sheetWidthTwips = static_cast<int>(std::lround(sheet.width() * kTwipsPerPoint));
    m_layout.sheetHeightTwips = static_cast<int>(std::lround(sheet.height() * kTwipsPerPoint));
    const double w = m_layout.sheetWidthTwips;
    const double h = m_layout.sheetHeightTwips;
    const double l = m_header.leftMargin;
    const double t = m_header.topMargin;
    const double r = m_header.rightMargin;
    const double b = m_header.bottomMargin;
    // Checked before anything is laid out, as the body would have no width.
    if (l + r >= w)
        return Setup::SideMarginsOverlap;

    m_headerFont.Create(m_header.headerFont, m_device);
    m_footerFont.Create(m_header.footerFont, m_device);
    m_layout.headerLeft = m_layout.footerLeft = TwipsToX(l);
    m_layout.headerRight = m_layout.footerRight = TwipsToX(w - r);
    m_layout.headerTop = TwipsToY(t);
    m_layout.headerBottom = m_layout.headerTop + std::round(m_headerFont.LineHeight());
    m_layout.footerBottom = TwipsToY(h - b);
    m_layout.footerTop = m_layout.footerBottom - std::round(m_footerFont.LineHeight());
    // A printed header moves the top of the body down by its line height and a printed footer
    // moves the bottom up; without them the body reaches the margins.
    const double top = m_header.PrintsHeader() ? m_layout.headerBottom : TwipsToY(t);
    const double bottom = m_header.PrintsFooter() ? m_layout.footerTop : TwipsToY(h - b);
    m_layout.body = QRectF(QPointF(TwipsToX(l), top), QPointF(TwipsToX(w - r), bottom));
    // A body without room for one date line could never take a line of text: the run would not end.
    const int dateSize = std::max(1, m_header.entryDateFont.size);
    if (m_layout.body.height() < TwipsToY(dateSize * kTwipsPerPoint))
        return Setup::TopBottomOverlap;
    return Setup::Ok;
}

bool CJournalPagePrinter::BeginDevice()
{
    if (m_beforeBegin && !m_beforeBegin())
        return false;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_device)) {
        m_painter.reset();
        return false;
    }
    // A PDF stores the pictures without loss (Qt's PDF writer would otherwise make JPEGs of them).
    m_painter->setRenderHint(QPainter::LosslessImageRendering);
    m_started = true;
    return true;
}

// Beginning the painter already provides the first page, so newPage is called from the second on.
// m_pages counts the pages of this run and m_page is the number printed: with a starting page of
// 5, the third page has m_pages 3 and m_page 7. m_used is where the next text goes and returns to
// the top of the body.
void CJournalPagePrinter::StartPage()
{
    if (m_pages > 0) {
        m_device.newPage();
        ++m_page;
    }
    ++m_pages;
    m_used = m_layout.body.top();
    DrawHeaderFooter();
}

void CJournalPagePrinter::DrawHeaderFooter()
{
    QPainter& p = *m_painter;
    p.save();
    // Header and footer are placed in sheet coordinates, so a transform left on the painter must
    // not shift them.
    p.resetTransform();
    p.translate(m_origin);
    // The line is 1/120 inch thick, 5 pixels at 600 dpi, and at least one pixel on a coarse
    // device.
    p.setPen(QPen(Qt::black, std::max(1.0, m_layout.dpiY / 120.0)));
    p.setBackgroundMode(Qt::TransparentMode);
    const QString name = m_header.Name();
    const double middle = m_layout.headerLeft + std::floor((m_layout.headerRight - m_layout.headerLeft) / 2);
    // The left part starts at the left edge, the centre part is centred on middle and the right
    // part ends at the right edge. Nothing keeps long parts from overlapping.
    auto drawParts = [&](const CPrintFont& font, const HeaderParts& parts, double baseline, double left, double right) {
        p.setFont(font.Font());
        const QFontMetricsF metrics(font.Font(), &m_device);
        if (!parts.left.isEmpty())
            p.drawText(QPointF(left, baseline), parts.left);
        if (!parts.centre.isEmpty())
            p.drawText(QPointF(middle - metrics.horizontalAdvance(parts.centre) / 2, baseline), parts.centre);
        if (!parts.right.isEmpty())
            p.drawText(QPointF(right - metrics.horizontalAdvance(parts.right), baseline), parts.right);
    };
    if (m_header.PrintsHeader()) {
        const double y = m_layout.headerBottom - 1;
        p.drawLine(QPointF(m_layout.headerLeft, y), QPointF(m_layout.headerRight, y));
        drawParts(m_headerFont, ExpandHeaderText(m_header.HeaderText(), name, m_page),
                  m_layout.headerTop + m_headerFont.Ascent(), m_layout.headerLeft, m_layout.headerRight);
    }
    if (m_header.PrintsFooter()) {
        p.drawLine(QPointF(m_layout.footerLeft, m_layout.footerTop), QPointF(m_layout.footerRight, m_layout.footerTop));
        drawParts(m_footerFont, ExpandHeaderText(m_header.FooterText(), name, m_page),
                  m_layout.footerBottom - m_footerFont.Descent(), m_layout.footerLeft, m_layout.footerRight);
    }
    p.restore();
}

CJournalPagePrinter::Placement CJournalPagePrinter::PlaceEntry()
{
    // A failed start is remembered, so later entries do not try the device again.
    if (m_failed)
        return Placement::Failed;
    // The device is opened by the first entry, so a run without entries starts no print job.
    if (!m_started) {
        if (!BeginDevice()) {
            m_failed = true;
            return Placement::Failed;
        }
        StartPage();
        return Placement::NewPage;
    }
    // Tested after the first start, which has already given its entry a fresh page; otherwise the
    // run would open with an empty one.
    if (m_newPagePerDay) {
        StartPage();
        return Placement::NewPage;
    }
    const int lines = m_header.PrintsEntryDate() ? 6 : 4;
    // Keeps an entry from starting at the very foot of a page. With a date font of 10 points, six
    // lines need 1200 twips, which is 500 pixels at 600 dpi; with less room left, the entry begins
    // on a new page.
    const double needed = TwipsToY(double(lines) * m_header.entryDateFont.size * kTwipsPerPoint);
    if (m_layout.body.bottom() - m_used < needed) {
        StartPage();
        return Placement::NewPage;
    }
    return Placement::SamePage;
}

void CJournalPagePrinter::PrepareText(QTextDocument& text) const
{
    // Each change of these lays the whole text out again: change only what differs.
    text.setDocumentMargin(0);
    if (text.documentLayout()->paintDevice() != &m_device)
        text.documentLayout()->setPaintDevice(&m_device);
    if (text.textWidth() != m_layout.body.width())
        text.setTextWidth(m_layout.body.width());
}

void CJournalPagePrinter::PrintText(QTextDocument& text)
{
    if (!m_started || !m_painter)
        return;
    const QRectF body = m_layout.body;
    PrepareText(text);
    FitPicturesInto(text, body.width(), body.height());
    double end = text.documentLayout()->documentSize().height(); // lays out the whole text
    BreakPoints points = FindBreakPoints(text, body.height());
    // A picture as tall as the body still makes its line taller (the line's descent): shrink it by that much, so
    // that no sliver of it is cut off onto the next page.
    double tallest = 0;
    for (const Span& span : points.spans)
        tallest = std::max(tallest, span.bottom - span.top);
    if (tallest > body.height() + kEpsilon) {
        FitPicturesInto(text, body.width(), 2 * body.height() - tallest - 1);
        end = text.documentLayout()->documentSize().height();
        points = FindBreakPoints(text, body.height());
    }

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    double from = 0;
    for (;;) {
        const double areaTop = m_used;
        const bool fresh = areaTop <= body.top() + kEpsilon;
        const double limit = from + (body.bottom() - areaTop);
        double to = end <= limit + kEpsilon ? end : FindBreak(points, from, limit);
        if (to <= from + kEpsilon) {
            if (!fresh) {
                StartPage(); // not even one line fits the room left: the entry goes on at the top of a page
                continue;
            }
            to = limit; // a line taller than the body is cut
        }
        QPainter& p = *m_painter;
        p.save();
        p.resetTransform();
        p.translate(m_origin);
        p.translate(body.left(), areaTop - from);
        const QRectF clip(-body.left(), from, m_layout.sheetWidthTwips * m_layout.dpiX / 1440.0, to - from);
        p.setClipRect(clip);
        // Only lines inside the slice are drawn at all: a line clipped away would still be text in a PDF. The
        // layout's own drawing of a paragraph also draws the line above the clip, so the paragraph that runs on
        // from the last page has its lines of this page drawn one by one, and the layout draws from below it.
        QRectF drawn = clip.adjusted(0, 1, 0, -1);
        if (const QTextBlock runOn = RunOnParagraph(text, from); runOn.isValid()) {
            const QRectF rect = text.documentLayout()->blockBoundingRect(runOn);
            p.setPen(Qt::black);
            const QTextLayout* lines = runOn.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const double top = rect.top() + line.y();
                if (top >= from - kEpsilon && top + line.height() <= to + kEpsilon)
                    line.draw(&p, rect.topLeft());
            }
            drawn.setTop(std::max(drawn.top(), rect.bottom() + 1));
        }
        if (drawn.height() > 0) {
            context.clip = drawn;
            text.documentLayout()->draw(&p, context);
        }
        p.restore();
        m_used = areaTop + (to - from);
        if (to >= end - kEpsilon)
            break;
        from = NextContentTop(points, to);
        StartPage();
    }
}

bool CJournalPagePrinter::Finish()
{
    // Without a painter the run never began or has already been ended, so only an earlier failure
    // counts.
    if (!m_painter)
        return !m_failed;
    const bool ended = m_painter->end();
    m_painter.reset();
    return ended && !m_failed;
}

void InsertDateText(QTextDocument& text, const JournalHeader& header, const QString& key, bool followsAnother)
{
    QString date;
    if (header.PrintsEntryDate()) {
        // A stored format number beyond the known ones falls back to format 0.
        const int format = header.entryDateFormat < kDisplayFormatCount ? header.entryDateFormat : 0;
        FormatDisplayDate(date, key, format);
    }
    const QTextCharFormat format = DateCharFormat(header.entryDateFont);
    QTextBlockFormat block;
    block.setAlignment(header.entryDatePosition == 1 ? Qt::AlignLeft : Qt::AlignHCenter);

    // Empty line(s), the date line, an empty line; the entry's own first paragraph keeps its formats.
    const int lines = followsAnother ? 4 : 3;
    // A first entry gets three lines with the date at index 1. One that follows another gets four
    // with the date at index 2, so two empty lines part it from the text above.
    const int dateLine = lines - 2;
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    cursor.setPosition(0);
    // Breaking at the start pushes the entry's first paragraph down each time, so the leading
    // blocks formatted below are the new, empty ones.
    for (int i = 0; i < lines; ++i)
        cursor.insertBlock();
    QTextBlock b = text.begin();
    for (int i = 0; i < lines && b.isValid(); ++i, b = b.next()) {
        QTextCursor at(b);
        at.setBlockFormat(block);
        at.setBlockCharFormat(format);
        if (i == dateLine && !date.isEmpty())
            at.insertText(date, format);
    }
    cursor.endEditBlock();
}

// Shrinks pictures but never enlarges them, using one factor for both sides so that their
// proportions stay. Sizes are compared as the layout reports them for its paint device, which is
// why PrintText calls PrepareText first.
void FitPicturesInto(QTextDocument& text, double width, double height)
{
    QTextObjectInterface* handler = text.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    if (!handler || width <= 0 || height <= 0)
        return;
    struct Change
    {
        int position;
        QTextImageFormat format;
    };
    std::vector<Change> changes;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            // Equal pictures in a row can share one fragment, with one character for each.
            for (int i = 0; i < fragment.length(); ++i) {
                const int position = fragment.position() + i;
                const QSizeF size = handler->intrinsicSize(&text, position, image);
                if (size.width() <= width && size.height() <= height)
                    continue;
                if (size.width() <= 0 || size.height() <= 0)
                    continue;
                // The layout scales a picture's stated size to the device; find by how much.
                QTextImageFormat probe = image;
                probe.setWidth(100);
                probe.setHeight(100);
                const double unit = handler->intrinsicSize(&text, position, probe).width() / 100;
                if (unit <= 0)
                    continue;
                // The smaller ratio makes both sides fit. A picture of 5000 by 2500 in an area of
                // 4000 by 3000 gets 0.8 and becomes 4000 by 2000; if the probe's 100 came out as
                // 625, unit is 6.25 and the stated size is set to 640 by 320.
                const double scale = std::min(width / size.width(), height / size.height());
                QTextImageFormat fitted = image;
                fitted.setWidth(size.width() * scale / unit);
                fitted.setHeight(size.height() * scale / unit);
                changes.push_back({position, fitted});
            }
        }
    }
    // Applied after the walk, because changing formats can regroup the fragments being iterated.
    // The positions stay valid, as no character is added or removed.
    for (const Change& change : changes) {
        QTextCursor cursor(&text);
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}
