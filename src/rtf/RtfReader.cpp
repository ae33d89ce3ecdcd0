/*
 * Turns RTF into a formatted QTextDocument or into bare text by running one parser over one of two
 * sinks. The parser reports text runs, paragraph ends, pictures, objects and tables in reading
 * order; DocumentSink applies them at a cursor, while PlainTextSink appends to a string. A
 * paragraph's format comes only with its end, so its text is inserted first and the block
 * formatted afterwards. A sink needs SetParser before the first Feed, because fonts, colours and
 * lists are looked up through the parser. RtfReader holds sink and parser together and keeps an
 * edit block open until Finish or its destructor, whichever comes first.
 */
#include "rtf/RtfReader.h"

#include "rtf/EntryObjects.h"
#include "rtf/PictureData.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfTableSink.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <map>
#include <optional>
#include <tuple>

using rtfparse::CharState;
using rtfparse::ListInfo;
using rtfparse::ParaState;
using rtfparse::Picture;
using rtfparse::PictureKind;

namespace {

// Reached by bullet lists only: 120 bullets in a row become lists of 50, 50 and 20 (see
// ApplyList).
constexpr int kMaxListBlocks = 50;

bool IsBulletStyle(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

} // namespace

namespace {

// Builds the document at a cursor.
class DocumentSink final : public rtfparse::TableSink
{
public:
    DocumentSink(const QTextCursor& cursor, bool wholeDocument) : m_cursor(cursor), m_whole(wholeDocument)
    {
        // Pixels one list level indents in this document; ApplyParagraph takes them off the left
        // margin again.
        m_indentWidth = m_cursor.document()->indentWidth();
    }
    const QTextCursor& Cursor() const { return m_cursor; }

    // Insert mode: what the block at the insertion point had, for the paragraph that ends the insertion.
    void RememberInsertionBlock()
    {
        // Has to run after a selection is removed and before the first Feed, while the cursor's
        // block still has its own formats.
        m_origBlockFormat = m_cursor.blockFormat();
        m_origBlockCharFormat = m_cursor.blockCharFormat();
        m_origList = m_cursor.currentList();
    }

    bool WantsPictures() const override { return true; }

    void FlowText(const QString& text, const CharState& state) override
    {
        if (state.hidden) {
            // Kept as it stood, out of sight: an object the writer puts back.
            Insert(rtfobj::AddObject(Document(), EntryObjectKind::KeptGroup, rtfobj::HiddenTextGroup(text),
                                     rtfobj::HiddenTextMark(), 1, 1));
            return;
        }
        m_cursor.insertText(text, CharFormat(state));
    }

    void FlowParagraphEnd(const ParaState& para, const CharState& mark) override
    {
        // The formats go on before insertBlock, which moves the cursor to the next block. That
        // block starts with a default format, so no margin or alignment carries over; its own
        // format comes with its own end.
        ApplyParagraph(para, mark);
        m_cursor.insertBlock(QTextBlockFormat(), CharFormat(mark));
        m_paragraphs = true;
    }

    void FlowPicture(const Picture& picture, QByteArrayView group) override
    {
        // A PNG or JPEG is kept as its bytes and its size, not decoded: only a view that shows it needs the
        // pixels (EntryPictures.h).
        const QSize natural = picture.kind == PictureKind::Other ? QSize() : rtfpict::PictureFileSize(picture.data);
        // No valid size, either for another kind of picture or for bytes that give none, leads to
        // the kept group below.
        if (natural.isValid()) {
            const EntryObjectKind kind =
                picture.kind == PictureKind::Png ? EntryObjectKind::Png : EntryObjectKind::Jpeg;
            const QSizeF shown =
                rtfobj::ShownPictureSize(picture.width, picture.height, natural, picture.scaleX, picture.scaleY);
            Insert(rtfobj::AddObject(Document(), kind, picture.data, rtfobj::PendingPicture(), shown.width(),
                                     shown.height()));
            return;
        }
        // The whole RTF group is kept behind a placeholder. Each missing dimension is replaced by
        // itself: width 0 and height 100 show as 48 by 100.
        Insert(rtfobj::AddObject(Document(), EntryObjectKind::KeptGroup, group.toByteArray(), rtfobj::Placeholder(),
                                 picture.width > 0 ? picture.width : 48, picture.height > 0 ? picture.height : 48));
    }

