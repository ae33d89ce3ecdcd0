/*
 * Shows the program's messages and questions as modal Qt dialogs and turns what the user did into
 * the program's own answers. Each call that opens a dialog or status window asks Owner() for the
 * parent afresh, so a new owner counts from the next one on. Text and password prompts go to the
 * program's own dialogs, file names to Qt's, and status windows are handed to the caller to own.
 */
#include "app/QtUserPrompts.h"

#include "base/CaptionWidth.h"
#include "dates/CEnterTextDlg.h"
#include "status/StatusWindows.h"
#include "store/CPasswordDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Quillora");

QMessageBox::StandardButton ToButton(CUserPrompts::Answer a)
{
    switch (a) {
    case CUserPrompts::Answer::Ok:
        return QMessageBox::Ok;
    case CUserPrompts::Answer::Cancel:
        return QMessageBox::Cancel;
    case CUserPrompts::Answer::Yes:
        return QMessageBox::Yes;
    case CUserPrompts::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

void SetIcon(QMessageBox& box, CUserPrompts::Icon icon)
{
    using Icon = CUserPrompts::Icon;
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // The picture says what kind of message it is: a screen reader says so too.
    static const char* const kinds[] = {"", "Information", "Warning", "Error", "Question"};
    // kinds is indexed by QMessageBox::Icon, which runs NoIcon 0, Information 1, Warning 2,
    // Critical 3, Question 4, so its order must match. The label is found by Qt's internal name;
    // without it no description is set.
    if (auto* picture = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        picture->setAccessibleName(QString::fromLatin1(kinds[box.icon()]));
}

// A message box sizes itself by its text alone: a short text would leave too little room for the caption.
void LeaveRoomForTheCaption(QMessageBox& box)
{
    // A spacer without height in a new last row, across all columns, keeps the box at least as
    // wide as the caption needs. The layout takes ownership of it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(WidthForCaption(kCaption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QWidget* QtUserPrompts::Owner() const
{
    // The active window stands in when no owner is set or left. It can be null too, which gives a
    // dialog without a parent.
    if (m_owner)
        return m_owner;
    return QApplication::activeWindow();
}

CUserPrompts::Answer QtUserPrompts::Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer)
{
    QMessageBox box(Owner());
    box.setWindowTitle(kCaption);
    box.setText(text);
    SetIcon(box, icon);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // button() is null for an answer this box does not offer, such as Cancel in a Yes and No box;
    // the choice of default is then left to Qt.
    if (box.button(ToButton(defaultAnswer)))
        box.setDefaultButton(ToButton(defaultAnswer));
    LeaveRoomForTheCaption(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        // Cancel lands here, with any result not listed above. A Yes and No box offers no Cancel,
        // so its caller gets No.
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

CUserPrompts::Answer QtUserPrompts::AskThreeWay(const QString& text, Icon icon, const QStringList& answers,
                                                Answer defaultAnswer)
{
    QMessageBox box(Owner());
    box.setWindowTitle(kCaption);
    box.setText(text);
    SetIcon(box, icon);
    // One role for all three keeps them in the order given; Escape is set apart below.
    const Answer given[] = {Answer::Yes, Answer::No, Answer::Cancel};
    QPushButton* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Position decides the meaning: first Yes, second No, third Cancel. value() gives an empty
        // text where the list is too short, instead of reading past its end.
        buttons[i] = box.addButton(answers.value(i), QMessageBox::ActionRole);
        if (given[i] == defaultAnswer)
            box.setDefaultButton(buttons[i]);
    }
    // Among three buttons of one role Qt finds no escape button itself and would ignore the key.
    // Naming the second makes Escape and closing the box answer No, not Cancel.
    box.setEscapeButton(buttons[1]);
    LeaveRoomForTheCaption(box);
    box.exec();
    // For buttons added by text exec() returns no standard button, so the clicked one is compared
    // by pointer.
    for (int i = 0; i < 3; ++i)
        if (box.clickedButton() == buttons[i])
            return given[i];
    return Answer::No;
}

std::optional<QString> QtUserPrompts::PromptText(const QString& caption, int maxLength, const QString& initialText)
{
    return CEnterTextDlg::Ask(Owner(), caption, maxLength, initialText);
}

std::optional<QString> QtUserPrompts::PromptTextWithHint(const QString& caption, int maxLength,
                                                         const QString& initialText, const QString& hint)
{
    return CEnterTextDlg::Ask(Owner(), caption, maxLength, initialText, hint);
}

std::optional<QString> QtUserPrompts::PromptPassword(const QString& caption)
{
    return CPasswordDlg::Ask(caption, Owner());
}

QString QtUserPrompts::OpenFileName(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(Owner(), caption, directory, filter);
}

QString QtUserPrompts::SaveFileName(const QString& caption, const QString& directory, const QString& filter)
{
    // Qt does not ask before an existing file is chosen, so the name returned may be one in use.
    // It is empty when the user cancels.
    return QFileDialog::getSaveFileName(Owner(), caption, directory, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtUserPrompts::ChooseFolder(const QString& caption, const QString& directory)
{
    // A dialog object rather than getExistingDirectory, which offers no way to relabel the accept
    // button.
    QFileDialog dialog(Owner(), caption, directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QStringList QtUserPrompts::OpenFileNames(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileNames(Owner(), caption, directory, filter);
}

CUserPrompts::SaveFileChoice QtUserPrompts::ChooseSaveFile(const QString& caption, const QString& directory,
                                                           const QString& filter)
{
    // The caller asks about an existing file itself, once it knows the name it will really write.
    const QStringList items = filter.split(QStringLiteral(";;"));
    // The first filter is preselected; Qt writes the user's pick back into chosen.
    QString chosen = items.value(0);
    SaveFileChoice choice;
    choice.path =
        QFileDialog::getSaveFileName(Owner(), caption, directory, filter, &chosen, QFileDialog::DontConfirmOverwrite);
    // The index counts from 0: with two filters and the second picked it is 1. indexOf gives -1
    // for a text not in the list, which becomes 0. Only the empty path tells that the user
    // cancelled.
    choice.filterIndex = std::max(0, static_cast<int>(items.indexOf(chosen)));
    return choice;
}

std::unique_ptr<CProgressWindow> QtUserPrompts::OpenProgress(const QString& caption)
{
    return std::make_unique<QtProgressWindow>(StatusWindowOwner(Owner()), caption);
}

std::unique_ptr<CWaitWindow> QtUserPrompts::OpenWait(const QString& line1)
{
    return std::make_unique<QtWaitWindow>(StatusWindowOwner(Owner()), line1, this);
}

std::unique_ptr<CPrintingWindow> QtUserPrompts::OpenPrinting()
{
    return std::make_unique<QtPrintingWindow>(StatusWindowOwner(Owner()));
}
