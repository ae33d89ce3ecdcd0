/*
 * Connects the theme dialog to the journal. The command gathers the themes and hands them with the
 * current day to a dialog callback, and a changed theme goes into the journal's header record. A
 * thought is turned into clipboard data as plain text and RTF, and on pasting it is refitted to
 * the journal's font and given its own paragraph.
 */
#include "thought/ThoughtOfTheDay.h"

#include "base/CUserPrompts.h"
#include "doc/CJournalDoc.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"

#include <QMimeData>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

bool ShowThoughtOfTheDay(CJournalDoc& doc, CUserPrompts& prompts, const QString& programDirectory,
                         const ThoughtDialogRunner& runDialog)
{
    const QList<ThemeEntry> themes = FindThemes(programDirectory);
    if (themes.isEmpty()) {
        prompts.ShowMessage(QStringLiteral("You do not have any themes installed."));
        return false;
    }
    const JournalDate day = doc.CurrentDay();
    return runDialog(themes, doc.Store(), day.Month(), day.Day());
}

bool StoreThemeChoice(CJournalStore& store, const QString& fileName)
{
    // A journal whose writes are refused (damaged, repair declined) keeps its header as it is.
    if (store.WritesRefused())
        return true;
    JournalHeader& header = store.Header();
    const QString stored = header.Theme();
    if (stored == fileName || !ThemeFitsHeader(fileName))
        return true;
    if (!header.SetTheme(fileName))
        return true;
    // The new name is already in the header in memory. If the write fails the old one goes back,
    // otherwise the comparison above would take a second attempt for an unchanged name and skip
    // the write.
    if (store.WriteHeader())
        return true;
    (void)header.SetTheme(stored);
    return false;
}

QMimeData* ThoughtMimeData(const QTextDocumentFragment& selection)
{
    auto* mime = new QMimeData;
    mime->setText(selection.toPlainText());
    QTextDocument part;
    QTextCursor(&part).insertFragment(selection);
    mime->setData(QStringLiteral("text/rtf"), WriteRtfFragment(part));
    return mime;
}

void InsertThought(QTextCursor& cursor, const QTextDocumentFragment& thought, const QTextCharFormat& journalFormat)
{
    QTextDocument part;
    QTextCursor all(&part);
    all.insertFragment(thought);
    all.select(QTextCursor::Document);
    // Merging changes only the properties set here, so a journal format without a point size
    // leaves the thought's sizes alone.
    QTextCharFormat font;
    font.setFontFamilies(journalFormat.fontFamilies().toStringList());
    if (journalFormat.hasProperty(QTextFormat::FontPointSize))
        font.setFontPointSize(journalFormat.fontPointSize());
    all.mergeCharFormat(font);
    const QTextDocumentFragment fitted(&part);

    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Tested after the selection is gone, since its removal can move the cursor to the start of a
    // paragraph.
    if (cursor.positionInBlock() > 0)
        cursor.insertBlock();
    cursor.insertFragment(fitted);
    // Text behind the cursor is split off below the thought. Stepping back over the new break
    // leaves the cursor at the thought's end.
    if (!cursor.atBlockEnd()) {
        cursor.insertBlock();
        cursor.movePosition(QTextCursor::PreviousCharacter);
    }
    cursor.endEditBlock();
}
