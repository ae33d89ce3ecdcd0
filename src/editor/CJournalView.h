#pragma once

#include "editor/EntryFormatting.h"
#include "editor/EntrySearch.h"

#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

#include "editor/CFindReplaceDlg.h"
class CFontChooser;
class EntryPictureLoader;
#include "doc/CJournalDoc.h"
#include "editor/EditorDialogs.h"
class CUserPrompts;
class QAction;
class QMenu;
class QTextTable;

inline constexpr char kFinishedSearching[] = "Quillora has finished searching this entry.";

// The editor in which the entry of the current day is read and written, over the document's editor text. It
// wraps to the window, and adds the journal's commands to the standard editing ones: character and paragraph
// formats with their On/Off/Mixed states, the time stamp, the day before and after, the two default fonts, the
// context menu, Find and Replace, pictures. The view keeps nothing about days or entries: all of that is the
// document's.
class CJournalView : public QTextEdit
{
    Q_OBJECT

public:
    using PasteKind = ::PasteKind;

    // Over the document's editor text.
    CJournalView(CJournalDoc& doc, CUserPrompts& prompts, QWidget* parent = nullptr);
    // Over a text of its own without a journal (day and font commands then do nothing).
    CJournalView(QTextDocument* text, CUserPrompts& prompts, QWidget* parent = nullptr);
    ~CJournalView() override;

    CJournalDoc* Document() const { return m_doc; }
    // What decodes the pictures of the day in view (nullptr before a journal's entry was shown).
    const EntryPictureLoader* Pictures() const { return m_pictures; }

    // The command interface the frame uses: which ids the view answers, whether each is enabled, the state of the
    // checkable ones (nothing for a command without a check mark), and carrying one out.
    bool HandlesCommand(int id) const;
    bool IsCommandEnabled(int id) const;
    std::optional<TriState> CommandState(int id) const;
    void ExecuteCommand(int id);
    // Brings a menu item or toolbar button of command id up to date: enabled, and On, Off or Mixed drawn.
    void UpdateAction(QAction& action, int id) const;

    // Menu resource 150. Its items carry the command id in data(); the ones the view does not handle itself (topic
    // list, bookmarks, Thought of the Day) are passed on through commandRequested.
    // Each item is enabled as its command is where the view sits: SetCommandStates gives those states (the
    // frame's); without them only the view's own commands can be enabled.
    QMenu* CreateContextMenu(QWidget* parent);
    void SetCommandStates(std::function<bool(int id)> enabled) { m_commandStates = std::move(enabled); }
    // Adds items of its own at the top of the context menu opened at pos (viewport coordinates), such as the
    // spelling suggestions for the word there.
    void SetContextMenuExtension(std::function<void(QMenu& menu, const QPoint& pos)> extend)
    {
        m_contextMenuExtension = std::move(extend);
    }

    // The font dialog; by default the program's own.
    void SetFontChooser(std::shared_ptr<CFontChooser> chooser) { m_fontChooser = std::move(chooser); }
    // The Object Properties and Paste Special dialogs; by default the program's own. The picture file prompt's
    // answer comes from prompts.
    void SetDialogs(std::shared_ptr<CEditorDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    // Find: the options of the last Find or Replace, used by Find Next.
    const FindOptions& LastFind() const { return m_lastFind; }
    void SetLastFind(const FindOptions& options) { m_lastFind = options; }
    // Selects the next match, going on from the other end of the entry once; back where the search started it
    // beeps, says kFinishedSearching and beeps again.
    bool FindNext();
    bool ReplaceCurrent(const QString& with);
    int ReplaceAll(const QString& with);
    CFindReplaceDlg* FindDialog() const { return m_findDialog; }

    QList<PasteKind> PasteKindsAvailable() const;
    bool PasteAs(PasteKind kind);

signals:
    void commandRequested(int id);
    // The selection or the format under it changed: menu and toolbar states may differ.
    void commandStatesChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void Init();
    void NameAfterDay();
    void LoadPictures();
    void ApplyToSelection(const std::function<void(QTextCursor&)>& change);
    void FormatSelectionFont();
    void DoInsertTime();
    void DoInsertObject();
    void DoInsertTable();
    void AddTableMenu(QMenu& menu);
    void DoObjectProperties();
    void OpenFindDialog(CFindReplaceDlg::Kind kind);
    void PasteSpecial();
    void Beep();

    QPointer<CJournalDoc> m_doc;
    EntryPictureLoader* m_pictures = nullptr; // the pictures of the day in view, decoded aside
    CUserPrompts& m_prompts;
    std::shared_ptr<CFontChooser> m_fontChooser;
    std::shared_ptr<CEditorDialogs> m_dialogs;
    std::function<bool(int)> m_commandStates;
    std::function<void(QMenu&, const QPoint&)> m_contextMenuExtension;
    FindOptions m_lastFind;
    // Where the search under way started, and the match it selected last: a caret moved elsewhere or other
    // options start a new search.
    struct SearchRound
    {
        FindOptions options;
        int origin = -1;
        bool wrapped = false;
        int matchStart = -1, matchEnd = -1;
    } m_search;
    QPointer<CFindReplaceDlg> m_findDialog;

    // A table column's boundary being dragged.
    struct ColumnDrag
    {
        QPointer<QTextTable> table;
        int column = -1;
        qreal startX = 0;
        qreal startWidth = 0;
    } m_columnDrag;
    // The column boundary under the pointer (document coordinates), or -1.
    int ColumnBoundaryAt(const QPoint& viewportPos, QTextTable** table) const;

    // What the clipboard offers, asked once per change of the clipboard: every menu and toolbar update asks for
    // it, and on X11 each question is a round trip to the program that owns the clipboard.
    struct ClipboardOffer
    {
        bool insertable = false;
        QList<PasteKind> kinds;
    };
    const ClipboardOffer& Offer() const;
    mutable std::optional<ClipboardOffer> m_clipboardOffer;
};
