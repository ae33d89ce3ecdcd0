#include "thought/CThoughtDlg.h"

#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "thought/ThoughtOfTheDay.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// At most this many characters of a theme's name are listed.
constexpr int kShownNameLength = 100;

// A picture button with its caption and a description on a second line.
QToolButton* PictureButton(const QString& themeIcon, QStyle::StandardPixmap fallback, const QString& caption,
                           const QString& description, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(themeIcon, parent->style()->standardIcon(fallback)));
    button->setIconSize(QSize(24, 24));
    button->setText(caption + QLatin1Char('\n') + description);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setAutoRaise(false);
    // A tool button takes no mnemonic from its text: give it the caption's shortcut.
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < caption.size())
        button->setShortcut(QKeySequence(QStringLiteral("Alt+") + caption[amp + 1]));
    return button;
}

} // namespace

CThoughtDlg::CThoughtDlg(const QList<ThemeEntry>& themes, CJournalStore& store, const QString& programDirectory,
                         int month, int day, QWidget* parent)
    : QDialog(parent), m_themes(themes), m_store(store), m_programDirectory(programDirectory), m_page(month, day)
{
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Theme:"), this);
    m_themeList = new QComboBox(this);
    m_themeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_themeList->setMinimumContentsLength(24);
    label->setBuddy(m_themeList);
    m_info = new QPushButton(QStringLiteral("&Info"), this);
    m_info->setAutoDefault(false);
    top->addWidget(label);
    top->addWidget(m_themeList, 1);
    top->addWidget(m_info);

    m_text = new QTextEdit(this);
    m_text->setAcceptRichText(true);

    m_paste = PictureButton(QStringLiteral("edit-paste"), QStyle::SP_DialogApplyButton, QStringLiteral("&Paste"),
                            QStringLiteral("Paste all or selected text into journal"), this);
    m_back = PictureButton(QStringLiteral("go-previous"), QStyle::SP_ArrowBack, QStringLiteral("&Back a day"),
                           QStringLiteral("View previous day's thought"), this);
    m_ahead = PictureButton(QStringLiteral("go-next"), QStyle::SP_ArrowForward, QStringLiteral("&Ahead a day"),
                            QStringLiteral("View next day's thought"), this);
    m_close = PictureButton(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton, QStringLiteral("&Close"),
                            QStringLiteral("Exit from Thought of the Day"), this);
    m_return = new QPushButton(QStringLiteral("&Return to Thought of the Day"), this);
    m_return->setAutoDefault(false);
    m_return->hide();
    m_return->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    for (QToolButton* b : {m_paste, m_back, m_ahead, m_close})
        buttons->addWidget(b);
    buttons->addWidget(m_return);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(620, 440);

    for (const ThemeEntry& theme : m_themes)
        m_themeList->addItem(theme.name.left(kShownNameLength));

    connect(m_info, &QPushButton::clicked, this, &CThoughtDlg::ShowInformation);
    connect(m_return, &QPushButton::clicked, this, &CThoughtDlg::ReturnToThought);
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_page.Back())
            ShowPage();
    });
    connect(m_ahead, &QToolButton::clicked, this, [this] {
        if (m_page.Ahead())
            ShowPage();
    });
    connect(m_paste, &QToolButton::clicked, this, &CThoughtDlg::Paste);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);

    const int first = InitialThemeIndex(m_themes, m_store.Header().Theme());
    m_themeList->setCurrentIndex(first);
    ChangeTheme(first);
    connect(m_themeList, &QComboBox::currentIndexChanged, this, &CThoughtDlg::ChangeTheme);
    m_paste->setFocus();
}

void CThoughtDlg::ChangeTheme(int index)
{
    if (index < 0 || index >= m_themes.size())
        return;
    m_current = index;
    (void)StoreThemeChoice(m_store, m_themes[index].fileName);
    ShowPage();
}

void CThoughtDlg::ShowPage()
{
    m_text->clear();
    setWindowTitle(m_page.Caption());
    if (m_current < 0)
        return;
    std::optional<QByteArray> memo;
    if (ReadThemeRecord(m_programDirectory, m_themes[m_current].fileName, m_page.Key(), &memo) && memo)
        (void)ReadRtf(*m_text->document(), *memo);
    m_text->document()->setModified(false);
    m_text->moveCursor(QTextCursor::Start);
}

void CThoughtDlg::ShowInformation()
{
    m_page.ShowInformation();
    ShowPage();
    m_info->setEnabled(false);
    for (QToolButton* b : {m_back, m_ahead, m_paste, m_close}) {
        b->setEnabled(false);
        b->hide();
    }
    m_return->setEnabled(true);
    m_return->show();
}

void CThoughtDlg::ReturnToThought()
{
    m_page.ReturnToThought();
    ShowPage();
    m_return->setEnabled(false);
    m_return->hide();
    m_info->setEnabled(true);
    for (QToolButton* b : {m_back, m_ahead, m_paste, m_close}) {
        b->setEnabled(true);
        b->show();
    }
}

void CThoughtDlg::Paste()
{
    QTextCursor cursor = m_text->textCursor();
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::Document);
        m_text->setTextCursor(cursor);
    }
    QApplication::clipboard()->setMimeData(ThoughtMimeData(cursor.selection()));
    accept();
}
