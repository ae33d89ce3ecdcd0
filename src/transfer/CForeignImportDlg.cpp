/*
 * Asks which program a journal comes from, where it lies and what happens to days that already
 * have an entry. The program box drives the rest: its item data holds the ForeignFormat, from
 * which UpdateHint takes the help text and OnBrowse the kind of file or folder prompt. The path
 * can be typed or browsed for, and accept refuses to close while it is blank. Choice() then
 * gathers the three answers from the widgets.
 */
#include "transfer/CForeignImportDlg.h"

#include "base/CUserPrompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The order shown in the program box; the first one is selected at the start. The box keeps the
// enum value with each item, so the order can change freely. A new format also needs its case in
// Hint, WantsFolder and OnBrowse.
constexpr ForeignFormat kFormats[] = {ForeignFormat::RedNotebook, ForeignFormat::Jrnl, ForeignFormat::DayOne,
                                      ForeignFormat::Markdown};

QString Hint(ForeignFormat format)
{
    switch (format) {
    case ForeignFormat::RedNotebook:
        return QStringLiteral("Choose RedNotebook's data folder, the one with the month files (2021-05.txt), "
                              "usually .rednotebook/data in your home folder.");
    case ForeignFormat::Jrnl:
        return QStringLiteral("Choose the journal file of jrnl, or what jrnl --export json wrote.");
    case ForeignFormat::DayOne:
        return QStringLiteral("Choose the zip file of a Day One JSON export.");
    case ForeignFormat::Markdown:
        return QStringLiteral("Choose the folder of your notes: an Obsidian vault (daily notes named 2021-05-03.md) "
                              "or a Logseq graph (journals/2021_05_03.md).");
    }
    // Reached only by a value outside the cases above, which gets an empty hint.
    return {};
}

// RedNotebook and Markdown journals are folders of files; the other two come as a single file.
bool WantsFolder(ForeignFormat format)
{
    return format == ForeignFormat::RedNotebook || format == ForeignFormat::Markdown;
}

} // namespace

// prompts is kept by reference and must outlive the dialog.
CForeignImportDlg::CForeignImportDlg(CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_program(new QComboBox(this)), m_hint(new QLabel(this)),
      m_source(new QLineEdit(this)), m_browse(new QPushButton(QStringLiteral("&Browse..."), this)),
      m_existing(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("Import from another program"));
    m_program->setObjectName(QStringLiteral("program"));
    m_source->setObjectName(QStringLiteral("source"));
    for (const ForeignFormat format : kFormats)
        m_program->addItem(ForeignFormatTitle(format), static_cast<int>(format));
    m_hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Program:"), m_program);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_browse);
    auto* sourceLabel = new QLabel(QStringLiteral("&Journal:"), this);
    sourceLabel->setBuddy(m_source);
    form->addRow(sourceLabel, sourceRow);

    auto* existingBox = new QGroupBox(QStringLiteral("Days that already have an entry"), this);
    auto* existingLayout = new QVBoxLayout(existingBox);
    // The enum value becomes the button's id, which Choice casts back; the ampersand in each text
    // marks its mnemonic.
    const std::pair<ExistingDay, const char*> choices[] = {
        {ExistingDay::Skip, "&Leave them as they are (they are listed in IMPORT.LST)"},
        {ExistingDay::Replace, "&Replace"},
        {ExistingDay::Append, "&Add below the existing entry"},
    };
    for (const auto& [existing, text] : choices) {
        auto* button = new QRadioButton(QString::fromUtf8(text), existingBox);
        m_existing->addButton(button, static_cast<int>(existing));
        existingLayout->addWidget(button);
    }
    // One button has to be checked from the start, or checkedId() would give -1. Skip is the
    // choice that leaves existing entries alone.
    m_existing->button(static_cast<int>(ExistingDay::Skip))->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Continue"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CForeignImportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_program, &QComboBox::currentIndexChanged, this, &CForeignImportDlg::UpdateHint);
    connect(m_browse, &QPushButton::clicked, this, &CForeignImportDlg::OnBrowse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(existingBox);
    layout->addWidget(buttons);
    setMinimumWidth(520);
    // Adding the first item already selected it, but before the signal was connected, so the first
    // hint is set here.
    UpdateHint();
}

QAbstractButton* CForeignImportDlg::ExistingButton(ExistingDay existing) const
{
    return m_existing->button(static_cast<int>(existing));
}

// Goes by the item's data and not by its row, so it does not depend on the order of kFormats.
ForeignFormat CForeignImportDlg::Format() const
{
    return static_cast<ForeignFormat>(m_program->currentData().toInt());
}

// The path is trimmed just as accept tests it, so after OK it is not empty; before that it may be.
ForeignImportChoice CForeignImportDlg::Choice() const
{
    return {Format(), m_source->text().trimmed(), static_cast<ExistingDay>(m_existing->checkedId())};
}

void CForeignImportDlg::UpdateHint()
{
    m_hint->setText(Hint(Format()));
}

// Each prompt is given the present text of the field as its third or second argument, so browsing
// again goes on from there. The last branch serves jrnl, the one format not tested for by then.
void CForeignImportDlg::OnBrowse()
{
    const ForeignFormat format = Format();
    QString path;
    if (WantsFolder(format))
        path = m_prompts.ChooseFolder(QStringLiteral("Select the folder to import"), m_source->text());
    else if (format == ForeignFormat::DayOne)
        path = m_prompts.OpenFileName(QStringLiteral("Select the Day One export"), m_source->text(),
                                      QStringLiteral("Day One export (*.zip *.ZIP)"));
    else
        path = m_prompts.OpenFileName(QStringLiteral("Select the jrnl journal"), m_source->text(),
                                      QStringLiteral("jrnl journal (*.txt *.json *.jrnl);;All files (*)"));
    // An empty path means that nothing was chosen; what stood in the field is kept.
    if (!path.isEmpty())
        m_source->setText(path);
}

// Tests only that something other than spaces was entered. Whether the path exists or fits the
// chosen program is not looked at here.
void CForeignImportDlg::accept()
{
    if (m_source->text().trimmed().isEmpty()) {
        m_prompts.ShowMessage(QStringLiteral("Choose the journal to import."));
        m_source->setFocus();
        return;
    }
    QDialog::accept();
}
