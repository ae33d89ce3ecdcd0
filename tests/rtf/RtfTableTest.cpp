// Tables: RTF rows into QTextTable and back, their plain text, and other programs' tables and ours.

#include "RtfTestUtil.h"

#include "rtf/EntryText.h"
#include "rtf/RtfPlainTextScan.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// Searches the directories of PATH, so tests that need an outside program can skip instead of
// failing where it is not installed.
bool Have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Looks only at the direct children of the root frame, so a table nested in a cell is not listed.
// The cast drops child frames that are not tables. The pointers belong to the document, which must
// outlive the result.
std::vector<QTextTable*> Tables(const QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* f : doc.rootFrame()->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(f))
            tables.push_back(t);
    }
    return tables;
}

// Joins the cell's paragraphs with a slash, so a cell with one empty paragraph gives an empty
// string and a cell with "x" and then an empty paragraph gives "x/".
QString CellText(const QTextTableCell& cell)
{
    QStringList parts;
    const QTextBlock last = cell.lastCursorPosition().block();
    // Walks the document's blocks from the cell's first to its last. The last one is compared
    // after its text is taken, so a cell of one block still yields that block and the walk stops
    // before the next cell.
    for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
        parts << b.text();
        if (b == last)
            break;
    }
    return parts.join(u'/');
}

// A table as text: "rows x columns", the column widths in twips, then each cell that starts where it stands:
// "r,c" (":rows x columns" when merged) "=text".
QString Shape(const QTextTable& t)
{
    QString s = QStringLiteral("%1x%2 |").arg(t.rows()).arg(t.columns());
    // Qt holds fixed widths in pixels, and at 96 pixels to an inch of 1440 twips a pixel is 15
    // twips. Rounding is needed because 1000 twips is 66.67 pixels, which must print as 1000
    // again. The figure is twips only for fixed lengths, as a percentage's raw value is the
    // percentage.
    for (const QTextLength& w : t.format().columnWidthConstraints())
        s += QStringLiteral(" %1").arg(std::lround(w.rawValue() * 15));
    s += u'|';
    for (int r = 0; r < t.rows(); ++r) {
        for (int c = 0; c < t.columns(); ++c) {
            const QTextTableCell cell = t.cellAt(r, c);
            // cellAt returns the same merged cell for each position it covers, and its row() and
            // column() name the top left one. Skipping the other positions prints the cell once:
            // with "0,0:2x1" the position 1,0 answers with row 0 and is passed over.
            if (cell.row() != r || cell.column() != c)
                continue;
            s += QStringLiteral(" %1,%2").arg(r).arg(c);
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                s += QStringLiteral(":%1x%2").arg(cell.rowSpan()).arg(cell.columnSpan());
            s += u'=' + CellText(cell);
        }
    }
    return s;
}

// Gives an empty string for a document without tables, which is how a case states that its RTF
// must leave paragraphs only.
QString ShapeOf(const QTextDocument& doc)
{
    QStringList shapes;
    for (QTextTable* t : Tables(doc))
        shapes << Shape(*t);
    return shapes.join(QStringLiteral(" || "));
}

// What must hold for every table we read: the plain text is the same with or without a document and by the quick
// scan, and our RTF of it reads back to the same document and is written again byte for byte.
void CheckOursToOurs(const QByteArray& rtf, const char* name)
{
    const auto doc = Read(rtf);
    const QString plain = EntryPlainText(*doc);
    EXPECT_EQ(Shown(RtfToPlainText(rtf)), Shown(plain)) << name;
    EXPECT_EQ(Shown(ScanRtfPlainText(rtf)), Shown(plain)) << name;
    const QByteArray ours = WriteRtf(*doc);
    // Starts false, so the check below passes only if Read reports success itself.
    bool ok = false;
    const auto again = Read(ours, &ok);
    EXPECT_TRUE(ok) << name;
    // Compared before the full document comparison because a differing shape shows at once which
    // cell, span or width changed.
    EXPECT_EQ(ShapeOf(*again), ShapeOf(*doc)) << name;
    EXPECT_EQ(CompareDocuments(*doc, *again), QString()) << name;
    EXPECT_EQ(Shown(EntryPlainText(*again)), Shown(plain)) << name;
    EXPECT_EQ(Shown(RtfToPlainText(ours)), Shown(plain)) << name;
    // The second writing must equal the first, not the RTF that came in: another program's words
    // may be put differently once, but after that nothing may drift.
    EXPECT_EQ(WriteRtf(*again), ours) << name;
}

