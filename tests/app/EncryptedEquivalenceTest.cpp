// Ten years of entries, once unencrypted and once the same journal encrypted: Locate, printing to a PDF and to a
// text file, export and the calendar's marks give the same results on both.
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "locate/LocateSearch.h"
#include "locate/LocateTestJournal.h"
#include "locate/SearchResultTable.h"
#include "print/PrintJournal.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/ExportFiles.h"
#include "transfer/TransferDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

// Builds one journal of random entries per suite, copies its closed files and encrypts the copy,
// so the two hold the same entries by construction. Each test then opens both afresh, runs the
// same operation on the plain one and on the encrypted one, and compares the two results.
// Alongside equality the tests check that the plain result is not empty or tiny, since two empty
// results would also be equal. The two folders are shared by all the tests, while exports and
// printouts go to a folder that each test has for itself.
const QString kPassword = QStringLiteral("lantern");
// Day numbers run from 0 to 3649, which is 1 January 2010 to 29 December 2019 with the leap days
// of 2012 and 2016. The date ranges in the tests below must stay inside this span to find
// anything.
constexpr int kDays = 3650;
const JournalDate kFirst(2010, 1, 1);

// An entry of words drawn at random: some bold or italic, some outside Windows-1252, now and then a topic heading,
// and the rarer words that the searches below look for.
QByteArray EntryRtf(std::mt19937& random)
{
    // Thirty-six words, split at single spaces. A space at the end of the last piece would add an
    // empty word to the list, because split keeps empty parts by default.
    static const QStringList words =
        QStringLiteral("morning the rain and river walked along past old mill children garden roses bees lunch "
                       "town bread cheese apples newspaper fire late café naïve Zürich Привет Καλημέρα 雪 snow wind "
                       "cold warm happy tired letter sister")
            .split(u' ');
    static const QStringList rare = {QStringLiteral("zeppelin"), QStringLiteral("Lighthouse"),
                                     QStringLiteral("Köpenick"), QStringLiteral("Ярмарка")};
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    const int paragraphs = 1 + int(random() % 4);
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            c.insertBlock();
        // A heading stands alone in its paragraph, in about one paragraph of ten. Its name must be
        // one of those in the DIARY.TPC files that SetUpTestSuite writes, and the export of one
        // topic looks for Garden.
        if (random() % 10 == 0) {
            c.insertText(random() % 2 ? QStringLiteral("[Garden]") : QStringLiteral("[Travel]"), plain);
            c.insertBlock();
        }
        const int count = 5 + int(random() % 30);
        for (int w = 0; w < count; ++w) {
            const unsigned pick = random() % 16;
            // One word in sixty is rare, so each of the four rare words comes up once in about 240
            // words. At some 49 words an entry and 3,285 entries that is roughly 670 occurrences
            // of each, enough for every search to have hits.
            const QString word = random() % 60 == 0 ? rare.at(int(random() % unsigned(rare.size())))
                                                    : words.at(int(random() % unsigned(words.size())));
            // The format is given with each word, so bold or italic does not run on into the next
            // one. Neighbouring words can therefore differ in format, and a phrase may cross such
            // a change.
            c.insertText(word + QStringLiteral(" "), pick == 0 ? bold : pick == 1 ? italic : plain);
        }
    }
    return WriteRtf(doc);
}

// Answers the export dialog with options set beforehand, so that ExportEntries runs without a
// user. The import question is answered with no choice, as nothing here imports.
class ScriptedExport : public CTransferDialogs
{
public:
    std::optional<bool> AskImportOverwrite() override { return std::nullopt; }
    std::optional<ExportOptions> EditExportOptions(const QString&, CUserPrompts&) override { return options; }
    ExportOptions options;
};

// One journal open in a document.
struct Opened
{
    // Declared before the document, which is constructed with these prompts: members are destroyed
    // in reverse order, so the prompts outlive it.
    ScriptedPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
};

class EncryptedEquivalenceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The cost is a static of CJournalStore and applies to the whole process, so the old value
        // is kept here and put back in TearDownTestSuite.
        s_savedCost = CJournalStore::newKeyCost;
        CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
        s_dir = new QTemporaryDir;
        // Locate's results of an encrypted journal go to the runtime folder: one of the test's own.
        s_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = s_dir->filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // The XDG rules for the runtime folder ask that its owner alone has access, so the
        // permissions are set rather than left to the umask.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        QDir(s_dir->path()).mkdir(QStringLiteral("plain"));
        QDir(s_dir->path()).mkdir(QStringLiteral("encrypted"));
        {
            // The block ends the store's life, after its table is closed, before the files are
            // copied. Copying while it was still open could miss data not yet written.
            ScriptedPrompts prompts;
            CJournalStore store(prompts);
            ASSERT_TRUE(store.CreateJournal(PlainPath()));
            ASSERT_TRUE(store.Header().SetName(QStringLiteral("Ten Years")));
            // The plain journal has the password too, so both journals differ in encryption alone
            // and SetUp can plan the same answer for each.
            ASSERT_TRUE(store.SetPassword(kPassword));
            ASSERT_TRUE(store.WriteHeader());
            ASSERT_TRUE(store.OpenEntriesTable());
            // The fixed seed gives the same journal on every run, so a failure can be repeated.
            // The skipping of days and the entries' contents draw from this one generator, and an
            // added or removed draw changes everything after it.
            std::mt19937 random(2010);
            for (int i = 0; i < kDays; ++i) {
                // About one day in ten left empty, so that the calendar has days without a mark.
                if (random() % 10 == 0)
                    continue;
                ASSERT_TRUE(store.Entries()->WriteEntry(FormatDateKey(kFirst + i), EntryRtf(random)).ok());
            }
            ASSERT_TRUE(store.CloseEntriesTable());
        }
        // The extensions are upper case, as the files lie on disk, although the journal was
        // created as diary.qlb. On a case-sensitive file system the copy needs exactly these
        // names.
        for (const char* ext : {".QLB", ".DBF", ".FPT", ".CDX"})
            ASSERT_TRUE(QFile::copy(s_dir->filePath(QStringLiteral("plain/diary")) + QString::fromLatin1(ext),
                                    s_dir->filePath(QStringLiteral("encrypted/diary")) + QString::fromLatin1(ext)));
        for (const char* topics : {"plain/diary.TPC", "encrypted/diary.TPC"})
            ASSERT_TRUE(
                testfiles::WriteAll(s_dir->filePath(QString::fromLatin1(topics)), "Garden\x0c\r\nTravel\x0c\r\n"));
        ScriptedPrompts prompts;
        // The answer has to be planned before OpenJournal, which asks for the password while it
        // opens.
        prompts.PlanPassword(kPassword);
        CJournalStore store(prompts);
        ASSERT_EQ(store.OpenJournal(EncryptedPath()), CJournalStore::OpenResult::Opened);
        // The journal is taken before its encryption is switched and released afterwards, so that
        // the tests can open it again.
        ASSERT_TRUE(store.TakeJournal());
        ASSERT_TRUE(store.SwitchEncryption(true, kPassword));
        store.ReleaseJournal();
        ASSERT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join('|').toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        // qgetenv gives an empty value both for a variable that is unset and for one that is set
        // but empty; either way it ends up unset.
        if (s_oldRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", s_oldRuntime);
        CJournalStore::newKeyCost = s_savedCost;
    }

    static QString PlainPath() { return s_dir->filePath(QStringLiteral("plain/diary.qlb")); }
    static QString EncryptedPath() { return s_dir->filePath(QStringLiteral("encrypted/diary.qlb")); }

    void SetUp() override
    {
        if (HasFatalFailure())
            return;
        // The password is planned anew for each document, because each has prompts of its own. The
        // check of IsEncrypted keeps a mix-up from comparing two plain journals, and clearing the
        // prompts leaves only a test's own messages for its later checks.
        for (bool encrypted : {false, true}) {
            Opened& o = encrypted ? m_encrypted : m_plain;
            o.prompts.PlanPassword(kPassword);
            o.doc = std::make_unique<CJournalDoc>(o.prompts);
            ASSERT_TRUE(o.doc->OnOpenDocument(encrypted ? EncryptedPath() : PlainPath(), o.prompts));
            ASSERT_EQ(o.doc->Store().IsEncrypted(), encrypted);
            o.prompts.Clear();
        }
    }

    // Both documents, the plain one first.
    std::vector<Opened*> Both() { return {&m_plain, &m_encrypted}; }
    QString Out(const QString& name) const { return m_out.filePath(name); }

    QTemporaryDir m_out;
    Opened m_plain;
    Opened m_encrypted;

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QByteArray s_oldRuntime;
    static inline KeyCost s_savedCost;
};

