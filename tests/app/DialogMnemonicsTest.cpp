// Every dialog's keyboard letters: no two controls of one dialog share one, and every check box, radio button and
// labelled field has one.
#include "app/CAboutBoxDlg.h"
#include "app/COptionsDlg.h"
#include "app/CStartupTipDlg.h"
#include "dates/CEnterTextDlg.h"
#include "doc/CJournalInfoDlg.h"
#include "doc/CJournalNameDlg.h"
#include "editor/CEntryFontDlg.h"
#include "editor/CFindReplaceDlg.h"
#include "editor/CObjectPropertiesDlg.h"
#include "locate/CLocateDlg.h"
#include "locate/CSearchResultsDlg.h"
#include "print/CPageSetupDlg.h"
#include "print/CPrintJournalDlg.h"
#include "print/PageSetup.h"
#include "print/PrintOptions.h"
#include "review/CJournalOverviewDlg.h"
#include "review/COnThisDayDlg.h"
#include "spell/CSpellCheckDlg.h"
#include "spell/SpellCheckSession.h"
#include "spell/SpellChecker.h"
#include "store/CJournalStore.h"
#include "store/CPasswordDlg.h"
#include "support/ScriptedPrompts.h"
#include "thought/CThoughtDlg.h"
#include "topics/CAddTopicDlg.h"
#include "topics/CBookmarksDlg.h"
#include "topics/CMarkTopicsDlg.h"
#include "topics/CTopicIdeasDlg.h"
#include "topics/CTopicListDlg.h"
#include "transfer/BackupMenuActions.h"
#include "transfer/CBackupDlg.h"
#include "transfer/CExportDlg.h"
#include "transfer/CForeignImportDlg.h"
#include "transfer/CImportDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The letter after a single '&' of text (lower case), or none.
QChar Mnemonic(const QString& text)
{
    // Stopping one short of the end keeps text.at(i + 1) in range: a lone '&' as the last
    // character names no letter, and empty text skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // Qt draws "&&" as a literal ampersand, so both characters are passed over, one here and
        // one by the loop's own step. In "A && &B" the pair at 2 and 3 is skipped and the '&' at 5
        // gives 'b'.
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

// What is wrong with the dialog's letters: each clash and each control without a letter.
QStringList MnemonicFaults(const QWidget& dialog)
{
    QStringList faults;
    // Maps a letter to the text of the control that took it first. It lives for one call, so two
    // dialogs may use the same letter.
    QMap<QChar, QString> taken;
    // needsOne decides just whether a missing letter is a fault. A letter that is present is
    // compared either way, so a push button may go without one but may not share one.
    const auto take = [&](const QString& text, bool needsOne) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull()) {
            if (needsOne)
                faults << QStringLiteral("no letter: \"%1\"").arg(text);
            return;
        }
        // The first holder stays in the map and later ones are reported against it: "&Find",
        // "&Font" and "&File" give two faults, both naming "&Find". The two-argument arg() fills
        // %2 and %3 in one pass, so a percent sign in the first text is not taken for a place
        // marker.
        if (taken.contains(letter))
            faults << QStringLiteral("'%1' of \"%2\" and \"%3\"").arg(letter).arg(taken[letter], text);
        else
            taken.insert(letter, text);
    };
    // findChildren searches the whole tree, so buttons nested in group boxes or button boxes count
    // too. A button without text has nowhere to carry a letter and is passed over.
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            take(b->text(), qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b));
    // A label names a field it gives the keyboard to; one beside a plain value is no control.
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        if (l->buddy() && (l->buddy()->focusPolicy() & Qt::TabFocus))
            take(l->text(), true);
    // A checkable group box is switched through its title, as a check box is, so it needs a
    // letter. The title of a plain group box is not looked at, not even for a clash.
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (g->isCheckable())
            take(g->title(), true);
    return faults;
}

// Stands in for the font chooser that the Page Setup dialog takes by pointer; it answers that no
// font was chosen.
class ScriptedFonts : public CFontSpecChooser
{
public:
    std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
};

