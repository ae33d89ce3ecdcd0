/*
 * Supplies the RTF tests with sample documents, pictures and fixture files, and compares two
 * documents so that a failure names the first difference. The comparison walks both documents
 * block by block and spreads each block's fragments into one CharProps per character, so the same
 * formatting cut into different fragments still counts as equal. The comparing functions return an
 * empty string when they find no difference and a description otherwise. Read passes RTF through
 * ReadRtf and hands the caller a document of its own.
 */
#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"

#include "support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>

#include <map>

namespace rtftest {

QString FixturePath(const QString& name)
{
    // The directory macro must expand to a string literal, because the compiler joins it to
    // "/rtf/" here.
    return QStringLiteral(QUILLORA_TEST_DATA_DIR "/rtf/") + name;
}

QByteArray Fixture(const QString& name)
{
    return testfiles::ReadAll(FixturePath(name));
}

namespace {

// Fills the image with one colour and sets one black pixel in each column, moving down a row each
// time and starting again at the top: with height 30, column 35 gets row 5. The height must not be
// 0, as it is the divisor.
QByteArray Encode(int width, int height, QRgb color, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    for (int x = 0; x < width; ++x)
        image.setPixel(x, x % height, qRgb(0, 0, 0));
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded picture is there as soon as save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QByteArray PngBytes(int width, int height, QRgb color)
{
    return Encode(width, height, color, "PNG");
}

QByteArray JpegBytes(int width, int height, QRgb color)
{
    return Encode(width, height, color, "JPG");
}

std::unique_ptr<QTextDocument> MakeRichDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat base;
    // Family and size are set explicitly, so the sample text does not depend on the default font
    // of the machine that runs the tests.
    base.setFontFamilies({QStringLiteral("Times New Roman")});
    base.setFontPointSize(12);

    // Starts from a fresh copy of base each time, so a run differs from plain text only by what
    // its change sets, and nothing leaks into the next run.
    auto with = [&](auto change) {
        QTextCharFormat f = base;
        change(f);
        return f;
    };
    // Starts a paragraph from an empty block format. A bare insertBlock would carry on the
    // alignment, margins and list of the paragraph before.
    auto para = [&](auto change) {
        QTextBlockFormat b;
        change(b);
        c.insertBlock(b, base);
    };

    // A new document already has its first block, so that one gets its mark format here instead of
    // through para.
    c.setBlockCharFormat(base);
    c.insertText(QStringLiteral("Dear diary"), base);

    para([](QTextBlockFormat&) {});
    c.insertText(QStringLiteral("plain "), base);
    c.insertText(QStringLiteral("bold "), with([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
    c.insertText(QStringLiteral("italic "), with([](QTextCharFormat& f) { f.setFontItalic(true); }));
    c.insertText(QStringLiteral("underline "), with([](QTextCharFormat& f) { f.setFontUnderline(true); }));
    c.insertText(QStringLiteral("dotted "),
                 with([](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }));
    c.insertText(QStringLiteral("dashed "),
                 with([](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::DashUnderline); }));
    c.insertText(QStringLiteral("wavy "),
                 with([](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }));
    c.insertText(QStringLiteral("struck "), with([](QTextCharFormat& f) { f.setFontStrikeOut(true); }));
    c.insertText(QStringLiteral("x"), base);
    c.insertText(QStringLiteral("2"),
                 with([](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
    c.insertText(QStringLiteral(" H"), base);
    c.insertText(QStringLiteral("2"),
                 with([](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
    c.insertText(QStringLiteral("O red "), with([](QTextCharFormat& f) { f.setForeground(QColor(200, 0, 0)); }));
    c.insertText(QStringLiteral("blue on yellow "), with([](QTextCharFormat& f) {
                     f.setForeground(QColor(0, 0, 255));
                     f.setBackground(QColor(255, 255, 0));
                 }));
    c.insertText(QStringLiteral("Arial 14 "), with([](QTextCharFormat& f) {
                     f.setFontFamilies({QStringLiteral("Arial")});
                     f.setFontPointSize(14);
                 }));
    // RTF counts font sizes in half points, so 10.5 is a whole 21 there; this checks that the half
    // is not lost.
    c.insertText(QStringLiteral("Courier 10.5 "), with([](QTextCharFormat& f) {
                     f.setFontFamilies({QStringLiteral("Courier New")});
                     f.setFontStyleHint(QFont::TypeWriter);
                     f.setFontPointSize(10.5);
                 }));
    // Combines the properties in one run, to catch one of them displacing another when they are
    // written or read together.
    c.insertText(QStringLiteral("all at once"), with([](QTextCharFormat& f) {
                     f.setFontFamilies({QStringLiteral("Georgia")});
                     f.setFontStyleHint(QFont::Serif);
                     f.setFontPointSize(20);
                     f.setFontWeight(QFont::Bold);
                     f.setFontItalic(true);
                     f.setFontUnderline(true);
                     f.setFontStrikeOut(true);
                     f.setForeground(QColor(0, 128, 0));
                     f.setBackground(QColor(230, 230, 250));
                 }));

    para([](QTextBlockFormat& b) { b.setAlignment(Qt::AlignHCenter); });
    c.insertText(QStringLiteral("centred"), base);
    para([](QTextBlockFormat& b) { b.setAlignment(Qt::AlignRight); });
    c.insertText(QStringLiteral("right"), base);
    para([](QTextBlockFormat& b) {
        b.setAlignment(Qt::AlignJustify);
        b.setLeftMargin(40);
        b.setRightMargin(20);
        b.setTextIndent(30);
        b.setTopMargin(10);
        b.setBottomMargin(12);
        b.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    });
    c.insertText(QStringLiteral("justified with indents and spacing, long enough to wrap a line or two in a "
                                "window of ordinary width, so that justification shows."),
                 base);
    // The negative indent pulls the first line back to 60 - 20 = 40, while the lines after it
    // start at 60.
    para([](QTextBlockFormat& b) {
        b.setLeftMargin(60);
        b.setTextIndent(-20);
        b.setLineHeight(20, QTextBlockFormat::FixedHeight);
    });
    c.insertText(QStringLiteral("hanging indent"), base);

    // Adds one list of its own for each call. para first leaves whatever list came before, then
    // createList takes in the new block and the remaining items are added by hand.
    auto list = [&](QTextListFormat::Style style, int indent, QStringList items) {
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(indent);
        para([](QTextBlockFormat&) {});
        QTextList* l = c.createList(lf);
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0) {
                c.insertBlock(QTextBlockFormat(), base);
                // The block was inserted with an empty format and so is outside the list; without
                // this call only the first item would have a mark.
                l->add(c.block());
            }
            c.insertText(items[i], base);
        }
    };
    list(QTextListFormat::ListDisc, 1, {QStringLiteral("disc one"), QStringLiteral("disc two")});
    list(QTextListFormat::ListCircle, 2, {QStringLiteral("circle, nested")});
    list(QTextListFormat::ListSquare, 3, {QStringLiteral("square, deeper")});
    // A plain paragraph separates the bulleted lists from the numbered ones. The numbered lists
    // below follow each other directly, so the reader has to tell them apart and start each at its
    // own first number.
    para([](QTextBlockFormat&) {});
    c.insertText(QStringLiteral("between lists"), base);
    list(QTextListFormat::ListDecimal, 1, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    list(QTextListFormat::ListLowerAlpha, 2, {QStringLiteral("alpha a"), QStringLiteral("alpha b")});
    list(QTextListFormat::ListUpperAlpha, 1, {QStringLiteral("Alpha A")});
    list(QTextListFormat::ListLowerRoman, 1, {QStringLiteral("roman i"), QStringLiteral("roman ii")});
    list(QTextListFormat::ListUpperRoman, 1, {QStringLiteral("Roman I")});

    para([](QTextBlockFormat&) {});
    // Mixes right-to-left scripts, characters outside the BMP and letters that Windows-1252 does
    // have, so that each way of escaping a character is used.
    c.insertText(QString::fromUtf8("Καλημέρα κόσμε · Привет, мир · שלום · مرحبا · 日本語の日記 · 안녕하세요 · "
                                   "中文 · ภาษาไทย · Tiếng Việt · 😀🎉 · € £ ¥ © café naïve Œuvre ß"),
                 base);
    para([](QTextBlockFormat&) {});
    // The non-breaking space, soft hyphen and non-breaking hyphen have control symbols of their
    // own in RTF, and braces and the backslash must be escaped to be read as text.
    c.insertText(QString::fromUtf8("nbsp\u00A0soft\u00ADhyphen non\u2011breaking tab\tend braces {} back\\slash"),
                 base);
    // A line separator breaks the line but stays within the block, so it must not come back as a
    // new paragraph.
    c.insertText(QString(QChar::LineSeparator), base);
    c.insertText(QStringLiteral("after a soft line break"), base);

    para([](QTextBlockFormat&) {});
    c.insertText(QStringLiteral("pictures: "), base);
    // The PNG is shown at twice its pixel size and the JPEG below at its own size, which covers
    // both a set size and an unset one.
    InsertPicture(c, PngBytes(40, 30, qRgb(255, 0, 0)), 80, 60);
    c.insertText(QStringLiteral(" and "), base);
    InsertPicture(c, JpegBytes(64, 48, qRgb(0, 0, 255)));
    c.insertText(QStringLiteral(" done"), base);

    // An empty paragraph whose mark has its own size.
    QTextCharFormat big = base;
    big.setFontPointSize(20);
    // With no text in the block, big is held only by the block's own character format, which
    // CompareDocuments checks for empty blocks.
    c.insertBlock(QTextBlockFormat(), big);
    para([](QTextBlockFormat&) {});
    c.insertText(QStringLiteral("The end."), base);
    return doc;
}

namespace {

// What is compared for one character. Text leaves the picture fields at their defaults, and a
// picture leaves the text fields at theirs. The defaulted comparison takes in new fields by
// itself, but PropsOf must fill them and Describe must print them, or a difference stays unseen or
// unexplained.
struct CharProps
{
    QString family;
    qreal points = 0;
    bool bold = false, italic = false, strike = false;
    int underline = 0;
    // Empty means that no colour is set, which is kept distinct from black set explicitly.
    QString fg, bg;
    int vertical = 0;
    // pictures
    int kind = -1;
    QByteArray bytes;
    qreal width = 0, height = 0;
    bool operator==(const CharProps&) const = default;
};

// Each arg call fills the lowest marker still left, so the calls must stay in the order of the
// numbers. Picture bytes appear only as a length, so two pictures of equal length but different
// content print alike.
QString Describe(const CharProps& p)
{
    return QStringLiteral("%1 %2pt b%3 i%4 u%5 s%6 fg%7 bg%8 v%9 kind%10 %11x%12 bytes%13")
        .arg(p.family)
        .arg(p.points)
        .arg(p.bold)
        .arg(p.italic)
        .arg(p.underline)
        .arg(p.strike)
        .arg(p.fg, p.bg)
        .arg(p.vertical)
        .arg(p.kind)
        .arg(p.width)
        .arg(p.height)
        .arg(p.bytes.size());
}

// Takes the document as well as the format, because picture data, the default family and the
// default size are not held in the format itself.
CharProps PropsOf(const QTextDocument& doc, const QTextCharFormat& f)
{
    CharProps p;
    if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        p.kind = int(EntryObjectKindOf(doc, img));
        p.bytes = EntryObjectBytes(doc, img);
        // The shown size: as set, else the picture's own.
        const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
        p.width = img.width() > 0 ? img.width() : shown.width();
        p.height = img.height() > 0 ? img.height() : shown.height();
        return p;
    }
    // Only the first family counts. Where none is set, the document's default stands in, so an
    // unset family equals the same family set explicitly; the size below works the same way.
    p.family = f.fontFamilies().toStringList().value(0);
    if (p.family.isEmpty())
        p.family = doc.defaultFont().family();
    p.points = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    // Any weight from Bold upwards counts as bold, so heavier weights are not told apart.
    p.bold = f.fontWeight() >= QFont::Bold;
    p.italic = f.fontItalic();
    p.strike = f.fontStrikeOut();
    p.underline = f.underlineStyle();
    // 1 is SingleUnderline, so an underline known only from the flag equals one given as a style.
    if (p.underline == 0 && f.fontUnderline())
        p.underline = 1;
    // Asks for the property first, since the colour of an unset brush is black and could not be
    // told from real black. name() gives #rrggbb, so transparency is not compared.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        p.fg = f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        p.bg = f.background().color().name();
    p.vertical = f.verticalAlignment();
    return p;
}

// Turns the compared paragraph properties into text, which serves both as the key for equality and
// as the failure message. Properties not listed here, such as tab positions, are not compared.
QString DescribeBlockFormat(const QTextBlockFormat& f)
{
    // Three decimals hide floating-point noise, so 20.0001 and 20 both give 20.000, while a shift
    // of one twip, about 0.067 pixels, still shows.
    auto num = [](qreal x) { return QString::number(x, 'f', 3); };
    return QStringLiteral("align %1 l%2 r%3 t%4 top%5 bottom%6 lh%7/%8")
        .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
        .arg(num(f.leftMargin()), num(f.rightMargin()), num(f.textIndent()), num(f.topMargin()), num(f.bottomMargin()),
             num(f.lineHeight()))
        .arg(f.lineHeightType());
}

QString BlockDiff(const QTextBlock& a, const QTextBlock& b)
{
    const QString da = DescribeBlockFormat(a.blockFormat());
    const QString db = DescribeBlockFormat(b.blockFormat());
    if (da != db)
        return da + QStringLiteral(" != ") + db;
    const QTextList* la = a.textList();
    const QTextList* lb = b.textList();
    // Past this check either both blocks are in a list or neither is, so testing la alone is
    // enough below.
    if (bool(la) != bool(lb))
        return QStringLiteral("list membership differs");
    if (la) {
        const QTextListFormat ta = la->format(), tb = lb->format();
        // The item number shows a list that was split or joined even for bullets, whose marks look
        // the same at every position.
        if (ta.style() != tb.style() || ta.indent() != tb.indent() || la->itemNumber(a) != lb->itemNumber(b) ||
            la->itemText(a) != lb->itemText(b))
            return QStringLiteral("list %1/%2/%3 != %4/%5/%6")
                .arg(ta.style())
                .arg(ta.indent())
                .arg(la->itemText(a))
                .arg(tb.style())
                .arg(tb.indent())
                .arg(lb->itemText(b));
    }
    return {};
}

// Repeats a fragment's properties for each of its UTF-16 units, so index i matches position i in
// the block's text. An emoji therefore takes two entries, and a picture one for its placeholder
// character.
std::vector<CharProps> CharsOf(const QTextDocument& doc, const QTextBlock& block)
{
    std::vector<CharProps> out;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const CharProps p = PropsOf(doc, frag.charFormat());
        for (int i = 0; i < frag.length(); ++i)
            out.push_back(p);
    }
    return out;
}

} // namespace

QString CompareDocuments(const QTextDocument& a, const QTextDocument& b)
{
    // The loop below steps through both documents but tests only the first for its end, so the
    // counts must agree beforehand.
    if (a.blockCount() != b.blockCount())
        return QStringLiteral("block count %1 != %2: '%3' vs '%4'")
            .arg(a.blockCount())
            .arg(b.blockCount())
            .arg(Shown(EntryPlainText(a)), Shown(EntryPlainText(b)));
    // Remembers which list of b stands for each list of a, since pointers from two documents
    // cannot be compared directly.
    std::map<const QTextList*, const QTextList*> lists;
    QTextBlock ba = a.begin(), bb = b.begin();
    for (int n = 0; ba.isValid(); ba = ba.next(), bb = bb.next(), ++n) {
        if (ba.text() != bb.text())
            return QStringLiteral("block %1 text '%2' != '%3'").arg(n).arg(ba.text(), bb.text());
        if (const QString d = BlockDiff(ba, bb); !d.isEmpty())
            return QStringLiteral("block %1 ('%2'): %3").arg(n).arg(ba.text(), d);
        if (ba.textList()) {
            // emplace keeps the partner found at the first item, and later items must have the
            // same one. A long bullet run that the reader splits into several lists would
            // therefore be reported as a difference.
            auto [it, inserted] = lists.emplace(ba.textList(), bb.textList());
            if (!inserted && it->second != bb.textList())
                return QStringLiteral("block %1: list identity differs").arg(n);
        }
        const std::vector<CharProps> ca = CharsOf(a, ba), cb = CharsOf(b, bb);
        for (size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
            if (!(ca[i] == cb[i]))
                return QStringLiteral("block %1 char %2 ('%3'): %4 != %5")
                    .arg(n)
                    .arg(i)
                    .arg(ba.text().mid(int(i), 1), Describe(ca[i]), Describe(cb[i]));
        }
        // An empty block has no characters to compare, so its mark format is checked instead. For
        // blocks with text the mark is not compared.
        if (ba.text().isEmpty()) {
            const CharProps ma = PropsOf(a, ba.charFormat()), mb = PropsOf(b, bb.charFormat());
            if (!(ma == mb))
                return QStringLiteral("block %1 (empty) mark: %2 != %3").arg(n).arg(Describe(ma), Describe(mb));
        }
    }
    return {};
}

// A looser comparison than CompareDocuments: paragraph texts, bold and italic, and alignment if
// asked for. With listMarksAsText, a list item in expected may appear in actual as an ordinary
// paragraph that begins with its mark and a tab.
QString CompareBasics(const QTextDocument& expected, const QTextDocument& actual, bool alignment, bool listMarksAsText)
{
    if (expected.blockCount() != actual.blockCount())
        return QStringLiteral("block count %1 != %2: '%3' vs '%4'")
            .arg(expected.blockCount())
            .arg(actual.blockCount())
            .arg(Shown(EntryPlainText(expected)), Shown(EntryPlainText(actual)));
    QTextBlock be = expected.begin(), ba = actual.begin();
    for (int n = 0; be.isValid(); be = be.next(), ba = ba.next(), ++n) {
        QString text = ba.text();
        int skip = 0;
        if (listMarksAsText && be.textList() && !ba.textList()) {
            // Skips the mark and its tab: in "1.\tfirst" the tab is at 2, so skip is 3 and "first"
            // remains. Without a tab indexOf gives -1, so skip is 0 and the text is compared
            // whole.
            skip = int(text.indexOf(u'\t')) + 1;
            text = text.mid(skip);
        }
        if (text != be.text())
            return QStringLiteral("block %1 text '%2' != '%3'").arg(n).arg(be.text(), ba.text());
        const Qt::Alignment mask = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify;
        if (alignment && (be.blockFormat().alignment() & mask) != (ba.blockFormat().alignment() & mask))
            return QStringLiteral("block %1 ('%2') alignment %3 != %4")
                .arg(n)
                .arg(be.text())
                .arg(int(be.blockFormat().alignment()))
                .arg(int(ba.blockFormat().alignment()));
        const std::vector<CharProps> ce = CharsOf(expected, be), ca = CharsOf(actual, ba);
        for (size_t i = 0; i < ce.size() && i + skip < ca.size(); ++i) {
            const CharProps& e = ce[i];
            // Characters of actual are shifted by the skipped mark, so with a skip of 3 the first
            // expected character is held against index 3.
            const CharProps& a = ca[i + size_t(skip)];
            if (e.bold != a.bold || e.italic != a.italic)
                return QStringLiteral("block %1 char %2 ('%3'): bold %4 italic %5, expected bold %6 italic %7")
                    .arg(n)
                    .arg(i)
                    .arg(be.text().mid(int(i), 1))
                    .arg(a.bold)
                    .arg(a.italic)
                    .arg(e.bold)
                    .arg(e.italic);
        }
    }
    return {};
}

// Returns a document even when reading fails, holding whatever ReadRtf left in it. Failure is
// reported only through ok, which may be null, and error, so a caller that passes neither will not
// notice it.
std::unique_ptr<QTextDocument> Read(const QByteArray& rtf, bool* ok, QString* error)
{
    auto doc = std::make_unique<QTextDocument>();
    const bool sound = ReadRtf(*doc, rtf, error);
    if (ok)
        *ok = sound;
    return doc;
}

// Collects picture formats in document order, one for each fragment. Neighbouring pictures with
// equal formats share a fragment and would be counted once, so give adjacent pictures in a test
// different formats.
std::vector<QTextImageFormat> Images(const QTextDocument& doc)
{
    std::vector<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                out.push_back(it.fragment().charFormat().toImageFormat());
        }
    }
    return out;
}

// Works on its own copy of the text and puts a bar for each line break, so "a\r\nb" becomes "a|b"
// and a failure message stays on one line.
QString Shown(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("|"));
}

} // namespace rtftest