// Where two lists part, for the failure message.
QString FirstDifference(const QStringList& plain, const QStringList& encrypted)
{
    // Only the rows that both lists have are compared. If those agree, the lengths are what
    // differs: three rows against the first two of them gives "3 rows against 2".
    for (qsizetype i = 0; i < std::min(plain.size(), encrypted.size()); ++i)
        if (plain[i] != encrypted[i])
            return QStringLiteral("row %1: plain \"%2\", encrypted \"%3\"").arg(i).arg(plain[i], encrypted[i]);
    return QStringLiteral("%1 rows against %2").arg(plain.size()).arg(encrypted.size());
}

QMap<QString, QByteArray> FolderContents(const QString& folder)
{
    // The map is sorted by file name, so the comparison does not depend on the order in which a
    // folder is listed. Files in subfolders are left out.
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        out[name] = testfiles::ReadAll(QDir(folder).filePath(name));
    return out;
}

} // namespace

TEST_F(EncryptedEquivalenceTest, LocateFindsTheSameEntriesWithTheSameContexts)
{
    struct Case
    {
        const char* name;
        LocateCriteria criteria;
    };
    std::vector<Case> cases;
    // Each case starts from default criteria and sets only what it tests; the last one leaves them
    // all at their defaults.
    const auto add = [&](const char* name, auto&& fill) {
        LocateCriteria c;
        fill(c);
        cases.push_back({name, c});
    };
    add("one word", [](LocateCriteria& c) { c.allWords = QStringLiteral("zeppelin"); });
    add("words outside ASCII", [](LocateCriteria& c) { c.anyWords = QStringLiteral("Köpenick Ярмарка"); });
    add("match case", [](LocateCriteria& c) {
        c.allWords = QStringLiteral("Lighthouse");
        c.matchCase = true;
    });
    add("phrase and none", [](LocateCriteria& c) {
        // The phrase matches only where the two words happened to be drawn one after the other,
        // about one pair in 1,300, which still leaves over a hundred in the journal.
        c.phrase = QStringLiteral("the rain");
        c.noneWords = QStringLiteral("snow");
    });
    add("a range", [](LocateCriteria& c) {
        c.allWords = QStringLiteral("garden");
        c.range = 1;
        c.startDate = JournalDate(2013, 2, 1);
        c.endDate = JournalDate(2014, 7, 31);
    });
    add("everything", [](LocateCriteria&) {});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 is the plain journal and 1 the encrypted one, the order that Both gives. The
        // other tests' lists rely on it in the same way.
        std::vector<QStringList> rows;
        for (Opened* o : Both()) {
            ASSERT_TRUE(SearchJournal(*o->doc, c.criteria, o->prompts));
            EXPECT_EQ(o->prompts.MessageTexts(), QStringList());
            o->prompts.Clear();
            rows.push_back(locatetest::ResultRows(o->doc->ResultTableName()));
        }
        EXPECT_FALSE(rows[0].isEmpty());
        // The same rows, but the encrypted journal's lie in the private runtime folder, not beside the journal.
        EXPECT_TRUE(m_encrypted.doc->ResultTableName().startsWith(s_dir->filePath(QStringLiteral("runtime/"))))
            << m_encrypted.doc->ResultTableName().toStdString();
        EXPECT_TRUE(m_plain.doc->ResultTableName().startsWith(s_dir->filePath(QStringLiteral("plain/"))))
            << m_plain.doc->ResultTableName().toStdString();
        // The sizes are compared on their own so that a failure shows both numbers; the next check
        // names the first differing row instead of printing both lists whole.
        EXPECT_EQ(rows[1].size(), rows[0].size());
        EXPECT_TRUE(rows[1] == rows[0]) << FirstDifference(rows[0], rows[1]).toStdString();
    }

    // The scan itself, on one thread and with workers: the same hits in the same order.
    LocateCriteria any;
    any.anyWords = QStringLiteral("zeppelin Köpenick");
    const LocateMatcher matcher(any);
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        // Made anew for each number of workers, so plain is compared with encrypted at the same
        // number, not one thread with four workers.
        std::vector<QStringList> hits;
        for (Opened* o : Both()) {
            auto table = o->doc->Store().OpenEntriesForReading();
            ASSERT_TRUE(table.ok());
            QStringList found;
            const LocateScanCounts counts = ScanEntries(
                **table, matcher, {}, {},
                [&](const QString& key, const QString& text) {
                    found << key + QLatin1Char('|') + text;
                    return true;
                },
                workers, 100);
            EXPECT_TRUE(counts.status.ok());
            // An entry that could not be read would be missing from the hits, so the count must be
            // zero for both journals.
            EXPECT_EQ(counts.unreadable, 0);
            (void)(*table)->Close();
            hits.push_back(found);
        }
        EXPECT_FALSE(hits[0].isEmpty());
        EXPECT_EQ(hits[1].size(), hits[0].size());
        EXPECT_TRUE(hits[1] == hits[0]) << FirstDifference(hits[0], hits[1]).toStdString();
    }
}