TEST(DialogMnemonics, EveryDialogGivesEachControlALetterOfItsOwn)
{
    // Declared first, so destroyed last: the settings, the store and the spelling session, which
    // are given paths in this folder, go before it is removed.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    CJournalStore store(prompts);
    ASSERT_TRUE(store.CreateJournal(dir.filePath(QStringLiteral("diary.qlb"))));
    ScriptedFonts fonts;
    const QString themes = qEnvironmentVariable("QUILLORA_DATA_DIR");
    const QString spellData = QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell");
    SpellChecker checker{{spellData + "/test.aff", spellData + "/test.dic"}};
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("Teh cat"));
    SpellCheckSession session(*editor.document(), checker, dir.filePath(QStringLiteral("user.tlx")));

    const std::vector<ReviewDay> noDays;
    // An entry holds a function that builds the dialog, not the dialog itself, so the loop has one
    // of them at a time. Those with [&] refer to the locals above and must run before the test
    // returns. Find and Replace are separate entries because one class serves both, told apart by
    // its Kind. A new dialog is covered once it has an entry here.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"About", [] { return std::make_unique<CAboutBoxDlg>(); }},
        {"Options", [] { return std::make_unique<COptionsDlg>(); }},
        {"Tip of the Day",
         [&] { return std::make_unique<CStartupTipDlg>(settings, dir.filePath("tips.txt"), prompts); }},
        {"Enter text", [] { return std::make_unique<CEnterTextDlg>(); }},
        {"Journal information", [] { return std::make_unique<CJournalInfoDlg>(JournalInfo{}); }},
        {"Journal name", [&] { return std::make_unique<CJournalNameDlg>(prompts); }},
        {"Font", [] { return std::make_unique<CEntryFontDlg>(FontChoice{}); }},
        {"Find", [] { return std::make_unique<CFindReplaceDlg>(CFindReplaceDlg::Kind::Find, FindOptions{}); }},
        {"Replace", [] { return std::make_unique<CFindReplaceDlg>(CFindReplaceDlg::Kind::Replace, FindOptions{}); }},
        {"Object properties", [] { return std::make_unique<CObjectPropertiesDlg>(QSizeF(100, 100), QSizeF(50, 50)); }},
        {"Locate", [&] { return std::make_unique<CLocateDlg>(prompts); }},
        {"Search Results", [&] { return std::make_unique<CSearchResultsDlg>(dir.filePath("QRS}{1.dbf")); }},
        {"Page Setup",
         [&] { return std::make_unique<CPageSetupDlg>(PageSetupValues{}, prompts, &fonts, std::function<void()>{}); }},
        {"Print", [&] { return std::make_unique<CPrintJournalDlg>(PrintOptions{}, PrintDialogContext{}, prompts); }},
        {"Spelling", [&] { return std::make_unique<CSpellCheckDlg>(editor, session); }},
        {"Password", [] { return std::make_unique<CPasswordDlg>(); }},
        {"Thought of the Day", [&] { return std::make_unique<CThoughtDlg>(FindThemes(themes), store, themes, 1, 1); }},
        {"Add topic", [] { return std::make_unique<CAddTopicDlg>(false); }},
        {"Bookmarks", [&] { return std::make_unique<CBookmarksDlg>(prompts); }},
        {"Mark Topics", [] { return std::make_unique<CMarkTopicsDlg>(QStringList{QStringLiteral("Home")}); }},
        {"Topic ideas", [&] { return std::make_unique<CTopicIdeasDlg>(themes); }},
        {"Topic List", [&] { return std::make_unique<CTopicListDlg>(prompts, themes); }},
        {"Backup", [] { return std::make_unique<CBackupDlg>(BackupChoice{}); }},
        {"Export", [&] { return std::make_unique<CExportDlg>(prompts, true, MarkTopicsFn{}); }},
        {"Import", [] { return std::make_unique<CImportDlg>(); }},
        {"Import from another program", [&] { return std::make_unique<CForeignImportDlg>(prompts); }},
        {"Journal overview",
         [&] { return std::make_unique<CJournalOverviewDlg>(noDays, JournalFigures{}, JournalDate(2024, 5, 3)); }},
        {"On this day",
         [] { return std::make_unique<COnThisDayDlg>(JournalDate(2024, 5, 3), std::vector<OnThisDayEntry>{}); }},
    };
    for (const auto& [name, make] : dialogs) {
        // The dialog is not shown: the letters are read as the constructor leaves them, and hidden
        // controls count as well.
        const std::unique_ptr<QWidget> dialog = make();
        const QStringList faults = MnemonicFaults(*dialog);
        // EXPECT rather than ASSERT, so that one run reports the faults of all the dialogs.
        EXPECT_TRUE(faults.isEmpty()) << name << ": " << faults.join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
