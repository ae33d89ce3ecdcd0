// Exported files opened by independent programs: LibreOffice (text and ODT) and unrtf. A missing program skips.

#include "TransferFixture.h"

#include "transfer/ExportFiles.h"

#include <QStandardPaths>

namespace {

// findExecutable searches the PATH and returns an empty string when the program is not there.
bool Have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

class TransferInteropTest : public TransferTest
{
protected:
    // The folder, the options and the planned name must be in place before ExportEntries asks for
    // them. The file list is built from the day keys, not read from the folder, so an entry that
    // was not exported shows up as a failed conversion or a missing text.
    void SetUp() override
    {
        doc = NewJournal(QStringLiteral("diary"));
        ASSERT_NE(doc, nullptr);
        for (const JournalDate& day : {kMay3, kMay7})
            PutEntry(*doc, day, FormattedRtf(QStringLiteral("day ") + FormatDateKey(day)), prompts);
        out = Folder(QStringLiteral("out"));
        ExportOptions options;
        options.range = ExportOptions::Range::EntireJournal;
        dialogs.exports.push_back(options);
        prompts.PlanFileName(out);
        ExportEntries(*doc, prompts, dialogs);
        for (const char* key : {"19980503", "19980507"})
            files << out + "/" + key + ".rtf";
    }
    // What each entry must show in another program: its first line and its bullet.
    static QStringList Expected(const char* key)
    {
        // For key 19980503 the first line reads "Plain bold red day 19980503" and then the three
        // characters that FormattedRtf writes as 233, 8364 and 12354, which are e9, 20ac and 3042
        // in hex.
        return {QStringLiteral("Plain bold red day %1 caf\u00e9 \u20ac \u3042").arg(QLatin1String(key)),
                QStringLiteral("first bullet")};
    }
    // Converts every exported file with LibreOffice into dir; false when it failed.
    bool Soffice(const QString& format, const QString& dir)
    {
        // A profile of its own keeps the run apart from a LibreOffice the user has open, which
        // could otherwise take over the request.
        QStringList args{QStringLiteral("-env:UserInstallation=file://") + Path("profile"),
                         "--headless",
                         "--convert-to",
                         format,
                         "--outdir",
                         dir};
        return testfiles::Run("soffice", args + files) == 0;
    }

    CJournalDoc* doc = nullptr;
    QString out;
    // In day order: the unrtf test pairs index 0 with 19980503 and index 1 with 19980507.
    QStringList files;
};

TEST_F(TransferInteropTest, LibreOfficeReadsTheTextAndThePicture)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString converted = Folder("converted");
    // The filter names UTF8 so that the text does not depend on the machine's locale, which might
    // lack the last character.
    ASSERT_TRUE(Soffice("txt:Text (encoded):UTF8", converted));
    ASSERT_TRUE(Soffice("odt", converted));
    for (const char* key : {"19980503", "19980507"}) {
        const QString text = QString::fromUtf8(testfiles::ReadAll(converted + "/" + key + ".txt"));
        for (const QString& line : Expected(key))
            EXPECT_TRUE(text.contains(line)) << key << ": " << text.toStdString();
        // Without unzip only the picture check is left out; the text of this entry has been
        // compared by now.
        if (!Have("unzip"))
            continue;
        QByteArray listing;
        ASSERT_EQ(testfiles::Run("unzip", {"-l", converted + "/" + key + ".odt"}, &listing), 0);
        // An ODT is a zip archive that keeps its embedded images under Pictures/.
        EXPECT_TRUE(listing.contains("Pictures/")) << listing.toStdString();
    }
}

TEST_F(TransferInteropTest, UnrtfReadsTheText)
{
    if (!Have("unrtf"))
        GTEST_SKIP() << "unrtf is not installed";
    for (int i = 0; i < files.size(); ++i) {
        QByteArray html;
        ASSERT_EQ(testfiles::Run("unrtf", {"--html", "--nopict", files[i]}, &html), 0);
        // unrtf writes the characters outside ASCII as entities.
        QTextDocument reader;
        // Loading the HTML turns the entities back into characters, so the same expected lines
        // serve both programs.
        reader.setHtml(QString::fromUtf8(html));
        const QString text = reader.toPlainText();
        for (const QString& line : Expected(i == 0 ? "19980503" : "19980507"))
            EXPECT_TRUE(text.contains(line)) << text.toStdString();
    }
}

} // namespace
