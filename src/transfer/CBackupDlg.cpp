/*
 * Asks which kind of backup to make and with what part size, and carries that size from one run to
 * the next. ChooseBackup settles the starting values, runs the modal dialog and reads Choice()
 * only after OK. The size row is enabled by the spanning button, and OK is held back while
 * spanning is chosen with a size that does not validate. A size is stored only for a spanning
 * backup.
 */
#include "transfer/CBackupDlg.h"

#include "base/DialogUnits.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

const QString kPartSizeKey = QStringLiteral("Backup/PartSizeMiB");
// Stands in for a kept setting or a typed text that is no whole number of at least 1.
constexpr int kDefaultPartSizeMiB = 700;

} // namespace

CBackupDlg::CBackupDlg(const BackupChoice& initial, QWidget* parent)
    : QDialog(parent), m_normal(new QRadioButton(QStringLiteral("&Normal compressed backup"), this)),
      m_spanning(new QRadioButton(QStringLiteral("&Disk-spanning backup"), this)), m_partSize(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Backup Current Journal"));
    m_partSize->setEditable(true);
    m_partSize->lineEdit()->setAccessibleName(QStringLiteral("Part size (MiB)"));
    m_partSize->setCompleter(nullptr); // a typed number is taken as typed: "1" never becomes "100"
    m_partSize->addItems({QStringLiteral("100"), QStringLiteral("700"), QStringLiteral("4095")});
    // An empty box counts as unfinished input here, not as wrong input, so it can still be empty
    // when OK is pressed; the accepted handler below tests for that.
    m_partSize->setValidator(new QIntValidator(1, INT_MAX, m_partSize));
    m_partSize->setCurrentText(QString::number(initial.partSizeMiB));
    auto* label = new QLabel(QStringLiteral("&Part size (MiB):"), this);
    label->setBuddy(m_partSize);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addSpacing(20);
    sizeRow->addWidget(label);
    sizeRow->addWidget(m_partSize, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_normal);
    layout->addWidget(m_spanning);
    layout->addLayout(sizeRow);
    layout->addWidget(buttons);

    // 164 dialog units wide at the least, and wide enough
    // for the caption on the title bar (in a bolder font, beside the window's buttons).
    const QFontMetrics metrics = fontMetrics();
    // A title 200 pixels wide with an average character of 8 pixels asks for 200 * 5 / 4 + 14 * 8
    // = 362 pixels; the larger of the two widths wins.
    setMinimumWidth(std::max(DialogUnitsToPixelsX(164, metrics.averageCharWidth()),
                             metrics.horizontalAdvance(windowTitle()) * 5 / 4 + 14 * metrics.averageCharWidth()));
    (initial.spanning ? m_spanning : m_normal)->setChecked(true);
    auto enableSize = [this, label] {
        m_partSize->setEnabled(m_spanning->isChecked());
        label->setEnabled(m_spanning->isChecked());
    };
    // Called once by hand: the button was checked before toggled is connected, so that change does
    // not reach enableSize.
    enableSize();
    connect(m_spanning, &QRadioButton::toggled, this, enableSize);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A disk-spanning backup needs a part size; OK waits for one.
        int pos = 0;
        // A named copy, because validate() takes the text by non-const reference.
        QString text = m_partSize->currentText();
        if (m_spanning->isChecked() && m_partSize->validator()->validate(text, pos) != QValidator::Acceptable) {
            m_partSize->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

BackupChoice CBackupDlg::Choice() const
{
    BackupChoice choice;
    choice.spanning = m_spanning->isChecked();
    bool ok = false;
    const int size = m_partSize->currentText().toInt(&ok);
    // For a normal backup OK does not look at the box, so it may be empty here; toInt then fails
    // and 700 is returned.
    choice.partSizeMiB = ok && size >= 1 ? size : kDefaultPartSizeMiB;
    return choice;
}

std::optional<BackupChoice> QtBackupDialogs::ChooseBackup(const std::optional<BackupChoice>& last)
{
    QSettings* settings = m_settings ? m_settings() : nullptr;
    BackupChoice initial;
    // The last choice goes before the settings and brings its kind along; the settings supply the
    // size alone.
    if (last) {
        initial = *last;
    } else if (settings) {
        bool ok = false;
        const int kept = settings->value(kPartSizeKey, kDefaultPartSizeMiB).toInt(&ok);
        initial.partSizeMiB = ok && kept >= 1 ? kept : kDefaultPartSizeMiB;
    }
    CBackupDlg dialog(initial, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const BackupChoice choice = dialog.Choice();
    // After a normal backup the size may be just the fallback, which would overwrite the one kept.
    if (settings && choice.spanning)
        settings->setValue(kPartSizeKey, choice.partSizeMiB);
    return choice;
}
