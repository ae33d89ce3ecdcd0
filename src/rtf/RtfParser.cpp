// The parser's tokenizer and groups, the control words' dispatch, the colour table and the document's text words.

#include "rtf/RtfParser.h"

#include "rtf/CodePages.h"
#include "rtf/RtfKeywords.h"

#include <QTextCharFormat>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtfparse {
namespace {

// Indents and spacing beyond 44 inches are no real document's.
constexpr qint64 kMaxTwips = 63360;
constexpr qint64 kMaxHalfPoints = 3276; // 1638 points, the largest size word processors offer

// ASCII letters only, whatever the locale: a byte above 127 ends a control word instead of joining
// it.
inline bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Gives 0 to 15, or -1 for a byte that is no hex digit; callers test for the negative value before
// combining two digits.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Where a run of text from pos ends: at the next { } \\ or (with lineEnds) line end, or size. A picture's hex is one
// long run: sixteen bytes a step.
qsizetype RunEnd(const char* data, qsizetype pos, qsizetype size, bool lineEnds)
{
    // Without lineEnds both variables hold '{', which is compared anyway, so one set of
    // comparisons serves both modes and line ends pass through as part of the run.
    const char lineEnd = lineEnds ? '\n' : '{';
    const char carriageReturn = lineEnds ? '\r' : '{';
#if defined(__SSE2__)
    // A step is taken only while sixteen whole bytes remain, so the load never reads past size;
    // the byte loop below finishes the tail.
    while (size - pos >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(carriageReturn)),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(lineEnd)))));
        // Bit i of the mask stands for byte i of the block, so the lowest set bit is the first
        // stop. With "ab}" at pos the mask has bit 2 set and the result is pos + 2.
        if (const int mask = _mm_movemask_epi8(stop))
            return pos + __builtin_ctz(unsigned(mask));
        pos += 16;
    }
#endif
    while (pos < size) {
        const char d = data[pos];
        if (d == '{' || d == '}' || d == '\\' || d == carriageReturn || d == lineEnd)
            break;
        ++pos;
    }
    return pos;
}

} // namespace

// Covers each field that operator== compares. The flags take bits 0 to 3, caps (0 to 2) bits 4 and
// 5, and effects the bits from 6 up, so they cannot overlap: bold with \scaps gives 1 | 2 << 4 =
// 33. A new field belongs here as well.
size_t qHash(const CharState& c, size_t seed)
{
    return qHashMulti(seed, c.font, c.halfPoints, c.fg, c.bg, c.underline, c.vertical, c.expandTwips,
                      (c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.strike ? 4 : 0) | (c.hidden ? 8 : 0) | (c.caps << 4) |
                          (c.effects << 6));
}

// The limit for a kept group is counted in RTF bytes, not picture bytes: hex spends two characters
// on each byte, and 65536 more leave room for the control words and line ends around it.
Parser::Parser(Sink& sink, const RtfLimits& limits)
    : m_sink(sink), m_limits(limits), m_wantsPictures(sink.WantsPictures()),
      m_keptLimit(2 * limits.maxPictureBytes + 65536)
{
    m_stack.reserve(64);
}

// Parses as far as the bytes allow; a control word cut off at the end of piece stays in m_buf and
// is read again with the next one. Once the outermost group has closed, further bytes are ignored
// and the result stays true.
bool Parser::Feed(QByteArrayView piece)
{
    if (Failed() || m_ended)
        return !Failed();
    Compact();
    m_buf.append(piece.data(), piece.size());
    Parse(false);
    // CloseGroup makes the exact check, but a group that never closes would let the buffer grow
    // without end. Both sides are stream offsets, so the result does not depend on what Compact
    // has dropped.
    if (!Failed() && m_captureStart >= 0 && m_base + m_pos - m_captureStart > m_keptLimit)
        Fail(QStringLiteral("a picture or object is larger than the limit"));
    return !Failed();
}

