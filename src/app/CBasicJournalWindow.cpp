/*
 * Opens a journal path as a window content that shows an empty read-only text view. The factory
 * turns the path into a header path and checks that it is a file before making the content. The
 * content answers the window's questions about title, path and closing, and turns down every
 * command.
 */
#include "app/CBasicJournalWindow.h"

#include "base/CUserPrompts.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTextEdit>

namespace {

class CBasicJournalWindow : public CJournalWindowContent
{
public:
    explicit CBasicJournalWindow(const QString& headerPath) : m_path(headerPath), m_view(new QTextEdit)
    {
        m_view->setReadOnly(true);
        m_view->setFrameShape(QFrame::NoFrame);
    }
    ~CBasicJournalWindow() override
    {
        // Until placed in a window, the content owns its widget.
        if (m_view && !m_view->parent())
            delete m_view;
    }

    QWidget* Widget() override { return m_view; }
    QString Title() const override
    {
        const QString day = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dddd MMMM d, yyyy"));
        // Both values go in with one arg call, so a "%2" in a file name is not taken for a
        // placeholder. Only the last suffix is dropped: "a.b.c" shows as "a.b".
        return QStringLiteral("%1 (%2)").arg(QFileInfo(m_path).completeBaseName(), day);
    }
    QString HeaderPath() const override { return m_path; }
    // The view is read-only, so there is nothing to save and closing is never refused.
    bool CloseJournal() override { return true; }
    bool HandlesCommand(int) const override { return false; }
    bool IsCommandEnabled(int) const override { return false; }
    void ExecuteCommand(int) override {}

private:
    QString m_path;
    // Turns null when a parent window deletes the view, which keeps the destructor from deleting
    // it twice.
    QPointer<QTextEdit> m_view;
};

} // namespace

std::unique_ptr<CJournalWindowContent> CBasicJournalWindowFactory::OpenJournal(const QString& path,
                                                                               CUserPrompts& prompts)
{
    const QString header = JournalHeaderPathFor(path);
    const QFileInfo fi(header);
    // A folder of that name fails here too, and the null result tells the caller that nothing was
    // opened.
    if (!fi.isFile()) {
        prompts.ShowMessage(QStringLiteral("File not found"));
        return nullptr;
    }
    return std::make_unique<CBasicJournalWindow>(fi.absoluteFilePath());
}
