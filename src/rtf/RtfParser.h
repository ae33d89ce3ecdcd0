#pragma once

// The RTF parser behind RtfReader and RtfToPlainText: a tokenizer fed in pieces and the group state machine.
// It hands resolved content (text runs, paragraph ends, pictures, kept groups) to a sink; the sink builds a
// QTextDocument or only collects the plain text. Internal to src/rtf.

#include "rtf/RtfReader.h"
#include "rtf/RtfTable.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTextListFormat>

#include <string_view>
#include <vector>

namespace rtfparse {

// Character properties of a group, as RTF keeps them.
struct CharState
{
    int font = -1;        // font number; -1 is \deff
    int halfPoints = 24;  // \fs
    int fg = 0;           // colour table index; 0 is automatic
    int bg = 0;           // colour table index; 0 is none
    quint8 underline = 0; // QTextCharFormat::UnderlineStyle
    quint8 vertical = 0;  // 0 normal, 1 superscript, 2 subscript
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    quint8 caps = 0;     // 0 none, 1 \caps, 2 \scaps
    quint8 effects = 0;  // kept and written back: 1 \outl, 2 \shad, 4 \embo, 8 \impr
    int expandTwips = 0; // \expndtw (or \expnd in quarter points): letter spacing
    bool operator==(const CharState&) const = default;
};

// A tab stop of a paragraph: position in twips, kind (0 left, 1 right, 2 centre, 3 decimal) and leader (0 none,
// 1 dots, 2 hyphens, 3 underline, 4 thick line, 5 equal signs).
struct TabStop
{
    int twips = 0;
    quint8 kind = 0;
    quint8 leader = 0;
    bool operator==(const TabStop&) const = default;
};

size_t qHash(const CharState& c, size_t seed = 0);

// Paragraph properties of a group.
struct ParaState
{
    quint8 align = 0;                           // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0; // twips
    int sl = 0;
    bool slMult = false;
    // Old-style numbering (\pn): 0 none, 1 bullet, 2 numbered.
    quint8 pnKind = 0;
    QTextListFormat::Style pnStyle = QTextListFormat::ListDisc;
    int pnLevel = 1;
    int pnFont = -1;
    QString pnBefore, pnAfter;
    // Word-style numbering (\ls, \ilvl); ls 0 is none.
    int ls = 0;
    int ilvl = 0;
    std::vector<TabStop> tabs;
    TabStop nextTab; // kind and leader given before the \tx that places it
    int itap = 0;    // table depth: 0 outside tables (\intbl, \itap)
};

struct Font
{
    QString name;
    int family = -1; // QFont::StyleHint, -1 for none
    int codePage = 0;
};

// What a paragraph's numbering resolves to.
struct ListInfo
{
    bool valid = false;
    bool wordList = false; // from \ls: the same list wherever it appears; \pn lists are runs of paragraphs
    int ls = 0;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int level = 1; // 1 for the outermost
    QString prefix, suffix = QStringLiteral(".");
};

enum class PictureKind
{
    Png,
    Jpeg,
    Other
};

struct Picture
{
    PictureKind kind = PictureKind::Other;
    QByteArray data; // the decoded picture bytes (hex or \bin)
    qreal width = 0; // shown size in pixels; 0 when the RTF gives none
    qreal height = 0;
    int scaleX = 100, scaleY = 100;
};

class Sink
{
public:
    virtual ~Sink() = default;
    // False: the parser skips pictures and objects and reports each only through ObjectChar.
    virtual bool WantsPictures() const = 0;
    virtual void Text(const QString& text, const CharState& state) = 0;
    virtual void ParagraphEnd(const ParaState& para, const CharState& mark) = 0;
    // A \pict outside objects. group holds the bytes of the whole group, from { to } (valid during the call).
    virtual void PictureGroup(const Picture& picture, QByteArrayView group) = 0;
    // An \object group with the picture of its \result, if any.
    virtual void ObjectGroup(const QByteArray& group, const Picture* result, qreal width, qreal height) = 0;
    // A picture or object in the WantsPictures() == false mode.
    virtual void ObjectChar() = 0;
    // \cell: ends a table cell's last paragraph. \nestcell: ends a cell of a table inside a cell, which the
    // sinks flatten into the outer cell's paragraph.
    virtual void CellEnd(const ParaState& para, const CharState& mark) = 0;
    virtual void NestedCellEnd() = 0;
    // \row, with the row's definition as it stands.
    virtual void RowEnd(const RowDef& row) = 0;
    // End of input. lastParaEmpty: the last paragraph has no content and follows a paragraph end.
    virtual void End(const ParaState& para, const CharState& mark, bool lastParaEmpty) = 0;
};

class Parser
{
public:
    Parser(Sink& sink, const RtfLimits& limits);
    bool Feed(QByteArrayView piece);
    bool Finish();
    bool Failed() const { return !m_error.isEmpty(); }
    const QString& Error() const { return m_error; }