// Parses what was held back as incomplete, then decides whether the document was whole. The sink
// gets its End call even after a failure, so it can finish with what it has received.
bool Parser::Finish()
{
    if (!Failed() && !m_ended)
        Parse(true);
    if (!Failed()) {
        // Tested first because unfinished \bin data also leaves its group open, and the brace
        // message would hide the real cause.
        if (m_binLeft > 0)
            Fail(QStringLiteral("\\bin data runs past the end"));
        else if (!m_started)
            Fail(QStringLiteral("not RTF: no {\\rtf group"));
        else if (!m_ended)
            Fail(QStringLiteral("unbalanced braces: the document ends inside a group"));
    }
    EndHighSurrogate();
    // The last run has to reach the sink before End does.
    FlushRun();
    // A document that closed properly has an empty stack, and CloseGroup has saved the outermost
    // group's state in m_lastPara and m_lastChar. If the input stopped early, the innermost open
    // group's state is used instead.
    const ParaState para = m_stack.empty() ? ParaState{} : m_stack.back().para;
    const CharState ch = m_stack.empty() ? m_runState : m_stack.back().ch;
    m_sink.End(m_stack.empty() ? m_lastPara : para, m_stack.empty() ? m_lastChar : ch,
               m_anyParagraph && !m_paraHasContent);
    m_buf.clear();
    return !Failed();
}

// Drops the bytes that nobody will read again. Feed calls it before Parse, as removing bytes would
// invalidate the pointers that Parse and ParseControl hold into m_buf.
void Parser::Compact()
{
    qint64 keep = m_base + m_pos;
    if (m_wantsPictures && m_captureStart >= 0)
        keep = std::min(keep, m_captureStart);
    // The next word may turn a group with no token yet into a picture or object whose bytes are
    // kept from its brace, so that brace has to stay in the buffer.
    if (!m_stack.empty() && m_stack.back().fresh)
        keep = std::min(keep, m_stack.back().openOffset);
    const qsizetype drop = qsizetype(keep - m_base);
    // Moving the rest down costs time, so it waits until at least 64 KB or half the buffer can go:
    // with 100 bytes held, 50 read ones are dropped but 20 are not.
    if (drop > 0 && (drop >= 65536 || drop * 2 >= m_buf.size())) {
        m_buf.remove(0, drop);
        // m_base + m_pos stays the same, and offsets such as m_captureStart and openOffset count
        // from the start of the stream, so they need no change.
        m_pos -= drop;
        m_base += drop;
    }
}

// Only the first error is kept, since later ones tend to follow from it. Nothing is thrown:
// callers have to return by themselves, and the loop in Parse stops at its next test.
void Parser::Fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why + QStringLiteral(" (at byte %1)").arg(m_base + m_pos);
}

// Both bounds are allowed. A value outside them fails the whole document, so callers only have to
// leave their field alone; the message joins name and number, as in \fs9000.
bool Parser::Range(qint64 v, qint64 lo, qint64 hi, const char* what)
{
    if (v >= lo && v <= hi)
        return true;
    Fail(QStringLiteral("\\%1%2 is out of range").arg(QLatin1String(what)).arg(v));
    return false;
}

// Reads tokens until the buffer is used up, an error occurs or the outermost group closes. final
// says that no more bytes will come, so a token at the very end has to be taken as it is.
void Parser::Parse(bool final)
{
    const char* data = m_buf.constData();
    const qsizetype size = m_buf.size();
    while (m_pos < size && !Failed() && !m_ended) {
        // Comes before any look at the characters, because \bin data is raw and may hold braces
        // and backslashes. It can span several pieces: of \bin5000 with 1000 bytes at hand, 4000
        // remain for later calls. Outside a picture the bytes are counted but dropped.
        if (m_binLeft > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(m_binLeft, size - m_pos));
            if (!m_stack.empty() && m_stack.back().dest == Dest::Pict)
                m_pict.data.append(data + m_pos, n);
            m_pos += n;
            m_binLeft -= n;
            continue;
        }
        const char c = data[m_pos];
        // Blanks and zero bytes may stand before the first brace, and anything else fails here. So
        // nothing but '{' reaches the switch until OpenGroup has set m_started.
        if (!m_started) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
                ++m_pos;
                continue;
            }
            if (c != '{') {
                Fail(QStringLiteral("not RTF: no {\\rtf group"));
                return;
            }
        }
        switch (c) {
        case '{':
            ++m_pos;
            OpenGroup();
            break;
        case '}':
            ++m_pos;
            CloseGroup();
            break;
        case '\\':
            if (!ParseControl(final))
                return;
            break;
        // Line ends in RTF source only wrap the file and are no text; a break in the document is
        // written as \par or \line.
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default: {
            // A picture's hex goes to its decoder in one piece, line ends and all, up to its next brace or word.
            const bool pictureData = !m_stack.empty() && m_stack.back().dest == Dest::Pict;
            // The search starts after the byte the switch has already sorted as text, so a run
            // holds at least one byte and the loop always moves on.
            const qsizetype e = RunEnd(data, m_pos + 1, size, !pictureData);
            const qsizetype start = m_pos;
            m_pos = e;
            TextBytes(data + start, e - start);
            break;
        }
        }
    }
}

