/*
 * Runs the spelling dialog. RunSpellCheck makes a session over the editor's document, and the
 * dialog shows one word of that session at a time. Start finds the first word; from then on a
 * choice button first tells the session what to do with the current word and then calls Advance,
 * which shows the next word or closes the dialog. Position, word and counts live in the session,
 * which the dialog holds by reference like the editor, so both must outlive it.
 */
#include "spell/CSpellCheckDlg.h"

#include "base/CUserPrompts.h"
#include "spell/SpellCheckSession.h"
#include "spell/SpellChecker.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

CSpellCheckDlg::CSpellCheckDlg(QTextEdit& editor, SpellCheckSession& session, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_session(session)
{
    setWindowTitle(QStringLiteral("Check Spelling"));
    auto* consider = new QLabel(QStringLiteral("Consider Changing:"), this);
    m_word = new QLineEdit(this);
    m_word->setReadOnly(true);
    auto* changeToLabel = new QLabel(QStringLiteral("Change &To:"), this);
    m_changeTo = new QLineEdit(this);
    changeToLabel->setBuddy(m_changeTo);
    auto* suggestionsLabel = new QLabel(QStringLiteral("S&uggestions:"), this);
    m_suggestions = new QListWidget(this);
    suggestionsLabel->setBuddy(m_suggestions);

    auto button = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        // In a QDialog a push button is auto-default, so one with the focus would take the Enter
        // key. With this off, Enter stays with the default button, Change.
        b->setAutoDefault(false);
        return b;
    };
    m_ignore = button(QStringLiteral("&Ignore"));
    m_ignoreAll = button(QStringLiteral("I&gnore All"));
    m_add = button(QStringLiteral("&Add"));
    m_change = button(QStringLiteral("&Change"));
    m_changeAll = button(QStringLiteral("Change A&ll"));
    m_cancel = button(QStringLiteral("Cancel"));
    m_change->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(consider, 0, 0);
    grid->addWidget(m_word, 1, 0);
    grid->addWidget(changeToLabel, 2, 0);
    grid->addWidget(m_changeTo, 3, 0);
    grid->addWidget(suggestionsLabel, 4, 0);
    grid->addWidget(m_suggestions, 5, 0, 3, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_ignore, m_ignoreAll, m_add, m_change, m_changeAll, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 8, 1);
    grid->setColumnStretch(0, 1);
    resize(440, 300);

    // The session edits the document directly, which a read-only editor does not prevent, so the
    // two replacing buttons have to be disabled here.
    const bool readOnly = m_editor.isReadOnly();
    m_change->setEnabled(!readOnly);
    m_changeAll->setEnabled(!readOnly);

    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    // The first click of a double click has already made the item current, so the line above has
    // put its text into m_changeTo before Change reads it.
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_change->isEnabled())
            m_change->click();
    });
    // In this and the following handlers the session call must come before Advance: it works on
    // the word in question, which Next clears as its first step.
    connect(m_ignore, &QPushButton::clicked, this, [this] {
        m_session.Ignore();
        Advance();
    });
    connect(m_ignoreAll, &QPushButton::clicked, this, [this] {
        m_session.IgnoreAll();
        Advance();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        (void)m_session.Add();
        Advance();
    });
    connect(m_change, &QPushButton::clicked, this, [this] {
        m_session.Change(m_changeTo->text());
        Advance();
    });
    connect(m_changeAll, &QPushButton::clicked, this, [this] {
        m_session.ChangeAll(m_changeTo->text());
        Advance();
    });
    // Closes without a choice for the current word, which stays uncounted; replacements already
    // made stay in the document.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSpellCheckDlg::~CSpellCheckDlg() = default;

// Compares the full label with its mnemonic mark: "&Ignore" finds the button, "Ignore" gives
// nullptr.
QPushButton* CSpellCheckDlg::Button(const QString& text) const
{
    for (QPushButton* b : {m_ignore, m_ignoreAll, m_add, m_change, m_changeAll, m_cancel})
        if (b->text() == text)
            return b;
    return nullptr;
}

bool CSpellCheckDlg::Start()
{
    if (!m_session.Next())
        return false;
    ShowWord();
    return true;
}

// Needs a word in question, so it is called after Next has returned true.
void CSpellCheckDlg::ShowWord()
{
    m_word->setText(m_session.Word());
    // Clearing the list can send an empty text to m_changeTo through the connection above, so the
    // field is filled after this.
    m_suggestions->clear();
    const QStringList suggestions = m_session.Suggestions();
    m_suggestions->addItems(suggestions);
    // Without suggestions the field offers the word itself, ready to be corrected by hand.
    m_changeTo->setText(suggestions.isEmpty() ? m_session.Word() : suggestions.first());
    if (!suggestions.isEmpty())
        m_suggestions->setCurrentRow(0);
    // Selects the word by document positions: a word of 4 characters at 10 gives anchor 10 and
    // position 14.
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(m_session.WordStart());
    cursor.setPosition(m_session.WordStart() + m_session.WordLength(), QTextCursor::KeepAnchor);
    m_editor.setTextCursor(cursor);
    m_editor.ensureCursorVisible();
    m_changeTo->setFocus();
    m_changeTo->selectAll();
}

void CSpellCheckDlg::Advance()
{
    if (m_session.Next())
        ShowWord();
    else
        accept();
}

void RunSpellCheck(QTextEdit& editor, SpellChecker* checker, const QString& userList, CUserPrompts& prompts)
{
    if (!checker) {
        prompts.ShowMessage(QStringLiteral("No spelling dictionary is installed."));
        return;
    }
    // Declared outside the inner block because the dialog refers to it and its counts are read
    // after the dialog is gone.
    SpellCheckSession session(*editor.document(), *checker, userList);
    {
        CSpellCheckDlg dialog(editor, session, editor.window());
        if (dialog.Start()) {
            // The dialog is a window of its own even with a parent, so move needs screen
            // coordinates.
            const QPoint origin = editor.viewport()->mapToGlobal(QPoint(0, 0));
            dialog.move(origin);
            dialog.exec();
        }
    }
    prompts.Message(SpellCheckCompleteMessage(session.WordsChecked(), session.WordsChanged()), CUserPrompts::Icon::None,
                    CUserPrompts::Buttons::Ok, CUserPrompts::Answer::Ok);
}
