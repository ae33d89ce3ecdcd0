#pragma once

#include "print/HeaderFooterText.h"
#include "store/JournalHeader.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QTextDocument;

// A font of the printed header or footer, made for the device and measured there.
class CPrintFont
{
public:
    CPrintFont();
    // Makes the font of spec for device and reads its metrics; a previous font is released first.
    void Create(const PrintFontSpec& spec, QPaintDevice& device);

    const PrintFontSpec& Spec() const { return m_spec; }
    const QFont& Font() const { return m_font; }
    bool IsCreated() const { return m_created; }
    // In device pixels: character height, line height (height plus leading), ascent, descent, average width.
    double Height() const { return m_height; }
    double LineHeight() const { return m_lineHeight; }
    double Ascent() const { return m_ascent; }
    double Descent() const { return m_descent; }
    double AverageCharWidth() const { return m_averageWidth; }

private:
    PrintFontSpec m_spec;
    QFont m_font;
    bool m_created = false;
    double m_height = 0;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_averageWidth = 0;
};

// The page layout of one print run, in device pixels measured from the sheet's top left corner.
struct PrintPageLayout
{
    double dpiX = 0;
    double dpiY = 0;
    int sheetWidthTwips = 0;
    int sheetHeightTwips = 0;
    double headerLeft = 0, headerRight = 0, headerTop = 0, headerBottom = 0;
    double footerLeft = 0, footerRight = 0, footerTop = 0, footerBottom = 0;
    QRectF body;
};

// Lays out and prints entries onto a paged device, one entry at a time: header and footer on every page, a new
// page when the room left is too small or when every day starts a page, entries placed line by line so that no
// line and no table row that fits a page is cut by a page end. Nothing of the journal but the entry in hand is
// kept. The device is begun only when the first page is, so a run that prints nothing leaves it untouched.
class CJournalPagePrinter
{
public:
    enum class Setup
    {
        Ok,
        SideMarginsOverlap, // left + right margins reach across the sheet
        TopBottomOverlap,   // no room between header and footer for a line of the date font
    };
    enum class Placement
    {
        Failed,   // the device could not be begun: nothing was printed
        NewPage,  // the entry starts at the top of the body
        SamePage, // the entry follows the previous one on its page
    };

    CJournalPagePrinter(const JournalHeader& header, QPagedPaintDevice& device, int startingPage, bool newPagePerDay);
    ~CJournalPagePrinter();
    CJournalPagePrinter(const CJournalPagePrinter&) = delete;
    CJournalPagePrinter& operator=(const CJournalPagePrinter&) = delete;

    // Called once just before the device is begun (a PDF opens its file there); false stops the run.
    void SetBeforeBegin(std::function<bool()> beforeBegin) { m_beforeBegin = std::move(beforeBegin); }

    // Measures the sheet and the fonts and computes the page layout.
    Setup Prepare();
    const PrintPageLayout& Layout() const { return m_layout; }

    // Where the next entry starts: begins the device and the first page, or a new page when needed.
    Placement PlaceEntry();
    // Lays text out for the device at the body's width from now on, so that loading an entry into it lays it out
    // once, where it is printed. PrintText does it too; doing it before loading saves a layout per entry.
    void PrepareText(QTextDocument& text) const;
    // Prints text (its date lines already in place) from the current position, over as many pages as it takes.
    // The document is laid out for the device and left so.
    void PrintText(QTextDocument& text);
    // Ends the last page and the device. True when the device reported no failure.
    bool Finish();

    bool Started() const { return m_started; }
    int PageNumber() const { return m_page; }
    int PagesPrinted() const { return m_pages; }
    // The bottom of what was printed on the current page, in device pixels.
    double UsedBottom() const { return m_used; }

private:
    bool BeginDevice();
    void StartPage();
    void DrawHeaderFooter();
    double TwipsToX(double twips) const;
    double TwipsToY(double twips) const;

    const JournalHeader& m_header;
    QPagedPaintDevice& m_device;
    std::unique_ptr<QPainter> m_painter;
    std::function<bool()> m_beforeBegin;
    CPrintFont m_headerFont;
    CPrintFont m_footerFont;
    PrintPageLayout m_layout;
    QPointF m_origin; // the sheet's corner in painter coordinates
    int m_page;
    int m_pages = 0;
    bool m_newPagePerDay;
    bool m_started = false;
    bool m_failed = false;
    double m_used = 0;
};

// The date lines put in front of an entry: an empty line (two when the entry follows another on its page), the
// date in the stored format (or an empty line without dates), an empty line, all in the date font and position.
void InsertDateText(QTextDocument& text, const JournalHeader& header, const QString& key, bool followsAnother);

// Pictures larger than width by height (device pixels of the text's layout) are shown smaller to fit, keeping
// their proportions.
void FitPicturesInto(QTextDocument& text, double width, double height);