// Reads one token from its backslash. False means that it may continue in the next piece: m_pos is
// then still at the backslash and the token is read again from there. An error returns true, and
// Parse notices it through Failed().
bool Parser::ParseControl(bool final)
{
    const char* data = m_buf.constData();
    const qsizetype size = m_buf.size();
    qsizetype p = m_pos + 1;
    if (p >= size) {
        if (final)
            m_pos = size;
        return final;
    }
    m_tokenStart = m_base + m_pos;
    const char c = data[p];
    if (IsAlpha(c)) {
        const qsizetype s = p;
        while (p < size && IsAlpha(data[p])) {
            ++p;
            // The 33rd letter fails at once, which also bounds how much of a word cut off by the
            // end of the buffer is scanned again.
            if (p - s > 32) {
                Fail(QStringLiteral("a control word is longer than 32 letters"));
                return true;
            }
        }
        // Letters up to the end of the buffer may be half a word: \pa could still become \pard.
        if (p >= size && !final)
            return false;
        const std::string_view word(data + s, size_t(p - s));
        bool negative = false;
        if (p < size && data[p] == '-') {
            if (p + 1 >= size && !final)
                return false;
            // A hyphen is a sign only with a digit after it; otherwise it is left as text, so \b-x
            // is \b followed by "-x".
            if (p + 1 < size && IsDigit(data[p + 1])) {
                negative = true;
                ++p;
            }
        }
        const qsizetype ds = p;
        qint64 v = 0;
        while (p < size && IsDigit(data[p])) {
            // Ten digits stay below 10^10, so v cannot overflow its 64 bits before the 32-bit
            // range is tested below.
            if (p - ds >= 10) {
                Fail(QStringLiteral("a numeric parameter has more than 10 digits"));
                return true;
            }
            v = v * 10 + (data[p] - '0');
            ++p;
        }
        // More digits, or the space that ends the word, may come with the next piece: \fs2 could
        // still become \fs24.
        if (p >= size && !final)
            return false;
        const bool hasParam = p > ds;
        if (negative)
            v = -v;
        // Tested after the sign is applied, so -2147483648 passes while 2147483648 fails.
        if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min()) {
            Fail(QStringLiteral("a numeric parameter is out of range"));
            return true;
        }
        // One space belongs to the control word; a second one is text.
        if (p < size && data[p] == ' ')
            ++p;
        // Set before the word is carried out: after \bin, Parse takes the raw bytes from exactly
        // this position.
        m_pos = p;
        if (!m_sawRtf) {
            const Kw kw = Lookup(word).kw;
            if (m_stack.size() != 1 || (kw != K_rtf && kw != K_urtf)) {
                Fail(QStringLiteral("not RTF: no {\\rtf group"));
                return true;
            }
            m_sawRtf = true;
            m_stack.back().fresh = false;
            return true;
        }
        ControlWord(word, hasParam, v);
        return true;
    }
    if (c == '\'') {
        // Both digits have to be in the buffer before either is judged.
        if (p + 2 >= size) {
            if (!final)
                return false;
            m_pos = size; // a truncated escape at the very end
            return true;
        }
        const int h1 = HexValue(data[p + 1]);
        const int h2 = HexValue(data[p + 2]);
        if (h1 < 0 || h2 < 0) {
            m_pos = p + 1; // not an escape: the letters after it are read as text
            return true;
        }
        m_pos = p + 3;
        if (!m_sawRtf) {
            Fail(QStringLiteral("not RTF: no {\\rtf group"));
            return true;
        }
        // \'e9 gives 14 * 16 + 9 = 233.
        HexByte(h1 * 16 + h2);
        return true;
    }
    // A control symbol is a single character with no delimiter, so a space after it remains text.
    m_pos = p + 1;
    if (!m_sawRtf) {
        Fail(QStringLiteral("not RTF: no {\\rtf group"));
        return true;
    }
    ControlSymbol(c);
    return true;
}