    void FlowObject(const QByteArray& group, const Picture* result, qreal width, qreal height) override
    {
        // Shown as its \result picture, when that is a PNG or JPEG: not decoded here either; its bytes ride along.
        const QSize natural =
            result && result->kind != PictureKind::Other ? rtfpict::PictureFileSize(result->data) : QSize();
        if (natural.isValid()) {
            // The object's own size goes before the picture's, one dimension at a time: width 200
            // and height 0 with a 90 by 60 result give 200 by 60, before scaling.
            const QSizeF shown =
                rtfobj::ShownPictureSize(width > 0 ? width : result->width, height > 0 ? height : result->height,
                                         natural, result->scaleX, result->scaleY);
            const QTextImageFormat format = rtfobj::AddObject(Document(), EntryObjectKind::KeptGroup, group,
                                                              rtfobj::PendingPicture(), shown.width(), shown.height());
            // The image stands for the object's group, so the picture's bytes need a place of
            // their own: a resource named after the image with .blip added, which can be found
            // from the image format alone. The name exists only once AddObject has returned.
            Document().addResource(kEntryPictureBytesResource, QUrl(format.name() + QLatin1String(".blip")),
                                   result->data);
            Insert(format);
            return;
        }
        if (width <= 0)
            width = result && result->width > 0 ? result->width : 48;
        if (height <= 0)
            height = result && result->height > 0 ? result->height : 48;
        Insert(rtfobj::AddObject(Document(), EntryObjectKind::KeptGroup, group, rtfobj::Placeholder(), width, height));
    }

    void Table(rtfparse::CollectedTable&& table) override
    {
        // The events recorded for a cell are played back through the Flow methods body text uses,
        // so cells get the same formats, pictures and lists. Those methods write at m_cursor,
        // which therefore must stand in the cell while the callback runs.
        rtfparse::InsertTable(m_cursor, table, *m_parser, [this](const rtfparse::CellEvents& events) {
            // Lists do not run from one cell into another.
            m_wordLists.clear();
            m_pnList.clear();
            for (const rtfparse::CellEvent& e : events) {
                switch (e.kind) {
                case rtfparse::CellEvent::Text:
                    FlowText(e.text, e.ch);
                    break;
                case rtfparse::CellEvent::Paragraph:
                    FlowParagraphEnd(*e.para, e.ch);
                    break;
                case rtfparse::CellEvent::CellEnd:
                    // Only formats the block: the cell ends here, and FlowParagraphEnd would add
                    // an empty paragraph to it.
                    ApplyParagraph(*e.para, e.ch);
                    break;
                case rtfparse::CellEvent::Picture:
                    FlowPicture(*e.picture, e.group);
                    break;
                case rtfparse::CellEvent::Object:
                    FlowObject(e.group, e.picture.get(), e.width, e.height);
                    break;
                case rtfparse::CellEvent::ObjectChar:
                    break;
                }
            }
        });
        // The last cell's lists must not go on in the text after the table either.
        m_wordLists.clear();
        m_pnList.clear();
        // A table counts as a paragraph end, so FlowEnd settles the block that follows it.
        m_paragraphs = true;
    }

    void FlowEnd(const ParaState& para, const CharState& mark, bool lastParaEmpty) override
    {
        // Inserting without a paragraph end or table needs nothing here: the text went into the
        // existing paragraph, which keeps its format.
        if (m_whole) {
            // Two paragraphs that both end in \par leave three blocks, the third empty; it is
            // joined to the second. Without an earlier paragraph end there is nothing to join, so
            // the only block is formatted instead.
            if (lastParaEmpty && m_paragraphs) {
                // The empty paragraph after the final \par goes; the one before keeps its formats (which the
                // paragraph after a table would not by itself).
                const QTextBlock previous = m_cursor.block().previous();
                // Both formats are copied before the deletion, since the previous block is no
                // longer there to ask once the two are joined.
                const QTextBlockFormat format = previous.blockFormat();
                const QTextCharFormat previousMark = previous.charFormat();
                m_cursor.deletePreviousChar();
                m_cursor.setBlockFormat(format);
                m_cursor.setBlockCharFormat(previousMark);
            } else {
                ApplyParagraph(para, mark);
            }
        } else if (m_paragraphs) {
            // The last inserted paragraph goes on with the text after the insertion point: it keeps that
            // paragraph's format.
            m_cursor.setBlockFormat(m_origBlockFormat);
            m_cursor.setBlockCharFormat(m_origBlockCharFormat);
            if (m_origList)
                m_origList->add(m_cursor.block());
        }
    }

private:
    QTextDocument& Document() { return *m_cursor.document(); }

