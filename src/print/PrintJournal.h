#pragma once

#include "print/PrintOptions.h"
#include "topics/TopicFilter.h"
#include "topics/TopicSections.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CJournalDoc;
class CJournalStore;
class CPrintDialogs;
class CUserPrompts;
struct DamagedEntries;
class QPagedPaintDevice;
class QTextDocument;

// The topics' part in printing: the section filter applied to each entry (FilterTopicSections unless a test
// stands in for it) and the Mark Topics dialog behind the Topic List button (without one the button stays
// disabled).
struct PrintTopics
{
    // Keeps (exclude false) or leaves out (exclude true) the sections named in the filter text; removeHeadings
    // takes the headings out of what is kept.
    std::function<void(QTextDocument& text, const QString& filter, bool exclude, bool removeHeadings)> filter =
        FilterTopicSections;
    MarkTopicsChooser markTopics;
};

// Where a print run goes: the pages of a printer, preview or PDF file, or the text of a text file.
class CPrintTarget
{
public:
    virtual ~CPrintTarget() = default;
    // The printing window's lines below "to".
    virtual QString Where() const = 0;
    virtual QString WhereMore() const { return {}; }
    // The paged device of a page target; null for a text file.
    virtual QPagedPaintDevice* Device() { return nullptr; }
    // Just before the device is begun (at the first page): false when it cannot be.
    virtual bool BeforeBegin() { return true; }
    // Text files: the entry (date lines in place) and its separator appended.
    virtual bool AppendText(const QTextDocument&) { return false; }
};

// Text file targets: AppendEntryToTextFile for each entry.
std::unique_ptr<CPrintTarget> MakeTextFileTarget(const QString& path, int printTo);
// A PDF file of the given page layout at 1200 dots per inch, created (0600) at the first page only.
std::unique_ptr<CPrintTarget> MakePdfFileTarget(const QString& path, const QPageLayout& layout);
// A paged device that exists already (the printer, the preview's pages).
std::unique_ptr<CPrintTarget> MakeDeviceTarget(QPagedPaintDevice& device, const QString& where,
                                               const QString& whereMore);

// The page layout of a PDF when no printer says otherwise: US Letter where the locale measures in inches, else A4,
// portrait, no margins of its own.
QPageLayout DefaultPdfPageLayout();

// Appends the entry's plain text (CR LF line ends, UTF-8) and the separator of printTo to the file, creating it
// (0600) when missing. False when it cannot be opened; nothing is reported.
bool AppendEntryToTextFile(const QString& path, const QTextDocument& text, int printTo);

// The output name for a name chosen in the save dialog: kept when its extension already is extension in any case,
// else the extension replaced (or added) in the case given ("TXT", "pdf").
QString PrintOutputPath(const QString& chosen, const QString& extension);

// The journal's entries as the print run reads them: the store (its header and entries table), a scratch text to
// load each entry into, and how that text is emptied for loading (the document's ResetText).
struct PrintSource
{
    CJournalStore& store;
    QTextDocument& scratch;
    std::function<void(QTextDocument&)> resetText;
    QString currentKey; // the day in view, for PrintOptions::CurrentEntry
    // Opens the entries table to read only (the command line), not through the store as the program does.
    bool readOnly = false;
};

enum class PrintResult
{
    Printed,   // at least one entry went out
    Nothing,   // every entry of the range filtered to nothing: no page, no file
    NoEntries, // the range of days holds no entry; the user was told
    Cancelled, // stopped in the printing window; what was printed stays
    Failed,    // refused or failed; the user was told
};

// The print run over a chosen target (steps after the dialog and the output name): margins checked, the printing
// window, the entries of the range in date order, one loaded at a time. Damaged entries are passed over and told
// once at the end; damaged, when given, receives them.
PrintResult PrintEntries(const PrintSource& source, const PrintOptions& options, CPrintTarget& target,
                         CUserPrompts& prompts, const PrintTopics& topics, DamagedEntries* damaged = nullptr);

// Whether a print run of the options would print a page: an entry with text after the topic filter (Found), no
// record in the range of days (NoEntries), or records that all filter to nothing (None). A table that cannot be
// read counts as Found: the run itself tells what went wrong.
enum class PrintableEntries
{
    Found,
    None,
    NoEntries
};
PrintableEntries FindPrintableEntry(const PrintSource& source, const PrintOptions& options, const PrintTopics& topics);

// File > Print: the options, the target (output file name, or the current printer), the day in view saved, then
// the run. Nothing is printed when that save fails; the failure is shown as moving to another day shows it.
void PrintJournal(CJournalDoc& doc, CUserPrompts& prompts, CPrintDialogs& dialogs, const PrintTopics& topics);
// File > Print Preview: the options with "Print to" fixed to the printer, then the preview of those pages (also
// when the system has no printer). With nothing to print it says so instead; the preview's Print button runs
// File > Print.
void PrintPreview(CJournalDoc& doc, CUserPrompts& prompts, CPrintDialogs& dialogs, const PrintTopics& topics);
