/*
 * Carries out the Print and Print Preview commands. Both go through PrintEntries, which walks the
 * entries table, loads each entry into one scratch text, filters it, puts the date lines in front
 * and hands it to a page printer or a text file. A CPrintTarget hides which kind of output is
 * meant; its Device decides between the two paths. FindPrintableEntry makes the same walk without
 * output, so that a preview with no page is never opened. The scratch text and the store's entries
 * table are shared with the document, so a run has to empty the one and close the other before it
 * returns. The day in view must be saved first, because entries are read from the table.
 */
#include "print/PrintJournal.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "doc/CJournalDoc.h"
#include "print/PageSetup.h"
#include "print/PrintDialogs.h"
#include "print/PrintEngine.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

// Qt applies these permissions only when the open creates the file; one that exists keeps its own.
// Removing an old PDF or text file before the run therefore also makes the new one start with
// these.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int kPdfResolution = 1200;

const char kSideMarginsOverlap[] = "The left and right margins you have selected overlap.  Please adjust them with "
                                   "the 'File, Page setup' command.";
const char kTopBottomMarginsOverlap[] = "The top and bottom margins you have selected overlap.  Please adjust them "
                                        "with the 'File, Page setup' command.";
const char kNoPrinter[] = "You need to select a printer.";
const char kCouldNotStart[] = "Could not start print job.";
const char kNothingToPrint[] = "There is nothing to print.";

QString NameInCapitals(const QString& path)
{
    QString name = FileNamePart(path);
    return UpperCaseText(name);
}

// For prompts that show no printing window.
class NoPrintingWindow : public CPrintingWindow
{
public:
    void SetLine(int, const QString&) override {}
    void ProcessInput() override {}
    // A run without a window cannot be stopped by the user and goes on to the end of its range.
    bool Cancelled() const override { return false; }
};

// Leaves Device at null, which is what sends PrintEntries down its text branch. No file stays open
// between entries: each AppendText opens, appends and closes.
class TextFileTarget : public CPrintTarget
{
public:
    TextFileTarget(const QString& path, int printTo) : m_path(path), m_printTo(printTo) {}
    QString Where() const override { return NameInCapitals(m_path); }
    bool AppendText(const QTextDocument& text) override { return AppendEntryToTextFile(m_path, text, m_printTo); }

private:
    QString m_path;
    int m_printTo;
};

// The writer is set up on a file that is not open yet. BeforeBegin opens it when the first page is
// about to start, so a run that finds nothing to print creates no file. m_file must stay declared
// before m_writer: the writer holds its address, and members are destroyed in reverse order.
class PdfFileTarget : public CPrintTarget
{
public:
    PdfFileTarget(const QString& path, const QPageLayout& layout) : m_file(path), m_writer(&m_file)
    {
        m_writer.setResolution(kPdfResolution);
        m_writer.setPageLayout(layout);
        m_writer.setTitle(QStringLiteral("Journal"));
        m_writer.setCreator(QStringLiteral("Quillora"));
    }
    QString Where() const override { return NameInCapitals(m_file.fileName()); }
    QPagedPaintDevice* Device() override { return &m_writer; }
    bool BeforeBegin() override { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly); }

private:
    QFile m_file;
    QPdfWriter m_writer;
};

// Borrows the device, which must outlive the target.
class DeviceTarget : public CPrintTarget
{
public:
    DeviceTarget(QPagedPaintDevice& device, const QString& where, const QString& whereMore)
        : m_device(device), m_where(where), m_whereMore(whereMore)
    {}
    QString Where() const override { return m_where; }
    QString WhereMore() const override { return m_whereMore; }
    QPagedPaintDevice* Device() override { return &m_device; }

private:
    QPagedPaintDevice& m_device;
    QString m_where;
    QString m_whereMore;
};

// Asks before an existing output file is replaced, then removes it so that the file holds this run only.
bool ClearOutputFile(const QString& path, CUserPrompts& prompts)
{
    // exists() follows links and is false for a link whose target is missing. The second test
    // catches such a link, so that it too is asked about and removed instead of being written
    // through.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (!prompts.ConfirmYesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(FileNamePart(path)),
                              CUserPrompts::Icon::Exclamation))
        return false;
    if (!QFile::remove(path)) {
        prompts.ShowMessage(QStringLiteral("%1 could not be replaced.").arg(FileNamePart(path)));
        return false;
    }
    return true;
}

