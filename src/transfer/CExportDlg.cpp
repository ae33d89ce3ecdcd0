/*
 * Collects what an export writes: the days, the topics, the file format and whether topic names go
 * along. Each set of radio buttons is a button group whose ids are the enum values, so a checked
 * id turns straight into an ExportOptions field. A change of range or topics runs UpdateStates,
 * which enables only the fields that matter for the choice. OK runs accept, which gathers the
 * fields, has the dates checked and stores the result for Options() only when the check passes.
 * Until then Options() gives the options as they were before.
 */
#include "transfer/CExportDlg.h"

#include "transfer/TransferDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Gives the button its enum value as id, which Gather casts back and the lookup methods search
// for. The caller still has to put the button into a layout.
QRadioButton* Radio(const QString& text, QButtonGroup* group, int id, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    group->addButton(button, id);
    return button;
}

} // namespace

// prompts is kept by reference and must outlive the dialog. An empty markTopics is allowed and
// leaves the Topic List button disabled.
CExportDlg::CExportDlg(CUserPrompts& prompts, bool topicFiltering, MarkTopicsFn markTopics, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_topicFiltering(topicFiltering), m_markTopics(std::move(markTopics)),
      m_range(new QButtonGroup(this)), m_topics(new QButtonGroup(this)), m_format(new QButtonGroup(this)),
      m_startLabel(new QLabel(QStringLiteral("&Start date"), this)), m_start(new QLineEdit(this)),
      m_endLabel(new QLabel(QStringLiteral("End &date"), this)), m_end(new QLineEdit(this)),
      m_filter(new QLineEdit(this)), m_topicList(new QPushButton(QStringLiteral("Topic &List"), this)),
      m_topicNames(new QCheckBox(QStringLiteral("Export topic &names"), this))
{
    setWindowTitle(QStringLiteral("Export your journal"));
    m_start->setObjectName(QStringLiteral("start"));
    m_end->setObjectName(QStringLiteral("end"));
    m_filter->setObjectName(QStringLiteral("topicFilter"));
    // With a buddy set, the mnemonic in the label's text moves the focus to the edit beside it.
    m_startLabel->setBuddy(m_start);
    m_endLabel->setBuddy(m_end);

    auto* rangeBox = new QGroupBox(this);
    auto* rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(
        Radio(QStringLiteral("Export &current entry"), m_range, int(ExportOptions::Range::CurrentEntry), rangeBox), 0,
        0, 1, 2);
    rangeLayout->addWidget(
        Radio(QStringLiteral("Export entire &journal"), m_range, int(ExportOptions::Range::EntireJournal), rangeBox), 1,
        0, 1, 2);
    rangeLayout->addWidget(
        Radio(QStringLiteral("Export &range of dates"), m_range, int(ExportOptions::Range::DateRange), rangeBox), 2, 0,
        1, 2);
    rangeLayout->addWidget(m_startLabel, 3, 0);
    rangeLayout->addWidget(m_start, 3, 1);
    rangeLayout->addWidget(m_endLabel, 4, 0);
    rangeLayout->addWidget(m_end, 4, 1);

    auto* topicBox = new QGroupBox(this);
    auto* topicLayout = new QGridLayout(topicBox);
    topicLayout->addWidget(
        Radio(QStringLiteral("Export &all text from each day"), m_topics, int(ExportOptions::Topics::All), topicBox), 0,
        0, 1, 2);
    topicLayout->addWidget(Radio(QStringLiteral("&Only export the following topics..."), m_topics,
                                 int(ExportOptions::Topics::Only), topicBox),
                           1, 0, 1, 2);
    topicLayout->addWidget(Radio(QStringLiteral("Export all text e&xcept these topics..."), m_topics,
                                 int(ExportOptions::Topics::Except), topicBox),
                           2, 0, 1, 2);
    topicLayout->addWidget(m_filter, 3, 0);
    topicLayout->addWidget(m_topicList, 3, 1);

    auto* formatBox = new QGroupBox(this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    formatLayout->addWidget(
        Radio(QStringLiteral("Rich &text files (*.rtf)"), m_format, int(ExportOptions::Format::Rtf), formatBox));
    formatLayout->addWidget(
        Radio(QStringLiteral("ASC&II text files (*.txt)"), m_format, int(ExportOptions::Format::Text), formatBox));
    formatLayout->addWidget(m_topicNames);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CExportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CExportDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(rangeBox, 0, 0);
    layout->addWidget(formatBox, 0, 1);
    layout->addWidget(topicBox, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // Tab follows the boxes as they stand, range and format first, then the topics.
    QList<QWidget*> order;
    // buttons() lists a group in the order the buttons were added, which is the order of the rows
    // above. The date fields are put in right after the range buttons they belong to, so a new
    // control needs its place in this list too.
    for (QButtonGroup* group : {m_range, m_format}) {
        for (QAbstractButton* b : group->buttons())
            order << b;
        if (group == m_range)
            order << m_start << m_end;
    }
    order << m_topicNames;
    for (QAbstractButton* b : m_topics->buttons())
        order << b;
    order << m_filter << m_topicList;
    // Starts at 1 because each step links a widget to the one before it.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The starting choices are set before the signals are connected, so UpdateStates runs once at
    // the end rather than on each of them. They also make sure that every group has a checked id,
    // which Gather relies on.
    m_range->button(int(ExportOptions::Range::CurrentEntry))->setChecked(true);
    m_topics->button(int(ExportOptions::Topics::All))->setChecked(true);
    m_format->button(int(ExportOptions::Format::Rtf))->setChecked(true);
    m_topicNames->setChecked(true);
    // idToggled comes both for the button switched off and for the one switched on. UpdateStates
    // works everything out afresh from the checked ids, so the repeated call ends in the same
    // state.
    connect(m_range, &QButtonGroup::idToggled, this, [this] { UpdateStates(); });
    connect(m_topics, &QButtonGroup::idToggled, this, [this] { UpdateStates(); });
    connect(m_topicList, &QPushButton::clicked, this, &CExportDlg::OnTopicList);
    UpdateStates();
}

// The group returns null for an id that none of its buttons has; the same holds for the two
// lookups below.
QAbstractButton* CExportDlg::RangeButton(ExportOptions::Range range) const
{
    return m_range->button(int(range));
}

QAbstractButton* CExportDlg::TopicsButton(ExportOptions::Topics topics) const
{
    return m_topics->button(int(topics));
}

QAbstractButton* CExportDlg::FormatButton(ExportOptions::Format format) const
{
    return m_format->button(int(format));
}

// Derives every enabled state from the checked ids and the two constructor arguments, with no
// memory of the state before. It must run after each change of range or topics.
void CExportDlg::UpdateStates()
{
    const bool range = m_range->checkedId() == int(ExportOptions::Range::DateRange);
    for (QWidget* w : {static_cast<QWidget*>(m_startLabel), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_endLabel), static_cast<QWidget*>(m_end)})
        w->setEnabled(range);
    // Both Only and Except need a filter text, so the test is for anything but All.
    const bool filtered = m_topics->checkedId() != int(ExportOptions::Topics::All);
    m_filter->setEnabled(filtered);
    // The button needs a function to call as well; without one the filter can still be typed.
    m_topicList->setEnabled(filtered && m_markTopics);
    // Without a topic filter in the program only the whole text can go out.
    for (QAbstractButton* b : m_topics->buttons())
        if (m_topics->id(b) != int(ExportOptions::Topics::All))
            b->setEnabled(m_topicFiltering);
    m_topicNames->setEnabled(m_topicFiltering);
}

void CExportDlg::OnTopicList()
{
    // Calling an empty std::function would throw, so this is tested here as well as in the
    // button's state.
    if (!m_markTopics)
        return;
    // No value leaves the filter as it was, while an empty text given back clears it.
    if (const std::optional<QString> text = m_markTopics(this, m_topicFilePath))
        m_filter->setText(*text);
}

// Reads all but the dates, which CheckExportDates handles in accept. The filter text is taken even
// when all topics are exported, so a reader of the options has to look at topics first.
ExportOptions CExportDlg::Gather() const
{
    ExportOptions options;
    options.range = ExportOptions::Range(m_range->checkedId());
    options.topics = ExportOptions::Topics(m_topics->checkedId());
    options.topicFilter = m_filter->text();
    options.format = ExportOptions::Format(m_format->checkedId());
    options.topicNames = m_topicNames->isChecked();
    return options;
}

// Closes the dialog only when the dates pass. Otherwise the focus goes to the field at fault and
// the dialog stays open with its input kept.
void CExportDlg::accept()
{
    // Worked on as a local copy, so a failed check leaves m_options untouched.
    ExportOptions options = Gather();
    switch (CheckExportDates(m_start->text(), m_end->text(), options, m_prompts)) {
    case ExportDateField::Start:
        m_start->setFocus();
        return;
    case ExportDateField::End:
        m_end->setFocus();
        return;
    case ExportDateField::None:
        break;
    }
    // Stored before the base call, as that one emits accepted and ends exec(), after which
    // Options() may be read.
    m_options = options;
    QDialog::accept();
}