    void Insert(const QTextImageFormat& format) { m_cursor.insertImage(format); }

    // Looks at the last state first, then at a hash of the states met so far. The result and
    // m_lastFormat point into that hash, where an insert may move entries: m_lastFormat is set
    // again after each insert, and a caller must use the reference before calling again.
    const QTextCharFormat& CharFormat(const CharState& s)
    {
        if (m_lastFormat && s == m_lastState)
            return *m_lastFormat;
        auto it = m_formats.find(s);
        // Made once per state: a font or colour the parser learns later does not change a format
        // already stored.
        if (it == m_formats.end())
            it = m_formats.insert(s, MakeCharFormat(s));
        m_lastState = s;
        m_lastFormat = &*it;
        return *it;
    }

    QTextCharFormat MakeCharFormat(const CharState& s) const
    {
        QTextCharFormat f;
        if (const rtfparse::Font* font = m_parser->FontAt(s.font); font && !font->name.isEmpty()) {
            f.setFontFamilies(QStringList{font->name});
            if (font->family >= 0)
                f.setFontStyleHint(QFont::StyleHint(font->family));
        }
        // Dividing by 2.0 keeps half sizes: 21 half-points are 10.5 points.
        f.setFontPointSize(s.halfPoints / 2.0);
        if (s.bold)
            f.setFontWeight(QFont::Bold);
        if (s.italic)
            f.setFontItalic(true);
        // The state already holds Qt's own UnderlineStyle number, so a cast is enough; 0 means no
        // underline.
        if (s.underline)
            f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(s.underline));
        if (s.strike)
            f.setFontStrikeOut(true);
        if (s.caps)
            f.setFontCapitalization(s.caps == 1 ? QFont::AllUppercase : QFont::SmallCaps);
        // Twips become pixels at 96 to the inch, 1440 / 96 = 15 twips each: 30 twips give 2 pixels
        // of spacing.
        if (s.expandTwips) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(s.expandTwips / 15.0);
        }
        if (s.effects)
            f.setProperty(rtfobj::kCharEffectsProperty, int(s.effects));
        // An invalid colour leaves the property unset, so the text takes the colour of the view
        // showing it.
        if (const QColor fg = m_parser->ColorAt(s.fg); fg.isValid())
            f.setForeground(fg);
        if (const QColor bg = m_parser->ColorAt(s.bg); bg.isValid())
            f.setBackground(bg);
        if (s.vertical)
            f.setVerticalAlignment(s.vertical == 1 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
        return f;
    }