    const Font* FontAt(int number) const;
    QColor ColorAt(int index) const; // invalid for automatic or missing
    ListInfo ResolveList(const ParaState& para) const;
    // The table depth of the paragraph being read, and the row definition that stands.
    int TableDepth() const { return m_stack.empty() ? 0 : m_stack.back().para.itap; }
    const RowDef& TableRow() const { return m_table.Row(); }
    bool InTable() const { return TableDepth() > 0 || m_table.RowOpen(); }

private:
    enum class Dest : quint8
    {
        Normal,
        Skip,
        FontTable,
        ColorTable,
        ListTable,
        ListLevel,
        LevelText,
        ListOverrideTable,
        Pn,
        PnBefore,
        PnAfter,
        Pict,
        Object,
        ObjectResult,
        Upr,
        UprChild,
    };
    struct Group
    {
        CharState ch;
        ParaState para;
        Dest dest = Dest::Normal;
        bool starred = false; // a \* opened this group
        bool fresh = true;    // no token yet but \*
        int uc = 1;
        int codePage = 1252;
        int pnOwner = -1; // index of the group whose paragraph \pn words change
        qint64 openOffset = 0;
    };
    struct ListLevelDef
    {
        int nfc = 0;
        int font = -1;
        QString text;
    };
    struct ListDef
    {
        int id = 0;
        std::vector<ListLevelDef> levels;
    };

    void Parse(bool final);
    bool ParseControl(bool final);
    // A control word: the words every text destination takes, then one handler per destination.
    void ControlWord(std::string_view word, bool hasParam, qint64 v);
    struct Word
    {
        int kw;    // a keyword of the reader's table
        int value; // the table's value for it
        bool hasParam;
        qint64 v; // the parameter as written
        int p;    // the parameter as an int
        std::string_view text;
    };
    // The words of the document's text, a handler per group; each says whether the word was of its group.
    void TextWord(const Word& w);
    bool HeaderWord(const Word& w); // code pages and the default font
    bool CharacterWord(const Word& w);
    bool ParagraphWord(const Word& w);
    bool BreakWord(const Word& w); // paragraph, line, section, cell and row ends
    void FontTableWord(const Word& w);
    void ColorTableWord(const Word& w);
    void ListTableWord(const Word& w);
    void ListLevelWord(const Word& w);
    void ListOverrideWord(const Word& w);
    void NumberingWord(const Word& w); // \pn groups
    void PictureWord(const Word& w);
    void ObjectWord(const Word& w);
    void ControlSymbol(char c);
    void OpenGroup();
    void CloseGroup();
    void TextBytes(const char* p, qsizetype n);
    void HexByte(int byte);
    void AppendChar(char32_t c);
    void AppendUnit(char16_t u);
    QString* TextTarget();
    void EndHighSurrogate();
    void PrepareRun(const CharState& ch);
    void FlushRun();
    void EndParagraph();
    void TableBreak(int kw);
    void Fail(const QString& why);
    bool Range(qint64 v, qint64 lo, qint64 hi, const char* what);
    int CodePageFor(int font) const;
    void SetDocCodePage();
    void EndFontName();
    bool EnterDestination(int kw, bool fresh);
    void EnterTable(int kw);     // the font, colour and list tables and a list's levels
    void EnterNumbering(int kw); // \pn and its text before and after the number
    void EnterPicture(bool fresh);
    void EnterObject(bool fresh);
    void StartCapture(Group& g, bool fresh);
    void ComputePictureSize();
    void FinishPicture(QByteArrayView group);
    void FinishObject(const QByteArray& group);
    void Compact();

    Sink& m_sink;
    RtfLimits m_limits;
    bool m_wantsPictures;

    QByteArray m_buf;    // unread bytes, and bytes still needed for a kept group
    qsizetype m_pos = 0; // next byte to read in m_buf
    qint64 m_base = 0;   // stream offset of m_buf[0]
    qint64 m_binLeft = 0;
    int m_skipFallback = 0;
    char16_t m_highSurrogate = 0;
    int m_dbcsLead = -1;

    std::vector<Group> m_stack;
    bool m_started = false; // the first { was read
    bool m_sawRtf = false;  // and \rtf after it
    bool m_ended = false;   // the outermost group is closed
    qint64 m_tokenStart = 0;
    ParaState m_lastPara; // the outermost group's state when it closed
    CharState m_lastChar;
    QString m_error;

    int m_docCodePage = 1252;
    int m_deff = 0;
    QHash<int, Font> m_fonts;
    int m_fontEntry = -1;
    QString m_fontName;
    std::vector<QColor> m_colors; // index 0 may be automatic (invalid colour)
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    std::vector<ListDef> m_lists;
    QHash<int, int> m_listById;  // \listid -> index in m_lists
    QHash<int, int> m_overrides; // \ls number -> \listid
    int m_overrideListId = 0;
    QString m_levelText;

    QString m_run;
    CharState m_runState;
    TableWords m_table;
    bool m_paraHasContent = false;
    bool m_anyParagraph = false;

    // The \pict being read (innermost); pictures of an object's \result are kept for the object.
    Picture m_pict;
    int m_pictDepth = -1;
    int m_hexNibble = -1;
    int m_picw = 0, m_pich = 0, m_picwGoal = 0, m_pichGoal = 0;
    bool m_pictMetafile = true;
    int m_objectDepth = -1;
    Picture m_objectResult;
    bool m_objectHasResult = false;
    qint64 m_objW = 0, m_objH = 0;
    // The group whose bytes are kept, from its { (or a { put before the word that made it a picture).
    qint64 m_captureStart = -1;
    int m_captureDepth = -1;
    bool m_capturePrefix = false;
    qint64 m_keptLimit;
};

// Whether a control word opens a destination as the parser reads it (tables, pictures, objects, fields, notes and
// the other groups it skips), wherever in a group it stands.
bool IsDestinationWord(std::string_view word);

} // namespace rtfparse
