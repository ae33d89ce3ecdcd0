/*
 * Runs the export commands of a journal document against real folders and compares the files on
 * disk, byte for byte where it matters. A test stores entries, queues the dialog's choices and the
 * target path, and then calls the command, which takes them from the queues while it runs;
 * anything not queued beforehand comes too late. What the user would have seen is checked
 * afterwards from the recorded messages, captions and wait windows. Besides the normal paths the
 * tests cover links and folders in the way of a file, damaged and encrypted entries, a date that
 * is no day, and a save that fails before the export.
 */
#include "TransferFixture.h"

#include "rtf/RtfWriter.h"
#include "store/MemoCipher.h"
#include "support/SealedJournals.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"
#include "xbase/FaultInjection.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The mask drops the file type and keeps the nine permission bits, so a regular file of mode
// 0100600 gives 0600. A file that can't be examined gives -1, which equals no real mode.
int Mode(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The helpers work on whatever folder out names at the moment. A test that needs a second set of
// files points out at a new folder and keeps the old path itself.
class ExportTest : public TransferTest
{
protected:
    void SetUp() override
    {
        doc = NewJournal(QStringLiteral("diary"));
        ASSERT_NE(doc, nullptr);
        out = Folder(QStringLiteral("out"));
    }
    // The options and the folder are queued first, because ExportEntries asks for both while it
    // runs.
    void Export(const ExportOptions& options, const TopicSectionFilter& filter = {})
    {
        dialogs.exports.push_back(options);
        prompts.PlanFileName(out);
        ExportEntries(*doc, prompts, dialogs, filter);
    }
    // QDir::System makes the list include links whose target is missing, which Files alone would
    // hide. So a dangling link left in the folder shows up here.
    QStringList Written() const { return QDir(out).entryList(QDir::Files | QDir::System, QDir::Name); }
    QByteArray Out(const QString& name) const { return testfiles::ReadAll(out + QLatin1Char('/') + name); }
    // Only range and format are set; the other options, the topics among them, keep their
    // defaults.
    static ExportOptions Entire(ExportOptions::Format format = ExportOptions::Format::Rtf)
    {
        ExportOptions o;
        o.range = ExportOptions::Range::EntireJournal;
        o.format = format;
        return o;
    }

    CJournalDoc* doc = nullptr;
    QString out;
};

TEST_F(ExportTest, RoundTripThroughFilesGivesTheSameEntries)
{
    // The set includes a leap day, and a year whose key sorts after the others.
    const std::vector<JournalDate> days{kMay3, kMay7, JournalDate(2024, 2, 29)};
    for (const JournalDate& day : days)
        PutEntry(*doc, day, FormattedRtf(FormatDateKey(day)), prompts);
    // An entry without any formatting takes the same way through an .rtf file, beside the
    // formatted ones.
    PutEntry(*doc, kMay13, "only plain words\r\nin two lines", prompts);

    Export(Entire());
    EXPECT_EQ(Written(), (QStringList{"19980503.rtf", "19980507.rtf", "19980513.rtf", "20240229.rtf"}));
    // A journal is private, so the files must be readable and writable by their owner and by
    // nobody else.
    for (const QString& name : Written())
        EXPECT_EQ(Mode(out + "/" + name), 0600) << name.toStdString();

    CJournalDoc* copy = NewJournal(QStringLiteral("copy"));
    dialogs.imports.push_back(false);
    QStringList files;
    for (const QString& name : Written())
        files << out + "/" + name;
    prompts.PlanFileNames(files);
    ImportBatch(*copy, prompts, dialogs);
    for (const QString key : {"19980503", "19980507", "19980513", "20240229"}) {
        const std::optional<QByteArray> original = Memo(*doc, key);
        const std::optional<QByteArray> imported = Memo(*copy, key);
        ASSERT_TRUE(original && imported) << key.toStdString();
        // The stored RTF is the same, byte for byte: text, formats and picture bytes alike.
        EXPECT_EQ(*imported, *original) << key.toStdString();
    }
    // Makes sure the comparison above had something to compare: had the picture, bullets or bold
    // been missing from the stored entry, equal bytes would prove little.
    const QByteArray memo = *Memo(*doc, "19980503");
    EXPECT_TRUE(memo.contains("\\pngblip") && memo.contains("bullet") && memo.contains("\\b ")) << memo.toStdString();

    // As text: the same plain text comes back.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    Export(Entire(ExportOptions::Format::Text));
    EXPECT_EQ(Out("19980513.txt"), "only plain words\r\nin two lines");
    CJournalDoc* text = NewJournal(QStringLiteral("text"));
    dialogs.imports.push_back(false);
    // The list still holds the paths of the .rtf files, which are gone by now.
    files.clear();
    for (const QString& name : Written())
        files << out + "/" + name;
    prompts.PlanFileNames(files);
    ImportBatch(*text, prompts, dialogs);
    // Formats and pictures don't survive a text file, so the plain text is compared here and not
    // the stored bytes.
    for (const QString key : {"19980503", "19980507", "19980513", "20240229"})
        EXPECT_EQ(Stored(*text, key), Stored(*doc, key)) << key.toStdString();
    EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join("|").toStdString();
}

TEST_F(ExportTest, EntireJournalAsTextReplacesWhatIsThereAndKeepsTheEditorAsStored)
{
    PutEntry(*doc, kMay3, "third of May \u20ac", prompts);
    PutEntry(*doc, kMay13, "thirteenth", prompts);
    // Put last, so May 7 is the day in view, and the text inserted into the editor below belongs
    // to it.
    PutEntry(*doc, kMay7, "seventh of May", prompts);
    const QString outside = Path("outside.txt");
    ASSERT_TRUE(testfiles::WriteAll(outside, "not to be written through"));
    // A link under the very name the export will use. If the export opened it for writing, the
    // words would land in outside.txt; the link itself has to be replaced.
    ASSERT_TRUE(QFile::link(outside, out + "/19980507.txt"));
    const QString nowhere = Path("nowhere.txt"); // a link to nothing is replaced too, never followed
    ASSERT_TRUE(QFile::link(nowhere, out + "/19980513.txt"));
    ASSERT_TRUE(testfiles::WriteAll(out + "/19980503.txt", "an older export"));
    // A new cursor stands at the start of the document, so these words come before "seventh of
    // May". They are not saved, and the export has to save them before it reads the entry.
    QTextCursor(doc->Editor()).insertText(QStringLiteral("and more "));

    Export(Entire(ExportOptions::Format::Text));
    EXPECT_EQ(prompts.FileCaptions().back(), "Select directory to export to");
    EXPECT_EQ(Written(), (QStringList{"19980503.txt", "19980507.txt", "19980513.txt"}));
    // The text files are UTF-8: the euro sign takes three bytes.
    EXPECT_EQ(Out("19980503.txt"), QString("third of May \u20ac").toUtf8());
    EXPECT_EQ(Out("19980513.txt"), "thirteenth");
    EXPECT_FALSE(QFileInfo(out + "/19980513.txt").isSymLink());
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(Out("19980507.txt"), "and more seventh of May"); // the day in view was saved first
    EXPECT_FALSE(QFileInfo(out + "/19980507.txt").isSymLink());
    EXPECT_EQ(testfiles::ReadAll(outside), "not to be written through");
    // The export leaves the user where he was: same day, same text, and nothing left to save.
    EXPECT_EQ(doc->CurrentDay(), kMay7);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "and more seventh of May");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(ExportTest, RangesChooseTheDays)
{
    PutEntry(*doc, kMay3, "three", prompts);
    PutEntry(*doc, kMay7, "seven", prompts);
    // The day in view matters to CurrentEntry alone. The dates are given as typed, and an empty
    // one leaves that end of the range open.
    struct Case
    {
        ExportOptions::Range range;
        JournalDate current;
        QString start;
        QString end;
        QStringList files;
    };
    // May 8 to 12 falls between the entries and gives no file. May 4 to 7 gives May 7, so the last
    // day counts as part of the range; with both ends open, both entries go out.
    const Case cases[] = {
        {ExportOptions::Range::CurrentEntry, kMay7, {}, {}, {"19980507.rtf"}},
        {ExportOptions::Range::CurrentEntry, kMay13, {}, {}, {}},
        {ExportOptions::Range::DateRange, kMay3, "1998-05-08", "1998-05-12", {}},
        {ExportOptions::Range::DateRange, kMay3, {}, {}, {"19980503.rtf", "19980507.rtf"}},
        {ExportOptions::Range::DateRange, kMay3, "1998-05-04", "1998-05-07", {"19980507.rtf"}},
        {ExportOptions::Range::DateRange, kMay3, "1998-05-01", "1998-05-06", {"19980503.rtf"}},
    };
    for (const Case& c : cases) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        ASSERT_TRUE(doc->GoToDay(c.current, prompts));
        ExportOptions options;
        options.range = c.range;
        // Turns the typed dates into those of the options and returns the field at fault, None if
        // there is none. Without this step the export would run without the range of the case.
        ASSERT_EQ(CheckExportDates(c.start, c.end, options, prompts), ExportDateField::None);
        Export(options);
        EXPECT_EQ(Written(), c.files) << c.start.toStdString() << " " << c.end.toStdString();
        // A range goes through the wait window, which names each day as it is written.
        if (c.range == ExportOptions::Range::DateRange) {
            // The window is opened and closed even when the range turns out to be empty; its list
            // of texts is then empty too.
            ASSERT_EQ(prompts.Waits().size(), 1u);
            EXPECT_EQ(prompts.Waits()[0]->line1, "Exporting...");
            EXPECT_EQ(prompts.Waits()[0]->texts, c.files);
            EXPECT_TRUE(prompts.Waits()[0]->closed);
        }
        // A range of days without an entry says so; a day in view without one is simply not exported.
        if (c.files.isEmpty() && c.range == ExportOptions::Range::DateRange)
            EXPECT_EQ(prompts.MessageTexts(),
                      QStringList{"There are no entries between Friday May 8, 1998 and Tuesday May 12, 1998."});
        else
            EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join(' ').toStdString();
        // Messages and wait windows add up over the cases, and the counts above hold for one case.
        prompts.Clear();
    }
}