    // Replaces the whole format of the cursor's block. Apart from the alignment, zero values are
    // left unset, so the block holds only what differs from Qt's defaults.
    void ApplyParagraph(const ParaState& p, const CharState& mark)
    {
        const ListInfo list = m_parser->ResolveList(p);
        QTextBlockFormat b;
        static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        // The mask keeps the index within the four entries, whatever number the paragraph holds;
        // kKinds below is read the same way.
        b.setAlignment(kAlign[p.align & 3]);
        // Worked through for a list paragraph at level 1 with li 720 and an indent width of 40:
        // 720 / 15 = 48 pixels, less 40, leaves a margin of 8.
        qreal left = p.li / 15.0;
        qreal indent = p.fi / 15.0;
        if (list.valid) {
            // The list's own indent stands for part of the left indent (what is left may be negative), and a
            // quarter inch of the first-line indent is the list mark's place, which the list draws itself: the
            // writer counts the same way, so an entry looks the same every time it is read.
            left -= list.level * m_indentWidth;
            indent += rtfobj::kListMarkPixels;
        }
        if (left != 0)
            b.setLeftMargin(left);
        if (p.ri != 0)
            b.setRightMargin(p.ri / 15.0);
        if (indent != 0)
            b.setTextIndent(indent);
        if (p.sb != 0)
            b.setTopMargin(p.sb / 15.0);
        if (p.sa != 0)
            b.setBottomMargin(p.sa / 15.0);
        // With slMult, 240 is single spacing, so 360 gives 150 percent. Without it, 300 means at
        // least 20 pixels. A negative value is an exact height with or without slMult: -300 is
        // fixed at 20 pixels.
        if (p.sl != 0) {
            if (p.slMult && p.sl > 0)
                b.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (p.sl < 0)
                b.setLineHeight(-p.sl / 15.0, QTextBlockFormat::FixedHeight);
            else if (!p.slMult)
                b.setLineHeight(p.sl / 15.0, QTextBlockFormat::MinimumHeight);
        }
        if (!p.tabs.empty()) {
            QList<QTextOption::Tab> tabs;
            QString leaders;
            static constexpr QTextOption::TabType kKinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                              QTextOption::CenterTab, QTextOption::DelimiterTab};
            for (const rtfparse::TabStop& t : p.tabs) {
                tabs << QTextOption::Tab(t.twips / 15.0, kKinds[t.kind & 3], t.kind == 3 ? QChar(u'.') : QChar());
                // One letter for each tab, in the same order as the tabs, so the two match by
                // index. Leader numbers above 5 use letter 5.
                leaders += QLatin1Char(rtfobj::kTabLeaderLetters[std::min<int>(t.leader, 5)]);
            }
            b.setTabPositions(tabs);
            // The property is left off when every letter is '-'; a single other letter stores the
            // whole string.
            if (leaders.count(u'-') != leaders.size())
                b.setProperty(rtfobj::kTabLeadersProperty, leaders);
        }
        // List membership is part of the block format, which this call replaces whole, so
        // ApplyList has to come last.
        m_cursor.setBlockFormat(b);
        m_cursor.setBlockCharFormat(CharFormat(mark));
        ApplyList(list);
    }

    void ApplyList(const ListInfo& info)
    {
        const QTextBlock block = m_cursor.block();
        if (!info.valid) {
            if (QTextList* current = block.textList())
                current->remove(block);
            m_pnList.clear();
            return;
        }
        // A word list is found again by ls and level, so a plain paragraph between two items does
        // not restart its numbers. The other kind has no such key: it goes on only while
        // paragraphs in a row agree in style, level, prefix and suffix, and a plain paragraph or a
        // word list item ends it.
        QPointer<QTextList>* slot = nullptr;
        if (info.wordList) {
            slot = &m_wordLists[{info.ls, info.level}];
            m_pnList.clear();
        } else {
            const auto key = std::make_tuple(int(info.style), info.level, info.prefix, info.suffix);
            if (!m_pnList || key != m_pnKey)
                m_pnList.clear();
            m_pnKey = key;
            slot = &m_pnList;
        }
        // Every block added to a list makes the list lay out all of its blocks again: a long run of bullets goes
        // into lists of kMaxListBlocks of the same format, which look and edit the same and are written back as
        // one. Numbers would start again in a new list, so a numbered list stays one.
        if (*slot && (*slot)->count() >= kMaxListBlocks && IsBulletStyle((*slot)->format().style()) &&
            block.textList() != *slot)
            slot->clear();
        // Empty when the list was not made yet, was just split, or has been deleted from the
        // document; a new one is then created below.
        if (*slot) {
            if (block.textList() != *slot)
                (*slot)->add(block);
            return;
        }
        QTextListFormat lf;
        lf.setStyle(info.style);
        lf.setIndent(info.level);
        if (!info.prefix.isEmpty())
            lf.setNumberPrefix(info.prefix);
        // A dot is Qt's default suffix, so only a different one is set, an empty one included.
        if (info.suffix != QLatin1String("."))
            lf.setNumberSuffix(info.suffix);
        if (QTextList* current = block.textList())
            current->remove(block);
        *slot = m_cursor.createList(lf);
    }

