/*
 * Edits one journal entry as rich text and turns command ids, keys, mouse drags and menu choices
 * into changes of the text. Commands meet in ExecuteCommand, which asks IsCommandEnabled first and
 * sends ids the view does not handle out through commandRequested. Edits mostly work on a copy of
 * the text cursor that is handed back with setTextCursor. The find dialog, FindNext and
 * ReplaceCurrent share m_lastFind and m_search, while pasting and its command states share a
 * cached summary of the clipboard. A view made on a plain QTextDocument has no journal, so the day
 * and default font commands change nothing there.
 */
#include "editor/CJournalView.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "editor/CEntryFontDlg.h"
#include "editor/CFindReplaceDlg.h"
#include "editor/CJournalCntrItem.h"
#include "editor/CObjectPropertiesDlg.h"
#include "editor/CalendarCommand.h"
#include "editor/EditorCommands.h"
#include "editor/EntryFonts.h"
#include "editor/EntryNavigation.h"
#include "editor/EntryPictureLoader.h"
#include "editor/EntryTables.h"
#include "editor/TriStateAction.h"
#include "rtf/EntryPictures.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <set>

namespace {

// The program's own Object Properties and Paste Special dialogs.
class QtEditorDialogs : public CEditorDialogs
{
public:
    explicit QtEditorDialogs(QWidget* parent) : m_parent(parent) {}

    std::optional<QSizeF> ChoosePictureSize(const QSizeF& natural, const QSizeF& shown) override
    {
        CObjectPropertiesDlg dialog(natural, shown, m_parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.DisplaySize();
    }

    std::optional<PasteKind> ChoosePasteKind(const QList<PasteKind>& kinds) override
    {
        // The names are built in the order of the kinds, so the index of the chosen name is also
        // the index of its kind: with rich text and a picture on offer, choosing Picture gives
        // index 1.
        QStringList names;
        for (PasteKind kind : kinds)
            names << (kind == PasteKind::RichText    ? QStringLiteral("Formatted text (RTF)")
                      : kind == PasteKind::PlainText ? QStringLiteral("Unformatted text")
                                                     : QStringLiteral("Picture"));
        bool ok = false;
        const QString chosen = QInputDialog::getItem(m_parent, QStringLiteral("Paste Special"), QStringLiteral("&As:"),
                                                     names, 0, false, &ok);
        if (!ok)
            return std::nullopt;
        return kinds.value(names.indexOf(chosen));
    }

    std::optional<QSize> ChooseTableSize() override
    {
        QDialog dialog(m_parent);
        dialog.setWindowTitle(QStringLiteral("Insert Table"));
        auto* layout = new QFormLayout(&dialog);
        auto* rows = new QSpinBox(&dialog);
        auto* columns = new QSpinBox(&dialog);
        rows->setRange(1, kMaxTableRows);
        columns->setRange(1, kMaxTableColumns);
        rows->setValue(2);
        columns->setValue(2);
        layout->addRow(QStringLiteral("&Rows:"), rows);
        layout->addRow(QStringLiteral("&Columns:"), columns);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // Columns travel as the width and rows as the height: 3 rows of 5 columns come back as
        // QSize(5, 3), and DoInsertTable takes them apart the same way.
        return QSize(columns->value(), rows->value());
    }

private:
    QWidget* m_parent;
};

// The table commands of the context menu, in its order.
struct TableMenuItem
{
    const char* text;
    TableEdit edit;
};
constexpr TableMenuItem kTableMenu[] = {
    {"Insert row &above", TableEdit::InsertRowAbove},
    {"Insert row &below", TableEdit::InsertRowBelow},
    {"Insert column &left", TableEdit::InsertColumnLeft},
    {"Insert column &right", TableEdit::InsertColumnRight},
    {"Delete r&ow", TableEdit::DeleteRow},
    {"Delete colu&mn", TableEdit::DeleteColumn},
    {"Delete &table", TableEdit::DeleteTable},
    {"Mer&ge cells", TableEdit::MergeCells},
    {"&Split cell", TableEdit::SplitCell},
};

// A table's columns share the width of a letter page's text.
constexpr qreal kTableWidthPixels = 624;

const QStringList kRtfMimeTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};

// Returns the data of the first RTF type the source lists, or nothing. A listed type with empty
// data ends the search too, so callers test the bytes for emptiness.
QByteArray RtfOf(const QMimeData* mime)
{
    for (const QString& type : kRtfMimeTypes)
        if (mime->hasFormat(type))
            return mime->data(type);
    return {};
}

// An id without a case gets an empty text, so a new entry in editorcmd::kContextMenu needs a case
// here or it shows up blank.
QString ContextMenuText(int id)
{
    switch (id) {
    case cmd::TopicList:
        return QStringLiteral("&Topic list");
    case cmd::Bookmarks:
        return QStringLiteral("&Bookmarks");
    case cmd::ThoughtOfTheDay:
        return QStringLiteral("Thought of the &Day");
    case cmd::InsertTime:
        return QStringLiteral("&Insert time");
    case cmd::EditCut:
        return QStringLiteral("C&ut");
    case cmd::EditCopy:
        return QStringLiteral("&Copy");
    case cmd::EditPaste:
        return QStringLiteral("&Paste");
    case cmd::FormatFont:
        return QStringLiteral("&Font...");
    default:
        return QString();
    }
}

// Membership decides who runs a command. An id has to stand here as well as in the switch of
// ExecuteCommand: left out of this set, it falls to the default of IsCommandEnabled, counts as
// disabled and is passed on through commandRequested.
const std::set<int>& ViewCommands()
{
    using namespace cmd;
    static const std::set<int> ids = {Bold,          Italic,           Underline,        InsertTime,
                                      AlignLeft,     AlignRight,       AlignCenter,      DefaultJournalFont,
                                      JumpToDate,    FirstEntry,       LastEntry,        NextEntry,
                                      PreviousEntry, PreviousDay,      Calendar,         NextDay,
                                      Bullets,       DefaultTopicFont, EditCopy,         EditCut,
                                      EditFind,      EditPaste,        EditPasteSpecial, EditFindNext,
                                      EditReplace,   EditSelectAll,    EditUndo,         FormatFont,
                                      InsertObject,  EditLinks,        ObjectProperties, InsertTable};
    return ids;
}

} // namespace