TEST_F(ExportTest, TopicFilterIsAskedForEachEntryAndAnEmptyResultWritesNothing)
{
    PutEntry(*doc, kMay3, "[Work]\r\nmeeting", prompts);
    PutEntry(*doc, kMay7, "[Home]\r\ngarden", prompts);
    struct Call
    {
        QString filter;
        bool exclude;
        bool removeHeadings;
    };
    std::vector<Call> calls;
    // Stands in for the real filter: it records what it was asked and empties the text of an entry
    // without "Work". An entry left empty by the filter must give no file, which is why May 7 is
    // missing below.
    const TopicSectionFilter fake = [&](QTextDocument& text, const QString& filter, bool exclude, bool remove) {
        calls.push_back({filter, exclude, remove});
        if (!EntryPlainText(text).contains("Work"))
            text.clear(); // no section of the named topic
    };
    ExportOptions options = Entire(ExportOptions::Format::Text);
    options.topics = ExportOptions::Topics::Only;
    options.topicFilter = "Work";
    options.topicNames = false;
    Export(options, fake);
    EXPECT_EQ(Written(), QStringList{"19980503.txt"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].filter, "Work");
    EXPECT_FALSE(calls[0].exclude);
    // The sense is turned round on the way: topicNames says to keep the headings, the filter's
    // last argument says to remove them.
    EXPECT_TRUE(calls[0].removeHeadings);

    calls.clear();
    options.topics = ExportOptions::Topics::All;
    options.topicNames = true;
    Export(options, fake);
    ASSERT_EQ(calls.size(), 2u);
    // With Topics::All the filter is still called, but with an empty name and exclude set, which
    // leaves out nothing. The "Work" still standing in the options must not be passed on.
    EXPECT_EQ(calls[0].filter, "");
    EXPECT_TRUE(calls[0].exclude);
    EXPECT_FALSE(calls[0].removeHeadings);

    calls.clear();
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    options.topics = ExportOptions::Topics::Except;
    // One character more than allowed. The refusal has to come before the filter sees any entry
    // and before a file is made.
    options.topicFilter = QString(kMaxExportTopicFilterChars + 1, QLatin1Char('a'));
    dialogs.exports.push_back(options);
    ExportEntries(*doc, prompts, dialogs, fake);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"The topic filter is too long."});
}