// A new group starts as a copy of its parent, and closing it pops the copy, which brings back the
// parent's character and paragraph properties without any undo. Parse has already moved past the
// brace, hence the - 1 in the offsets.
void Parser::OpenGroup()
{
    if (!m_started) {
        m_started = true;
        Group root;
        root.openOffset = m_base + m_pos - 1;
        root.codePage = m_docCodePage;
        m_stack.push_back(root);
        return;
    }
    if (!m_sawRtf) {
        Fail(QStringLiteral("not RTF: no {\\rtf group"));
        return;
    }
    if (int(m_stack.size()) >= m_limits.maxGroupDepth) {
        Fail(QStringLiteral("groups are nested more than %1 deep").arg(m_limits.maxGroupDepth));
        return;
    }
    m_skipFallback = 0;
    Group& parent = m_stack.back();
    parent.fresh = false;
    // The destination is copied too, so a group inside a skipped one is skipped as well.
    Group g = parent;
    g.fresh = true;
    g.starred = false;
    g.openOffset = m_base + m_pos - 1;
    if (parent.dest == Dest::Upr)
        g.dest = Dest::UprChild;
    // The stack may move its elements here, so parent must not be used after this line.
    m_stack.push_back(std::move(g));
}

// Finishes whatever the group was collecting, then pops it. The order counts: the work needs the
// group's destination and depth, and a picture has to be complete before it is handed to the sink
// or to the object around it.
void Parser::CloseGroup()
{
    if (m_stack.empty())
        return;
    m_skipFallback = 0;
    m_dbcsLead = -1;
    const int depth = int(m_stack.size()) - 1;
    Group& g = m_stack.back();
    // The brace also ends a font entry whose name is still being collected.
    if (g.dest == Dest::FontTable && m_fontEntry >= 0 && !m_fontName.isEmpty())
        EndFontName();
    // The text goes to the newest level of the newest list, and only if the enclosing group is a
    // list level; elsewhere it is dropped.
    if (g.dest == Dest::LevelText && depth > 0 && m_stack[size_t(depth - 1)].dest == Dest::ListLevel &&
        !m_lists.empty() && !m_lists.back().levels.empty())
        m_lists.back().levels.back().text = m_levelText;
    // Has to come before m_pict is passed to FinishPicture or copied as an object's result below.
    if (depth == m_pictDepth)
        ComputePictureSize();

    if (depth == m_captureDepth) {
        const qint64 end = m_base + m_pos;
        // end lies just past the closing brace, so that brace counts, and so does the opening
        // brace that is added when m_capturePrefix is set.
        if (end - m_captureStart + (m_capturePrefix ? 1 : 0) > m_keptLimit) {
            Fail(QStringLiteral("a picture or object is larger than the limit"));
            return;
        }
        if (!m_wantsPictures) {
            // The text before the object goes out first, or the object's character would arrive
            // ahead of it.
            FlushRun();
            m_sink.ObjectChar();
            m_paraHasContent = true;
        } else {
            // The group's bytes as they lie in the buffer: a picture that is kept as its file bytes needs no copy.
            QByteArrayView group(m_buf.constData() + (m_captureStart - m_base), qsizetype(end - m_captureStart));
            // Declared outside the if because group becomes a view of it and is still read by the
            // calls below.
            QByteArray prefixed;
            if (m_capturePrefix) {
                prefixed = '{' + group.toByteArray();
                group = prefixed;
            }
            if (depth == m_pictDepth)
                FinishPicture(group);
            else if (depth == m_objectDepth)
                FinishObject(group.toByteArray());
        }
        // From here on Compact may drop the group's bytes.
        m_captureStart = -1;
        m_captureDepth = -1;
        m_capturePrefix = false;
    }
    if (depth == m_pictDepth) {
        // A \result picture of an object: kept for the object's display.
        if (m_objectDepth >= 0 && !m_objectHasResult) {
            // The first picture wins; further ones in the same object do not replace it.
            m_objectResult = m_pict;
            m_objectHasResult = true;
        }
        m_pictDepth = -1;
    }
    if (depth == m_objectDepth)
        m_objectDepth = -1;

    EndHighSurrogate();
    // The state is saved before the pop, which destroys the group g refers to; Finish hands it to
    // the sink. m_ended stops the loop in Parse, so bytes after the last brace are never read as
    // RTF.
    if (depth == 0) {
        m_lastPara = g.para;
        m_lastChar = g.ch;
        m_stack.pop_back();
        m_ended = true;
        return;
    }
    m_stack.pop_back();
}

