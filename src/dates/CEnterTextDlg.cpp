/*
 * Builds and runs a one-line text prompt. The constructor creates the widgets, the setters adjust
 * them, and done() copies the typed text into m_entered or empties it, which is where
 * EnteredText() finds the answer. Ask runs the whole sequence modally. The length limit must be
 * set before the initial text, because SetInitialText cuts by the limit stored at that moment.
 */
#include "dates/CEnterTextDlg.h"

#include "base/CaptionWidth.h"
#include "base/CharacterLimit.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog template's size in dialog units: a horizontal unit is a quarter of the average character width,
// a vertical one an eighth of the character height.
constexpr int kWidthUnits = 186;
constexpr int kHeightUnits = 42;
// A QLineEdit's own limit.
constexpr int kDefaultMaxLength = 32767;

} // namespace

CEnterTextDlg::CEnterTextDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CEnterTextDlg"));
    setWindowTitle(QStringLiteral("Enter Text"));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    // The field has no label of its own: the dialog's title says what to type.
    connect(this, &QWidget::windowTitleChanged, m_edit, &QWidget::setAccessibleName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setDefault(true);
    // Both buttons lead to done() through accept() and reject(), so the answer is stored or
    // dropped in one place.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    m_hint->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_hint);
    layout->addStretch();
    layout->addWidget(buttons, 0, Qt::AlignRight);

    // The template size is a minimum that the layout can enlarge. With an average character width
    // of 6 and a height of 16 it gives 186 * 6 / 4 = 279 by 42 * 16 / 8 = 84 pixels.
    const QFontMetrics metrics(font());
    resize(std::max(kWidthUnits * metrics.averageCharWidth() / 4, sizeHint().width()),
           std::max(kHeightUnits * metrics.height() / 8, sizeHint().height()));
}

void CEnterTextDlg::SetCaption(const QString& caption)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Enter Text") : caption);
    FitCaption(this, windowTitle());
}

void CEnterTextDlg::SetMaxLength(int maxLength)
{
    // A negative length counts as 0, no limit.
    m_maxChars = std::max(0, maxLength);
    if (maxLength > 0) {
        LimitCharacters(m_edit, maxLength);
    } else {
        m_edit->setValidator(nullptr);
        m_edit->setMaxLength(kDefaultMaxLength);
    }
}

void CEnterTextDlg::SetInitialText(const QString& text)
{
    // Cut here because setText also takes text that a validator would refuse from the keyboard.
    m_edit->setText(m_maxChars > 0 ? LeftCharacters(text, m_maxChars) : text);
}

void CEnterTextDlg::SetHint(const QString& hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    // The dialog only grows for a hint; clearing the hint later keeps the size.
    if (!hint.isEmpty())
        resize(std::max(width(), m_hint->sizeHint().width() + 24), std::max(height(), sizeHint().height()));
}

std::optional<QString> CEnterTextDlg::Ask(QWidget* owner, const QString& caption, int maxLength,
                                          const QString& initialText, const QString& hint)
{
    CEnterTextDlg dialog(owner);
    dialog.SetHint(hint);
    dialog.SetCaption(caption);
    dialog.SetMaxLength(maxLength);
    dialog.SetInitialText(initialText);
    dialog.exec();
    return dialog.EnteredText();
}

void CEnterTextDlg::done(int result)
{
    // Stored before the base call, which hides the dialog and emits its signals, so their handlers
    // already see the answer.
    if (result == QDialog::Accepted)
        m_entered = m_edit->text();
    else
        m_entered.reset();
    QDialog::done(result);
}

void CEnterTextDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Forgets the answer of an earlier showing when the dialog is reused.
    m_entered.reset();
    if (QWidget* owner = parentWidget()) {
        const QRect ownerFrame = owner->window()->frameGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(ownerFrame.center());
        move(frame.topLeft());
    }
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
}