TEST_F(ExportTest, TopicSectionsOfThePrograms)
{
    // Three parts: text under no heading, a [Work] section and a section whose heading has a
    // subtopic. Each case below keeps a different choice of them.
    PutEntry(*doc, kMay3, "before any heading\r\n[Work]\r\nmeeting\r\n[Home:Garden]\r\nroses", prompts);
    PutEntry(*doc, kMay7, "[Home]\r\nquiet day", prompts);
    struct Case
    {
        ExportOptions::Topics topics;
        const char* filter;
        bool names;
        QByteArray may3;
        QByteArray may7; // empty: no file
    };
    // Except "Work" keeps the text before the first heading, since it belongs to no topic. Only
    // "Work" finds nothing in May 7, so that day gives no file.
    const Case cases[] = {
        {ExportOptions::Topics::Only, "Work", true, "[Work]\r\nmeeting\r\n", {}},
        {ExportOptions::Topics::Except, "Work", false, "before any heading\r\nroses", "quiet day"},
        {ExportOptions::Topics::All, "", false, "before any heading\r\nmeeting\r\nroses", "quiet day"},
    };
    for (const Case& c : cases) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        ExportOptions options = Entire(ExportOptions::Format::Text);
        options.topics = c.topics;
        options.topicFilter = QString::fromLatin1(c.filter);
        options.topicNames = c.names;
        Export(options, ProgramTopicFilter());
        EXPECT_EQ(Out("19980503.txt"), c.may3) << c.filter;
        EXPECT_EQ(QFile::exists(out + "/19980507.txt"), !c.may7.isEmpty()) << c.filter;
        if (!c.may7.isEmpty()) {
            EXPECT_EQ(Out("19980507.txt"), c.may7);
        }
    }
    EXPECT_EQ(dialogs.topicFiles.back(), doc->Store().BasePath() + ".TPC");
    // The filter cuts a copy of the text; the entry in the journal keeps all its sections.
    EXPECT_EQ(Stored(*doc, "19980503"), "before any heading\r\n[Work]\r\nmeeting\r\n[Home:Garden]\r\nroses");
}