CJournalView::CJournalView(CJournalDoc& doc, CUserPrompts& prompts, QWidget* parent)
    : QTextEdit(parent), m_doc(&doc), m_prompts(prompts)
{
    // The wrap modes first: the document is laid out as it is set, and a layout that may break lines anywhere
    // costs time in the square of a long word's length.
    Init();
    setDocument(doc.Editor());
    // The document owns the text: when it goes first, the view must not keep showing a text that is gone.
    connect(&doc, &QObject::destroyed, this, [this] { setDocument(new QTextDocument(this)); });
    // An entry that could not be read, or a damaged journal not yet repaired, is never written over: the first
    // entry was loaded before the view was made, the later ones tell it.
    setReadOnly(!doc.EntryEditable());
    NameAfterDay();
    // Read-only is set before commandStatesChanged goes out, because the answers of
    // IsCommandEnabled depend on it. The caret goes to the start, as a position from the entry
    // before means nothing in the new text.
    connect(&doc, &CJournalDoc::entryLoaded, this, [this] {
        setReadOnly(!m_doc->EntryEditable());
        NameAfterDay();
        moveCursor(QTextCursor::Start);
        emit commandStatesChanged();
        LoadPictures();
    });
    LoadPictures();
}

// The loader is made at the first call and kept for later entries. The constructor without a
// journal does not call this, which is why PasteAs tests m_pictures before using it.
void CJournalView::LoadPictures()
{
    if (!m_pictures) {
        m_pictures = new EntryPictureLoader(*document(), this);
        connect(m_pictures, &EntryPictureLoader::pictureShown, viewport(), qOverload<>(&QWidget::update));
    }
    // Taken anew at each load, as the window may have moved to a screen of another pixel density.
    m_pictures->SetPixelRatio(devicePixelRatioF());
    m_pictures->EntryLoaded(m_doc ? FormatDateKey(m_doc->CurrentDay()) : QString());
}

CJournalView::CJournalView(QTextDocument* text, CUserPrompts& prompts, QWidget* parent)
    : QTextEdit(parent), m_prompts(prompts)
{
    Init();
    if (text)
        setDocument(text);
}

CJournalView::~CJournalView()
{
    // The dialog deletes itself on close, so it may be gone already. If it is still open it is
    // deleted here, while the view's members exist; as a child it would otherwise go in the
    // QObject destructor, after them.
    if (m_findDialog)
        delete m_findDialog.data();
}

void CJournalView::NameAfterDay()
{
    // What a screen reader says on reaching the editor: which day is being written.
    QString day;
    FormatDisplayDate(day, m_doc->CurrentDay(), 0);
    setAccessibleName(day.isEmpty() ? QStringLiteral("Entry") : QStringLiteral("Entry for ") + day);
}

