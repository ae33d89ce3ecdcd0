/*
 * Shows one page of a theme at a time and hands the chosen text to the caller. m_current says
 * which theme and m_page which record of it; ShowPage reads that record and fills the text area,
 * and whatever changes either of the two calls it afterwards. The information page is a second
 * mode in which the day buttons, Paste and Close give way to the Return button. Paste ends the
 * dialog as accepted with the text in m_pasted and on the clipboard, Close as rejected.
 */
#include "thought/CThoughtDlg.h"

#include "base/CCaptionButton.h"
#include "rtf/EntryPictures.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "thought/ThoughtOfTheDay.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// At most this many characters of a theme's name are listed.
constexpr int kShownNameLength = 100;

} // namespace

// The store is held by reference and must outlive the dialog; the theme list is a copy.
CThoughtDlg::CThoughtDlg(const QList<ThemeEntry>& themes, CJournalStore& store, const QString& programDirectory,
                         int month, int day, QWidget* parent)
    : QDialog(parent), m_themes(themes), m_store(store), m_programDirectory(programDirectory), m_page(month, day)
{
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Theme:"), this);
    m_themeList = new QComboBox(this);
    // The list's width follows from 24 characters, not from the longest name, so a long theme name
    // cannot widen the dialog.
    m_themeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_themeList->setMinimumContentsLength(24);
    label->setBuddy(m_themeList);
    m_info = new QPushButton(QStringLiteral("&Info"), this);
    // In a QDialog push buttons are auto-default, so one with the focus would take over the Return
    // key; this is turned off for the buttons here to leave it to Paste.
    m_info->setAutoDefault(false);
    top->addWidget(label);
    top->addWidget(m_themeList, 1);
    top->addWidget(m_info);

    m_text = new QTextEdit(this);
    m_text->setAcceptRichText(true);
    m_text->setAccessibleName(QStringLiteral("Thought"));

    auto button = [this](const char* themeIcon, QStyle::StandardPixmap fallback, const char* caption,
                         const char* description) {
        auto* b = new CCaptionButton(QString::fromUtf8(caption), QString::fromUtf8(description),
                                     CaptionButtonPicture(*this, themeIcon, fallback), this);
        b->setAutoDefault(false);
        return b;
    };
    m_paste = button("edit-paste", QStyle::SP_DialogApplyButton, "&Paste", "Paste all or selected text into journal");
    m_back = button("go-previous", QStyle::SP_ArrowBack, "&Back a day", "View previous day's thought");
    m_ahead = button("go-next", QStyle::SP_ArrowForward, "&Ahead a day", "View next day's thought");
    m_close = button("window-close", QStyle::SP_DialogCloseButton, "&Close", "Exit from Thought of the Day");
    m_return = new QPushButton(QStringLiteral("&Return to Thought of the Day"), this);
    m_return->setAutoDefault(false);
    m_return->hide();
    m_return->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    for (CCaptionButton* b : {m_paste, m_back, m_ahead, m_close})
        buttons->addWidget(b);
    buttons->addWidget(m_return);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    // Sized from the font, so that large fonts and scaled screens get room to match.
    const QFontMetrics metrics(font());
    // 88 average characters by 26 lines, unless the controls need more: at 7 and 16 pixels that is
    // 616 by 416.
    resize(std::max(sizeHint().width(), metrics.averageCharWidth() * 88),
           std::max(sizeHint().height(), metrics.lineSpacing() * 26));

    // Items go in in the order of m_themes, so an index in the list is an index there. The name is
    // shortened for display only.
    for (const ThemeEntry& theme : m_themes)
        m_themeList->addItem(theme.name.left(kShownNameLength));

    connect(m_info, &QPushButton::clicked, this, &CThoughtDlg::ShowInformation);
    connect(m_return, &QPushButton::clicked, this, &CThoughtDlg::ReturnToThought);
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_page.Back())
            ShowPage();
    });
    connect(m_ahead, &QPushButton::clicked, this, [this] {
        if (m_page.Ahead())
            ShowPage();
    });
    connect(m_paste, &QPushButton::clicked, this, &CThoughtDlg::Paste);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    const int first = InitialThemeIndex(m_themes, m_store.Header().Theme());
    m_themeList->setCurrentIndex(first);
    // Called directly because setCurrentIndex signals nothing when the index is already the
    // current one, as 0 is once items have been added.
    ChangeTheme(first);
    // Connected only now: adding the first item already changes the current index, and an earlier
    // connection would store that theme in the journal before its own choice had been read.
    connect(m_themeList, &QComboBox::currentIndexChanged, this, &CThoughtDlg::ChangeTheme);
    m_paste->setDefault(true); // Return pastes, as the focus on Paste promises
    m_paste->setFocus();
}

void CThoughtDlg::SetPasteAllowed(bool allowed)
{
    m_pasteAllowed = allowed;
    // While the information page is up Paste stays disabled, and ReturnToThought applies
    // m_pasteAllowed later. isHidden is used rather than isVisible, which is also false for a
    // button on display in a dialog not yet shown.
    m_paste->setEnabled(allowed && m_return->isHidden());
    m_paste->setDefault(allowed);
    if (!allowed)
        m_close->setFocus();
}

// m_page is left alone, so the new theme opens at the same day, or at its information page if that
// is in view. An index outside the list, such as -1 for an empty one, changes nothing. A failure
// to store the choice is ignored and the theme is shown all the same.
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
    // The text was cleared above, so a failed read or a day without a record leaves an empty page,
    // not the previous thought.
    if (ReadThemeRecord(m_programDirectory, m_themes[m_current].fileName, m_page.Key(), &memo) && memo) {
        (void)ReadRtf(*m_text->document(), *memo);
        DecodeEntryPictures(*m_text->document()); // shown here and now
    }
    // Filling the document marks it as modified, so the flag is cleared after loading.
    m_text->document()->setModified(false);
    m_text->moveCursor(QTextCursor::Start);
}

// The page is switched before it is drawn, since ShowPage takes the key from m_page. The theme
// list stays usable in this mode.
void CThoughtDlg::ShowInformation()
{
    m_page.ShowInformation();
    ShowPage();
    m_info->setEnabled(false);
    for (CCaptionButton* b : {m_back, m_ahead, m_paste, m_close}) {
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
    for (CCaptionButton* b : {m_back, m_ahead, m_paste, m_close}) {
        // Paste comes back only if allowed, which also covers a SetPasteAllowed call made while
        // the information page was up.
        b->setEnabled(b != m_paste || m_pasteAllowed);
        b->show();
    }
}

void CThoughtDlg::Paste()
{
    if (!m_pasteAllowed)
        return;
    QTextCursor cursor = m_text->textCursor();
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::Document);
        // textCursor returns a copy, so the selection has to be set back for the text area to show
        // it.
        m_text->setTextCursor(cursor);
    }
    // Kept in a member so that the caller can still read it through Pasted after the dialog has
    // closed.
    m_pasted = cursor.selection();
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(ThoughtMimeData(m_pasted));
    accept();
}