void Parser::ControlWord(std::string_view word, bool hasParam, qint64 v)
{
    Group& g = m_stack.back();
    const KwValue found = Lookup(word);
    const Kw kw = found.kw;
    // Obeyed even in skipped groups and fallback text: if its length were ignored, a brace among
    // the raw bytes would be taken for the end of a group.
    if (kw == K_bin) {
        if (!Range(hasParam ? v : 0, 0, m_limits.maxBinBytes, "bin"))
            return;
        // The word and its data together count as one character of the fallback.
        if (m_skipFallback > 0)
            --m_skipFallback;
        m_binLeft = hasParam ? v : 0;
        g.fresh = false;
        return;
    }
    if (g.dest == Dest::Skip)
        return;
    // A whole control word counts as one skipped character, however long it is.
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    // Kept before it is cleared, because the tests below ask whether this was the group's first
    // word.
    const bool fresh = g.fresh;
    g.fresh = false;
    if (g.dest == Dest::UprChild) {
        g.dest = kw == K_ud ? Dest::Normal : Dest::Skip;
        return;
    }
    if (IsDestination(kw)) {
        EnterDestination(kw, fresh);
        return;
    }
    // Known destinations have been handled above, so a first word after \* that gets here skips
    // the group, even if it is a known word of another kind.
    if (fresh && g.starred) {
        g.dest = Dest::Skip; // an unknown \* destination
        return;
    }
    // Loses nothing, as ParseControl has limited v to 32 bits.
    const int p = int(v);

    // Words that work wherever text is collected. Pictures and objects take none of them, and report no broken
    // limit through them, as the plain-text scan skips those groups whole.
    const bool collectsText = g.dest == Dest::Normal || g.dest == Dest::LevelText || g.dest == Dest::PnBefore ||
                              g.dest == Dest::PnAfter || g.dest == Dest::FontTable;
    // In the other destinations the word is masked here only; w below still carries the real
    // keyword to the handler.
    switch (collectsText ? kw : K_unknown) {
    case K_u:
        if (!hasParam || !Range(v, -32768, 0x10FFFF, "u"))
            return;
        AppendChar(char32_t(v < 0 ? v + 65536 : v));
        m_skipFallback = g.uc;
        return;
    case K_uc:
        if (Range(hasParam ? v : 1, 0, 255, "uc"))
            g.uc = hasParam ? p : 1;
        return;
    case K_char:
        AppendChar(char32_t(found.value));
        return;
    default:
        break;
    }

    const Word w{kw, found.value, hasParam, v, p, word};
    switch (g.dest) {
    case Dest::Normal:
        TextWord(w);
        return;
    case Dest::FontTable:
        FontTableWord(w);
        return;
    case Dest::ColorTable:
        ColorTableWord(w);
        return;
    case Dest::ListTable:
        ListTableWord(w);
        return;
    case Dest::ListLevel:
        ListLevelWord(w);
        return;
    case Dest::ListOverrideTable:
        ListOverrideWord(w);
        return;
    case Dest::Pn:
    case Dest::PnBefore:
    case Dest::PnAfter:
        NumberingWord(w);
        return;
    case Dest::Pict:
        PictureWord(w);
        return;
    case Dest::Object:
        ObjectWord(w);
        return;
    default:
        return;
    }
}

// Collects the parts of one entry. Values are clamped instead of failing, so \red300 gives 255.
// m_colorSet records that a part was given at all, which tells black, as in \red0, from an entry
// without any colour.
void Parser::ColorTableWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    switch (kw) {
    case K_red:
        m_red = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    case K_green:
        m_green = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    case K_blue:
        m_blue = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    default:
        return;
    }
}

