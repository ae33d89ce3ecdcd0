// What an encrypted journal leaves on disk: the program opens the journal, shows and saves entries, searches them,
// backs the journal up and exits; quillora-cli writes a day and backs the journal up too. Then every file of the
// journal's folder, every member of both backups and everything the program wrote under the user's home (settings
// above all, and the runtime folder) is searched for the entries' words (and an entry's picture) in every form the
// program could have written them. With the entries encrypted none is found; the same run on the journal left
// unencrypted finds every one, which shows that the search would see them.
#include "app/CChildFrame.h"
#include "app/CJournalApp.h"
#include "app/CJournalDocWindowFactory.h"
#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "dates/DateText.h"
#include "doc/CDocDialogs.h"
#include "editor/CJournalView.h"
#include "locate/LocateSearch.h"
#include "locate/SearchResultTable.h"
#include "print/QtPrintDialogs.h"
#include "rtf/EntryPictures.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/MemoScramble.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/BackupMenuActions.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

const char kPassword[] = "marigold";

// The words of the entries: none is a topic name or a bookmark text, several lie outside ASCII and outside
// Windows-1252, so that the RTF writer escapes them as \'xx and as \uN.
struct Day
{
    JournalDate day;
    QString word;
};
const Day kStored[] = {
    {JournalDate(2024, 3, 1), QStringLiteral("Quendelmarsch")},
    {JournalDate(2024, 3, 2), QStringLiteral("Fjällstugan")},
    {JournalDate(2024, 3, 3), QStringLiteral("Straßenbahnhaltestelle")},
    {JournalDate(2024, 3, 4), QStringLiteral("Крыжовниковый")},
    {JournalDate(2024, 3, 5), QStringLiteral("Θαλασσοπούλι")},
    {JournalDate(2024, 3, 6), QStringLiteral("雪見障子越し")},
    {JournalDate(2024, 3, 7), QStringLiteral("Œuvrekatalog")},
};
// Typed in the program's window on the first day, so that the editor's own save is searched too.
const QString kTyped = QStringLiteral("Wolkenkratzerfensterputzerin");
// A day with a picture.
const JournalDate kPictureDay(2024, 3, 8);
const QString kPicture = QStringLiteral("<the picture>");
const QString kTypedAccented = QStringLiteral("Ølbryggeriet");
// Written by quillora-cli after the program, which then backs the journal up too.
const QString kCliWord = QStringLiteral("Kirschblütenzweig");

QStringList AllWords()
{
    QStringList words{kTyped, kTypedAccented, kCliWord};
    for (const Day& d : kStored)
        words << d.word;
    return words;
}

QByteArray EntryRtf(const QString& text)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return WriteRtf(doc);
}

// The word as the RTF writer puts it into an entry. How it writes the last character can depend on what follows
// (a \uN's stand-in character may be escaped itself), so this is what all the ways of going on have in common.
QByteArray RtfForm(const QString& word)
{
    const QByteArray mark = "QZXJMARK ";
    QByteArray common;
    bool first = true;
    for (const QString& after : {QStringLiteral(" x"), QStringLiteral(", x"), QStringLiteral(". x"), QString()}) {
        const QByteArray rtf = EntryRtf(QString::fromLatin1(mark) + word + after);
        const qsizetype from = rtf.indexOf(mark);
        if (from < 0)
            return {};
        const QByteArray tail = rtf.mid(from + mark.size());
        if (first) {
            common = tail;
            first = false;
        }
        qsizetype same = 0;
        while (same < common.size() && same < tail.size() && common[same] == tail[same])
            ++same;
        common.truncate(same);
    }
    return common;
}

