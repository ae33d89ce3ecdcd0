/*
 * Reads and changes character effects, alignment, indents and bullets on a cursor's selection, and
 * inserts time stamps. The state functions sum up the selection as on, off or mixed, and the
 * effect and bullet toggles use that answer to choose their direction. Paragraph functions work on
 * the blocks the selection touches, while character changes go through CharacterSelection, which
 * trims a trailing paragraph mark. Indents are handled in twips by IndentsOf and SetIndents, which
 * are inverse to each other and hide whether a paragraph is in a list.
 */
#include "editor/EntryFormatting.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool HasEffect(const QTextCharFormat& format, CharEffect effect)
{
    switch (effect) {
    case CharEffect::Bold:
        // Heavier weights such as 800 count as bold too; semi-bold at 600 does not.
        return format.fontWeight() >= QFont::Bold;
    case CharEffect::Italic:
        return format.fontItalic();
    case CharEffect::Underline:
        // Dotted, dashed and wave underlines count: fontUnderline() knows only the single one.
        return format.underlineStyle() != QTextCharFormat::NoUnderline;
    }
    return false;
}

// The blocks that the selection touches, in order (the caret's block without a selection).
std::vector<QTextBlock> SelectedBlocks(const QTextCursor& cursor)
{
    std::vector<QTextBlock> blocks;
    const QTextDocument* document = cursor.document();
    if (!document)
        return blocks;
    QTextBlock block = document->findBlock(cursor.selectionStart());
    // A selection that ends right at the start of a paragraph includes that paragraph here, unlike
    // in CharacterSelection.
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (; block.isValid(); block = block.next()) {
        blocks.push_back(block);
        if (block == last)
            break;
    }
    return blocks;
}

// Reduces a set of flags to one of four values so that alignments can be compared with ==.
// Vertical flags are dropped, and a format with no horizontal flag counts as left.
Qt::Alignment HorizontalAlignment(Qt::Alignment alignment)
{
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (alignment & Qt::AlignJustify)
        return Qt::AlignJustify;
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Numbered lists are not bullets, so ToggleBullets turns them into bullets and does not remove
// them.
bool IsBullet(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return false;
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

TriState FromCounts(int on, int off)
{
    if (on > 0 && off > 0)
        return TriState::Mixed;
    return on > 0 ? TriState::On : TriState::Off;
}

} // namespace

QTextCursor CharacterSelection(const QTextCursor& cursor)
{
    QTextCursor range(cursor);
    const QTextDocument* document = cursor.document();
    if (!document || !cursor.hasSelection())
        return range;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // If "hello" fills positions 0 to 5 and the next paragraph starts at 6, a selection from 0 to
    // 6 becomes 0 to 5. Selecting only the break, 5 to 6, leaves an empty selection, so callers
    // must allow for that.
    if (document->findBlock(end).position() == end) {
        range.setPosition(start);
        range.setPosition(end - 1, QTextCursor::KeepAnchor);
    }
    return range;
}

TriState CharEffectState(const QTextCursor& cursor, CharEffect effect)
{
    if (!cursor.hasSelection())
        return HasEffect(cursor.charFormat(), effect) ? TriState::On : TriState::Off;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    int on = 0;
    int off = 0;
    for (const QTextBlock& block : SelectedBlocks(cursor)) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments that only touch the selection's edges are left out; one that is partly
            // selected counts as a whole, since its format is the same throughout.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            (HasEffect(fragment.charFormat(), effect) ? on : off)++;
        }
    }
    // A selection of paragraph breaks only has the format typing would continue with.
    if (on == 0 && off == 0)
        return HasEffect(cursor.charFormat(), effect) ? TriState::On : TriState::Off;
    return FromCounts(on, off);
}