// Each handler returns false for a word that is not its own, so the first match ends the chain.
// What none of them takes goes to the table code by its text, along with the current table depth.
void Parser::TextWord(const Word& w)
{
    if (!CharacterWord(w) && !ParagraphWord(w) && !BreakWord(w) && !HeaderWord(w))
        m_table.Word(w.text, w.hasParam, w.v, m_stack.back().para.itap);
}

bool Parser::HeaderWord(const Word& w)
{
    const int p = w.p;
    switch (Kw(w.kw)) {
    case K_ansi:
        m_docCodePage = 1252;
        SetDocCodePage();
        return true;
    case K_mac:
        m_docCodePage = 10000;
        SetDocCodePage();
        return true;
    case K_pc:
        m_docCodePage = 437;
        SetDocCodePage();
        return true;
    case K_pca:
        m_docCodePage = 850;
        SetDocCodePage();
        return true;
    case K_ansicpg:
        // An unsupported number leaves the code page that an earlier word, such as \ansi, has set.
        if (w.hasParam && (rtfcp::HighHalf(p) || rtfcp::IsDoubleByte(p)))
            m_docCodePage = p;
        SetDocCodePage();
        return true;
    case K_deff:
        m_deff = p;
        return true;
    default:
        return false;
    }
}

bool Parser::CharacterWord(const Word& w)
{
    const int p = w.p;
    Group& g = m_stack.back();
    const bool hasParam = w.hasParam;
    const qint64 v = w.v;
    CharState& ch = g.ch;
    // A switch without a parameter turns on, as does any number but 0: \b and \b1 start bold, \b0
    // ends it.
    const bool on = !hasParam || p != 0;
    switch (Kw(w.kw)) {
    case K_plain:
        ch = CharState{};
        // The code page follows the font, so it is looked up again at each change of font;
        // otherwise the bytes that follow would be read with the previous font's.
        g.codePage = CodePageFor(ch.font);
        return true;
    case K_f:
        ch.font = p;
        g.codePage = CodePageFor(p);
        return true;
    case K_fs:
        // \fs0 and a bare \fs both give the default of 24 half-points, which is 12 points; a
        // negative size or one above the maximum fails.
        if (Range(hasParam ? v : 24, 0, kMaxHalfPoints, "fs"))
            ch.halfPoints = hasParam && p > 0 ? p : 24;
        return true;
    case K_b:
        ch.bold = on;
        return true;
    case K_i:
        ch.italic = on;
        return true;
    case K_strike:
    case K_striked:
        ch.strike = on;
        return true;
    case K_v:
        ch.hidden = on;
        return true;
    case K_caps:
        // Both kinds of capitals share one field, so turning one off must not clear the other:
        // after \scaps, \caps0 leaves caps at 2.
        ch.caps = on ? 1 : (ch.caps == 1 ? 0 : ch.caps);
        return true;
    case K_scaps:
        ch.caps = on ? 2 : (ch.caps == 2 ? 0 : ch.caps);
        return true;
    case K_effect:
        // The table value is the effect's bit. With \outl and \shad on, effects is 3, and \shad0
        // leaves 3 & ~2 = 1.
        ch.effects = on ? quint8(ch.effects | w.value) : quint8(ch.effects & ~w.value);
        return true;
    // A quarter point is 5 twips, so \expnd4 gives 20. The range is tested before the
    // multiplication, which therefore cannot overflow.
    case K_expnd:
        // Quarter points; \expndtw, written after it by most writers, says the same in twips.
        if (Range(v, -kMaxTwips, kMaxTwips, "expnd"))
            ch.expandTwips = p * 5;
        return true;
    case K_expndtw:
        if (Range(v, -kMaxTwips, kMaxTwips, "expndtw"))
            ch.expandTwips = p;
        return true;
    case K_underline:
        ch.underline = on ? quint8(w.value) : quint8(QTextCharFormat::NoUnderline);
        return true;
    case K_ulnone:
        ch.underline = QTextCharFormat::NoUnderline;
        return true;
    case K_cf:
        // Negative numbers become 0, the automatic colour. An index past the end of the table is
        // kept and only turned into no colour by ColorAt.
        ch.fg = std::max(0, p);
        return true;
    case K_cb:
    case K_highlight:
    case K_chcbpat:
        ch.bg = std::max(0, p);
        return true;
    case K_super:
        ch.vertical = 1;
        return true;
    case K_sub:
        ch.vertical = 2;
        return true;
    case K_nosupersub:
        ch.vertical = 0;
        return true;
    case K_up:
        ch.vertical = hasParam && p == 0 ? 0 : 1;
        return true;
    case K_dn:
        ch.vertical = hasParam && p == 0 ? 0 : 2;
        return true;
    default:
        return false;
    }
}

