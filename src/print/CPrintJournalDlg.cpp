/*
 * Lays out the print options dialog and turns its state back into a PrintOptions. Positions in the
 * radio button arrays and in the Print to list double as option numbers, so the constructor,
 * UpdateEnabling and accept must agree on their order. The constructor sets the initial choices
 * first, then connects the signals and calls UpdateEnabling once. Page setup and the topic list
 * are reached through callbacks in the context. accept reads the widgets into a copy and stores it
 * only when CheckPrintOptions names no field.
 */
#include "print/CPrintJournalDlg.h"

#include "base/CUserPrompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so that one expression can create it, name it and assign
// it to a typed member.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

CPrintJournalDlg::CPrintJournalDlg(const PrintOptions& options, const PrintDialogContext& context,
                                   CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompts(prompts), m_options(options)
{
    setWindowTitle(QStringLiteral("Print your journal"));

    auto* what = new QGroupBox(this);
    // The index of a text is the value accept stores in what, and UpdateEnabling looks up
    // PrintOptions::DateRange in the same array. Texts, names and option numbers must be reordered
    // together.
    const char* whatTexts[] = {"Print &current entry", "Print entire &journal", "Print &range of dates"};
    const char* whatNames[] = {"currentEntry", "entireJournal", "dateRange"};
    auto* whatGroup = new QButtonGroup(this);
    auto* whatLayout = new QGridLayout(what);
    for (int i = 0; i < 3; ++i) {
        m_what[i] = Named(new QRadioButton(QString::fromLatin1(whatTexts[i]), what), whatNames[i]);
        // The group keeps the three buttons exclusive and reports them through a single idToggled
        // signal; placing them is left to the layout.
        whatGroup->addButton(m_what[i], i);
        whatLayout->addWidget(m_what[i], i, 0, 1, 2);
    }
    m_start = Named(new QLineEdit(options.startText, what), "startDate");
    m_end = Named(new QLineEdit(options.endText, what), "endDate");
    m_startLabel = new QLabel(QStringLiteral("Start &date:"), what);
    m_endLabel = new QLabel(QStringLiteral("&End date:"), what);
    m_startLabel->setBuddy(m_start);
    m_endLabel->setBuddy(m_end);
    whatLayout->addWidget(m_startLabel, 3, 0);
    whatLayout->addWidget(m_start, 3, 1);
    whatLayout->addWidget(m_endLabel, 4, 0);
    whatLayout->addWidget(m_end, 4, 1);

    auto* topics = new QGroupBox(this);
    // As with the first group, the position is the stored topicMode, and PrintOptions::AllText has
    // to match the button that prints everything.
    const char* topicTexts[] = {"Print &all text from each day", "&Only print the following topics...",
                                "Print all text e&xcept these topics..."};
    const char* topicNames[] = {"allText", "onlyTopics", "exceptTopics"};
    auto* topicGroup = new QButtonGroup(this);
    auto* topicLayout = new QGridLayout(topics);
    for (int i = 0; i < 3; ++i) {
        m_topicMode[i] = Named(new QRadioButton(QString::fromLatin1(topicTexts[i]), topics), topicNames[i]);
        topicGroup->addButton(m_topicMode[i], i);
        topicLayout->addWidget(m_topicMode[i], i, 0, 1, 2);
    }
    m_topicFilter = Named(new QLineEdit(options.topicFilter, topics), "topicFilter");
    m_topicList = Named(new QPushButton(QStringLiteral("Topic &List"), topics), "topicList");
    m_topicList->setAutoDefault(false);
    topicLayout->addWidget(m_topicFilter, 3, 0);
    topicLayout->addWidget(m_topicList, 3, 1);

    auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    m_newPage = Named(new QCheckBox(QStringLiteral("Start each day on a &new page"), optionsBox), "newPage");
    m_newPage->setChecked(options.newPagePerDay);
    m_topicNames = Named(new QCheckBox(QStringLiteral("Print topic na&mes"), optionsBox), "topicNames");
    m_topicNames->setChecked(options.printTopicNames);
    m_startingPage = Named(new QLineEdit(QString::number(options.startingPage), optionsBox), "startingPage");
    auto* up = Named(new QToolButton(optionsBox), "pageUp");
    auto* down = Named(new QToolButton(optionsBox), "pageDown");
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // Holding an arrow down repeats clicked, so StepPage runs once for each repeat.
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* pageLabel = new QLabel(QStringLiteral("Starting page n&umber"), optionsBox);
    pageLabel->setBuddy(m_startingPage);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(m_startingPage);
    pageRow->addLayout(arrows);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    optionsLayout->addWidget(m_newPage);
    optionsLayout->addWidget(m_topicNames);
    optionsLayout->addLayout(pageRow);

    m_printTo = Named(new QComboBox(this), "printTo");
    // accept stores the index of the chosen item as printTo, so the order here must follow the
    // PrintOptions numbering.
    m_printTo->addItems({QStringLiteral("Printer"), QStringLiteral("Text File (continuous entries)"),
                         QStringLiteral("Text File (line separating entries)"),
                         QStringLiteral("Text File (form feed separating entries)"), QStringLiteral("PDF File")});
    // With printerOnly the box is set to Printer and locked, whatever options held. accept reads
    // the index of a disabled box too, so OK then stores Printer.
    m_printTo->setCurrentIndex(context.printerOnly ? PrintOptions::Printer : options.printTo);
    m_printTo->setEnabled(!context.printerOnly);
    auto* printToLabel = new QLabel(QStringLiteral("Print &to"), this);
    printToLabel->setBuddy(m_printTo);

    auto* pageSetup = Named(new QPushButton(QStringLiteral("Page &Setup"), this), "pageSetup");
    pageSetup->setAutoDefault(false);
    auto* print = Named(new QPushButton(QStringLiteral("&Print"), this), "print");
    // Enter in a text field presses Print; the other push buttons have auto-default switched off
    // so that they do not take the key.
    print->setDefault(true);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel");
    cancel->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    buttons->addWidget(pageSetup);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(what);
    left->addWidget(topics);
    left->addWidget(optionsBox);
    auto* printToRow = new QHBoxLayout;
    printToRow->addWidget(printToLabel);
    printToRow->addWidget(m_printTo, 1);
    left->addLayout(printToRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // Tab goes down the buttons as they stand: Page Setup was made first.
    setTabOrder(print, cancel);
    setTabOrder(cancel, pageSetup);

    // The clamp keeps a stored number inside the three-element array: 7 checks the last button and
    // -1 the first. It also leaves one button checked in each group, which accept relies on to
    // replace an out-of-range value.
    m_what[std::clamp(options.what, 0, 2)]->setChecked(true);
    m_topicMode[std::clamp(options.topicMode, 0, 2)]->setChecked(true);
    // Changing the choice fires idToggled twice, for the button going off and for the one coming
    // on. That does no harm, because UpdateEnabling works everything out afresh from the buttons.
    connect(whatGroup, &QButtonGroup::idToggled, this, [this] { UpdateEnabling(); });
    connect(topicGroup, &QButtonGroup::idToggled, this, [this] { UpdateEnabling(); });
    connect(up, &QToolButton::clicked, this, [this] { StepPage(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepPage(-1); });
    connect(pageSetup, &QPushButton::clicked, this, [this] {
        if (m_context.pageSetup)
            m_context.pageSetup();
    });
    connect(m_topicList, &QPushButton::clicked, this, [this] {
        if (!m_context.topicList)
            return;
        // No value leaves the typed filter alone, whereas an empty string replaces it and so
        // clears the field.
        if (const std::optional<QString> filter = m_context.topicList())
            m_topicFilter->setText(*filter);
    });
    connect(print, &QPushButton::clicked, this, &CPrintJournalDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintJournalDlg::reject);
    UpdateEnabling();
}

// The fields keep their text while disabled, and accept still copies it into the options, so
// switching between choices loses nothing typed.
void CPrintJournalDlg::UpdateEnabling()
{
    const bool range = m_what[PrintOptions::DateRange]->isChecked();
    m_startLabel->setEnabled(range);
    m_start->setEnabled(range);
    m_endLabel->setEnabled(range);
    m_end->setEnabled(range);
    // Both the "only" and the "except" choice need the filter, so the test is for anything but all
    // text. The list button also needs its callback, without which a click would do nothing.
    const bool filtered = !m_topicMode[PrintOptions::AllText]->isChecked();
    m_topicFilter->setEnabled(filtered);
    m_topicList->setEnabled(filtered && bool(m_context.topicList));
}

// Steps from whatever is typed: " 7 " with step 1 gives 8, within the limits. Text that toInt
// cannot read, such as an empty field or a number too large for an int, restarts at
// kMinStartingPage. A typed page well above kStartingPageArrowMax drops to that limit on either
// arrow.
void CPrintJournalDlg::StepPage(int step)
{
    bool ok = false;
    const int page = m_startingPage->text().trimmed().toInt(&ok);
    const int next = ok ? std::clamp(page + step, kMinStartingPage, kStartingPageArrowMax) : kMinStartingPage;
    m_startingPage->setText(QString::number(next));
}

void CPrintJournalDlg::accept()
{
    // Working on a copy means that a failed check leaves m_options untouched, and members not set
    // below keep their earlier values.
    PrintOptions o = m_options;
    for (int i = 0; i < 3; ++i) {
        if (m_what[i]->isChecked())
            o.what = i;
        if (m_topicMode[i]->isChecked())
            o.topicMode = i;
    }
    o.startText = m_start->text();
    o.endText = m_end->text();
    o.topicFilter = m_topicFilter->text();
    o.newPagePerDay = m_newPage->isChecked();
    o.printTopicNames = m_topicNames->isChecked();
    o.printTo = m_printTo->currentIndex();
    // The starting page goes over as typed text, so input that is no number still reaches the
    // check. The field returned decides where the focus lands, and each early return keeps the
    // dialog open.
    switch (CheckPrintOptions(o, m_startingPage->text(), m_prompts)) {
    case PrintOptionsField::StartingPage:
        m_startingPage->setFocus();
        // Selecting the text lets the next digit typed replace the page number; the date fields
        // below only get the focus.
        m_startingPage->selectAll();
        return;
    case PrintOptionsField::StartDate:
        m_start->setFocus();
        return;
    case PrintOptionsField::EndDate:
        m_end->setFocus();
        return;
    case PrintOptionsField::None:
        break;
    }
    // Stored before QDialog::accept, so that handlers of accepted and the code after exec see the
    // new options.
    m_options = o;
    QDialog::accept();
}
