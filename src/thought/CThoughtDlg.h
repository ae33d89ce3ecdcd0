#pragma once

#include "thought/ThemeCatalog.h"
#include "thought/ThoughtPage.h"

#include <QDialog>
#include <QList>
#include <QTextDocumentFragment>

class CJournalStore;
class QComboBox;
class QPushButton;
class QTextEdit;
class CCaptionButton;

// "Thought of the Day": a theme list with Info, the thought of a day of the year in a rich-text area, and picture
// buttons to paste it into the entry, move a day back or ahead, or close. Every change of theme (the one chosen
// on opening included) is kept in the journal's header record. Accepted by Paste, which leaves the selection (or
// the whole thought) on the clipboard.
class CThoughtDlg : public QDialog
{
    Q_OBJECT

public:
    CThoughtDlg(const QList<ThemeEntry>& themes, CJournalStore& store, const QString& programDirectory, int month,
                int day, QWidget* parent = nullptr);

    // For tests and the paste: the page in view and the controls.
    const ThoughtPage& Page() const { return m_page; }
    int CurrentTheme() const { return m_current; }
    QTextEdit* TextArea() const { return m_text; }
    QComboBox* ThemeList() const { return m_themeList; }
    CCaptionButton* PasteButton() const { return m_paste; }
    CCaptionButton* BackButton() const { return m_back; }
    CCaptionButton* AheadButton() const { return m_ahead; }
    CCaptionButton* CloseButton() const { return m_close; }
    QPushButton* InfoButton() const { return m_info; }
    QPushButton* ReturnButton() const { return m_return; }
    // Paste is offered only where the entry takes text; a read-only entry shows the thought alone.
    void SetPasteAllowed(bool allowed);
    // What Paste took: the selection, or the whole thought.
    const QTextDocumentFragment& Pasted() const { return m_pasted; }

private:
    void ChangeTheme(int index);
    void ShowPage();
    void ShowInformation();
    void ReturnToThought();
    void Paste();

    QList<ThemeEntry> m_themes;
    CJournalStore& m_store;
    QString m_programDirectory;
    ThoughtPage m_page;
    int m_current = -1;

    QComboBox* m_themeList = nullptr;
    QPushButton* m_info = nullptr;
    QTextEdit* m_text = nullptr;
    CCaptionButton* m_paste = nullptr;
    CCaptionButton* m_back = nullptr;
    CCaptionButton* m_ahead = nullptr;
    CCaptionButton* m_close = nullptr;
    QPushButton* m_return = nullptr;
    bool m_pasteAllowed = true;
    QTextDocumentFragment m_pasted;
};