TEST_F(ExportTest, AnEncryptedJournalExportsTheSameFilesAndPassesOverDamagedEntries)
{
    const sealed::CheapKeys cheap;
    for (const JournalDate& day : {kMay3, kMay7, kMay13})
        PutEntry(*doc, day, FormattedRtf(FormatDateKey(day)), prompts);
    // Both kinds go to the same folder, as their extensions differ: three days in two formats make
    // the six files counted below.
    for (ExportOptions::Format format : {ExportOptions::Format::Rtf, ExportOptions::Format::Text})
        Export(Entire(format));
    const QString plainOut = out;
    const QStringList plainFiles = Written();
    ASSERT_EQ(plainFiles.size(), 6);

    CJournalStore& store = doc->Store();
    // The password goes into the header before the entries are encrypted with it.
    ASSERT_TRUE(store.SetPassword(QStringLiteral("secret")) && store.WriteHeader());
    ASSERT_TRUE(store.SwitchEncryption(true, QStringLiteral("secret")));
    out = Folder(QStringLiteral("sealed"));
    for (ExportOptions::Format format : {ExportOptions::Format::Rtf, ExportOptions::Format::Text})
        Export(Entire(format));
    EXPECT_EQ(Written(), plainFiles);
    // The exported files are not encrypted: they equal those made before the journal had a
    // password.
    for (const QString& name : plainFiles)
        EXPECT_EQ(Out(name), testfiles::ReadAll(plainOut + "/" + name)) << name.toStdString();
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());

    // Two damaged entries: the third is exported, the summary names the first. (The day in view is another.)
    ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 6, 1), prompts));
    // After these two steps neither May 7 nor May 13 can be read, and May 3 is untouched. The walk
    // goes by date, so the summary names May 7 although May 13 was altered first.
    ASSERT_TRUE(sealed::AlterMemo(store.BasePath(), FormatDateKey(kMay13)));
    ASSERT_TRUE(sealed::MoveMemo(store.BasePath(), FormatDateKey(kMay13), FormatDateKey(kMay7)));
    out = Folder(QStringLiteral("damaged"));
    Export(Entire());
    EXPECT_EQ(Written(), QStringList{"19980503.rtf"});
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{"2 entries are damaged and could not be read; the first is Thursday May 7, 1998."});

    // The damaged day in view: the editor shows nothing of it, and nothing is exported for it.
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_FALSE(doc->EntryReadable());
    prompts.Clear();
    // A name is ready, yet the command must refuse before it asks for one; the empty list of
    // captions below shows that it did.
    prompts.PlanFileName(out + "/current.rtf");
    ExportCurrentEntry(*doc, prompts);
    EXPECT_FALSE(QFile::exists(out + "/current.rtf"));
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{"The entry for Thursday May 7, 1998 cannot be read; it is not exported."});
    EXPECT_TRUE(prompts.FileCaptions().empty());
}