void CJournalView::Init()
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Lines break between words only: breaking anywhere costs time in the square of a word's length, so an
    // unbroken word of a megabyte would freeze the view. A word wider than the window runs past its edge.
    setWordWrapMode(QTextOption::WordWrap);
    setAcceptRichText(true);
    m_fontChooser = std::make_shared<QtFontChooser>(this);
    m_dialogs = std::make_shared<QtEditorDialogs>(this);
    const auto changed = [this] { emit commandStatesChanged(); };
    connect(this, &QTextEdit::cursorPositionChanged, this, changed);
    connect(this, &QTextEdit::selectionChanged, this, changed);
    connect(this, &QTextEdit::currentCharFormatChanged, this, changed);
    connect(this, &QTextEdit::undoAvailable, this, changed);
    // The cached offer is dropped before the signal goes out: a listener that asks for the paste
    // states at once would otherwise get those of the old clipboard content.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardOffer.reset();
        emit commandStatesChanged();
    });
}

bool CJournalView::HandlesCommand(int id) const
{
    return ViewCommands().count(id) > 0;
}

// Tells whether a command can run now. The default case answers for ids with no condition of their
// own: true for the view's other commands, such as find or the day steps, false for ids it does
// not handle. ExecuteCommand relies on that false to pass foreign ids on.
bool CJournalView::IsCommandEnabled(int id) const
{
    using namespace cmd;
    switch (id) {
    case EditUndo:
        return document()->isUndoAvailable() && !isReadOnly();
    case EditCut:
        return textCursor().hasSelection() && !isReadOnly();
    case EditCopy:
        return textCursor().hasSelection();
    case EditPaste:
        return !isReadOnly() && Offer().insertable;
    case EditPasteSpecial:
        return !isReadOnly() && !Offer().kinds.isEmpty();
    case ObjectProperties:
        return CJournalCntrItem::AtCursor(textCursor()).IsValid();
    case InsertTable:
        return !isReadOnly();
    case EditLinks:
        // There are no linked objects on this platform.
        return false;
    case Bold:
    case Italic:
    case Underline:
    case InsertTime:
    case AlignLeft:
    case AlignRight:
    case AlignCenter:
    case Bullets:
    case EditReplace:
    case FormatFont:
    case InsertObject:
    case DefaultJournalFont:
    case DefaultTopicFont:
        return !isReadOnly(); // they change the entry (or the journal's fonts), as typing does
    default:
        return HandlesCommand(id);
    }
}

// Gives the state of the commands that show one and nullopt for the rest, for which UpdateAction
// sets only the enabled flag.
std::optional<TriState> CJournalView::CommandState(int id) const
{
    using namespace cmd;
    const QTextCursor cursor = textCursor();
    switch (id) {
    case Bold:
        return CharEffectState(cursor, CharEffect::Bold);
    case Italic:
        return CharEffectState(cursor, CharEffect::Italic);
    case Underline:
        return CharEffectState(cursor, CharEffect::Underline);
    case AlignLeft:
        return AlignmentState(cursor, Qt::AlignLeft);
    case AlignRight:
        return AlignmentState(cursor, Qt::AlignRight);
    case AlignCenter:
        return AlignmentState(cursor, Qt::AlignHCenter);
    case Bullets:
        return BulletState(cursor);
    default:
        return std::nullopt;
    }
}

void CJournalView::UpdateAction(QAction& action, int id) const
{
    action.setEnabled(IsCommandEnabled(id));
    if (const std::optional<TriState> state = CommandState(id))
        ShowTriState(action, *state);
}