// One RTF input with the two results expected of it: its plain text and the shape of its tables.
struct TableCase
{
    const char* name;
    // Some cases leave out the closing brace or \row on purpose or in passing, and the reader must
    // still report success for them.
    QByteArray rtf;
    const char* plain; // CR LF shown as |
    // In the form ShapeOf gives, and empty when no table is to be made.
    const char* shape;
};

// Widths are differences between \cellx boundaries, measured from the row's left edge: \trleft-70
// with \cellx1930 gives 2000. Boundaries of 2000 and 6000 in one row and 2000, 4000 and 6000 in
// the next give three columns of 2000, so the first row's second cell spans two. Cells beyond the
// defined ones get 1440 each. In plain text a column covered by a span keeps its tab, hence
// "right\t|", while \clmgf with \clmrg makes one wider column and leaves no extra tab.
const TableCase kCases[] = {
    {"two rows, text around",
     "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
     "\\trowd\\cellx1000\\cellx3000\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par}",
     "before|a\tb|c\td|after", "2x2 | 1000 2000| 0,0=a 0,1=b 1,0=c 1,1=d"},
    {"at the very start and end", "{\\rtf1\\trowd\\cellx1440\\pard\\intbl only\\cell\\row}", "only|",
     "1x1 | 1440| 0,0=only"},
    {"an empty paragraph before a table at the start",
     "{\\rtf1\\pard\\par\\trowd\\cellx1440\\pard\\intbl x\\cell\\row\\pard\\par}", "x|", "1x1 | 1440| 0,0=x"},
    {"the sorted union of the rows' boundaries; a wider cell spans",
     "{\\rtf1\\trowd\\cellx2000\\cellx6000\\intbl wide\\cell right\\cell\\row"
     "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl a\\cell b\\cell c\\cell\\row}",
     "wide\tright\t|a\tb\tc|", "2x3 | 2000 2000 2000| 0,0=wide 0,1:1x2=right 1,0=a 1,1=b 1,2=c"},
    {"vertical merge",
     "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl tall\\cell r0\\cell\\row"
     "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl\\cell r1\\cell\\row}",
     "tall\tr0|\tr1|", "2x2 | 1000 1000| 0,0:2x1=tall 0,1=r0 1,1=r1"},
    {"horizontal merge; text of a merged cell is kept",
     "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl one\\cell two\\cell three\\cell\\row}",
     "one two\tthree|", "1x2 | 2000 1000| 0,0=one/two 0,1=three"},
    {"paragraphs of a cell joined by a space",
     "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl first\\par second\\cell\\pard\\intbl\\cell\\row}",
     "first second\t|", "1x2 | 1000 1000| 0,0=first/second 0,1="},
    {"a nested table flattened into its cell",
     "{\\rtf1\\trowd\\cellx4000\\cellx6000\\pard\\intbl out\\par\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell"
     "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
     "\\pard\\intbl\\itap1 end\\cell last\\cell\\row}",
     "out in1\tin2 end\tlast|", "1x2 | 4000 2000| 0,0=out/in1\tin2/end 0,1=last"},
    {"a paragraph that becomes a cell after its first words",
     "{\\rtf1 abc\\trowd\\cellx1000\\intbl x\\cell\\row\\pard def\\par}", "abcx|def", "1x1 | 1000| 0,0=abcx"},
    {"a paragraph whose first words came before its \\intbl stays a paragraph",
     "{\\rtf1 abc{\\b b}\\intbl x\\cell\\row\\pard def\\par}", "abcbx|def", ""},
    {"no \\row at the end", "{\\rtf1\\trowd\\cellx1000\\intbl open\\cell}", "open|", "1x1 | 1000| 0,0=open"},
    {"cells past the definition and text after the last cell",
     "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\row}", "a\tb\tc|", "1x3 | 1000 1440 1440| 0,0=a 0,1=b 0,2=c"},
    {"a row's words we do not model are kept",
     "{\\rtf1\\trowd\\trgaph70\\trleft-70\\trrh400\\trkeep\\trbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrdb\\brdrw30"
     "\\clcbpat1\\clvertalc\\clpadfl3\\clpadl57\\clpadft3\\clpadt113\\clshdng2000\\cellx1930"
     "\\pard\\intbl\\qc x\\cell\\row}",
     "x|", "1x1 | 2000| 0,0=x"},
};

} // namespace

