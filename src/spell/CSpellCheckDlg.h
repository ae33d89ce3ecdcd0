#pragma once

#include <QDialog>

#include <memory>

class CUserPrompts;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class SpellChecker;
class SpellCheckSession;

// "Check Spelling": asks about each word of the editor's entry that the checker does not know, with the
// suggestions, and applies Ignore, Ignore All, Add, Change or Change All. While a word is asked it is selected and
// scrolled into view in the editor. On an entry shown read-only, Change and Change All are disabled.
class CSpellCheckDlg : public QDialog
{
    Q_OBJECT

public:
    CSpellCheckDlg(QTextEdit& editor, SpellCheckSession& session, QWidget* parent = nullptr);
    ~CSpellCheckDlg() override;

    // Moves to the first word in question; false when there is none (the dialog need not be shown).
    bool Start();

    QLineEdit* WordField() const { return m_word; }
    QLineEdit* ChangeToField() const { return m_changeTo; }
    QListWidget* SuggestionList() const { return m_suggestions; }
    QPushButton* Button(const QString& text) const;

private:
    void ShowWord();
    void Advance();

    QTextEdit& m_editor;
    SpellCheckSession& m_session;
    QLineEdit* m_word = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_ignore = nullptr;
    QPushButton* m_ignoreAll = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_changeAll = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The Spell check command over the editor: "No spelling dictionary is installed." without a checker; else the
// check (the dialog shown at the editor's top-left corner) and then the completion message with its two counts,
// also after Cancel. userList: where Add keeps words.
void RunSpellCheck(QTextEdit& editor, SpellChecker* checker, const QString& userList, CUserPrompts& prompts);