void CJournalView::ExecuteCommand(int id)
{
    using namespace cmd;
    // Two kinds of id end here: the view's own commands that are disabled just now, which do
    // nothing, and ids it does not handle, which go out to whoever listens. The test is needed
    // even with greyed buttons, since keyPressEvent calls this without asking first.
    if (!IsCommandEnabled(id)) {
        if (!HandlesCommand(id))
            emit commandRequested(id);
        return;
    }
    switch (id) {
    case Bold:
        ApplyToSelection([](QTextCursor& c) { ToggleCharEffect(c, CharEffect::Bold); });
        break;
    case Italic:
        ApplyToSelection([](QTextCursor& c) { ToggleCharEffect(c, CharEffect::Italic); });
        break;
    case Underline:
        ApplyToSelection([](QTextCursor& c) { ToggleCharEffect(c, CharEffect::Underline); });
        break;
    case AlignLeft:
        ApplyToSelection([](QTextCursor& c) { SetParagraphAlignment(c, Qt::AlignLeft); });
        break;
    case AlignRight:
        ApplyToSelection([](QTextCursor& c) { SetParagraphAlignment(c, Qt::AlignRight); });
        break;
    case AlignCenter:
        ApplyToSelection([](QTextCursor& c) { SetParagraphAlignment(c, Qt::AlignHCenter); });
        break;
    case Bullets:
        ApplyToSelection([](QTextCursor& c) { ToggleBullets(c); });
        break;
    case FormatFont:
        FormatSelectionFont();
        break;
    case InsertTime:
        DoInsertTime();
        break;
    case PreviousDay:
    case NextDay:
        setFocus();
        if (m_doc)
            StepDay(*m_doc, id == NextDay ? 1 : -1, m_prompts);
        break;
    case DefaultJournalFont:
        if (m_doc)
            ChangeDefaultJournalFont(*m_doc, *m_fontChooser);
        break;
    case DefaultTopicFont:
        if (m_doc)
            ChangeDefaultTopicFont(*m_doc, *m_fontChooser);
        break;
    case FirstEntry:
    case LastEntry:
    case NextEntry:
    case PreviousEntry:
        if (m_doc) {
            const EntryStep step = id == FirstEntry  ? EntryStep::First
                                   : id == LastEntry ? EntryStep::Last
                                   : id == NextEntry ? EntryStep::Next
                                                     : EntryStep::Previous;
            GoToFilledEntry(*m_doc, step, m_prompts);
        }
        break;
    case JumpToDate:
        if (m_doc)
            JumpToTypedDate(*m_doc, m_prompts);
        break;
    case Calendar:
        if (m_doc)
            RunCalendarCommand(m_doc, viewport(), m_prompts);
        break;
    case EditFind:
        OpenFindDialog(CFindReplaceDlg::Kind::Find);
        break;
    case EditReplace:
        OpenFindDialog(CFindReplaceDlg::Kind::Replace);
        break;
    case EditFindNext:
        FindNext();
        break;
    case EditUndo:
        undo();
        break;
    case EditCut:
        cut();
        break;
    case EditCopy:
        copy();
        break;
    case EditPaste:
        paste();
        break;
    case EditPasteSpecial:
        PasteSpecial();
        break;
    case EditSelectAll:
        selectAll();
        break;
    case InsertObject:
        DoInsertObject();
        break;
    case InsertTable:
        DoInsertTable();
        break;
    case ObjectProperties:
        DoObjectProperties();
        break;
    default:
        emit commandRequested(id);
        break;
    }
    emit commandStatesChanged();
}

// textCursor returns a copy, so the cursor has to be handed back for the view to follow it. With
// no selection that is what carries a new character format over to the next typed text.
void CJournalView::ApplyToSelection(const std::function<void(QTextCursor&)>& change)
{
    QTextCursor cursor = textCursor();
    change(cursor);
    setTextCursor(cursor);
}

void CJournalView::FormatSelectionFont()
{
    QTextCursor cursor = textCursor();
    const FontChoice before = FontChoiceFromSelection(cursor);
    const std::optional<FontChoice> choice = m_fontChooser->ChooseFont(before, QString());
    if (!choice)
        return;
    QTextCursor range = CharacterSelection(cursor);
    range.mergeCharFormat(FormatChangedFromChoice(*choice, before));
    // With nothing selected the view takes over the range that got the format; a selection made by
    // the user is put back as it was.
    if (!cursor.hasSelection())
        cursor = range;
    setTextCursor(cursor);
}

void CJournalView::DoInsertTime()
{
    QTextCursor cursor = textCursor();
    InsertTimeStamp(cursor, FormatTimeStamp(QTime::currentTime()));
    setTextCursor(cursor);
}