// An empty result stands for a cancelled dialog, a refused replacement and a failed removal alike;
// the caller just stops. The check for an existing file is made on the name after its extension is
// settled: choosing "diary.txt" for a PDF asks about "diary.pdf".
QString AskOutputFile(CJournalDoc& doc, CUserPrompts& prompts, bool pdf)
{
    const QString folder = QFileInfo(doc.Store().BasePath()).absolutePath();
    const QString chosen =
        prompts.SaveFileName(QStringLiteral("Output file name?"), folder,
                             pdf ? QStringLiteral("PDF file (*.pdf)") : QStringLiteral("Text file (*.txt)"));
    if (chosen.isEmpty())
        return {};
    const QString path = PrintOutputPath(chosen, pdf ? QStringLiteral("pdf") : QStringLiteral("TXT"));
    return ClearOutputFile(path, prompts) ? path : QString();
}

// The reset function holds doc by reference, so the source must not outlive it. The current key is
// fixed at the time of the call, hence the callers save the document first. Scratch() must not be
// null here. readOnly stays false: these runs use the store's own table.
PrintSource SourceOf(CJournalDoc& doc)
{
    return PrintSource{doc.Store(), *doc.Scratch(), [&doc](QTextDocument& text) { doc.ResetText(text); },
                       FormatDateKey(doc.CurrentDay())};
}

// Bounds of the walk: the day in view only, a range of days, or (empty bounds) the whole journal; any is false
// when no day can be in them.
struct WalkBounds
{
    QString from;
    QString to;
    bool any = true;
};

// Days are compared by their keys as strings, so the order of keys has to be the order of dates. A
// range whose start lies after its end gives any = false, and no walk is made.
WalkBounds BoundsOf(const PrintOptions& options, const QString& currentKey)
{
    WalkBounds bounds;
    switch (options.what) {
    case PrintOptions::CurrentEntry:
        bounds.from = bounds.to = currentKey;
        // Without this test an empty key would reach the walk as empty bounds, which mean the
        // whole journal.
        bounds.any = !currentKey.isEmpty();
        break;
    case PrintOptions::DateRange:
        bounds.from = FormatDateKey(options.startDate);
        bounds.to = FormatDateKey(options.endDate);
        // Both keys must be there for the same reason: an empty one would open the range on its
        // side.
        bounds.any = !bounds.from.isEmpty() && !bounds.to.isEmpty() && bounds.from <= bounds.to;
        break;
    default:
        break;
    }
    return bounds;
}

// Changes the text in place. The text must not have its date lines yet, or they would be filtered
// along with the entry.
void FilterEntry(QTextDocument& text, const PrintOptions& options, const PrintTopics& topics)
{
    if (!topics.filter)
        return;
    const bool removeHeadings = !options.printTopicNames;
    switch (options.topicMode) {
    case PrintOptions::OnlyTopics:
        topics.filter(text, options.topicFilter, false, removeHeadings);
        break;
    case PrintOptions::ExceptTopics:
        topics.filter(text, options.topicFilter, true, removeHeadings);
        break;
    default:
        // Printing all text still goes through the filter: leaving out no named section keeps
        // everything, while the headings can still be taken out.
        topics.filter(text, QString(), true, removeHeadings);
        break;
    }
}

} // namespace

std::unique_ptr<CPrintTarget> MakeTextFileTarget(const QString& path, int printTo)
{
    return std::make_unique<TextFileTarget>(path, printTo);
}

std::unique_ptr<CPrintTarget> MakePdfFileTarget(const QString& path, const QPageLayout& layout)
{
    return std::make_unique<PdfFileTarget>(path, layout);
}

std::unique_ptr<CPrintTarget> MakeDeviceTarget(QPagedPaintDevice& device, const QString& where,
                                               const QString& whereMore)
{
    return std::make_unique<DeviceTarget>(device, where, whereMore);
}