bool Parser::ParagraphWord(const Word& w)
{
    const int p = w.p;
    const qint64 v = w.v;
    ParaState& para = m_stack.back().para;
    const bool on = !w.hasParam || p != 0;
    switch (Kw(w.kw)) {
    case K_pard:
        // Resets everything, including tab stops, numbering and the table depth, so the words for
        // these have to follow \pard, not precede it.
        para = ParaState{};
        m_table.EndBorder();
        return true;
    case K_ql:
        para.align = 0;
        return true;
    case K_qr:
        para.align = 1;
        return true;
    case K_qc:
        para.align = 2;
        return true;
    case K_qj:
    case K_qd:
        para.align = 3;
        return true;
    case K_li:
    case K_lin:
        if (Range(v, -kMaxTwips, kMaxTwips, "li"))
            para.li = p;
        return true;
    case K_ri:
    case K_rin:
        if (Range(v, -kMaxTwips, kMaxTwips, "ri"))
            para.ri = p;
        return true;
    case K_fi:
        if (Range(v, -kMaxTwips, kMaxTwips, "fi"))
            para.fi = p;
        return true;
    case K_sb:
        // A negative distance within the range is taken as 0; only one beyond it fails.
        if (Range(v, -kMaxTwips, kMaxTwips, "sb"))
            para.sb = std::max(0, p);
        return true;
    case K_sa:
        if (Range(v, -kMaxTwips, kMaxTwips, "sa"))
            para.sa = std::max(0, p);
        return true;
    case K_sl:
        // The sign is kept, because in RTF a negative \sl asks for an exact line height.
        if (Range(v, -kMaxTwips, kMaxTwips, "sl"))
            para.sl = p;
        return true;
    case K_slmult:
        para.slMult = on;
        return true;
    case K_ls:
        para.ls = p;
        return true;
    case K_ilvl:
        // Word-style lists have nine levels, counted from 0.
        para.ilvl = std::clamp(p, 0, 8);
        return true;
    case K_tabkind:
        para.nextTab.kind = quint8(w.value);
        return true;
    case K_tableader:
        para.nextTab.leader = quint8(w.value);
        return true;
    case K_tx:
        // Stops after the 64th are ignored without an error, while a position outside the range
        // fails.
        if (Range(v, 0, kMaxTwips, "tx") && para.tabs.size() < 64) {
            para.nextTab.twips = p;
            para.tabs.push_back(para.nextTab);
        }
        // Cleared even if the stop was not stored, so its kind and leader cannot pass to the next
        // one: \tqr\tx1440\tx2880 gives a right tab at 1440 and a left one at 2880.
        para.nextTab = TabStop{};
        return true;
    default:
        return false;
    }
}

bool Parser::BreakWord(const Word& w)
{
    switch (Kw(w.kw)) {
    case K_par:
        EndParagraph();
        return true;
    case K_cell:
    case K_nestcell:
    case K_row:
    case K_nestrow:
        TableBreak(w.kw);
        return true;
    case K_sect:
    case K_page:
    case K_column:
        // These breaks only close a paragraph that holds something, so a \page right after \par
        // adds no empty paragraph.
        if (m_paraHasContent || !m_run.isEmpty())
            EndParagraph();
        return true;
    case K_line:
        // The Unicode line separator: the line breaks but the paragraph goes on, and the character
        // travels with the text like any other.
        AppendChar(0x2028);
        return true;
    default:
        return false;
    }
}

QColor Parser::ColorAt(int index) const
{
    // Index 0 always means automatic, even if the table gives it a colour. The sign is tested
    // before the cast, which would turn a negative index into a huge one.
    if (index <= 0 || size_t(index) >= m_colors.size())
        return {};
    return m_colors[size_t(index)];
}

bool IsDestinationWord(std::string_view word)
{
    return IsDestination(Lookup(word).kw);
}

} // namespace rtfparse