    QTextCursor m_cursor;
    const bool m_whole;
    qreal m_indentWidth = 40;
    // Set by the first paragraph end or table; tells FlowEnd that the cursor has left the block it
    // started in.
    bool m_paragraphs = false;
    QHash<CharState, QTextCharFormat> m_formats;
    CharState m_lastState;
    // Points into m_formats and belongs to m_lastState; null until the first lookup.
    const QTextCharFormat* m_lastFormat = nullptr;
    // Keyed by ls and level. The QPointer goes null by itself when the document deletes the list.
    std::map<std::pair<int, int>, QPointer<QTextList>> m_wordLists;
    QPointer<QTextList> m_pnList;
    std::tuple<int, int, QString, QString> m_pnKey;
    QTextBlockFormat m_origBlockFormat;
    QTextCharFormat m_origBlockCharFormat;
    QPointer<QTextList> m_origList;
};

// Collects only the plain text, as EntryPlainText would give it of the document DocumentSink builds.
class PlainTextSink final : public rtfparse::TableSink
{
public:
    QString text;

    bool WantsPictures() const override { return false; }
    void FlowText(const QString& run, const CharState& state) override
    {
        // Set before the hidden check: hidden text adds no characters, yet its paragraph is not
        // empty, which matters to a table that follows.
        m_flowContent = m_paraContent = true;
        if (state.hidden)
            return;
        qsizetype from = 0;
        // Each line separator becomes a line end: "a", separator, "b" gives "a\r\nb". A separator
        // at the very end leaves an empty rest, which appends nothing.
        for (qsizetype i = run.indexOf(QChar::LineSeparator); i >= 0; i = run.indexOf(QChar::LineSeparator, from)) {
            text.append(QStringView(run).sliced(from, i - from));
            text.append(QLatin1String("\r\n"));
            from = i + 1;
        }
        text.append(QStringView(run).sliced(from));
    }
    void FlowParagraphEnd(const ParaState&, const CharState&) override
    {
        text.append(QLatin1String("\r\n"));
        m_paraContent = false;
    }
    // Leaves no character in the text but counts as content, so a table after it starts on a new
    // line.
    void FlowPicture(const Picture&, QByteArrayView) override { m_flowContent = m_paraContent = true; }
    void FlowObject(const QByteArray&, const Picture*, qreal, qreal) override { m_flowContent = m_paraContent = true; }
    void FlowObjectChar() override { m_flowContent = m_paraContent = true; }
    void Table(rtfparse::CollectedTable&& table) override
    {
        // One empty paragraph before a table at the start gives way to it, as in the document.
        if (text == QLatin1String("\r\n") && !m_flowContent)
            text.clear();
        // A table in the middle of a paragraph ends the part before it.
        if (m_paraContent)
            text.append(QLatin1String("\r\n"));
        // Without this reset, a second table directly after this one would get an extra line end
        // before it.
        m_paraContent = false;
        text.append(rtfparse::TablePlainText(table));
    }
    void FlowEnd(const ParaState&, const CharState&, bool lastParaEmpty) override
    {
        // Takes off the "\r\n" of the final \par, so one paragraph "One" gives "One" with no line
        // end. On an empty text chop does nothing.
        if (lastParaEmpty)
            text.chop(2);
    }

private:
    bool m_flowContent = false; // something of the document (shown or not) before any table
    bool m_paraContent = false; // and in the paragraph being read
};

} // namespace

class RtfReaderPrivate
{
public:
    RtfReaderPrivate(const QTextCursor& cursor, bool whole, const RtfLimits& limits)
        : sink(cursor, whole), parser(sink, limits)
    {
        // From here the sink points at the parser beside it, so this object must not be moved or
        // copied; RtfReader keeps it behind a unique_ptr.
        sink.SetParser(&parser);
    }
    // Has to stay declared before parser: members are built in this order, and the parser is given
    // the sink when it is built.
    DocumentSink sink;
    rtfparse::Parser parser;
    QTextDocument* document = nullptr;
    std::optional<bool> undoWas; // whole-document mode: undo state to restore
    QTextCursor editCursor;
    bool finished = false;
    bool ok = false;