void CJournalView::DoInsertObject()
{
    const QString path =
        m_prompts.OpenFileName(QStringLiteral("Insert Object"), QString(), QString::fromLatin1(kPictureFileFilter));
    if (path.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    // The room for a picture in the visible text: a viewport of 800 with a margin of 4 gives 800 -
    // 8 - 4 = 788. The floor of 100 also keeps the limit above zero in a very narrow window, where
    // InsertPictureFile would take it as no limit.
    const qreal pageWidth = std::max<qreal>(100, viewport()->width() - 2 * document()->documentMargin() - 4);
    if (!InsertPictureFile(cursor, path, pageWidth)) {
        m_prompts.ShowMessage(QStringLiteral("The file is not a picture Quillora can read."));
        return;
    }
    setTextCursor(cursor);
}

void CJournalView::DoObjectProperties()
{
    CJournalCntrItem item = CJournalCntrItem::AtCursor(textCursor());
    if (!item.IsValid() || !m_dialogs)
        return;
    const std::optional<QSizeF> size = m_dialogs->ChoosePictureSize(item.NaturalSize(), item.DisplaySize());
    if (size)
        item.SetDisplaySize(*size);
}

void CJournalView::Beep()
{
    QApplication::beep();
}

// Selects the next match and returns true, or reports the end of the search and returns false. A
// round remembers where it began and its last match, so repeated calls go through the entry once,
// wrap at its edge and stop at the starting point. With nothing to look for yet it opens the
// dialog instead.
bool CJournalView::FindNext()
{
    if (m_lastFind.what.isEmpty()) {
        OpenFindDialog(CFindReplaceDlg::Kind::Find);
        return false;
    }
    const QTextCursor from = textCursor();
    const bool down = m_lastFind.down;
    // A new round starts when the options changed or when the selection is no longer where the
    // last match left it, as after a click elsewhere. Otherwise the old origin stays, so that the
    // round can end.
    if (m_search.origin < 0 || !(m_search.options == m_lastFind) || from.selectionStart() != m_search.matchStart ||
        from.selectionEnd() != m_search.matchEnd) {
        // The origin is the edge of the selection that the search leaves behind. Going down from a
        // match at 10 to 13 it is 10, so that match counts as seen when the search comes round to
        // it.
        m_search = SearchRound{m_lastFind, down ? from.selectionStart() : from.selectionEnd()};
    }
    QTextCursor found = FindInEntry(*document(), from, m_lastFind);
    // A round wraps once: the flag is kept between calls, so a later call that finds nothing ahead
    // ends the search rather than going round again.
    if (found.isNull() && !m_search.wrapped) {
        m_search.wrapped = true;
        QTextCursor edge(document());
        edge.movePosition(down ? QTextCursor::Start : QTextCursor::End);
        found = FindInEntry(*document(), edge, m_lastFind);
    }
    // Past the starting point again: everything has been seen.
    if (!found.isNull() && m_search.wrapped &&
        (down ? found.selectionStart() >= m_search.origin : found.selectionEnd() <= m_search.origin))
        found = QTextCursor();
    if (found.isNull()) {
        // Clearing the round lets the next call begin anew from the current selection, which is
        // left where it was.
        m_search = SearchRound{};
        Beep();
        m_prompts.ShowMessage(QString::fromLatin1(kFinishedSearching), CUserPrompts::Icon::Information);
        Beep();
        return false;
    }
    setTextCursor(found);
    m_search.matchStart = found.selectionStart();
    m_search.matchEnd = found.selectionEnd();
    return true;
}

// Replaces the selection if it is a match for m_lastFind, then looks for the next match either
// way. With no match selected, Replace therefore only finds. The return value tells whether text
// was replaced, not whether another match follows.
bool CJournalView::ReplaceCurrent(const QString& with)
{
    bool replaced = false;
    QTextCursor cursor = textCursor();
    if (SelectionIsMatch(cursor, m_lastFind)) {
        // Compared before the text goes in, as inserting moves the cursor. A selected match that
        // FindNext did not put there leaves the round's positions alone.
        const bool current = cursor.selectionStart() == m_search.matchStart;
        cursor.insertText(with);
        setTextCursor(cursor);
        replaced = true;
        // The search goes on after the replacement rather than starting again there.
        if (current) {
            // With no selection left both ends sit at the caret, which is what FindNext compares.
            // An origin further down moves with the text: cat replaced by horse at 10 puts the
            // caret at 15 and an origin of 50 at 52.
            m_search.matchStart = m_search.matchEnd = cursor.position();
            if (m_search.origin > cursor.position())
                m_search.origin += int(with.size()) - int(m_lastFind.what.size());
        }
    }
    FindNext();
    return replaced;
}

int CJournalView::ReplaceAll(const QString& with)
{
    // The caret is not passed on, so the run does not depend on where it stands. The count goes to
    // the caller only; the message is the same for none as for many.
    const int count = ReplaceAllInEntry(*document(), m_lastFind, with);
    Beep();
    m_prompts.ShowMessage(QString::fromLatin1(kFinishedSearching), CUserPrompts::Icon::Information);
    Beep();
    return count;
}

void CJournalView::OpenFindDialog(CFindReplaceDlg::Kind kind)
{
    // There is one dialog at a time, so Find gives way to Replace and the other way round. The
    // delete has to leave m_findDialog null, or the next test would not build the new one.
    if (m_findDialog && m_findDialog->DialogKind() != kind)
        delete m_findDialog.data();
    if (!m_findDialog) {
        QTextCursor cursor = textCursor();
        FindOptions initial = m_lastFind;
        // A selection within one paragraph becomes the text to find; for one that spans paragraphs
        // the last search text is offered instead. selectedText marks paragraph ends with U+2029,
        // not with a newline.
        if (cursor.hasSelection() && !cursor.selectedText().contains(QChar::ParagraphSeparator))
            initial.what = cursor.selectedText();
        auto* dialog = new CFindReplaceDlg(kind, initial, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The options are copied out of the dialog first, since FindNext and the replace methods
        // read m_lastFind and not the dialog.
        connect(dialog, &CFindReplaceDlg::findNextRequested, this, [this, dialog] {
            m_lastFind = dialog->Options();
            FindNext();
        });
        connect(dialog, &CFindReplaceDlg::replaceRequested, this, [this, dialog] {
            m_lastFind = dialog->Options();
            ReplaceCurrent(dialog->ReplaceWith());
        });
        connect(dialog, &CFindReplaceDlg::replaceAllRequested, this, [this, dialog] {
            m_lastFind = dialog->Options();
            ReplaceAll(dialog->ReplaceWith());
        });
        m_findDialog = dialog;
    }
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// Sums up the clipboard once and keeps the answer until the dataChanged slot in Init clears it.
// Command states may be asked for at every move of the caret, and asking the clipboard each time
// can be costly.
const CJournalView::ClipboardOffer& CJournalView::Offer() const
{
    if (m_clipboardOffer)
        return *m_clipboardOffer;
    ClipboardOffer offer;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
        // One list of formats rather than a question per format. The rules are canInsertFromMimeData's.
        const QStringList formats = mime->formats();
        const auto has = [&formats](const QString& format) { return formats.contains(format); };
        const bool rtf = std::any_of(kRtfMimeTypes.cbegin(), kRtfMimeTypes.cend(), has);
        const bool html = has(QStringLiteral("text/html"));
        const bool text = has(QStringLiteral("text/uri-list")) ||
                          std::any_of(formats.cbegin(), formats.cend(), [](const QString& format) {
                              return format.startsWith(QLatin1String("text/plain"));
                          });
        const bool picture = has(QStringLiteral("application/x-qt-image"));
        // This is wider than the list of kinds: Qt's own rich text formats allow a normal paste
        // but add no choice to Paste Special.
        offer.insertable = rtf || html || text || picture || has(QStringLiteral("application/x-qrichtext")) ||
                           has(QStringLiteral("application/x-qt-richtext"));
        if (rtf || html)
            offer.kinds << PasteKind::RichText;
        if (text)
            offer.kinds << PasteKind::PlainText;
        if (picture)
            offer.kinds << PasteKind::Picture;
    }
    return m_clipboardOffer.emplace(std::move(offer));
}

QList<CJournalView::PasteKind> CJournalView::PasteKindsAvailable() const
{
    return Offer().kinds;
}

// Inserts the clipboard in the given form. The kind is checked against the current offer, since
// the clipboard can change while the user is choosing. False when the kind is not on offer or the
// picture cannot be used.
bool CJournalView::PasteAs(PasteKind kind)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !PasteKindsAvailable().contains(kind))
        return false;
    QTextCursor cursor = textCursor();
    switch (kind) {
    case PasteKind::RichText: {
        // Rich text can mean RTF or HTML. RTF wins when it has bytes; otherwise the base class is
        // called by name, which takes the HTML and passes by the picture test in this class's own
        // override.
        const QByteArray rtf = RtfOf(mime);
        if (!rtf.isEmpty()) {
            (void)InsertRtf(cursor, rtf);
            setTextCursor(cursor);
            if (m_pictures)
                m_pictures->ContentInserted();
        } else {
            QTextEdit::insertFromMimeData(mime);
        }
        return true;
    }
    case PasteKind::PlainText:
        cursor.insertText(mime->text());
        setTextCursor(cursor);
        return true;
    case PasteKind::Picture: {
        // The image is packed as PNG in memory, since InsertPicture takes encoded bytes. A null
        // image or a failed save returns before the text is touched.
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return false;
        const qreal pageWidth = std::max<qreal>(100, viewport()->width() - 2 * document()->documentMargin() - 4);
        // In a room of 800, an image of 1600 by 1200 is shown at 800 by 600 while its bytes keep
        // the full size; zeros mean no scaling.
        const bool scale = image.width() > pageWidth;
        if (!InsertPicture(cursor, png, scale ? pageWidth : 0, scale ? image.height() * pageWidth / image.width() : 0))
            return false;
        setTextCursor(cursor);
        return true;
    }
    }
    return false;
}