QByteArray Utf16(const QByteArray& ascii, bool bigEndian)
{
    QByteArray out;
    for (char c : ascii) {
        if (bigEndian)
            out += '\0';
        out += c;
        if (!bigEndian)
            out += '\0';
    }
    return out;
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Every form of the word that is looked for, by name: plain and RTF-escaped, each as is and under the memo
// scramble, each in UTF-8 and in UTF-16 of both byte orders.
std::map<std::string, QByteArray> Forms(const QString& word)
{
    const QByteArray rtf = RtfForm(word);
    EXPECT_FALSE(rtf.isEmpty()) << word.toStdString();
    std::map<std::string, QByteArray> base = {
        {"plain UTF-8", word.toUtf8()},        {"plain UTF-16LE", Utf16(word, false)},
        {"plain UTF-16BE", Utf16(word, true)}, {"RTF", rtf},
        {"RTF UTF-16LE", Utf16(rtf, false)},   {"RTF UTF-16BE", Utf16(rtf, true)},
    };
    std::map<std::string, QByteArray> all = base;
    for (const auto& [name, bytes] : base)
        all[name + " scrambled"] = ScrambleMemo(bytes);
    return all;
}

// A picture of noise (so that its bytes occur nowhere else), as PNG file bytes.
QByteArray NoisePng()
{
    QImage image(24, 24, QImage::Format_RGB32);
    std::mt19937 random(1061);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, static_cast<QRgb>(random()) | 0xff000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray EntryRtfWithPicture(const QString& text, const QByteArray& png)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(text);
    EXPECT_TRUE(InsertPicture(cursor, png));
    return WriteRtf(doc);
}

// A piece of the picture from inside its compressed data: its bytes, and its hex digits as the RTF writer puts
// them into \pngblip (taken from the writer's own output), each as is and under the memo scramble.
std::map<std::string, QByteArray> PictureForms(const QByteArray& png)
{
    const QByteArray piece = png.mid(72, 24); // within the writer's second line of hex
    const QByteArray rtf = EntryRtfWithPicture(QString(), png);
    QByteArray hex = piece.toHex();
    if (!rtf.contains(hex))
        hex = hex.toUpper();
    EXPECT_TRUE(rtf.contains(hex)) << "the writer's hex of the picture";
    std::map<std::string, QByteArray> forms = {{"PNG bytes", piece}, {"PNG hex", hex}};
    for (const auto& [name, bytes] : std::map<std::string, QByteArray>(forms))
        forms[name + " scrambled"] = ScrambleMemo(bytes);
    return forms;
}

// The name and password dialog ticks "Encrypt entries" and keeps everything else.
class EncryptingDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        return std::nullopt;
    }
    std::optional<JournalNameValues> EditNameAndPassword(const QString&, const JournalNameSetup& setup,
                                                         CUserPrompts&) override
    {
        ++calls;
        JournalNameValues values = setup.values;
        values.encrypt = true;
        return values;
    }
    void ShowJournalInfo(const JournalInfo&) override {}
    int calls = 0;
};

// How the journal came to be encrypted, or not.
enum class Encryption
{
    None,
    BeforeTheProgram, // through the store
    InTheProgram,     // with the name and password dialog, after the program saved entries unencrypted
};

class NormalBackup : public CBackupDialogs
{
public:
    std::optional<BackupChoice> ChooseBackup(const std::optional<BackupChoice>&) override { return BackupChoice{}; }
};