TEST_F(ExportTest, ARecordWhoseDateIsNoDayIsNeverAPath)
{
    PutEntry(*doc, kMay3, "harmless", prompts);
    PutEntry(*doc, kMay7, "renamed", prompts);
    {
        // The date is written straight into the table, past the checks on a day. The inner block
        // ends with the table closed, before the export reads the journal.
        auto table = EntriesTable::Open(doc->Store().BasePath());
        ASSERT_TRUE(table.ok());
        ASSERT_TRUE(*(*table)->Seek("19980507"));
        ASSERT_TRUE((*table)->Table().AssignText((*table)->DateField(), "../../x"));
        ASSERT_TRUE((*table)->Close());
    }
    Export(Entire());
    EXPECT_EQ(Written(), QStringList{"19980503.rtf"});
    // "../../x" climbs two folders, so the test's own folder and the one above it are both looked
    // at.
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/x.rtf"));
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/../x.rtf"));
    // A date that is no day has no key: the record is out of the index, so no walk meets it (the check of the
    // next writer names it, and a repair gives its text back).
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(ExportTest, FileFailuresAreListedOnceAndAFolderFailureStops)
{
    PutEntry(*doc, kMay3, "three", prompts);
    PutEntry(*doc, kMay7, "seven", prompts);
    PutEntry(*doc, kMay13, "thirteen", prompts);
    // A folder standing under the file's name makes the write fail for every user, root included,
    // which taking away permissions would not do.
    QDir(out).mkdir("19980503.rtf");
    QDir(out).mkdir("19980513.rtf");
    Export(Entire());
    EXPECT_EQ(Written(), QStringList{"19980507.rtf"});
    // Failures of single files don't stop the export: May 7 is written between the two, and one
    // message at the end gives the count and the first path.
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(
        prompts.MessageTexts()[0].startsWith("2 files could not be written; the first: " + out + "/19980503.rtf ("));

    // A folder that takes no file at all, even from root.
    prompts.Clear();
    dialogs.exports.push_back(Entire());
    prompts.PlanFileName("/sys");
    ExportEntries(*doc, prompts, dialogs);
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    // Here the first failure ends the export: the message names one file and gives no count of the
    // three.
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith("The export stopped: /sys/19980503.rtf could not be "
                                                     "written ("))
        << prompts.MessageTexts()[0].toStdString();
}