void ToggleCharEffect(QTextCursor& cursor, CharEffect effect)
{
    // Both Off and Mixed lead to setting the effect, so a mixed selection becomes uniform first
    // and a second toggle clears it.
    const bool set = CharEffectState(cursor, effect) != TriState::On;
    QTextCharFormat change;
    switch (effect) {
    case CharEffect::Bold:
        change.setFontWeight(set ? QFont::Bold : QFont::Normal);
        break;
    case CharEffect::Italic:
        change.setFontItalic(set);
        break;
    case CharEffect::Underline:
        change.setUnderlineStyle(set ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
        break;
    }
    // The format for further typing belongs to the cursor, so here the caller's own cursor must
    // take the change. With a selection, a trimmed copy does the work and the caller's selection
    // stays as it was.
    if (!cursor.hasSelection())
        cursor.mergeCharFormat(change);
    else
        CharacterSelection(cursor).mergeCharFormat(change);
}

TriState AlignmentState(const QTextCursor& cursor, Qt::Alignment alignment)
{
    const std::vector<QTextBlock> blocks = SelectedBlocks(cursor);
    if (blocks.empty())
        return TriState::Off;
    // Paragraphs that differ give Mixed whichever alignment is asked about: one left and one
    // centred paragraph are Mixed for right as well.
    const Qt::Alignment first = HorizontalAlignment(blocks.front().blockFormat().alignment());
    for (const QTextBlock& block : blocks)
        if (HorizontalAlignment(block.blockFormat().alignment()) != first)
            return TriState::Mixed;
    return first == HorizontalAlignment(alignment) ? TriState::On : TriState::Off;
}

void SetParagraphAlignment(QTextCursor& cursor, Qt::Alignment alignment)
{
    QTextBlockFormat change;
    change.setAlignment(HorizontalAlignment(alignment));
    // Merging sets the alignment alone; margins and list membership stay.
    cursor.mergeBlockFormat(change);
}

namespace {

// The left indent that the paragraph's list level stands for, in pixels.
double ListLevelIndent(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    const QTextDocument* document = block.document();
    // Levels count from 1, as the RTF writer counts them.
    return list && document ? std::max(1, list->format().indent()) * document->indentWidth() : 0.0;
}

} // namespace

ParagraphIndents IndentsOf(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    double left = format.leftMargin();
    double first = format.textIndent();
    // In a list, a bullet at level 1 with an indent width of 40 and no margins has left 40 and
    // first -24. That makes li 600 and fi -360, so it starts at 240 twips and hangs by 360.
    if (block.textList()) {
        left += ListLevelIndent(block);
        first -= kListMarkTwips / kTwipsPerUnit;
    }
    // RTF's terms: the left indent of the following lines and the first line's offset from it.
    const long li = std::lround(left * kTwipsPerUnit);
    const long fi = std::lround(first * kTwipsPerUnit);
    return {static_cast<int>(li + fi), static_cast<int>(-fi)};
}

void SetIndents(const QTextBlock& block, const ParagraphIndents& indents)
{
    double left = (indents.startTwips + indents.hangingTwips) / kTwipsPerUnit;
    double first = -indents.hangingTwips / kTwipsPerUnit;
    // Takes off what IndentsOf adds for a list. Start 0 and hanging 360 with a level worth 40
    // pixels give a left margin of 24 - 40 = -16, so a negative margin is normal here.
    if (block.textList()) {
        left -= ListLevelIndent(block);
        first += kListMarkTwips / kTwipsPerUnit;
    }
    QTextBlockFormat format = block.blockFormat();
    format.setLeftMargin(left);
    format.setTextIndent(first);
    QTextCursor(block).setBlockFormat(format);
}

TriState BulletState(const QTextCursor& cursor)
{
    int on = 0;
    int off = 0;
    for (const QTextBlock& block : SelectedBlocks(cursor))
        (IsBullet(block) ? on : off)++;
    return FromCounts(on, off);
}

void ToggleBullets(QTextCursor& cursor)
{
    const std::vector<QTextBlock> blocks = SelectedBlocks(cursor);
    if (blocks.empty())
        return;
    const bool remove = BulletState(cursor) == TriState::On;
    // The indents must be read before the list is made, because IndentsOf counts differently once
    // a block is in a list.
    std::vector<ParagraphIndents> indents;
    for (const QTextBlock& block : blocks)
        indents.push_back(IndentsOf(block));
    QTextCursor edit(cursor);
    // The edit block joins the many format changes below into one undo step.
    edit.beginEditBlock();
    if (remove) {
        for (const QTextBlock& block : blocks) {
            if (QTextList* list = block.textList())
                list->remove(block);
            // The format is read after the removal; an earlier copy would put the block back into
            // its list. Qt leaves the list's level behind as block indent, which is why that is
            // set to 0.
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            QTextCursor(block).setBlockFormat(format);
            SetIndents(block, {0, 0});
        }
    } else {
        QTextListFormat listFormat;
        listFormat.setStyle(QTextListFormat::ListDisc);
        listFormat.setIndent(1);
        QTextCursor span(blocks.front());
        // Reaching the start of the last block is enough, as createList takes in each block the
        // span touches.
        span.setPosition(blocks.back().position(), QTextCursor::KeepAnchor);
        span.createList(listFormat);
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (indents[i].hangingTwips == 0)
                indents[i].hangingTwips = kBulletIndentTwips;
            // Written again in any case: inside a list the same indents are kept in the list's terms.
            SetIndents(blocks[i], indents[i]);
        }
    }
    edit.endEditBlock();
}

QString FormatTimeStamp(const QTime& time, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales give seconds even in the short form; the stamp never shows them.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    // "h:mm:ss ap" becomes "h:mm ap" and "HH.mm.ss" becomes "HH.mm": the separator goes together
    // with the seconds.
    format.remove(seconds);
    QString text = locale.toString(time, format.trimmed()).left(255);
    return text + QLatin1Char(' ');
}

void InsertTimeStamp(QTextCursor& cursor, const QString& text)
{
    QTextDocument* document = cursor.document();
    if (!document)
        return;
    // The insertion has to come before the history is cleared, or it would remain as an undo step.
    cursor.insertText(text);
    document->clearUndoRedoStacks();
    // The entry changed even though Undo no longer knows it.
    document->setModified(true);
}