TEST(RtfTable, CasesReadToTheirCellsAndPlainTextAndComeBackAsTheyWere)
{
    // A failed case does not stop the loop, so one run shows every broken case by name.
    for (const TableCase& c : kCases) {
        bool ok = false;
        const auto doc = Read(c.rtf, &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(Shown(EntryPlainText(*doc)), QString::fromUtf8(c.plain)) << c.name;
        EXPECT_EQ(ShapeOf(*doc), QString::fromUtf8(c.shape)) << c.name;
        CheckOursToOurs(c.rtf, c.name);
    }
}

TEST(RtfTable, CellFormatsReadAsTheRtfSetsThem)
{
    // The color table opens with an empty entry, which is index 0, so \clcbpat1 is the gray and
    // \brdrcf2 the red.
    const auto doc = Read("{\\rtf1{\\colortbl;\\red192\\green192\\blue192;\\red255\\green0\\blue0;}"
                          "\\trowd\\trqc\\trgaph70\\trrh400\\clbrdrt\\brdrdb\\brdrw30\\brdrcf2\\clbrdrl\\brdrdot"
                          "\\brdrw15\\clbrdrb\\brdrhair\\clbrdrr\\brdrnone\\clcbpat1\\clvertalb\\clpadfl3\\clpadl60"
                          "\\clpadft3\\clpadt120\\cellx2000\\intbl x\\cell\\row}");
    const auto tables = Tables(*doc);
    // Must stop the test on failure, since the lines below index the first table.
    ASSERT_EQ(tables.size(), 1u);
    const QTextTableCellFormat f = tables[0]->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(f.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    // \brdrw30 is 30 twips, or 2 pixels, for one line; Qt's border width takes in both lines and
    // the gap, 3 times 2.
    EXPECT_DOUBLE_EQ(f.topBorder(), 6.0); // a double border of two lines of 2 pixels and the space between
    EXPECT_EQ(f.topBorderBrush().color(), QColor(255, 0, 0));
    EXPECT_EQ(f.leftBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
    EXPECT_EQ(f.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid); // an unknown style is solid
    // \brdrnone leaves the property unset rather than storing a style, so the test asks whether it
    // exists instead of reading its value.
    EXPECT_FALSE(f.hasProperty(QTextFormat::TableCellRightBorderStyle));
    EXPECT_EQ(f.background().color(), QColor(192, 192, 192));
    EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignBottom);
    // \clpadl is the top padding and \clpadt the left one, as word processors write them.
    EXPECT_DOUBLE_EQ(f.topPadding(), 4.0);
    // 120 twips at 15 to the pixel are 8 pixels, as 60 were 4 for the top.
    EXPECT_DOUBLE_EQ(f.leftPadding(), 8.0);
    // The alignment may also hold vertical flags, so only the horizontal part is compared.
    EXPECT_EQ(tables[0]->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Checks the written words themselves, because reader and writer could share a mistake and
    // still agree with each other. The double border of 6 pixels must go out as the width of one
    // line again, \brdrw30.
    const QByteArray ours = WriteRtf(*doc);
    for (const char* word : {"\\trrh400", "\\clpadl60\\clpadfl3", "\\clpadt120\\clpadft3", "\\clbrdrt\\brdrdb\\brdrw30",
                             "\\clvertalb", "\\trqc", "\\trgaph70"})
        EXPECT_TRUE(ours.contains(word)) << word;
}

TEST(RtfTable, LibreOfficeAndPandocTablesRead)
{
    // The two tabs after "Rain all day" stand for one cell over two columns: the covered Noon
    // column keeps its empty place, so "Clear" still falls under Evening.
    const QString plain = QStringLiteral("Before the table.|Day\tMorning\tNoon\tEvening|Monday\tRain all day\t\tClear|"
                                         "Tuesday\tSun\tWind\tCalm|After the table.");
    const auto lo = Read(Fixture(QStringLiteral("libreoffice-table.rtf")));
    EXPECT_EQ(Shown(EntryPlainText(*lo)), plain);
    EXPECT_EQ(ShapeOf(*lo), QStringLiteral("3x4 | 2253 2249 2209 2289| 0,0=Day 0,1=Morning 0,2=Noon 0,3=Evening "
                                           "1,0=Monday 1,1:1x2=Rain all day 1,3=Clear 2,0=Tuesday 2,1=Sun 2,2=Wind "
                                           "2,3=Calm"));
    const auto tables = Tables(*lo);
    ASSERT_EQ(tables.size(), 1u);
    const QTextTableCellFormat head = tables[0]->cellAt(0, 2).format().toTableCellFormat();
    EXPECT_EQ(head.background().color(), QColor(0xc0, 0xc0, 0xc0));
    EXPECT_EQ(head.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    // Only the header row is shaded, so a body cell must have no background property at all, not
    // merely a white one.
    EXPECT_FALSE(tables[0]->cellAt(1, 0).format().hasProperty(QTextFormat::BackgroundBrush));
    CheckOursToOurs(Fixture(QStringLiteral("libreoffice-table.rtf")), "LibreOffice");

    // pandoc ends each cell's paragraph before the cell ends, and writes a span as a cell and an empty one.
    const auto pandoc = Read(Fixture(QStringLiteral("pandoc-table.rtf")));
    // The slash after most texts is the empty paragraph left when pandoc closes the paragraph
    // before the cell. Cell 1,2 has no slash because it holds a single empty paragraph, and cell
    // 1,1 has no span, since the RTF gives two separate cells.
    EXPECT_EQ(ShapeOf(*pandoc), QStringLiteral("3x4 | 2160 2160 2160 2160| 0,0=Day/ 0,1=Morning/ 0,2=Noon/ "
                                               "0,3=Evening/ 1,0=Monday/ 1,1=Rain all day/ 1,2= 1,3=Clear/ "
                                               "2,0=Tuesday/ 2,1=Sun/ 2,2=Wind/ 2,3=Calm/"));
    CheckOursToOurs(Fixture(QStringLiteral("pandoc-table.rtf")), "pandoc");
}

namespace {

// Our RTF of the LibreOffice table, in a temporary folder.
QString WriteOurTable(const QTemporaryDir& dir)
{
    const auto doc = Read(Fixture(QStringLiteral("libreoffice-table.rtf")));
    const QString path = dir.filePath(QStringLiteral("table.rtf"));
    return testfiles::WriteAll(path, WriteRtf(*doc)) ? path : QString();
}

} // namespace

TEST(RtfTable, LibreOfficeReadsOurTable)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    if (!Have("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = WriteOurTable(dir);
    ASSERT_FALSE(path.isEmpty());
    const QString outDir = dir.filePath(QStringLiteral("out"));
    // The separate profile inside the temporary folder keeps the run apart from the user's
    // settings and from a LibreOffice already open, which could otherwise take over the request.
    // The output takes its base name from the input, so table.rtf becomes table.odt.
    ASSERT_EQ(testfiles::Run(QStringLiteral("soffice"),
                             {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("p")),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("odt"),
                              QStringLiteral("--outdir"), outDir, path}),
              0);
    QByteArray xml;
    // An ODT file is a zip archive with its text in content.xml; -p sends that member to standard
    // output, which is collected in xml.
    ASSERT_EQ(testfiles::Run(
                  QStringLiteral("unzip"),
                  {QStringLiteral("-p"), outDir + QStringLiteral("/table.odt"), QStringLiteral("content.xml")}, &xml),
              0);
    const QString content = QString::fromUtf8(xml);
    // The trailing space keeps the longer element names, such as table:table-row, out of the
    // count.
    EXPECT_EQ(content.count(QStringLiteral("<table:table ")), 1);
    EXPECT_EQ(content.count(QStringLiteral("<table:table-row")), 3);
    // Four columns, one of them perhaps written as a repeated column.
    const QRegularExpression columns(
        QStringLiteral("<table:table-column [^>]*?(number-columns-repeated=\"(\\d+)\")?[^>]*/>"));
    int count = 0;
    for (auto it = columns.globalMatch(content); it.hasNext();) {
        const auto m = it.next();
        count += m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    }
    EXPECT_EQ(count, 4);
    EXPECT_EQ(content.count(QStringLiteral("table:number-columns-spanned=\"2\"")), 1);
    // OpenDocument writes a placeholder for each position hidden by a span, so one cell over two
    // columns must come with exactly one.
    EXPECT_EQ(content.count(QStringLiteral("<table:covered-table-cell")), 1);
    // Removing the tags joins the text pieces, so a phrase is found even if LibreOffice split it
    // over several spans.
    QString texts = content;
    texts.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    for (const char* word :
         {"Day", "Morning", "Noon", "Evening", "Monday", "Rain all day", "Clear", "Tuesday", "Sun", "Wind", "Calm"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(word))) << word;
    // Checks order within a row, then from one row to the next. The loop above has already checked
    // that the words are present, which matters because a missing word has index -1 and would
    // count as earlier.
    EXPECT_LT(texts.indexOf(QStringLiteral("Monday")), texts.indexOf(QStringLiteral("Rain all day")));
    EXPECT_LT(texts.indexOf(QStringLiteral("Clear")), texts.indexOf(QStringLiteral("Tuesday")));
}

TEST(RtfTable, UnrtfAndPandocReadOurTablesCellTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = WriteOurTable(dir);
    ASSERT_FALSE(path.isEmpty());
    // Returns the first phrase that is missing or out of order, or an empty string when all are
    // found in turn. Layout is ignored, since each program draws tables in its own way.
    const auto inOrder = [](const QString& text) {
        qsizetype at = 0;
        for (const char* word : {"Before the table.", "Day", "Morning", "Noon", "Evening", "Monday", "Rain all day",
                                 "Clear", "Tuesday", "Sun", "Wind", "Calm", "After the table."}) {
            // The search goes on from the start of the last match, not its end. That still moves
            // forward, because no phrase in the list begins with the one that follows it.
            at = text.indexOf(QString::fromLatin1(word), at);
            if (at < 0)
                return QString::fromLatin1(word);
        }
        return QString();
    };
    // Either program is enough for the test to count; it is skipped only when both are absent.
    bool ran = false;
    if (Have("unrtf")) {
        QByteArray out;
        ASSERT_EQ(testfiles::Run(QStringLiteral("unrtf"), {QStringLiteral("--text"), path}, &out), 0);
        EXPECT_EQ(inOrder(QString::fromUtf8(out)), QString()) << out.toStdString();
        ran = true;
    }
    if (Have("pandoc")) {
        QByteArray out;
        ASSERT_EQ(testfiles::Run(QStringLiteral("pandoc"),
                                 {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                  QStringLiteral("plain"), path},
                                 &out),
                  0);
        EXPECT_EQ(inOrder(QString::fromUtf8(out)), QString()) << out.toStdString();
        ran = true;
    }
    if (!ran)
        GTEST_SKIP() << "neither unrtf nor pandoc is installed";
}

TEST(RtfTable, ATableMadeInTheDocumentIsWrittenAsRows)
{
    // As the editor makes one: fixed widths, a column span and a row span.
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("top"));
    QTextTableFormat tf;
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 50),
                                  QTextLength(QTextLength::PercentageLength, 25)});
    QTextTable* t = c.insertTable(3, 3, tf);
    // Every cell is filled before merging, so the test also shows that the text of the absorbed
    // cells survives.
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col)
            t->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("%1%2").arg(r).arg(col));
    }
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(1, 2, 2, 1);
    const QByteArray rtf = WriteRtf(doc);
    // A column span needs no merge words: the row leaves out the inner boundary and the reader
    // finds the span from the other rows. Here row 0 has boundaries at 2250 and 4590 from the left
    // edge, while the next row also has 1500. A row span has no such form and needs \clvmgf and
    // \clvmrg.
    EXPECT_FALSE(rtf.contains("\\clmgf"));
    EXPECT_FALSE(rtf.contains("\\clmrg"));
    EXPECT_TRUE(rtf.contains("\\clvmgf"));
    EXPECT_TRUE(rtf.contains("\\clvmrg"));
    const auto back = Read(rtf);
    // 100 and 50 pixels become 1500 and 750 twips, and the 25 percent column becomes 2340, a
    // quarter of 9360. Merged texts are joined by a space within a row and by a new paragraph
    // across rows, hence "00 01" but "12/22".
    EXPECT_EQ(ShapeOf(*back), QStringLiteral("3x3 | 1500 750 2340| 0,0:1x2=00 01 0,2=02 1,0=10 1,1=11 1,2:2x1=12/22 "
                                             "2,0=20 2,1=21"));
    EXPECT_EQ(Shown(EntryPlainText(*back)), QStringLiteral("top|00 01\t\t02|10\t11\t12 22|20\t21\t|"));
    // The document built here never came from RTF, so its plain text must match without the reader
    // having shaped it first.
    EXPECT_EQ(Shown(EntryPlainText(doc)), Shown(EntryPlainText(*back)));
}

TEST(RtfTable, ATableInsideACellIsWrittenAsItsParagraphs)
{
    // As pasted HTML may make one: the inner table's cells become paragraphs of the outer cell.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable* outer = c.insertTable(1, 2);
    QTextCursor in = outer->cellAt(0, 0).firstCursorPosition();
    QTextTable* inner = in.insertTable(2, 2);
    // Two of the inner cells stay empty, so the comparison below also covers how empty nested
    // cells are flattened.
    inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));
    outer->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("right"));
    const auto back = Read(WriteRtf(doc));
    // The nesting is lost in the RTF, but the plain text must not change, so the flattened
    // paragraphs have to match what EntryPlainText makes of the real inner table.
    EXPECT_EQ(Shown(EntryPlainText(*back)), Shown(EntryPlainText(doc)));
    EXPECT_EQ(Tables(*back).size(), 1u);
}
