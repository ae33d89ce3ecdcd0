/*
 * Finds and replaces text inside one entry by means of QTextDocument's own search. FlagsOf is the
 * single translation from the options to Qt's flags, so finding, checking a selection and
 * replacing agree on what a match is.
 */
#include "editor/EntrySearch.h"

#include <QTextDocument>

namespace {

QTextDocument::FindFlags FlagsOf(const FindOptions& options, bool down)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!down)
        flags |= QTextDocument::FindBackward;
    return flags;
}

} // namespace

QTextCursor FindInEntry(const QTextDocument& document, const QTextCursor& from, const FindOptions& options)
{
    if (options.what.isEmpty())
        return QTextCursor();
    // Forward from the selection's end, backward from its start, so that the selection itself is not found again.
    QTextCursor start(from);
    start.setPosition(options.down ? from.selectionEnd() : from.selectionStart());
    return document.find(options.what, start, FlagsOf(options, options.down));
}

bool SelectionIsMatch(const QTextCursor& selection, const FindOptions& options)
{
    if (!selection.hasSelection() || !selection.document() || options.what.isEmpty())
        return false;
    // Searches again from the selection's own start and compares both ends, so the options count
    // too: with wholeWord set, "cat" selected inside "cats" is no match.
    QTextCursor start(selection);
    start.setPosition(selection.selectionStart());
    const QTextCursor found = selection.document()->find(options.what, start, FlagsOf(options, true));
    return !found.isNull() && found.selectionStart() == selection.selectionStart() &&
           found.selectionEnd() == selection.selectionEnd();
}

int ReplaceAllInEntry(QTextDocument& document, const FindOptions& options, const QString& with)
{
    if (options.what.isEmpty())
        return 0;
    int count = 0;
    QTextCursor edit(&document);
    // Edits made through other cursors before endEditBlock join the same undo step.
    edit.beginEditBlock();
    QTextCursor at(&document);
    for (;;) {
        // The search goes down from the top whatever options.down says. Replacing "a" by "aa" in
        // "aba" gives "aabaa" and a count of 2.
        QTextCursor found = document.find(options.what, at, FlagsOf(options, true));
        if (found.isNull())
            break;
        found.insertText(with);
        ++count;
        at = found; // continues after the replacement, so a replacement containing the text is not found again
    }
    edit.endEditBlock();
    return count;
}