// A home folder of its own for the whole suite: the program's settings and whatever else it keeps under home go
// there (the settings path is fixed at the process's first use of the settings, so it is set before that).
class EntriesAtRestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_home = new QTemporaryDir;
        s_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(s_home->path()));
        MakeHomeFolders();
        for (const auto& [var, folder] : kHomeFolders) {
            s_oldXdg[var] = qgetenv(var);
            qputenv(var, QFile::encodeName(s_home->filePath(QString::fromLatin1(folder))));
        }
    }
    static constexpr std::pair<const char*, const char*> kHomeFolders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},  {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "run"},
    };
    static void MakeHomeFolders()
    {
        for (const auto& [var, folder] : kHomeFolders)
            MakeFolders(s_home->path(), {folder});
    }
    static void TearDownTestSuite()
    {
        qputenv("HOME", s_oldHome);
        for (const auto& [var, value] : s_oldXdg) {
            if (value.isEmpty())
                qunsetenv(var.c_str());
            else
                qputenv(var.c_str(), value);
        }
        delete s_home;
        s_home = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_savedCost = CJournalStore::newKeyCost;
        CJournalStore::newKeyCost = KeyCost{1, KeyCost::kMinMemory};
        MakeFolders();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    static void MakeFolders(const QString& root, const std::vector<const char*>& subs)
    {
        for (const char* sub : subs) {
            const QString folder = QDir(root).filePath(QString::fromLatin1(sub));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    void MakeFolders() { MakeFolders(dir.path(), {"journal", "backup", "extracted", "extracted-cli", "run"}); }
    // Everything the last run left, gone, for the next one.
    void Clean()
    {
        app.reset();
        for (const QString& root : {dir.path(), s_home->path()}) {
            for (const QFileInfo& entry :
                 QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.isDir())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        }
        MakeFolders();
        MakeHomeFolders();
        prompts.Clear();
        dialogs.calls = 0;
    }
    void TearDown() override
    {
        app.reset();
        CJournalStore::newKeyCost = m_savedCost;
    }

    QString JournalPath() const { return dir.filePath(QStringLiteral("journal/diary.qlb")); }
    QString JournalBase() const { return dir.filePath(QStringLiteral("journal/diary")); }
    QString ArchivePath() const { return dir.filePath(QStringLiteral("backup/diary.zip")); }
    QString CliArchivePath() const { return dir.filePath(QStringLiteral("backup/cli.zip")); }

    // quillora-cli: a day written, then a backup of its own.
    void UseTheCommandLine()
    {
        const QString cli = QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
        const QByteArray password = QByteArray(kPassword) + '\n';
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(testfiles::Run(cli,
                                 {QStringLiteral("write"), JournalPath(), QStringLiteral("20240309"),
                                  QStringLiteral("--password-stdin")},
                                 &out, password + QStringLiteral("Dann ein %1.").arg(kCliWord).toUtf8(), &err),
                  0)
            << err.toStdString();
        EXPECT_EQ(testfiles::Run(
                      cli,
                      {QStringLiteral("backup"), JournalPath(), CliArchivePath(), QStringLiteral("--password-stdin")},
                      &out, password, &err),
                  0)
            << err.toStdString();
    }

    // The journal with the stored days, a topic list and a bookmark, and its password; encrypted when asked.
    void MakeJournal(bool encrypt)
    {
        ScriptedPrompts made;
        CJournalStore store(made);
        ASSERT_TRUE(store.CreateJournal(JournalPath()));
        ASSERT_TRUE(store.SetPassword(QString::fromLatin1(kPassword)));
        ASSERT_TRUE(store.WriteHeader());
        ASSERT_TRUE(store.OpenEntriesTable());
        for (const Day& d : kStored) {
            const QByteArray rtf = EntryRtf(QStringLiteral("Heute: ") + d.word + QStringLiteral(", und dann Regen."));
            ASSERT_TRUE(store.Entries()->WriteEntry(FormatDateKey(d.day), rtf).ok());
        }
        ASSERT_TRUE(store.Entries()
                        ->WriteEntry(FormatDateKey(kPictureDay), EntryRtfWithPicture(QStringLiteral("Bild: "), m_png))
                        .ok());
        ASSERT_TRUE(store.CloseEntriesTable());
        ASSERT_TRUE(store.TakeJournal());
        if (encrypt) {
            ASSERT_TRUE(store.SwitchEncryption(true, QString::fromLatin1(kPassword)));
        }
        store.ReleaseJournal();
        EXPECT_EQ(made.MessageTexts(), QStringList());
        ASSERT_TRUE(testfiles::WriteAll(JournalBase() + ".TPC", "Garden\x0c\r\nTravel\x0c"
                                                                "Mountains\r\n"));
        ASSERT_TRUE(testfiles::WriteAll(JournalBase() + ".BMK", "Spring begins\x0c"
                                                                "20240301\r\n"));
    }

    // The program: opens the journal, shows every stored day, types on the first, searches, backs the journal up,
    // exits.
    void UseInTheProgram(bool encryptThere)
    {
        auto factory = std::make_unique<CJournalDocWindowFactory>(prompts, dialogs);
        factory->SetPrinting(&printDialogs, PrintTopics{});
        factory->SetBackupDialogs(&backupDialogs);
        app = std::make_unique<CJournalApp>(std::move(factory), prompts);
        StartOptions o;
        o.runtimeDir = dir.filePath(QStringLiteral("run"));
        o.splash = false;
        ASSERT_EQ(app->Start(o), CJournalApp::StartResult::Running);

        prompts.PlanPassword(QString::fromLatin1(kPassword));
        ASSERT_TRUE(app->OpenJournal(JournalPath()));
        ASSERT_EQ(app->MainFrame()->JournalWindows().size(), 1u);
        CJournalView* view = JournalViewOf(app->MainFrame()->JournalWindows()[0]->Content());
        ASSERT_NE(view, nullptr);
        CJournalDoc* doc = view->Document();
        for (const Day& d : kStored) {
            ASSERT_TRUE(doc->GoToDay(d.day, prompts));
            EXPECT_TRUE(view->toPlainText().contains(d.word)) << d.word.toStdString();
        }
        ASSERT_TRUE(doc->GoToDay(kStored[0].day, prompts));
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        view->setTextCursor(end);
        QTest::keyClicks(view, QStringLiteral(" ") + kTyped + QStringLiteral(" ") + kTypedAccented);
        ASSERT_TRUE(doc->GoToDay(kStored[1].day, prompts)); // saves the first day
        ASSERT_TRUE(doc->GoToDay(kStored[0].day, prompts));
        EXPECT_TRUE(view->toPlainText().contains(kTyped));
        if (encryptThere) {
            ASSERT_TRUE(app->MainFrame()->TriggerCommand(cmd::NameAndPassword));
            EXPECT_EQ(dialogs.calls, 1);
            EXPECT_TRUE(doc->Store().IsEncrypted());
            EXPECT_TRUE(view->toPlainText().contains(kTyped));
        }

        // A search, whose results hold the entries' text while the journal is open.
        LocateCriteria criteria;
        criteria.anyWords = AllWords().join(QLatin1Char(' '));
        ASSERT_TRUE(SearchJournal(*doc, criteria, prompts));
        {
            SearchResultTable results;
            ASSERT_TRUE(results.Open(doc->ResultTableName()).ok()) << doc->ResultTableName().toStdString();
            EXPECT_EQ(results.Table()->RecordCount(), std::size(kStored));
            (void)results.Close();
        }

        prompts.PlanFileName(ArchivePath());
        ASSERT_TRUE(app->MainFrame()->TriggerCommand(cmd::BackUpJournal));
        EXPECT_TRUE(QFile::exists(ArchivePath()));
        app->CloseAll();
        app.reset();
        EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Backup completed")});
    }

    // Every file under the folders, by path.
    static std::map<QString, QByteArray> FilesUnder(const QStringList& folders)
    {
        std::map<QString, QByteArray> files;
        for (const QString& folder : folders) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files[path] = testfiles::ReadAll(path);
            }
        }
        return files;
    }

    // Runs it all and returns, for each word, the places where a form of it was found ("form in file").
    std::map<QString, QStringList> Search(Encryption encryption)
    {
        const bool encrypt = encryption != Encryption::None;
        std::map<QString, QStringList> found;
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            return found;
        MakeJournal(encryption == Encryption::BeforeTheProgram);
        if (HasFatalFailure())
            return found;
        UseInTheProgram(encryption == Encryption::InTheProgram);
        if (HasFatalFailure())
            return found;
        UseTheCommandLine();
        const auto header = JournalHeader::FromBytes(testfiles::ReadAll(JournalBase() + ".QLB"));
        EXPECT_TRUE(header && header->version == (encrypt ? kEncryptedJournalVersion : JournalHeader::kCurrentVersion));
        for (const auto& [archive, folder] : {std::pair(ArchivePath(), QStringLiteral("extracted")),
                                              std::pair(CliArchivePath(), QStringLiteral("extracted-cli"))}) {
            QByteArray out;
            EXPECT_EQ(testfiles::Run(unzip,
                                     {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"),
                                      dir.filePath(folder)},
                                     &out),
                      0)
                << out.toStdString();
        }

        const std::map<QString, QByteArray> files =
            FilesUnder({dir.filePath(QStringLiteral("journal")), dir.filePath(QStringLiteral("backup")),
                        dir.filePath(QStringLiteral("extracted")), dir.filePath(QStringLiteral("extracted-cli")),
                        dir.filePath(QStringLiteral("run")), s_home->path()});
        // What is searched must hold what it should: the journal, the backup's members and the settings.
        const QStringList names = [&] {
            QStringList n;
            for (const auto& [path, bytes] : files)
                n << path;
            return n;
        }();
        for (const char* ext : {".QLB", ".DBF", ".FPT", ".CDX", ".TPC", ".BMK"}) {
            EXPECT_TRUE(files.count(JournalBase() + QString::fromLatin1(ext))) << ext;
            EXPECT_TRUE(files.count(dir.filePath(QStringLiteral("extracted/diary")) + QString::fromLatin1(ext))) << ext;
            EXPECT_TRUE(files.count(dir.filePath(QStringLiteral("extracted-cli/diary")) + QString::fromLatin1(ext)))
                << ext;
        }
        const auto settings = std::find_if(files.begin(), files.end(), [](const auto& file) {
            return file.first.endsWith(QStringLiteral("Quillora.conf"));
        });
        EXPECT_NE(settings, files.end()) << names.join('\n').toStdString();
        if (settings != files.end()) {
            EXPECT_TRUE(settings->second.contains("diary")) << "the settings name the journal";
        }

        std::map<QString, std::map<std::string, QByteArray>> sought;
        for (const QString& word : AllWords())
            sought[word] = Forms(word);
        sought[kPicture] = PictureForms(m_png);
        for (const auto& [what, forms] : sought) {
            for (const auto& [form, bytes] : forms) {
                for (const auto& [path, content] : files) {
                    if (content.contains(bytes))
                        found[what] << QString::fromStdString(form) + QStringLiteral(" in ") +
                                           QDir(dir.path()).relativeFilePath(path);
                }
            }
        }
        return found;
    }

    static inline QTemporaryDir* s_home = nullptr;
    static inline QByteArray s_oldHome;
    static inline std::map<std::string, QByteArray> s_oldXdg;

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QtPrintDialogs printDialogs{prompts, nullptr};
    NormalBackup backupDialogs;
    EncryptingDocDialogs dialogs;
    std::unique_ptr<CJournalApp> app;
    KeyCost m_savedCost;
    const QByteArray m_png = NoisePng();
};

} // namespace