QPageLayout DefaultPdfPageLayout()
{
    // Only the US system counts as inches here; a locale with the UK imperial system gets A4.
    const bool inches = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

bool AppendEntryToTextFile(const QString& path, const QTextDocument& text, int printTo)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return false;
    QByteArray bytes = EntryPlainText(text).toUtf8();
    // The dashes carry no line end of their own: the empty line that InsertDateText puts before
    // the next date ends that line.
    switch (printTo) {
    case PrintOptions::TextFormFeeds:
        bytes += "\r\n\f";
        break;
    case PrintOptions::TextLines:
        bytes += "\r\n" + QByteArray(41, '-');
        break;
    default:
        bytes += "\r\n\r\n";
        break;
    }
    // The count returned by write may cover no more than Qt's buffer. A full disk can show up only
    // when close flushes it, so the error is read after closing.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

QString PrintOutputPath(const QString& chosen, const QString& extension)
{
    // For "Diary.Pdf" and "pdf" the dot is at 5, the rest from 6 is "Pdf", and the name is kept as
    // typed. A negative position means there is no extension to compare.
    const qsizetype dot = FindExtensionDot(chosen);
    if (dot >= 0 && QStringView(chosen).mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    return ChangeExtension(chosen, extension);
}

// The result starts as Nothing, becomes Printed with the first entry that goes out, and can later
// be overwritten by Cancelled or Failed, even though earlier entries were printed. The returns
// before the walk leave the scratch text as it was.
PrintResult PrintEntries(const PrintSource& source, const PrintOptions& options, CPrintTarget& target,
                         CUserPrompts& prompts, const PrintTopics& topics, DamagedEntries* damagedOut)
{
    const JournalHeader& header = source.store.Header();
    std::unique_ptr<CJournalPagePrinter> pages;
    if (QPagedPaintDevice* device = target.Device()) {
        pages = std::make_unique<CJournalPagePrinter>(header, *device, options.startingPage, options.newPagePerDay);
        pages->SetBeforeBegin([&target] { return target.BeforeBegin(); });
        // The margins are checked before the printing window opens and before any table is
        // touched, so refusing them leaves nothing to undo.
        switch (pages->Prepare()) {
        case CJournalPagePrinter::Setup::SideMarginsOverlap:
            prompts.ShowMessage(QString::fromLatin1(kSideMarginsOverlap));
            return PrintResult::Failed;
        case CJournalPagePrinter::Setup::TopBottomOverlap:
            prompts.ShowMessage(QString::fromLatin1(kTopBottomMarginsOverlap));
            return PrintResult::Failed;
        case CJournalPagePrinter::Setup::Ok:
            break;
        }
    }

    std::unique_ptr<CPrintingWindow> window = prompts.OpenPrinting();
    if (!window)
        window = std::make_unique<NoPrintingWindow>();
    window->SetLine(0, QStringLiteral("Journal"));
    window->SetLine(1, target.Where());
    window->SetLine(2, target.WhereMore());

    std::unique_ptr<EntriesTable> ownTable;
    // A read-only run has a table of its own, closed at the end. Otherwise the store's table is
    // opened, and ownTable stays null; that null tells the two cases apart from here on.
    if (source.readOnly) {
        auto opened = source.store.OpenEntriesForReading();
        if (opened.ok())
            ownTable = std::move(opened).value();
    }
    if (source.readOnly ? !ownTable : !source.store.OpenEntriesTable()) {
        prompts.ShowMessage(QStringLiteral("The journal's entries could not be read."));
        return PrintResult::Failed;
    }
    EntriesTable& table = ownTable ? *ownTable : *source.store.Entries();
    const WalkBounds bounds = BoundsOf(options, source.currentKey);
    const QString& from = bounds.from;
    const QString& to = bounds.to;
    const bool any = bounds.any;

    QTextDocument& text = source.scratch;
    // Kept so that the shared scratch text gets its own margin back after being laid out for a
    // page.
    const qreal margin = text.documentMargin();
    if (pages)
        pages->PrepareText(text);
    PrintResult result = PrintResult::Nothing;
    bool readFailed = false;
    bool anyRecord = false;
    DamagedEntries damaged;
    if (any) {
        const xbase::Status walked = table.Walk(
            [&](const QString& key) {
                anyRecord = true;
                xbase::Result<QByteArray> memo = table.CurrentEntry();
                if (!memo.ok()) {
                    // One damaged record does not end the run: true goes on to the next day. Any
                    // other read error returns false, which stops the walk.
                    if (memo.status().code() == xbase::StatusCode::Damaged) {
                        damaged.Add(key); // passed over, not even its date printed
                        return true;
                    }
                    readFailed = true;
                    return false;
                }
                source.resetText(text);
                if (!memo->isEmpty())
                    (void)ReadRtf(text, *memo); // a damaged entry prints as far as it reads
                // The filter runs before the test for emptiness because it can leave nothing of an
                // entry. Both come before PlaceEntry, so that such a day starts no page.
                FilterEntry(text, options, topics);
                if (EntryIsEmpty(text))
                    return true; // nothing of this day is printed, not even its date
                // Input is processed first so that a press of Cancel is seen by the next line.
                // This happens between entries only, so an entry once begun is printed whole.
                window->ProcessInput();
                if (window->Cancelled()) {
                    result = PrintResult::Cancelled;
                    return false;
                }
                QString day;
                window->SetLine(3, FormatDisplayDate(day, key, kTitleDisplayFormat));
                if (pages) {
                    // The place has to be known before the date lines are inserted: an entry
                    // following another on its page gets two empty lines above its date, one at
                    // the top of a page gets one.
                    const CJournalPagePrinter::Placement placement = pages->PlaceEntry();
                    if (placement == CJournalPagePrinter::Placement::Failed) {
                        prompts.ShowMessage(QString::fromLatin1(kCouldNotStart));
                        result = PrintResult::Failed;
                        return false;
                    }
                    InsertDateText(text, header, key, placement == CJournalPagePrinter::Placement::SamePage);
                    DecodeEntryPictures(text); // a page needs the pixels; a text file does not
                    pages->PrintText(text);
                } else {
                    InsertDateText(text, header, key, false);
                    (void)target.AppendText(text); // an entry that cannot be written is missing; the run goes on
                }
                result = PrintResult::Printed;
                return true;
            },
            from, to);
        if (!walked.ok())
            readFailed = true;
    }
    // Finish is called after a cancelled or failed walk too, to end what was begun. Its failure
    // changes only Printed, so a cancelled run stays Cancelled and a failure already shown is not
    // shown twice.
    if (pages && !pages->Finish() && result == PrintResult::Printed) {
        prompts.ShowMessage(QString::fromLatin1(kCouldNotStart));
        result = PrintResult::Failed;
    }
    if (ownTable)
        (void)ownTable->Close();
    else
        (void)source.store.CloseEntriesTable();
    // Emptied first: each of these lays the whole text out again.
    source.resetText(text);
    // The layout must let go of the device: the scratch text belongs to the document and lives on,
    // while a PDF writer is gone with its target.
    text.documentLayout()->setPaintDevice(nullptr);
    text.setTextWidth(-1);
    text.setDocumentMargin(margin);
    // Records that were damaged or filtered to nothing still count as records, so the message
    // appears only when the range truly holds none. After a read failure that cannot be known, and
    // the message below is shown instead.
    if (options.what == PrintOptions::DateRange && any && !anyRecord && !readFailed) {
        prompts.ShowMessage(NoEntriesBetweenText(from, to));
        result = PrintResult::NoEntries;
    }
    if (readFailed && result != PrintResult::Failed)
        prompts.ShowMessage(QStringLiteral("Some entries of the journal could not be read and were not printed."));
    if (damaged.Any())
        prompts.ShowMessage(damaged.Summary());
    // Assigned even when nothing was damaged, which clears what the caller's object held before.
    if (damagedOut)
        *damagedOut = damaged;
    return result;
}

void PrintJournal(CJournalDoc& doc, CUserPrompts& prompts, CPrintDialogs& dialogs, const PrintTopics& topics)
{
    PrintOptions options;
    PrintDialogContext context;
    // The margins can be changed while the print dialog is open. The run builds its page layout
    // only afterwards, so it works with the new ones.
    context.pageSetup = [&] { (void)EditPageSetup(doc.Store(), dialogs); };
    if (topics.markTopics)
        context.topicList = [&] { return BuildTopicFilterText(TopicFilePath(doc.Store()), topics.markTopics); };
    if (!dialogs.EditPrintOptions(options, context))
        return;

    std::unique_ptr<CPrintTarget> target;
    if (options.IsTextTarget() || options.printTo == PrintOptions::PdfFile) {
        const bool pdf = options.printTo == PrintOptions::PdfFile;
        const QString path = AskOutputFile(doc, prompts, pdf);
        if (path.isEmpty())
            return;
        if (pdf) {
            QPagedPaintDevice* printer = dialogs.Printers().Printer();
            // Only the paper, orientation and margins are taken from the printer; nothing is sent
            // to it.
            target = MakePdfFileTarget(path, printer ? printer->pageLayout() : DefaultPdfPageLayout());
        } else {
            target = MakeTextFileTarget(path, options.printTo);
        }
    } else {
        CPrinterAccess& printers = dialogs.Printers();
        QPagedPaintDevice* printer = printers.Printer();
        if (!printer) {
            prompts.ShowMessage(QString::fromLatin1(kNoPrinter));
            return;
        }
        target = MakeDeviceTarget(*printer, printers.PrinterName(), printers.PrinterWhere());
    }
    // The walk reads stored records, so unsaved typing in the day in view would be missing from
    // the output without this.
    if (!doc.OnSaveDocument(prompts))
        return;
    (void)PrintEntries(SourceOf(doc), options, *target, prompts, topics);
}

// Loading, filtering and the test for emptiness have to match those of PrintEntries, or the
// preview would open without a page or be refused wrongly. The walk stops at the first entry with
// text left.
PrintableEntries FindPrintableEntry(const PrintSource& source, const PrintOptions& options, const PrintTopics& topics)
{
    const WalkBounds bounds = BoundsOf(options, source.currentKey);
    if (!bounds.any)
        return PrintableEntries::None;
    std::unique_ptr<EntriesTable> ownTable;
    if (source.readOnly) {
        auto opened = source.store.OpenEntriesForReading();
        if (!opened.ok())
            return PrintableEntries::Found; // the print run tells what went wrong
        ownTable = std::move(opened).value();
    } else if (!source.store.OpenEntriesTable()) {
        return PrintableEntries::Found;
    }
    EntriesTable& table = ownTable ? *ownTable : *source.store.Entries();
    QTextDocument& text = source.scratch;
    bool anyRecord = false;
    bool found = false;
    const xbase::Status walked = table.Walk(
        [&](const QString&) {
            anyRecord = true;
            const xbase::Result<QByteArray> memo = table.CurrentEntry();
            // Passed over, but already counted as a record, so a range holding only such days
            // gives None and not NoEntries.
            if (!memo.ok())
                return true;
            source.resetText(text);
            if (!memo->isEmpty())
                (void)ReadRtf(text, *memo);
            FilterEntry(text, options, topics);
            found = !EntryIsEmpty(text);
            return !found;
        },
        bounds.from, bounds.to);
    source.resetText(text);
    if (ownTable)
        (void)ownTable->Close();
    else
        (void)source.store.CloseEntriesTable();
    if (found || !walked.ok())
        return PrintableEntries::Found;
    // A range with three records that all filter to nothing gives None; a range without records
    // gives NoEntries. For the current entry or the whole journal, finding no record is None as
    // well.
    return anyRecord || options.what != PrintOptions::DateRange ? PrintableEntries::None : PrintableEntries::NoEntries;
}

void PrintPreview(CJournalDoc& doc, CUserPrompts& prompts, CPrintDialogs& dialogs, const PrintTopics& topics)
{
    PrintOptions options;
    PrintDialogContext context;
    context.printerOnly = true;
    context.pageSetup = [&] { (void)EditPageSetup(doc.Store(), dialogs); };
    if (topics.markTopics)
        context.topicList = [&] { return BuildTopicFilterText(TopicFilePath(doc.Store()), topics.markTopics); };
    if (!dialogs.EditPrintOptions(options, context))
        return;
    // Set whatever the dialog returned, since the preview paints pages.
    options.printTo = PrintOptions::Printer;
    // Looking at the pages needs no printer: without one they are laid out on the session's default paper.
    CPrinterAccess& printers = dialogs.Printers();
    if (!doc.OnSaveDocument(prompts))
        return;
    // A preview of no page is no preview: it says why instead.
    switch (FindPrintableEntry(SourceOf(doc), options, topics)) {
    case PrintableEntries::NoEntries: {
        // The empty key does no harm: NoEntries comes only from a range of days, whose bounds do
        // not use the current key.
        const WalkBounds bounds = BoundsOf(options, QString());
        prompts.ShowMessage(NoEntriesBetweenText(bounds.from, bounds.to));
        return;
    }
    case PrintableEntries::None:
        prompts.ShowMessage(QString::fromLatin1(kNothingToPrint));
        return;
    case PrintableEntries::Found:
        break;
    }
    const QString name = printers.PrinterName();
    const QString where = printers.PrinterWhere();
    // Qt asks for the pages again when the preview's paper or orientation changes. Each request is
    // a complete run with a new target and a freshly read source, so PrintEntries must leave the
    // table and the scratch text ready for the next one.
    const bool printAsked = dialogs.ShowPreview([&](QPagedPaintDevice& device) {
        const std::unique_ptr<CPrintTarget> target = MakeDeviceTarget(device, name, where);
        (void)PrintEntries(SourceOf(doc), options, *target, prompts, topics);
    });
    // Runs once the preview has closed. The options are asked for again; those of the preview are
    // not carried over.
    if (printAsked)
        PrintJournal(doc, prompts, dialogs, topics);
}