TEST_F(EncryptedEquivalenceTest, PrintingGivesTheSamePagesAndText)
{
    const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    struct Run
    {
        const char* name;
        int what;
        int printTo;
    };
    for (const Run& run : {Run{"PDF", PrintOptions::EntireJournal, PrintOptions::PdfFile},
                           Run{"text file", PrintOptions::EntireJournal, PrintOptions::TextLines},
                           Run{"range to a text file", PrintOptions::DateRange, PrintOptions::TextFormFeeds}}) {
        SCOPED_TRACE(run.name);
        std::vector<QByteArray> outputs;
        for (Opened* o : Both()) {
            PrintOptions options;
            options.what = run.what;
            options.printTo = run.printTo;
            // The dates are set in every run, but only the last run asks for a date range.
            options.startDate = JournalDate(2015, 6, 1);
            options.endDate = JournalDate(2016, 1, 31);
            // The number tells the files apart within a test: outputs is empty for the plain
            // journal and holds one item for the encrypted one, so a printTo of 2 would give
            // plain-20 and encrypted-21.
            const QString path = Out(QStringLiteral("%1-%2")
                                         .arg(o == &m_plain ? QStringLiteral("plain") : QStringLiteral("encrypted"))
                                         .arg(outputs.size() + 10 * run.printTo));
            {
                // The file is complete once its target is gone.
                const std::unique_ptr<CPrintTarget> target = run.printTo == PrintOptions::PdfFile
                                                                 ? MakePdfFileTarget(path, letter)
                                                                 : MakeTextFileTarget(path, run.printTo);
                const PrintSource source{o->doc->Store(), *o->doc->Scratch(),
                                         [&](QTextDocument& t) { o->doc->ResetText(t); },
                                         FormatDateKey(o->doc->CurrentDay())};
                EXPECT_EQ(PrintEntries(source, options, *target, o->prompts, PrintTopics{}), PrintResult::Printed);
                EXPECT_EQ(o->prompts.MessageTexts(), QStringList());
            }
            if (run.printTo != PrintOptions::PdfFile) {
                outputs.push_back(testfiles::ReadAll(path));
            } else if (poppler) {
                QByteArray text;
                QByteArray err;
                // The last argument sends the text to standard output, where it is captured. The
                // text is compared and not the PDF's bytes, because a PDF records when it was made
                // and two printouts can differ in that alone.
                EXPECT_EQ(testfiles::Run(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-layout"), path, QStringLiteral("-")}, &text, {}, &err),
                          0)
                    << err.toStdString();
                outputs.push_back(text);
            } else {
                outputs.push_back(QByteArray::number(QFileInfo(path).size() > 0));
            }
        }
        ASSERT_EQ(outputs.size(), 2u);
        EXPECT_GT(outputs[0].size(), 1000);
        EXPECT_TRUE(outputs[1] == outputs[0]) << "the outputs differ";
    }
}

TEST_F(EncryptedEquivalenceTest, ExportWritesTheSameFiles)
{
    struct Run
    {
        const char* name;
        ExportOptions::Format format;
        ExportOptions::Topics topics;
    };
    for (const Run& run : {Run{"RTF", ExportOptions::Format::Rtf, ExportOptions::Topics::All},
                           Run{"text", ExportOptions::Format::Text, ExportOptions::Topics::All},
                           Run{"text of one topic", ExportOptions::Format::Text, ExportOptions::Topics::Only}}) {
        SCOPED_TRACE(run.name);
        std::vector<QMap<QString, QByteArray>> exported;
        for (Opened* o : Both()) {
            ScriptedExport dialogs;
            dialogs.options.range = ExportOptions::Range::EntireJournal;
            dialogs.options.format = run.format;
            dialogs.options.topics = run.topics;
            dialogs.options.topicFilter = QStringLiteral("Garden");
            // Format and topics together name the folder, so no run finds the files of an earlier
            // one and counts them as its own.
            const QString folder = Out(QStringLiteral("export-%1-%2")
                                           .arg(int(run.format) * 10 + int(run.topics))
                                           .arg(o == &m_plain ? QStringLiteral("plain") : QStringLiteral("encrypted")));
            ASSERT_TRUE(QDir().mkpath(folder));
            // The export asks for its destination through the prompts, so the folder is planned as
            // the answer, once it exists.
            o->prompts.PlanFileName(folder);
            ExportEntries(*o->doc, o->prompts, dialogs);
            EXPECT_EQ(o->prompts.MessageTexts(), QStringList());
            o->prompts.Clear();
            exported.push_back(FolderContents(folder));
        }
        EXPECT_GT(exported[0].size(), 100);
        // The names are compared first, so that a missing or extra file shows up by name before
        // the contents are compared.
        EXPECT_EQ(exported[1].keys(), exported[0].keys());
        EXPECT_TRUE(exported[1] == exported[0]) << "the files differ";
    }
}

TEST_F(EncryptedEquivalenceTest, TheCalendarMarksTheSameDays)
{
    std::vector<JournalDate> days;
    // Forty days on each side of the journal are asked for as well, 3,730 in all, so that days
    // outside its span are compared too.
    for (int i = -40; i < kDays + 40; ++i)
        days.push_back(kFirst + i);
    const std::vector<bool> plain = m_plain.doc->DaysWithEntries(days);
    const std::vector<bool> encrypted = m_encrypted.doc->DaysWithEntries(days);
    ASSERT_EQ(plain.size(), days.size());
    EXPECT_EQ(encrypted, plain);
    const auto marked = std::count(plain.begin(), plain.end(), true);
    // With one day in ten skipped, about 3,285 of the 3,650 days carry a mark. The bounds of 2,920
    // and 3,650 leave room for chance but rule out an answer that marks nothing or everything.
    EXPECT_GT(marked, kDays * 8 / 10);
    EXPECT_LT(marked, kDays);

    // The cells of one month, as the calendar asks for them.
    CJournalDoc::CalendarCells cells;
    // Consecutive days from 1 February 2012, a leap year's February, for as many cells as the
    // calendar has.
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = JournalDate(2012, 2, 1) + int(i);
    EXPECT_EQ(m_encrypted.doc->EntryMarksCallback()(cells), m_plain.doc->EntryMarksCallback()(cells));
}