void CJournalView::PasteSpecial()
{
    const QList<PasteKind> kinds = PasteKindsAvailable();
    if (kinds.isEmpty() || !m_dialogs)
        return;
    if (const std::optional<PasteKind> kind = m_dialogs->ChoosePasteKind(kinds))
        PasteAs(*kind);
}

// Offer repeats these rules from the format names alone, so a change here has to be made there
// too, or the Paste command and the paste itself would disagree.
bool CJournalView::canInsertFromMimeData(const QMimeData* source) const
{
    return !RtfOf(source).isEmpty() || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

// RTF is tried first, then a picture, then whatever the base class takes. A picture with text
// beside it is left to the base class, since programs often put a rendering of copied text on the
// clipboard along with the text.
void CJournalView::insertFromMimeData(const QMimeData* source)
{
    if (!RtfOf(source).isEmpty()) {
        PasteAs(PasteKind::RichText);
        return;
    }
    if (source->hasImage() && !source->hasText()) {
        QTextCursor cursor = textCursor();
        const QImage image = qvariant_cast<QImage>(source->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG") && InsertPicture(cursor, png))
            setTextCursor(cursor);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

// Builds the data for copy, cut and drag, which the caller then owns. The selection is copied into
// a document of its own and the picture resources follow by name. RTF and ODF are written from
// that document, so they have to come after the loop that fills in the resources.
QMimeData* CJournalView::createMimeDataFromSelection() const
{
    // Every format is made now: the editor's own mime data lists its formats only once one of them has been
    // read, so the RTF added to it would stay hidden from the programs asking what the clipboard offers.
    const QTextDocumentFragment selection = textCursor().selection();
    auto* mime = new QMimeData;
    mime->setText(selection.toPlainText());
    mime->setHtml(selection.toHtml());
    // The selection as RTF too, pictures included: their bytes are resources of this document only. Text in the
    // journal's font has no font of its own: the piece gets the entry's default font.
    QTextDocument part;
    part.setDefaultFont(document()->defaultFont());
    QTextCursor(&part).insertFragment(selection);
    for (QTextBlock block = part.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // Resources are keyed by name alone: the kept bytes lie under names of their own.
            for (const auto& [type, url] : {std::pair{int(QTextDocument::ImageResource), QUrl(name)},
                                            std::pair{kEntryPictureBytesResource, QUrl(name + QLatin1String(".blip"))},
                                            std::pair{kEntryKeptGroupResource, QUrl(name + QLatin1String(".kept"))}}) {
                const QVariant resource = document()->resource(type, url);
                if (resource.isValid())
                    part.addResource(type, url, resource);
            }
            // The view shows a picture at its shown size, or not yet: the other program gets all of it.
            if (const QByteArray file = EntryPictureFileBytes(*document(), format.toImageFormat()); !file.isEmpty()) {
                // Added after the copy above and under the same name, so the full picture takes
                // the place of the one the view shows.
                const QImage full = DecodeEntryPicture(file);
                if (!full.isNull())
                    part.addResource(QTextDocument::ImageResource, QUrl(name), full);
            }
        }
    }
    mime->setData(QStringLiteral("text/rtf"), WriteRtfFragment(part));
    QBuffer odf;
    if (odf.open(QIODevice::WriteOnly) && QTextDocumentWriter(&odf, "ODF").write(&part))
        mime->setData(QStringLiteral("application/vnd.oasis.opendocument.text"), odf.data());
    return mime;
}

QMenu* CJournalView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (int id : editorcmd::kContextMenu) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(ContextMenuText(id));
        action->setData(id);
        // When m_commandStates is set it alone decides. Without it an entry is enabled only if the
        // view itself handles and allows the command, so the topic list, for one, is greyed.
        action->setEnabled(m_commandStates ? m_commandStates(id) : HandlesCommand(id) && IsCommandEnabled(id));
        connect(action, &QAction::triggered, this, [this, id] {
            if (HandlesCommand(id))
                ExecuteCommand(id);
            else
                emit commandRequested(id);
        });
    }
    return menu;
}

void CJournalView::DoInsertTable()
{
    if (isReadOnly() || !m_dialogs)
        return;
    const std::optional<QSize> size = m_dialogs->ChooseTableSize();
    if (!size)
        return;
    QTextCursor cursor = textCursor();
    if (InsertEntryTable(cursor, size->height(), size->width(), kTableWidthPixels))
        setTextCursor(cursor);
}

// Puts a table submenu at the top of the menu when the caret is in a table of an editable entry.
// Its entries are enabled for the cursor as it is now, but each takes a fresh cursor when
// triggered.
void CJournalView::AddTableMenu(QMenu& menu)
{
    if (isReadOnly() || !textCursor().currentTable())
        return;
    QMenu* table = new QMenu(QStringLiteral("T&able"), &menu);
    for (const TableMenuItem& item : kTableMenu) {
        QAction* action = table->addAction(QString::fromLatin1(item.text));
        action->setEnabled(CanEditTable(textCursor(), item.edit));
        const TableEdit edit = item.edit;
        connect(action, &QAction::triggered, this, [this, edit] {
            QTextCursor cursor = textCursor();
            if (EditTable(cursor, edit))
                setTextCursor(cursor);
            emit commandStatesChanged();
        });
    }
    // Both inserts go before the old first entry, giving submenu, separator, old entries. On an
    // empty menu first is null and Qt appends instead.
    QAction* first = menu.actions().value(0);
    menu.insertMenu(first, table);
    menu.insertSeparator(first);
}

void CJournalView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    AddTableMenu(*menu);
    // The extension runs after the table entries are in and gets the position in viewport
    // coordinates, the kind cursorForPosition takes.
    if (m_contextMenuExtension)
        m_contextMenuExtension(*menu, viewport()->mapFromGlobal(event->globalPos()));
    // popup returns at once with the menu still open, so the menu has to free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Returns the column boundary at a viewport position, or -1. The table is left untouched when the
// position is in none, so callers look at the returned index before using it.
int CJournalView::ColumnBoundaryAt(const QPoint& viewportPos, QTextTable** table) const
{
    const QTextCursor at = cursorForPosition(viewportPos);
    QTextTable* t = at.currentTable();
    if (!t)
        return -1;
    // The layout works in document coordinates, so the scroll offsets are added: y 40 in a view
    // scrolled down by 500 is 540.
    const QPointF point(viewportPos.x() + horizontalScrollBar()->value(),
                        viewportPos.y() + verticalScrollBar()->value());
    *table = t;
    return TableColumnBoundaryAt(*t, *document()->documentLayout(), at.position(), point, 3);
}

void CJournalView::mousePressEvent(QMouseEvent* event)
{
    QTextTable* table = nullptr;
    const int column =
        event->button() == Qt::LeftButton && !isReadOnly() ? ColumnBoundaryAt(event->position().toPoint(), &table) : -1;
    if (column < 0) {
        QTextEdit::mousePressEvent(event);
        return;
    }
    // The press is not passed on, so QTextEdit starts no selection. The mouse position and the
    // column width are noted now, because the release works out the new width from these two.
    m_columnDrag = {table, column, event->position().x(),
                    TableColumnWidth(*table, *document()->documentLayout(), column)};
}

void CJournalView::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag only the pointer shape is kept; the column gets its new width once, at the
    // release.
    if (m_columnDrag.table) {
        viewport()->setCursor(Qt::SplitHCursor);
        return;
    }
    if (event->buttons() == Qt::NoButton && !isReadOnly()) {
        QTextTable* table = nullptr;
        if (ColumnBoundaryAt(event->position().toPoint(), &table) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->setCursor(Qt::IBeamCursor);
    }
    QTextEdit::mouseMoveEvent(event);
}

void CJournalView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_columnDrag.table) {
        m_columnDrag = {};
        QTextEdit::mouseReleaseEvent(event);
        return;
    }
    // The distance moved is added to the width at the start: a column 150 wide, pressed at 300 and
    // released at 340, becomes 190.
    const qreal width = m_columnDrag.startWidth + event->position().x() - m_columnDrag.startX;
    SetTableColumnWidth(*m_columnDrag.table, *document()->documentLayout(), m_columnDrag.column, width);
    m_columnDrag = {};
    viewport()->setCursor(Qt::IBeamCursor);
}