    bool Complete()
    {
        // Makes a second call harmless: Finish followed by the destructor ends the edit block
        // once, and later calls return the first result.
        if (finished)
            return ok;
        finished = true;
        // The parser's Finish may still write through the sink, so the edit block ends after it,
        // and undo comes back only once all changes are in.
        ok = parser.Finish();
        editCursor.endEditBlock();
        if (undoWas)
            document->setUndoRedoEnabled(*undoWas);
        return ok;
    }
};

namespace {

QTextCursor ClearedDocumentCursor(QTextDocument& document)
{
    document.clear();
    return QTextCursor(&document);
}

} // namespace

RtfReader::RtfReader(QTextDocument& document, const RtfLimits& limits)
{
    const bool undo = document.isUndoRedoEnabled();
    // Comes before the document is cleared, so neither the clearing nor the loading is recorded.
    // Switching undo off also empties the undo history: the earlier setting is restored at the
    // end, the earlier steps are not.
    document.setUndoRedoEnabled(false);
    d = std::make_unique<RtfReaderPrivate>(ClearedDocumentCursor(document), true, limits);
    d->document = &document;
    d->undoWas = undo;
    // A copy of the sink's cursor. Edit blocks belong to the document, so this one can close the
    // block however far the sink's cursor has moved.
    d->editCursor = d->sink.Cursor();
    d->editCursor.beginEditBlock();
}

RtfReader::RtfReader(const QTextCursor& cursor, const RtfLimits& limits)
{
    QTextCursor c = cursor;
    // Opened before the selection is removed, so a single undo takes back both the removal and the
    // insertion.
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    d = std::make_unique<RtfReaderPrivate>(c, false, limits);
    d->document = c.document();
    d->editCursor = c;
    d->sink.RememberInsertionBlock();
}

RtfReader::~RtfReader()
{
    // A reader dropped without Finish would otherwise leave the document inside an open edit
    // block, with undo still off in whole-document mode.
    if (d)
        (void)d->Complete();
}

bool RtfReader::Feed(QByteArrayView piece)
{
    // After Finish the edit block is closed, so further pieces are refused and the document stays
    // as it is.
    if (d->finished)
        return false;
    return d->parser.Feed(piece);
}

bool RtfReader::Finish()
{
    return d->Complete();
}

QString RtfReader::ErrorString() const
{
    return d->parser.Error();
}

QTextCursor RtfReader::Cursor() const
{
    return d->sink.Cursor();
}

bool ReadRtf(QTextDocument& document, QByteArrayView rtf, QString* error)
{
    RtfReader reader(document);
    reader.Feed(rtf);
    // Called whatever Feed returned, since it completes the document and closes the edit block.
    const bool ok = reader.Finish();
    // Written on success too, so whatever the caller had in it is replaced.
    if (error)
        *error = reader.ErrorString();
    return ok;
}

bool InsertRtf(QTextCursor& cursor, QByteArrayView rtf, QString* error)
{
    RtfReader reader(cursor);
    reader.Feed(rtf);
    const bool ok = reader.Finish();
    if (error)
        *error = reader.ErrorString();
    // The caller's cursor moves to the end of the inserted content, after a failure as well.
    cursor = reader.Cursor();
    return ok;
}

QString RtfToPlainText(QByteArrayView rtf, bool* ok)
{
    PlainTextSink sink;
    rtfparse::Parser parser(sink, RtfLimits{});
    sink.SetParser(&parser);
    parser.Feed(rtf);
    const bool sound = parser.Finish();
    if (ok)
        *ok = sound;
    // Returned even when ok is false: the text then holds what was collected from the damaged
    // input.
    return sink.text;
}

bool LooksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    // Empty or blank input leaves an empty slice, which gives false. The version digit is not
    // looked at, so "{\rtf" and "{\rtf1" both pass.
    return bytes.sliced(i).startsWith("{\\rtf");
}