TEST_F(EntriesAtRestTest, NoWordOfAnEncryptedJournalsEntriesIsFoundInItsFilesBackupOrSettings)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip (Info-ZIP) is needed to take the backup apart";
    for (const Encryption encryption : {Encryption::BeforeTheProgram, Encryption::InTheProgram}) {
        SCOPED_TRACE(encryption == Encryption::InTheProgram ? "encrypted in the program" : "encrypted before");
        const std::map<QString, QStringList> found = Search(encryption);
        for (const auto& [word, where] : found)
            ADD_FAILURE() << word.toStdString() << " found: " << where.join(", ").toStdString();
        if (HasFatalFailure())
            return;
        Clean();
    }
}

TEST_F(EntriesAtRestTest, EveryWordOfAnUnencryptedJournalIsFound)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip (Info-ZIP) is needed to take the backup apart";
    const std::map<QString, QStringList> found = Search(Encryption::None);
    const QStringList sought = AllWords() << kPicture;
    for (const QString& word : sought) {
        ASSERT_TRUE(found.count(word)) << word.toStdString() << " not found";
        // In the journal's memo file and in the backups' copies of it (the program's backup came before the command
        // line's word).
        const QStringList& where = found.at(word);
        const QString form = word == kPicture ? QStringLiteral("PNG hex scrambled") : QStringLiteral("RTF scrambled");
        EXPECT_TRUE(where.contains(form + QStringLiteral(" in journal/diary.FPT"))) << word.toStdString();
        EXPECT_TRUE(where.contains(form + QStringLiteral(" in extracted-cli/diary.FPT"))) << word.toStdString();
        if (word != kCliWord) {
            EXPECT_TRUE(where.contains(form + QStringLiteral(" in extracted/diary.FPT"))) << word.toStdString();
        }
    }
}