void CJournalView::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the context menu at the caret, as the Menu key does, for keyboards without that key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The menu is placed at the lower left of the caret, and going through contextMenuEvent
        // gives it the same entries as a right click.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, cursorRect().bottomLeft(),
                               viewport()->mapToGlobal(cursorRect().bottomLeft()));
        contextMenuEvent(&menu);
        return;
    }
    // The frame's shortcuts take these first; the view answers them itself when it stands alone.
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    if (event->key() == Qt::Key_F2 && !ctrl) {
        ExecuteCommand(cmd::InsertTime);
        return;
    }
    if (event->key() == Qt::Key_F3 && !ctrl) {
        ExecuteCommand(cmd::EditFindNext);
        return;
    }
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier) {
        ExecuteCommand(cmd::EditUndo);
        return;
    }
    // The keypad flag leaves Ctrl with the plus and minus of the main keys to QTextEdit.
    if (ctrl && keypad && (event->key() == Qt::Key_Minus || event->key() == Qt::Key_Plus)) {
        ExecuteCommand(event->key() == Qt::Key_Plus ? cmd::NextDay : cmd::PreviousDay);
        return;
    }
    // In a table Tab and Shift+Tab go from cell to cell (Tab in the last one adds a row), Ctrl+Tab types a tab.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && !isReadOnly() &&
        textCursor().currentTable()) {
        // The key is used up here even when MoveToCell returns false, so it then neither types a
        // tab nor moves the focus. Shift+Tab usually arrives as Key_Backtab, but Key_Tab with the
        // Shift flag goes backwards too.
        QTextCursor cursor = textCursor();
        if (ctrl) {
            cursor.insertText(QStringLiteral("\t"));
            setTextCursor(cursor);
        } else if (MoveToCell(cursor, event->key() == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ShiftModifier))) {
            setTextCursor(cursor);
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}
