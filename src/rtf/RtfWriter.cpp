/*
 * Turns a QTextDocument into RTF bytes held in memory. Run walks the root frame first and writes
 * the body, and on the way the paragraphs and runs register the fonts, colours and lists they use.
 * The header, which needs those tables complete, is made afterwards and put in front of the body.
 * Paragraph and character properties are compared with the last ones written, so only changes
 * reach the output. Every write must respect two pending states, a space owed after a control word
 * and a fallback owed after a Unicode character, or neighbouring tokens would run together.
 */
#include "rtf/RtfWriter.h"

#include "rtf/CodePages.h"
#include "rtf/EntryObjects.h"
#include "rtf/PictureData.h"
#include "rtf/RtfTable.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The character properties in the units of the control words. A run is compared field by field
// with the one before, so 0 stands for the state a reader starts in, and colours are 1-based with
// 0 for none.
struct RunProps
{
    int font = -1;
    // Twice the point size, as \fs counts it: 10.5 points is 21. The -1 matches no real size, so
    // the first run writes one.
    int halfPoints = -1;
    int underline = 0;
    int fg = 0;
    int bg = 0;
    int vertical = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    int caps = 0;    // 1 \caps, 2 \scaps
    int expand = 0;  // letter spacing in twips
    int effects = 0; // kept \outl \shad \embo \impr bits
    bool operator==(const RunProps&) const = default;
};

struct TabProps
{
    int twips = 0;
    int kind = 0;   // 0 left, 1 right, 2 centre, 3 decimal
    int leader = 0; // index into kTabLeaderLetters
    bool operator==(const TabProps&) const = default;
};

// Compared as a whole to decide whether a new \pard is needed. The number of a list item is left
// out on purpose: items that follow each other in one list compare equal and repeat only their
// mark. All lengths are twips.
struct ParaProps
{
    int align = 0;
    // The sign of sl carries meaning: negative is an exact height, positive a minimum, and with
    // slMult it is a multiple in 240ths of a line.
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    int list = 0; // 1-based list number, 0 for none
    int level = 0;
    std::vector<TabProps> tabs;
    bool inTable = false;
    bool operator==(const ParaProps&) const = default;
};

struct FontEntry
{
    QString name;
    int hint = -1; // QFont::StyleHint, -1 for none
    bool symbol = false;
};

// Lists that ListNumber joins share one entry, and so one count of items.
struct ListEntry
{
    const QTextList* list = nullptr;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int indent = 1;
    QString prefix, suffix;
    int items = 0; // items written so far
};

