/*
 * Builds one dialog in two forms, Find with a direction or Replace with a second field and two
 * more buttons, and reports what the user entered. The constructor creates only the widgets its
 * form needs, and the rest of the code tells the forms apart by testing those pointers for null.
 * Button clicks are passed on without closing the dialog, and whoever handles them reads the
 * current fields through Options and ReplaceWith.
 */
#include "editor/CFindReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The widgets of the other form are not created, so m_replaceWith, m_replaceOne, m_replaceAll,
// m_up and m_down must start out null for the later tests to work.
CFindReplaceDlg::CFindReplaceDlg(Kind kind, const FindOptions& initial, QWidget* parent)
    : QDialog(parent), m_replace(kind == Kind::Replace)
{
    setWindowTitle(m_replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    m_findWhat = new QLineEdit(initial.what, this);
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_wholeWord->setChecked(initial.wholeWord);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setChecked(initial.matchCase);
    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    // Enter in a text field presses this button, in the Replace form too.
    m_findNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* fields = new QGridLayout;
    // A label shows its mnemonic (and no stray '&') only with a buddy.
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(m_findWhat);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findWhat, 0, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    // Replace takes no direction from initial, and its second field starts empty because initial
    // is not consulted for it.
    if (m_replace) {
        m_replaceWith = new QLineEdit(this);
        auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
        replaceLabel->setBuddy(m_replaceWith);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(m_replaceWith, 1, 1);
        m_replaceOne = new QPushButton(QStringLiteral("&Replace"), this);
        m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
        buttons->addWidget(m_replaceOne);
        buttons->addWidget(m_replaceAll);
        // These clicks do not accept the dialog, so it stays open for the next replacement.
        connect(m_replaceOne, &QPushButton::clicked, this, &CFindReplaceDlg::replaceRequested);
        connect(m_replaceAll, &QPushButton::clicked, this, &CFindReplaceDlg::replaceAllRequested);
    } else {
        // Both radio buttons have the group box as parent, which makes them exclude each other;
        // exactly one is checked from the start.
        auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
        m_up = new QRadioButton(QStringLiteral("&Up"), direction);
        m_down = new QRadioButton(QStringLiteral("&Down"), direction);
        (initial.down ? m_down : m_up)->setChecked(true);
        auto* directionLayout = new QHBoxLayout(direction);
        directionLayout->addWidget(m_up);
        directionLayout->addWidget(m_down);
        options->addWidget(direction);
    }
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    // Tab goes down the fields and options first, then down the buttons.
    if (m_replaceWith)
        setTabOrder(m_findWhat, m_replaceWith);

    // There is nothing to search for while the field is empty, so the action buttons are off.
    // m_replaceAll is created together with m_replaceOne, so one null test covers both.
    auto enable = [this] {
        const bool any = !m_findWhat->text().isEmpty();
        m_findNext->setEnabled(any);
        if (m_replaceOne) {
            m_replaceOne->setEnabled(any);
            m_replaceAll->setEnabled(any);
        }
    };
    // The initial text was set before the connection below, so no signal reports it; without this
    // call an empty field would start with the buttons enabled.
    enable();
    connect(m_findWhat, &QLineEdit::textChanged, this, enable);
    connect(m_findNext, &QPushButton::clicked, this, &CFindReplaceDlg::findNextRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets at the moment of the call, so changes made between two clicks count. The text
// is not trimmed: a leading or trailing space is part of what is searched for.
FindOptions CFindReplaceDlg::Options() const
{
    FindOptions options;
    options.what = m_findWhat->text();
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    // The Replace form has no direction buttons and always reports down.
    options.down = m_up ? !m_up->isChecked() : true;
    return options;
}

QString CFindReplaceDlg::ReplaceWith() const
{
    // Empty in the Find form, but also when the Replace field is blank, so an empty result does
    // not tell the forms apart.
    return m_replaceWith ? m_replaceWith->text() : QString();
}