TEST_F(ExportTest, CurrentEntryTakesTheExtensionOfTheChosenKind)
{
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    // Typed but not saved; the export has to save the day first, as the checks after the loop
    // show.
    QTextCursor(doc->Editor()).insertText(QStringLiteral("today's words"));
    struct Case
    {
        const char* typed;
        int filter;
        const char* written;
    };
    // Filter 0 is RTF and 1 is text. An extension that fits the kind is kept as typed, whatever
    // its case ("kept.Txt"). Another one is replaced, so "notes.doc" becomes "notes.TXT", and a
    // name without one gets it added.
    const Case cases[] = {{"notes.doc", 0, "notes.RTF"}, {"notes.doc", 1, "notes.TXT"}, {"plain", 1, "plain.TXT"},
                          {"kept.rtf", 0, "kept.rtf"},   {"kept.Txt", 1, "kept.Txt"},   {"other.txt", 0, "other.RTF"}};
    for (const Case& c : cases) {
        prompts.PlanFileName(out + "/" + c.typed);
        prompts.PlanFilterIndex(c.filter);
        ExportCurrentEntry(*doc, prompts);
        const QByteArray bytes = Out(c.written);
        if (c.filter == 1)
            EXPECT_EQ(bytes, "today's words") << c.written;
        else
            EXPECT_TRUE(bytes.startsWith("{\\rtf1") && bytes.contains("today's words")) << c.written;
    }
    EXPECT_EQ(prompts.FileCaptions().back(), "Name of file to export");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Stored(*doc, "19980503"), "today's words");

    // An existing file is asked about, No the default.
    ASSERT_TRUE(testfiles::WriteAll(out + "/old.TXT", "old"));
    // The question must be about old.TXT, the name after the extension was changed, and not about
    // old.doc, which doesn't exist. No answer is planned, so the default applies and the file
    // stays.
    prompts.PlanFileName(out + "/old.doc");
    prompts.PlanFilterIndex(1);
    ExportCurrentEntry(*doc, prompts);
    EXPECT_EQ(Out("old.TXT"), "old");
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "old.TXT already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    prompts.PlanFileName(out + "/old.doc");
    prompts.PlanFilterIndex(1);
    ExportCurrentEntry(*doc, prompts);
    EXPECT_EQ(Out("old.TXT"), "today's words");
}

TEST_F(ExportTest, AFailedSaveStopsWithTheEditsKept)
{
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QTextCursor(doc->Editor()).insertText(QStringLiteral("unsaved"));
    // From here on the first write to the tables already fails, as on a full disk.
    xbase::fault::FailWritesAfter(0);
    Export(Entire());
    prompts.PlanFileName(out + "/one.rtf");
    ExportCurrentEntry(*doc, prompts);
    // The failure is a setting of the whole program, so it is cleared before the checks: an ASSERT
    // that returns early would leave it on for the tests that follow.
    xbase::fault::ClearWriteFailure();
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "unsaved");
    // One message from each of the two commands. Both stop at the save, so no file is written from
    // a state the journal doesn't have.
    ASSERT_EQ(prompts.MessageTexts().size(), 2);
    EXPECT_EQ(
        prompts.MessageTexts()[0],
        "The entry for Sunday May 3, 1998 could not be saved.\nThe disk is full. Make room on it, then try again.");
}

} // namespace