// Decides both the charset in the font table and whether Text writes characters up to 0xFF as
// plain bytes. The prefix test also takes in names such as "Wingdings 2".
bool IsSymbolFont(const QString& name)
{
    return name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("Webdings"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0;
}

// A pixel is taken as 1/96 inch, which is 1440 / 96 = 15 twips, so a margin of 40 becomes 600. The
// clamp comes before the rounding so that a huge value still fits an int; callers narrow it
// further to what their control word takes.
int Twips(qreal pixels)
{
    return int(std::lround(std::clamp<qreal>(pixels * 15.0, -1e8, 1e8)));
}

bool IsBullet(QTextListFormat::Style s)
{
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
}

// Serves one document once: the tables, the item counts and the output all build up during Run and
// are not reset.
class Writer
{
public:
    Writer(const QTextDocument& document, bool fragment) : m_doc(document), m_fragment(fragment)
    {
        m_defaultFamily = document.defaultFont().family();
        const QFont f = document.defaultFont();
        // Sizes are points here; a default font set in pixels is converted by 72 / 96, so 16
        // pixels give 12 points. A font with neither size counts as 12 points.
        m_defaultPoints = f.pointSizeF() > 0 ? f.pointSizeF() : (f.pixelSize() > 0 ? f.pixelSize() * 0.75 : 12.0);
        m_indentWidth = document.indentWidth();
    }

    QByteArray Run()
    {
        // A guess at the size that spares most reallocations of plain text; markup and pictures
        // make the array grow beyond it.
        m_out.reserve(m_doc.characterCount() + 1024);
        WriteFrame(*m_doc.rootFrame());
        Settle();
        QByteArray body;
        // After the swap m_out is empty, so WriteHeader can use the same output methods as the
        // body did.
        body.swap(m_out);
        WriteHeader();
        m_out.append(body);
        m_out.append('}');
        return m_out;
    }

private:
    // --- low-level output
    // The fallback of a \uN is written with what follows: "?" before a space, a control word or a brace, else
    // \'3f (unrtf takes a letter after "?" for part of the fallback and drops it).
    void Settle(bool letterFollows = false)
    {
        if (m_pendingFallback) {
            m_out.append(letterFollows ? "\\'3f" : "?");
            m_pendingFallback = false;
        }
    }
    // Leaves the space after the word owed instead of writing it. A backslash or brace ends the
    // word by itself, so only Literal has to pay: \b followed by "x" becomes "\b x", while \b
    // followed by \i stays "\b\i".
    void Word(const char* w)
    {
        Settle();
        m_out.append('\\');
        m_out.append(w);
        m_pendingSpace = true;
    }
    void Word(const char* w, qint64 n)
    {
        Settle();
        m_out.append('\\');
        m_out.append(w);
        m_out.append(QByteArray::number(n));
        m_pendingSpace = true;
    }
    // For text that delimits itself, meaning it starts with a brace, a backslash or punctuation. A
    // letter or digit passed here right after Word would be read as part of that word.
    void Raw(const char* s)
    {
        Settle();
        m_out.append(s);
        m_pendingSpace = false;
    }
    void Literal(char c)
    {
        // A space counts as no letter, so "?" is enough before it; other characters get the hex
        // form of the fallback.
        Settle(c != ' ');
        // This also applies when c is itself a space: the reader swallows the first one as the
        // delimiter, so the second is needed to keep the text's own.
        if (m_pendingSpace) {
            m_out.append(' ');
            m_pendingSpace = false;
        }
        m_out.append(c);
    }
    // Writes a byte as \'xx. The backslash ends a control word before it, so an owed space is
    // dropped rather than written, where it would show up as text in some places.
    void Hex(int byte)
    {
        static const char digits[] = "0123456789abcdef";
        const char e[4] = {'\\', '\'', digits[(byte >> 4) & 15], digits[byte & 15]};
        Settle();
        m_out.append(e, 4);
        m_pendingSpace = false;
    }
    void Unicode(char16_t u)
    {
        Word("u", u > 32767 ? int(u) - 65536 : int(u));
        // The fallback follows the number directly and ends it. A space here would be harmless,
        // but the fallback must then still be the next character, so none is left owed.
        m_pendingSpace = false;
        m_pendingFallback = true;
    }

    // Text in the current font; symbol fonts take their bytes as Latin-1.
    void Text(QStringView text, bool symbol)
    {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c >= 0x20 && c < 0x7F) {
                if (c == '\\' || c == '{' || c == '}') {
                    // These three are RTF syntax, and the backslash in front makes them text. Raw
                    // is right here because the escape delimits itself.
                    const char escaped[3] = {'\\', char(c), 0};
                    Raw(escaped);
                } else {
                    Literal(char(c));
                }
                continue;
            }
            switch (c) {
            case u'\t':
                Word("tab");
                continue;
            case 0x2028:
                Word("line");
                continue;
            case 0x00A0:
                Raw("\\~");
                continue;
            case 0x00AD:
                Raw("\\-");
                continue;
            case 0x2011:
                Raw("\\_");
                continue;
            default:
                break;
            }
            // Control characters and the characters a QTextDocument keeps for its own structure are no text.
            if (c < 0x20 || c == 0xFFFC || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
                continue;
            // A symbol font has no use for the 1252 mapping: its character numbers up to 0xFF are
            // the font's own byte codes and go out unchanged.
            if (symbol) {
                if (c <= 0xFF)
                    Hex(c);
                else
                    Unicode(c);
                continue;
            }
            const int b = c >= 0x80 ? rtfcp::Cp1252Byte(c) : -1;
            if (b >= 0)
                Hex(b);
            else
                Unicode(c);
        }
    }

    // --- tables
    int FontIndex(const QString& name, int hint)
    {
        // The style hint is part of the key, so one family used with two hints gets two entries in
        // the font table. The index returned is 0-based and is the N of \fN; entries are never
        // removed or reordered, so it stays valid.
        const auto key = std::make_pair(name, hint);
        const auto it = m_fontIndex.constFind(key);
        if (it != m_fontIndex.constEnd())
            return *it;
        m_fonts.push_back(FontEntry{name, hint, IsSymbolFont(name)});
        m_fontIndex.insert(key, int(m_fonts.size() - 1));
        return int(m_fonts.size() - 1);
    }
    int ColorIndex(const QColor& c)
    {
        // Drops the alpha byte, so colours that differ only in opacity share one entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        const auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return *it;
        m_colors.push_back(rgb);
        // The size after the push is the 1-based number. Number 0 is left to the empty first entry
        // WriteHeader writes, which means the default colour.
        m_colorIndex.insert(rgb, int(m_colors.size()));
        return int(m_colors.size());
    }

    // Resolves a character format to absolute values, with the document's default font filling
    // what the format leaves open. The result is cached by format index, which is the same for all
    // text of one format in this document, so long texts resolve each format once.
    RunProps PropsOf(int formatIndex, const QTextCharFormat& f)
    {
        const auto it = m_propsCache.constFind(formatIndex);
        if (it != m_propsCache.constEnd())
            return *it;
        RunProps r;
        // The family list comes first and only its first name is used; then the single family
        // property, then the document's default.
        QString family = f.property(QTextFormat::FontFamilies).toStringList().value(0);
        if (family.isEmpty())
            family = f.stringProperty(QTextFormat::FontFamily);
        if (family.isEmpty())
            family = m_defaultFamily;
        const int hint = f.hasProperty(QTextFormat::FontStyleHint) ? f.intProperty(QTextFormat::FontStyleHint) : -1;
        r.font = FontIndex(family, hint);
        qreal points = m_defaultPoints;
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            points = f.fontPointSize();
        else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
            points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
        // Half points are what \fs counts, so sizes are rounded to the nearest half: 11.3 points
        // becomes 23, that is 11.5. The lower bound keeps tiny sizes from becoming 0.
        r.halfPoints = std::clamp(int(std::lround(points * 2)), 1, 3276);
        r.bold = f.fontWeight() >= QFont::Bold;
        r.italic = f.fontItalic();
        r.strike = f.fontStrikeOut();
        int ul = f.underlineStyle();
        if (ul == QTextCharFormat::NoUnderline && f.fontUnderline())
            ul = QTextCharFormat::SingleUnderline;
        // A spelling squiggle is a mark of the editor, not formatting of the text.
        if (ul == QTextCharFormat::SpellCheckUnderline)
            ul = QTextCharFormat::NoUnderline;
        r.underline = ul;
        // A brush without a style is no colour, and the run keeps number 0 instead of registering
        // black.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            r.fg = ColorIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            r.bg = ColorIndex(f.background().color());
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            r.vertical = 1;
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            r.vertical = 2;
        if (f.hasProperty(QTextFormat::FontCapitalization)) {
            const QFont::Capitalization c = f.fontCapitalization();
            r.caps = c == QFont::AllUppercase ? 1 : c == QFont::SmallCaps ? 2 : 0;
        }
        if (f.hasProperty(QTextFormat::FontLetterSpacing) && f.fontLetterSpacingType() == QFont::AbsoluteSpacing)
            r.expand = std::clamp(Twips(f.fontLetterSpacing()), -31680, 31680);
        r.effects = f.intProperty(rtfobj::kCharEffectsProperty) & 15;
        m_propsCache.insert(formatIndex, r);
        return r;
    }

    // Brings the reader from the properties in force to n by writing only the differences. It
    // relies on m_cur being what the reader has: \pard leaves character properties alone, and
    // properties changed inside a group end with its brace, so neither touches m_cur.
    void SetProps(const RunProps& n)
    {
        RunProps& c = m_cur;
        if (n.font != c.font)
            Word("f", n.font);
        if (n.halfPoints != c.halfPoints)
            Word("fs", n.halfPoints);
        if (n.bold != c.bold)
            Word(n.bold ? "b" : "b0");
        if (n.italic != c.italic)
            Word(n.italic ? "i" : "i0");
        if (n.underline != c.underline) {
            switch (n.underline) {
            case QTextCharFormat::NoUnderline:
                Word("ulnone");
                break;
            case QTextCharFormat::DotLine:
                Word("uld");
                break;
            case QTextCharFormat::DashUnderline:
                Word("uldash");
                break;
            case QTextCharFormat::DashDotLine:
                Word("uldashd");
                break;
            case QTextCharFormat::DashDotDotLine:
                Word("uldashdd");
                break;
            case QTextCharFormat::WaveUnderline:
                Word("ulwave");
                break;
            default:
                Word("ul");
                break;
            }
        }
        if (n.strike != c.strike)
            Word(n.strike ? "strike" : "strike0");
        if (n.fg != c.fg)
            Word("cf", n.fg);
        if (n.bg != c.bg)
            Word("highlight", n.bg);
        if (n.vertical != c.vertical)
            Word(n.vertical == 1 ? "super" : n.vertical == 2 ? "sub" : "nosupersub");
        // \caps and \scaps are separate switches, so the old one is turned off before the new one
        // is turned on. Going from 1 to 2 writes \caps0\scaps.
        if (n.caps != c.caps) {
            if (c.caps)
                Word(c.caps == 1 ? "caps0" : "scaps0");
            if (n.caps)
                Word(n.caps == 1 ? "caps" : "scaps");
        }
        if (n.expand != c.expand) {
            // Quarter points for the readers that know only \expnd, then the twips.
            Word("expnd", n.expand / 5);
            Word("expndtw", n.expand);
        }
        if (n.effects != c.effects) {
            static const char* const kOn[] = {"outl", "shad", "embo", "impr"};
            static const char* const kOff[] = {"outl0", "shad0", "embo0", "impr0"};
            // The XOR picks the bits that changed. From 1 to 2 the difference is 3, so bit 0
            // writes \outl0 and bit 1 writes \shad.
            for (int bit = 0; bit < 4; ++bit)
                if (((n.effects ^ c.effects) >> bit) & 1)
                    Word((n.effects >> bit) & 1 ? kOn[bit] : kOff[bit]);
        }
        c = n;
    }

    // --- lists
    int ListNumber(const QTextList* list)
    {
        // The number is 1-based and serves as the N of \lsN; its entry is m_lists[number - 1].
        if (const auto it = m_listIndex.constFind(list); it != m_listIndex.constEnd())
            return *it;
        const QTextListFormat f = list->format();
        // A bullet list that goes on where one of the same format ended (a long run is read as several) is the
        // same list.
        if (m_previousList && m_previousList != list && m_previousList->format() == f && IsBullet(f.style())) {
            // The previous list is in the index already, because ParaOf sets m_previousList only
            // after its number was asked for. Numbered lists are not joined: each starts its own
            // count.
            const int number = m_listIndex.value(m_previousList);
            m_listIndex.insert(list, number);
            return number;
        }
        ListEntry e;
        e.list = list;
        e.style = f.style();
        // RTF knows nine levels. WriteListTables writes one level for each step up to this indent,
        // and paragraphs refer to the last of them.
        e.indent = std::clamp(f.indent(), 1, 9);
        e.prefix = f.numberPrefix();
        e.suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
        // The named styles are negative numbers from disc down to upper roman, so whatever lies
        // outside that range, the undefined style among it, is written as a disc.
        if (e.style >= 0 || e.style < QTextListFormat::ListUpperRoman)
            e.style = QTextListFormat::ListDisc;
        m_lists.push_back(e);
        m_listIndex.insert(list, int(m_lists.size()));
        return int(m_lists.size());
    }

    // The mark of a numbered list item, as QTextList::itemText shows it; counted here because asking the list
    // for an item's number takes time in proportion to the list's length.
    static QString ItemText(const ListEntry& e, int number)
    {
        QString n;
        switch (e.style) {
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha: {
            const char16_t base = e.style == QTextListFormat::ListUpperAlpha ? u'A' : u'a';
            // Counts in base 26 without a zero, hence the decrement before each digit. For 28: 27
            // % 26 = 1 gives "b", 27 / 26 = 1 leaves one more round that prepends "a", and the
            // mark is "ab".
            for (int c = number; c > 0; c /= 26) {
                --c;
                n.prepend(QChar(char16_t(base + c % 26)));
            }
            break;
        }
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman: {
            // Without this limit the loop below would go on adding M for each thousand.
            if (number >= 5000) {
                n = QStringLiteral("?");
                break;
            }
            static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
            static const char* const digits[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
            // Takes the largest value that still fits, with the subtractive pairs in the table as
            // digits of their own: 14 is X (rest 4), then IV.
            for (int i = 0, rest = number; i < 13; ++i) {
                for (; rest >= values[i]; rest -= values[i])
                    n += QLatin1String(digits[i]);
            }
            if (e.style == QTextListFormat::ListLowerRoman)
                n = n.toLower();
            break;
        }
        default:
            n = QString::number(number);
            break;
        }
        return e.prefix + n + e.suffix;
    }

    // The font and character that show a bullet: Symbol's bullet, Courier New's o, Wingdings' square.
    void BulletFont(QTextListFormat::Style style, int* font, char* ch)
    {
        // Registers the font as a side effect, so the indexes it gives are valid in the font table
        // as long as the table has not been written yet.
        switch (style) {
        case QTextListFormat::ListCircle:
            *font = FontIndex(QStringLiteral("Courier New"), QFont::TypeWriter);
            *ch = 'o';
            break;
        case QTextListFormat::ListSquare:
            *font = FontIndex(QStringLiteral("Wingdings"), -1);
            *ch = char(0xA7);
            break;
        default:
            *font = FontIndex(QStringLiteral("Symbol"), QFont::Serif);
            *ch = char(0xB7);
            break;
        }
    }

    // --- blocks
    ParaProps ParaOf(const QTextBlock& block)
    {
        // Must run exactly once for each block written, in document order: for a list item it
        // advances the count in the list's entry and sets m_itemNumber and m_previousList, which
        // the mark and the next paragraph depend on.
        const QTextBlockFormat b = block.blockFormat();
        ParaProps p;
        const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            p.align = 1;
        else if (a & Qt::AlignHCenter)
            p.align = 2;
        else if (a & Qt::AlignJustify)
            p.align = 3;
        qreal left = b.leftMargin();
        qreal indent = b.textIndent();
        if (const QTextList* list = block.textList()) {
            // Has to come before m_previousList is replaced, since ListNumber compares this list
            // with the one of the paragraph before.
            p.list = ListNumber(list);
            m_previousList = list;
            p.level = m_lists[p.list - 1].indent;
            m_itemNumber = ++m_lists[p.list - 1].items;
            // Qt keeps the list's indent apart from the block's margin, while RTF has only \li, so
            // both are added up. At indent 2 and a width of 40 per step this adds 80 pixels, or
            // 1200 twips.
            left += p.level * m_indentWidth;
            indent -= rtfobj::kListMarkPixels; // the list mark hangs by a quarter inch
        } else {
            // A paragraph outside lists breaks the run, so a bullet list after it gets its own
            // number.
            m_previousList = nullptr;
        }
        p.li = Twips(left);
        p.ri = Twips(b.rightMargin());
        p.fi = Twips(indent);
        p.sb = std::max(0, Twips(b.topMargin()));
        p.sa = std::max(0, Twips(b.bottomMargin()));
        switch (b.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // 100 percent is the default spacing and leaves sl at 0, so nothing is written. 150
            // percent gives 150 * 240 / 100 = 360 with \slmult1.
            if (b.lineHeight() != 100) {
                p.sl = int(std::lround(b.lineHeight() * 240.0 / 100.0));
                p.slMult = true;
            }
            break;
        case QTextBlockFormat::FixedHeight:
            // The minus sign makes \sl an exact height; without it a reader would let the line
            // grow.
            p.sl = -Twips(b.lineHeight());
            break;
        case QTextBlockFormat::MinimumHeight:
            p.sl = Twips(b.lineHeight());
            break;
        default:
            break;
        }
        p.sl = std::clamp(p.sl, -63360, 63360);
        p.li = std::clamp(p.li, -63360, 63360);
        p.ri = std::clamp(p.ri, -63360, 63360);
        p.fi = std::clamp(p.fi, -63360, 63360);
        p.sb = std::min(p.sb, 63360);
        p.sa = std::min(p.sa, 63360);
        const QString leaders = b.stringProperty(rtfobj::kTabLeadersProperty);
        const QList<QTextOption::Tab> tabs = b.tabPositions();
        // Leaders are matched to tabs by position in the list, and a string shorter than the list
        // leaves the remaining tabs without one.
        for (qsizetype i = 0; i < tabs.size() && i < 64; ++i) {
            TabProps t;
            t.twips = std::clamp(Twips(tabs[i].position), 0, 63360);
            t.kind = tabs[i].type == QTextOption::RightTab       ? 1
                     : tabs[i].type == QTextOption::CenterTab    ? 2
                     : tabs[i].type == QTextOption::DelimiterTab ? 3
                                                                 : 0;
            const char* letter =
                i < leaders.size() ? std::strchr(rtfobj::kTabLeaderLetters, leaders[i].toLatin1()) : nullptr;
            // A character that is not Latin-1 converts to 0, and strchr finds a 0 at the string's
            // terminator. The test of *letter turns that into no leader instead of an index past
            // the last letter.
            t.leader = letter && *letter ? int(letter - rtfobj::kTabLeaderLetters) : 0;
            p.tabs.push_back(t);
        }
        return p;
    }

    void WriteParaProps(const ParaProps& p)
    {
        // \pard sets the reader back to its defaults, so only what differs from them is written
        // after it. This includes \intbl, which must be repeated after each \pard inside a table.
        Word("pard");
        if (p.inTable)
            Word("intbl");
        // The old-style numbering before \ls: LibreOffice takes the later of the two, and \ls keeps the level.
        if (p.list)
            WritePn(m_lists[p.list - 1]);
        if (p.list) {
            Word("ls", p.list);
            // \ilvl is 0-based while the indent starts at 1.
            Word("ilvl", p.level - 1);
        }
        static const char* const kAlign[] = {nullptr, "qr", "qc", "qj"};
        if (p.align)
            Word(kAlign[p.align]);
        if (p.fi)
            Word("fi", p.fi);
        if (p.li)
            Word("li", p.li);
        if (p.ri)
            Word("ri", p.ri);
        if (p.sb)
            Word("sb", p.sb);
        if (p.sa)
            Word("sa", p.sa);
        if (p.sl) {
            Word("sl", p.sl);
            Word("slmult", p.slMult ? 1 : 0);
        }
        static const char* const kKinds[] = {nullptr, "tqr", "tqc", "tqdec"};
        // Indexed by t.leader, so its order must be that of rtfobj::kTabLeaderLetters.
        static const char* const kLeaders[] = {nullptr, "tldot", "tlhyph", "tlul", "tlth", "tleq"};
        // \tx completes a tab stop, so its kind and leader have to stand before it.
        for (const TabProps& t : p.tabs) {
            if (kKinds[t.kind])
                Word(kKinds[t.kind]);
            if (kLeaders[t.leader])
                Word(kLeaders[t.leader]);
            Word("tx", t.twips);
        }
    }

    // The mark as text, for readers that know no numbering.
    void WriteListText(const ListEntry& e)
    {
        // The group confines the bullet's font: after the closing brace the reader is back at the
        // run properties m_cur describes.
        Raw("{");
        Word("pntext");
        if (IsBullet(e.style)) {
            int font = 0;
            char ch = 0;
            BulletFont(e.style, &font, &ch);
            Word("f", font);
            if (ch == 'o')
                Literal('o');
            else
                Hex(static_cast<unsigned char>(ch));
        } else {
            Text(ItemText(e, m_itemNumber), false);
        }
        Word("tab");
        Raw("}");
    }

    // The older form of numbering. The \* lets readers that do not know \pn skip the whole group.
    void WritePn(const ListEntry& e)
    {
        Raw("{\\*");
        Word("pn");
        if (IsBullet(e.style)) {
            int font = 0;
            char ch = 0;
            BulletFont(e.style, &font, &ch);
            Word("pnlvlblt");
            Word("pnf", font);
            Word("pnindent", 0);
            Raw("{");
            Word("pntxtb");
            if (ch == 'o')
                Literal('o');
            else
                Hex(static_cast<unsigned char>(ch));
            // Closes the text group and the \pn group together.
            Raw("}}");
            return;
        }
        Word("pnlvlbody");
        Word("pnindent", 0);
        // WritePn runs only when the paragraph properties are written anew, so the start is the
        // current item's number. A numbered list interrupted after item 2 by a plain paragraph
        // goes on with \pnstart3.
        Word("pnstart", m_itemNumber);
        switch (e.style) {
        case QTextListFormat::ListLowerAlpha:
            Word("pnlcltr");
            break;
        case QTextListFormat::ListUpperAlpha:
            Word("pnucltr");
            break;
        case QTextListFormat::ListLowerRoman:
            Word("pnlcrm");
            break;
        case QTextListFormat::ListUpperRoman:
            Word("pnucrm");
            break;
        default:
            Word("pndec");
            break;
        }
        if (!e.prefix.isEmpty()) {
            Raw("{");
            Word("pntxtb");
            Text(e.prefix, false);
            Raw("}");
        }
        if (!e.suffix.isEmpty()) {
            Raw("{");
            Word("pntxta");
            Text(e.suffix, false);
            Raw("}");
        }
        Raw("}");
    }

    // open: the fragment's last paragraph, which runs on into the text it is inserted into (no paragraph mark).
    void WriteBlock(const QTextBlock& block, bool open, const char* end = "par")
    {
        ParaProps p = ParaOf(block);
        // Set before the comparison, so a paragraph in a table never equals one outside it and
        // \intbl is written or dropped at the border.
        p.inTable = m_inTable;
        const bool newProps = !m_havePara || !(p == m_para);
        if (newProps) {
            WriteParaProps(p);
            m_para = p;
            m_havePara = true;
        }
        // Written for each item, even when its properties are those of the paragraph before.
        if (p.list)
            WriteListText(m_lists[p.list - 1]);
        bool empty = true;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat cf = frag.charFormat();
            const QString text = frag.text();
            if (cf.isImageFormat()) {
                const QTextImageFormat img = cf.toImageFormat();
                // Images of the same format next to each other share one fragment, with one object
                // character for each, so each of those characters writes a picture.
                for (const QChar c : text) {
                    if (c.unicode() == 0xFFFC) {
                        WriteImage(img);
                        empty = false;
                    }
                }
                continue;
            }
            SetProps(PropsOf(frag.charFormatIndex(), cf));
            // SetProps has just made m_cur the fragment's own properties, so the font index is
            // valid and is the one the text will be shown in.
            Text(text, m_fonts[m_cur.font].symbol);
            empty = empty && text.isEmpty();
        }
        // The list mark and the runs are already out; only the paragraph end and the format of an
        // empty one are left off.
        if (open)
            return;
        if (empty) // the paragraph mark's format gives an empty paragraph its height
            SetProps(PropsOf(block.charFormatIndex(), block.charFormat()));
        Word(end);
        Raw("\r\n");
    }

    // --- tables
    void WriteFrame(const QTextFrame& frame)
    {
        // Child frames that are no tables have no counterpart here: their blocks are written in
        // place as ordinary paragraphs.
        bool first = true;
        for (QTextFrame::iterator it = frame.begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* table = qobject_cast<const QTextTable*>(child))
                    WriteTable(*table);
                else
                    WriteFrame(*child);
            } else {
                const QTextBlock block = it.currentBlock();
                QTextFrame::iterator next = it;
                ++next;
                // The empty paragraph a table at the start stands in is not the entry's, unless RTF made it.
                const bool beforeTable = !next.atEnd() && qobject_cast<const QTextTable*>(next.currentFrame());
                const bool madeHere = !block.charFormat().hasProperty(QTextFormat::FontPointSize);
                // The block is dropped only if all of this holds: it is the very first of the root
                // frame, it has only its separator (length 1), a table follows directly, and its
                // format has no point size of its own. A fragment keeps it.
                if (!(first && !m_fragment && block.length() == 1 && beforeTable && madeHere &&
                      &frame == m_doc.rootFrame()))
                    WriteBlock(block, m_fragment && !block.next().isValid());
            }
            first = false;
        }
    }

    // A cell's paragraphs (those of a table inside it among them, one a paragraph); the last ends the cell.
    void WriteCellText(const QTextTableCell& cell)
    {
        // Blocks are followed in document order and compared with this last one, because b.next()
        // would otherwise run on into the next cell.
        const QTextBlock last = cell.lastCursorPosition().block();
        for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
            WriteBlock(b, false, b == last ? "cell" : "par");
            if (b == last)
                break;
        }
    }

    static const char* BorderWord(QTextFrameFormat::BorderStyle style)
    {
        switch (style) {
        case QTextFrameFormat::BorderStyle_Dotted:
            return "brdrdot";
        case QTextFrameFormat::BorderStyle_Dashed:
            return "brdrdash";
        case QTextFrameFormat::BorderStyle_Double:
            return "brdrdb";
        case QTextFrameFormat::BorderStyle_DotDash:
            return "brdrdashd";
        case QTextFrameFormat::BorderStyle_DotDotDash:
            return "brdrdashdd";
        case QTextFrameFormat::BorderStyle_Groove:
            return "brdrengrave";
        case QTextFrameFormat::BorderStyle_Ridge:
            return "brdremboss";
        case QTextFrameFormat::BorderStyle_Inset:
            return "brdrinset";
        case QTextFrameFormat::BorderStyle_Outset:
            return "brdroutset";
        default:
            return "brdrs";
        }
    }

    // Writes nothing for a side that has no border. A width without a style counts as solid; the
    // style must be tested with hasProperty, because a missing one reads as 0, which is
    // BorderStyle_None.
    void WriteCellBorder(const QTextTableCellFormat& f, const char* word, int widthProperty, int styleProperty,
                         int brushProperty)
    {
        if (!f.hasProperty(styleProperty) && !f.hasProperty(widthProperty))
            return;
        const auto style = QTextFrameFormat::BorderStyle(f.intProperty(styleProperty));
        if (f.hasProperty(styleProperty) && style == QTextFrameFormat::BorderStyle_None)
            return;
        Word(word);
        Word(BorderWord(f.hasProperty(styleProperty) ? style : QTextFrameFormat::BorderStyle_Solid));
        // \brdrw is the width of one line, and a double border consists of two lines and the gap
        // between them. A width of 3 pixels is 45 twips, so each gets 15.
        const int lines = style == QTextFrameFormat::BorderStyle_Double && f.hasProperty(styleProperty) ? 3 : 1;
        Word("brdrw", std::clamp(int(std::lround(f.doubleProperty(widthProperty) * 15 / lines)), 0, 255));
        const QBrush brush = f.brushProperty(brushProperty);
        // Black needs no \brdrcf and takes no place in the colour table.
        if (brush.style() != Qt::NoBrush && (brush.color().rgb() & 0xFFFFFF) != 0)
            Word("brdrcf", ColorIndex(brush.color()));
    }

    // The definition of a cell: a cell covered by one from the row above is a \clvmrg with its borders.
    void WriteCellDef(const QTextTableCell& cell, int row, int right)
    {
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        // For a position covered by a row span, cellAt gives the spanning cell, whose row lies
        // further up. That difference is what tells the continuation from the start of the merge.
        if (cell.row() != row)
            Word("clvmrg");
        else if (cell.rowSpan() > 1)
            Word("clvmgf");
        if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
            Word("clvertalc");
        else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
            Word("clvertalb");
        WriteCellBorder(f, "clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                        QTextFormat::TableCellTopBorderBrush);
        WriteCellBorder(f, "clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
                        QTextFormat::TableCellLeftBorderBrush);
        WriteCellBorder(f, "clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
                        QTextFormat::TableCellBottomBorderBrush);
        WriteCellBorder(f, "clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
                        QTextFormat::TableCellRightBorderBrush);
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            Word("clcbpat", ColorIndex(f.background().color()));
        // As word processors write them: \clpadl is the top padding and \clpadt the left one.
        static const char* const kPad[][2] = {
            {"clpadl", "clpadfl"}, {"clpadt", "clpadft"}, {"clpadb", "clpadfb"}, {"clpadr", "clpadfr"}};
        static constexpr int kPadProperty[] = {QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
                                               QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding};
        const qreal pads[] = {f.topPadding(), f.leftPadding(), f.bottomPadding(), f.rightPadding()};
        for (int i = 0; i < 4; ++i) {
            if (f.hasProperty(kPadProperty[i])) {
                Word(kPad[i][0], std::clamp(Twips(pads[i]), 0, 31680));
                // Unit 3 says that the padding is in twips.
                Word(kPad[i][1], 3);
            }
        }
        RawKept(f.property(rtfobj::kCellKeptProperty).toByteArray());
        // \cellx closes the definition, so everything about the cell has to be written before it.
        // Its number is the right edge measured from the margin, not a width.
        Word("cellx", right);
    }

    // Puts stored control words out as they are, without escaping. They may end in a word, hence
    // the space left owed to whatever text comes next.
    void RawKept(const QByteArray& kept)
    {
        if (kept.isEmpty())
            return;
        Settle();
        m_out.append(kept);
        m_pendingSpace = true;
    }

    void WriteTable(const QTextTable& table)
    {
        const QTextTableFormat tf = table.format();
        const int rows = table.rows();
        const int columns = table.columns();
        // The cells' boundaries from the column widths, in twips; widths other than fixed ones (HTML's) count
        // against the width of a letter page's text.
        constexpr int kPageTwips = 9360;
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        std::vector<int> bounds{tf.hasProperty(rtfobj::kTableLeftProperty) ? tf.intProperty(rtfobj::kTableLeftProperty)
                                                                           : Twips(tf.leftMargin())};
        // bounds gets columns + 1 entries, the table's left edge first. With a left edge of 0 and
        // two columns of 100 pixels it is 0, 1500, 3000. A column of 25 percent is 2340 twips, and
        // one without a width gets an equal share of the page.
        for (int c = 0; c < columns; ++c) {
            const QTextLength w = c < widths.size() ? widths[c] : QTextLength();
            int twips = kPageTwips / columns;
            if (w.type() == QTextLength::FixedLength)
                twips = Twips(w.rawValue());
            else if (w.type() == QTextLength::PercentageLength)
                twips = int(std::lround(kPageTwips * std::clamp(w.rawValue(), 0.0, 100.0) / 100));
            // At least 1 twip, so the edges strictly increase even for columns of width 0.
            bounds.push_back(bounds.back() + std::clamp(twips, 1, 31680));
        }
        const int gaph = tf.hasProperty(rtfobj::kTableGaphProperty) ? tf.intProperty(rtfobj::kTableGaphProperty) : 108;
        const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
        m_inTable = true;
        for (int r = 0; r < rows; ++r) {
            Word("trowd");
            Word("irow", r);
            if (r + 1 == rows)
                Word("lastrow");
            Word("trgaph", gaph);
            Word("trleft", bounds.front());
            if (align & Qt::AlignHCenter)
                Word("trqc");
            else if (align & Qt::AlignRight)
                Word("trqr");
            // The kept words of a row are stored on a cell. The first cell that starts in this row
            // and has them supplies them; a cell reaching in from above is passed over, as its
            // words belong to its own row.
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() == r && cell.format().hasProperty(rtfobj::kRowKeptProperty)) {
                    RawKept(cell.format().property(rtfobj::kRowKeptProperty).toByteArray());
                    break;
                }
                c += std::max(1, cell.columnSpan());
            }
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table.cellAt(r, c);
                const int span = std::max(1, cell.columnSpan());
                // A column span is written as one wide cell rather than as merged ones: with the
                // edges 0, 1500, 3000 a cell over both columns is a single \cellx3000.
                WriteCellDef(cell, r, bounds[size_t(std::min(c + span, columns))]);
                c += span;
            }
            Raw("\r\n");
            // Steps through the columns as the loop over the definitions does, so that the row has
            // exactly one \cell for each \cellx.
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() == r) {
                    WriteCellText(cell);
                } else {
                    // A covered cell still has to be ended, with nothing in it: its text was
                    // written in the row where the span starts.
                    Word("pard");
                    Word("intbl");
                    Word("cell");
                    // That \pard reset the reader behind m_para's back, so the next paragraph must
                    // write its properties again.
                    m_havePara = false;
                }
                c += std::max(1, cell.columnSpan());
            }
            Word("row");
            Raw("\r\n");
        }
        m_inTable = false;
        m_havePara = false;
    }

    // Looks for the picture's bytes in order: the kept object, the bytes of a document resource, a
    // decoded resource, a data URL and last a placeholder. PNG and JPEG bytes that are at hand go
    // out unchanged; what exists only as an image is encoded as PNG.
    void WriteImage(const QTextImageFormat& format)
    {
        const EntryObjectKind kind = EntryObjectKindOf(m_doc, format);
        if (kind == EntryObjectKind::KeptGroup) {
            // The kept group is already RTF and goes straight into the output, so the owed
            // fallback has to be written by hand.
            Settle();
            m_out.append(EntryObjectBytes(m_doc, format));
            m_pendingSpace = false;
            return;
        }
        QByteArray bytes;
        QImage image;
        const QVariant shown = m_doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (shown.userType() == QMetaType::QImage || shown.userType() == QMetaType::QPixmap)
            image = shown.value<QImage>();
        EntryObjectKind blip = kind;
        if (kind == EntryObjectKind::Png || kind == EntryObjectKind::Jpeg) {
            bytes = EntryObjectBytes(m_doc, format);
        } else if (shown.userType() == QMetaType::QByteArray) {
            bytes = shown.toByteArray();
            blip = rtfobj::SniffPicture(bytes);
            if (blip == EntryObjectKind::None) {
                image.loadFromData(bytes);
                // Emptied so that the bytes of an unrecognised format are not written; the decoded
                // image is encoded again below.
                bytes.clear();
            }
        }
        if (bytes.isEmpty() && image.isNull()) {
            // A picture shown without bytes of ours (an image of pasted HTML): a data URL holds its bytes, and
            // whatever else it is, it is written as a PNG rather than lost.
            const QString name = format.name();
            if (name.startsWith(QLatin1String("data:"))) {
                const qsizetype comma = name.indexOf(u',');
                if (comma > 0 && name.left(comma).endsWith(QLatin1String(";base64")))
                    image.loadFromData(QByteArray::fromBase64(name.mid(comma + 1).toLatin1()));
            }
            if (image.isNull()) {
                const qreal fw = format.hasProperty(QTextFormat::ImageWidth) ? format.width() : 0;
                const qreal fh = format.hasProperty(QTextFormat::ImageHeight) ? format.height() : 0;
                image = rtfobj::Placeholder();
                // The placeholder takes the size the picture was shown at. Rounding up keeps a
                // fraction of a pixel from becoming an empty image.
                if (fw > 0 && fh > 0)
                    image = image.scaled(QSize(int(std::ceil(fw)), int(std::ceil(fh))));
            }
        }
        // Reached with a decoded image or the placeholder, but no bytes fit to be written.
        if (bytes.isEmpty()) {
            if (image.isNull())
                return;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            blip = EntryObjectKind::Png;
        }
        QSize natural = rtfpict::PictureFileSize(bytes); // the file's own size, without decoding it
        if (natural.isEmpty())
            natural = image.size();
        if (natural.isEmpty()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            natural = QImageReader(&buffer).size();
        }
        qreal w = format.hasProperty(QTextFormat::ImageWidth) ? format.width() : 0;
        qreal h = format.hasProperty(QTextFormat::ImageHeight) ? format.height() : 0;
        // Completes a size of which only one side is given, keeping the proportions: a file of 200
        // x 100 shown at width 50 gets height 25. It is written as \picw200\pich100 with
        // \picwgoal750\pichgoal375.
        if (natural.width() > 0 && natural.height() > 0) {
            if (w <= 0 && h > 0)
                w = h * natural.width() / natural.height();
            else if (h <= 0 && w > 0)
                h = w * natural.height() / natural.width();
        }
        if (w <= 0)
            w = natural.width();
        if (h <= 0)
            h = natural.height();
        Raw("{");
        Word("pict");
        Word(blip == EntryObjectKind::Jpeg ? "jpegblip" : "pngblip");
        Word("picw", std::max(0, natural.width()));
        Word("pich", std::max(0, natural.height()));
        Word("picwgoal", std::max(0, Twips(w)));
        Word("pichgoal", std::max(0, Twips(h)));
        // The line break ends \pichgoal; without it the first hex digits would be read as part of
        // its number. It is appended directly because the data that follows bypasses the output
        // methods too.
        m_out.append("\r\n");
        rtfpict::AppendHexLines(m_out, bytes);
        Raw("}");
    }

    // --- header
    void WriteHeader()
    {
        // Opens the group that Run closes after the body.
        Raw("{");
        Word("rtf1");
        Word("ansi");
        Word("ansicpg", 1252);
        Word("deff", 0);
        Word("nouicompat");
        Word("deflang", 1033);
        // A body without any run registers no font, but \deff0 needs an entry 0 to point to.
        if (m_fonts.isEmpty())
            FontIndex(m_defaultFamily, -1);
        Raw("{");
        Word("fonttbl");
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            const FontEntry& f = m_fonts[i];
            Raw("{");
            // The position in the list is the number the runs already used, so the table must be
            // written in this order.
            Word("f", i);
            switch (f.hint) {
            case QFont::Serif:
                Word("froman");
                break;
            case QFont::SansSerif:
                Word("fswiss");
                break;
            case QFont::TypeWriter:
            case QFont::Monospace:
                Word("fmodern");
                break;
            case QFont::Cursive:
                Word("fscript");
                break;
            case QFont::Decorative:
            case QFont::Fantasy:
                Word("fdecor");
                break;
            default:
                Word("fnil");
                break;
            }
            Word("fcharset", f.symbol ? 2 : 0);
            Text(f.name, false);
            Raw(";}");
        }
        Raw("}\r\n");
        if (!m_colors.isEmpty()) {
            Raw("{");
            Word("colortbl");
            // The empty entry before the first colour is number 0, the default colour, which makes
            // the numbers from ColorIndex 1-based.
            Raw(" ;");
            for (const QRgb c : std::as_const(m_colors)) {
                Word("red", qRed(c));
                Word("green", qGreen(c));
                Word("blue", qBlue(c));
                Raw(";");
            }
            Raw("}\r\n");
        }
        if (!m_lists.isEmpty())
            WriteListTables();
        Raw("{\\*\\generator Quillora;}");
        Word("viewkind", 4);
        Word("uc", 1);
        Raw("\r\n");
    }

    // Each list is described twice over: \listtable holds its levels, and \listoverridetable ties
    // the \lsN of the paragraphs to it through a shared \listid.
    void WriteListTables()
    {
        Raw("{\\*");
        Word("listtable");
        for (qsizetype n = 0; n < m_lists.size(); ++n) {
            const ListEntry& e = m_lists[n];
            Raw("\r\n{");
            Word("list");
            Word("listtemplateid", 1000 + n + 1);
            // All levels look alike, since only the last one is used by paragraphs: a list of
            // indent 3 writes levels 0 to 2, and its items say \ilvl2.
            for (int level = 0; level < e.indent; ++level) {
                Raw("{");
                Word("listlevel");
                int nfc = 0;
                switch (e.style) {
                case QTextListFormat::ListUpperRoman:
                    nfc = 1;
                    break;
                case QTextListFormat::ListLowerRoman:
                    nfc = 2;
                    break;
                case QTextListFormat::ListUpperAlpha:
                    nfc = 3;
                    break;
                case QTextListFormat::ListLowerAlpha:
                    nfc = 4;
                    break;
                case QTextListFormat::ListDecimal:
                    nfc = 0;
                    break;
                default:
                    nfc = 23;
                    break;
                }
                Word("levelnfc", nfc);
                Word("levelnfcn", nfc);
                Word("leveljc", 0);
                Word("leveljcn", 0);
                Word("levelfollow", 0);
                Word("levelstartat", 1);
                Word("levelspace", 0);
                Word("levelindent", 0);
                Raw("{");
                Word("leveltext");
                int bulletFont = -1;
                int placeholder = -1;
                if (nfc == 23) {
                    char ch = 0;
                    // The font table is already out at this point, but no new font can appear:
                    // WriteListText asked for the same bullet when the list's first item was
                    // written.
                    BulletFont(e.style, &bulletFont, &ch);
                    // The text of a level starts with its length, and a bullet is one character.
                    Hex(1);
                    if (ch == 'o')
                        Literal('o');
                    else
                        Unicode(char16_t(0xF000 + static_cast<unsigned char>(ch)));
                } else {
                    // For the prefix "(" and suffix ")" the length is 1 + 1 + 1 = 3 and the text
                    // is \'03(\'00) at level 0. The byte in the middle stands for the number of
                    // that level.
                    Hex(int(std::min<qsizetype>(e.prefix.size() + 1 + e.suffix.size(), 255)));
                    Text(e.prefix, false);
                    Hex(level);
                    Text(e.suffix, false);
                    // The 1-based place of that byte within the text, not counting the length: 2
                    // for "(" as the prefix.
                    placeholder = int(e.prefix.size()) + 1;
                }
                Raw(";}{");
                Word("levelnumbers");
                if (placeholder > 0)
                    Hex(std::min(placeholder, 255));
                Raw(";}");
                if (bulletFont >= 0)
                    Word("f", bulletFont);
                Word("fi", -360);
                // With an indent width of 40 pixels the levels stand at 600, 1200, 1800 twips and
                // so on, in step with the margin ParaOf gives the paragraphs.
                Word("li", Twips((level + 1) * m_indentWidth));
                Raw("}");
            }
            Raw("{");
            Word("listname");
            Raw(" ;}");
            Word("listid", 1000 + n + 1);
            Raw("}");
        }
        Raw("}\r\n{\\*");
        Word("listoverridetable");
        for (qsizetype n = 0; n < m_lists.size(); ++n) {
            Raw("{");
            Word("listoverride");
            Word("listid", 1000 + n + 1);
            Word("listoverridecount", 0);
            // The same 1-based number that ListNumber gave out.
            Word("ls", n + 1);
            Raw("}");
        }
        Raw("}\r\n");
    }

    const QTextDocument& m_doc;
    bool m_fragment = false;
    QString m_defaultFamily;
    qreal m_defaultPoints = 12;
    qreal m_indentWidth = 40;
    QByteArray m_out;
    bool m_pendingSpace = false;    // a control word was written: a letter or digit after it needs a space
    bool m_pendingFallback = false; // a \uN was written without its fallback
    QList<FontEntry> m_fonts;
    QList<QRgb> m_colors;
    QList<ListEntry> m_lists;
    QHash<std::pair<QString, int>, int> m_fontIndex;
    QHash<QRgb, int> m_colorIndex;
    QHash<const QTextList*, int> m_listIndex;  // 1-based
    const QTextList* m_previousList = nullptr; // the list of the paragraph before, if it had one
    int m_itemNumber = 0;                      // of the list item being written
    // By format index.
    QHash<int, RunProps> m_propsCache;
    RunProps m_cur; // font -1: nothing written yet, so the first run writes its font and size
    ParaProps m_para;
    // Whether m_para is what the reader has; false forces a \pard.
    bool m_havePara = false;
    bool m_inTable = false;
};

} // namespace

// The whole RTF is made here, so the document is not needed once the constructor returns.
RtfWriter::RtfWriter(const QTextDocument& document) : m_rtf(Writer(document, false).Run()) {}

// Hands out the finished bytes in order; put together, the pieces are the whole text. With 10
// bytes and a maximum of 4 they are 4, 4 and 2 bytes long, and the next call returns false. Cuts
// fall anywhere, even inside a control word.
bool RtfWriter::NextPiece(QByteArray& piece, qsizetype maxBytes)
{
    piece.clear();
    // A maximum below 1 also returns false, although bytes may be left, so false alone does not
    // prove the end.
    if (m_pos >= m_rtf.size() || maxBytes < 1)
        return false;
    const qsizetype n = std::min(maxBytes, m_rtf.size() - m_pos);
    piece = m_rtf.mid(m_pos, n);
    m_pos += n;
    return true;
}

QByteArray WriteRtf(const QTextDocument& document)
{
    return RtfWriter(document).Rtf();
}

QByteArray WriteRtfFragment(const QTextDocument& fragment)
{
    // As a fragment the last paragraph gets no \par, and an empty paragraph before a leading table
    // is kept.
    return Writer(fragment, true).Run();
}
