#pragma once

#include <QLocale>
#include <QString>
#include <QTextBlock>
#include <QTime>

class QTextCursor;

// Formatting of the entry in the editor, on the selection of a cursor. Each change is one undo step.

// A menu or toolbar state: the whole selection has the property, none of it, or part of it.
enum class TriState
{
    Off,
    On,
    Mixed
};

enum class CharEffect
{
    Bold,
    Italic,
    Underline
};

// Hanging indent given to a paragraph made into a bullet: a quarter inch.
inline constexpr int kBulletIndentTwips = 360;
// Paragraph indents are kept in the document in pixels at 96 per inch; the entry's RTF counts twips.
inline constexpr double kTwipsPerUnit = 15.0;
// In a list paragraph the list's own level stands for part of the left indent and the list mark is taken to hang
// by a quarter inch, as the entry's RTF reader and writer count it.
inline constexpr int kListMarkTwips = 360;

// The selection that character formats apply to: one that ends at the start of a paragraph leaves that
// paragraph's mark alone, which carries the next paragraph's format (its bullet's size and its empty line's
// height).
QTextCursor CharacterSelection(const QTextCursor& cursor);

// The effect over the selection's characters (the format typing continues with when nothing is selected).
TriState CharEffectState(const QTextCursor& cursor, CharEffect effect);
// A uniform selection flips the effect, a mixed one gets it; only that effect changes. Without a selection the
// format typing continues with changes.
void ToggleCharEffect(QTextCursor& cursor, CharEffect effect);

// Left, right or centre over the paragraphs the selection touches: Mixed when they differ.
TriState AlignmentState(const QTextCursor& cursor, Qt::Alignment alignment);
void SetParagraphAlignment(QTextCursor& cursor, Qt::Alignment alignment);

// The start indent (where the first line begins) and the hanging indent (how much further the other lines begin),
// in twips.
struct ParagraphIndents
{
    int startTwips = 0;
    int hangingTwips = 0;
    bool operator==(const ParagraphIndents&) const = default;
};
ParagraphIndents IndentsOf(const QTextBlock& block);
// Writes the two indents of the paragraph (in the terms of its list, when it is in one), changing nothing else.
void SetIndents(const QTextBlock& block, const ParagraphIndents& indents);

TriState BulletState(const QTextCursor& cursor);
// All bulleted: the bullets go and start and hanging indents become 0. Otherwise every paragraph becomes a bullet,
// and one without a hanging indent gets kBulletIndentTwips (its start indent kept).
void ToggleBullets(QTextCursor& cursor);

// The time of day in the locale's short time format without seconds, and a blank; at most 255 characters.
QString FormatTimeStamp(const QTime& time, const QLocale& locale = QLocale::system());
// Replaces the selection with text. The insertion is kept out of Undo: Qt cannot leave one edit out of its
// history, so the history is cleared.
void InsertTimeStamp(QTextCursor& cursor, const QString& text);
