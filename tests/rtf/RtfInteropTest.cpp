// Independent readers and writers of RTF against ours: unrtf and LibreOffice read what we write, LibreOffice and
// pandoc write what we read. A test whose program is missing is skipped.

#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include "support/TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>

#include <gtest/gtest.h>

using namespace rtftest;

namespace {

bool Have(const char* program)
{
    // Searches the PATH; an empty result means not installed, and the calling test skips itself.
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// The lines of a document's plain text, each marked when it is the first line of a list item.
struct Line
{
    QString text;
    // Set from the document's list membership. CompareLines then demands a mark in the other
    // program's line and cuts it off before comparing.
    bool listMark = false;
};

// Hidden text is kept as an object holding its RTF; other programs' plain text shows it where it stands.
QString TextWithHidden(const QTextBlock& block)
{
    QString text;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.charFormat().isImageFormat()) {
            text += f.text();
            continue;
        }
        // An image fragment can be a picture or kept RTF. Only bytes starting with the hidden text
        // group count here; a real picture adds nothing.
        const QByteArray kept = EntryObjectBytes(*block.document(), f.charFormat().toImageFormat());
        if (kept.startsWith("{\\v "))
            text += RtfToPlainText("{\\rtf1{" + kept.mid(4));
    }
    return text;
}

std::vector<Line> LinesOf(const QTextDocument& doc)
{
    std::vector<Line> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Pictures are dropped, and a soft line break starts a new line as it does in the other
        // programs' text. An empty paragraph still gives one empty line.
        const QStringList parts =
            TextWithHidden(b).remove(QChar::ObjectReplacementCharacter).split(QChar::LineSeparator);
        // Only the first part of a list item carries the mark: an item "a", soft break, "b" gives
        // "a" with a mark and "b" without.
        for (qsizetype i = 0; i < parts.size(); ++i)
            lines.push_back({parts[i], i == 0 && b.textList() != nullptr});
    }
    return lines;
}

// Compares the lines of a document with another program's text of it. markPrefix matches the list mark that the
// other program puts before a list item's text.
QString CompareLines(const std::vector<Line>& ours, QStringList theirs, const QRegularExpression& markPrefix)
{
    // An empty result means equal. The counts are compared first, so the loop below can index both
    // lists with i.
    if (qsizetype(ours.size()) != theirs.size())
        return QStringLiteral("%1 lines, the other program has %2:\n%3")
            .arg(ours.size())
            .arg(theirs.size())
            .arg(theirs.join(u'|'));
    for (size_t i = 0; i < ours.size(); ++i) {
        QString line = theirs[qsizetype(i)];
        if (ours[i].listMark) {
            // The pattern must be anchored at the line start, since as many characters as it
            // matched are cut from the front. With unrtf's pattern a bullet, a tab and "milk"
            // leave "milk".
            const QRegularExpressionMatch m = markPrefix.match(line);
            if (!m.hasMatch())
                return QStringLiteral("line %1 has no list mark: '%2'").arg(i).arg(line);
            line = line.mid(m.capturedLength());
        }
        if (line != ours[i].text)
            return QStringLiteral("line %1: '%2' != '%3'").arg(i).arg(ours[i].text, line);
    }
    return {};
}

// unrtf's HTML as plain text: <br> ends a line, a run of &nbsp; before a line end is a tab (unrtf pads tabs to
// columns), entities are characters, other tags nothing.
QStringList UnrtfLines(const QByteArray& htmlBytes)
{
    QString html = QString::fromUtf8(htmlBytes);
    // 6 is the length of "<body>", so the text starts right after the tag.
    html = html.mid(html.indexOf(QLatin1String("<body>")) + 6);
    html = html.left(html.lastIndexOf(QLatin1String("</body>")));
    // Has to come before the line ends are removed, because a line end is what tells a tab's
    // padding from ordinary non-breaking spaces.
    html.replace(QRegularExpression(QStringLiteral("(&nbsp;)+\\n")), QStringLiteral("\t"));
    // Line ends of the HTML source mean nothing and go first; those put in for <br> on the next
    // line are then the only ones.
    html.remove(u'\n');
    html.replace(QLatin1String("<br>"), QLatin1String("\n"));
    // Comments go before tags: the tag pattern stops at the first > and would leave the rest of a
    // comment that contains one.
    html.remove(QRegularExpression(QStringLiteral("<!--.*?-->")));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QString text;
    // Entities are decoded after the tags are gone, so a decoded < is not taken for the start of a
    // tag.
    const QRegularExpression entity(QStringLiteral("&(#?)(\\w+);"));
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text += html.mid(last, m.capturedStart() - last);
        // A number sign means a decimal character code: &#8364; becomes the euro sign.
        if (!m.captured(1).isEmpty())
            text += QChar(char16_t(m.captured(2).toUInt()));
        else if (m.captured(2) == QLatin1String("nbsp"))
            text += QChar(0xA0);
        else
            text += QTextDocumentFragment::fromHtml(m.captured(0)).toRawText();
        last = m.capturedEnd();
    }
    text += html.mid(last);
    // The last line's end would otherwise give an extra empty line: "a\nb\n" is two lines, not
    // three.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// unrtf writes neither the soft hyphen nor the non-breaking hyphen.
std::vector<Line> WithoutHyphenMarks(std::vector<Line> lines)
{
    for (Line& l : lines)
        l.text.remove(QChar(0x00AD)).remove(QChar(0x2011));
    return lines;
}

QString SofficeProfile(const QTemporaryDir& dir)
{
    // A profile of its own inside the temporary directory keeps the run apart from a LibreOffice
    // the user may have open and from the user's settings.
    return QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile"));
}

// Converts a file with LibreOffice; returns the converted file's path or empty.
QString Soffice(const QTemporaryDir& dir, const QString& input, const QString& format, const QStringList& extra = {})
{
    // A separate output directory, so that converting RTF to RTF does not write over the input
    // file.
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QStringList args{SofficeProfile(dir), QStringLiteral("--headless")};
    // The extra options, such as an input filter, are placed before the conversion itself.
    args << extra << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir << input;
    if (testfiles::Run(QStringLiteral("soffice"), args) != 0)
        return {};
    // The format may carry a filter after a colon: "txt:Text (encoded):UTF8" gives "txt", so
    // doc0.rtf is expected as out/doc0.txt.
    const QString ext = format.section(u':', 0, 0);
    const QString path = outDir + u'/' + QFileInfo(input).completeBaseName() + u'.' + ext;
    // The exit code alone is not enough, as soffice can end with 0 without having written a file.
    return QFileInfo::exists(path) ? path : QString();
}

std::vector<std::unique_ptr<QTextDocument>> OurDocuments()
{
    // The order gives the document number in a failure message: 0 is the built document, 1 to 3
    // are the fixtures in the order listed.
    std::vector<std::unique_ptr<QTextDocument>> docs;
    docs.push_back(MakeRichDocument());
    for (const char* f : {"wordpad-bullets.rtf", "word-style-handwritten.rtf", "edge-cases.rtf"})
        docs.push_back(Read(Fixture(QString::fromLatin1(f))));
    return docs;
}

} // namespace

TEST(RtfInterop, UnrtfReadsOurRtfAsTheSamePlainText)
{
    if (!Have("unrtf"))
        GTEST_SKIP() << "unrtf is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Everything up to and including the first tab is the list mark.
    const QRegularExpression mark(QStringLiteral("^[^\\t]*\\t"));
    int n = 0;
    for (const auto& doc : OurDocuments()) {
        // Each document gets its own file name. The counter moves on here, which is why the
        // message below uses n - 1.
        const QString path = dir.filePath(QStringLiteral("doc%1.rtf").arg(n++));
        ASSERT_TRUE(testfiles::WriteAll(path, WriteRtf(*doc)));
        QByteArray html;
        // --nopict keeps unrtf from storing the embedded pictures as files in the working
        // directory.
        ASSERT_EQ(testfiles::Run(QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("--nopict"), path},
                                 &html),
                  0);
        // The hyphen marks are taken out of our side, and the comparison returns an empty string
        // when all lines agree.
        EXPECT_EQ(CompareLines(WithoutHyphenMarks(LinesOf(*doc)), UnrtfLines(html), mark), QString())
            << "document " << n - 1;
    }
}

TEST(RtfInterop, LibreOfficeReadsOurRtfAsTheSamePlainText)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // LibreOffice's text puts an indent, the mark and a space before a list item.
    const QRegularExpression mark(QStringLiteral("^ *\\S+ "));
    int n = 0;
    for (const auto& doc : OurDocuments()) {
        const QString path = dir.filePath(QStringLiteral("doc%1.rtf").arg(n++));
        ASSERT_TRUE(testfiles::WriteAll(path, WriteRtf(*doc)));
        // The filter options ask for UTF-8, which is how the file is decoded below.
        const QString txt = Soffice(dir, path, QStringLiteral("txt:Text (encoded):UTF8"));
        ASSERT_FALSE(txt.isEmpty());
        QString text = QString::fromUtf8(testfiles::ReadAll(txt));
        // The byte order mark, the carriage returns and the final line end belong to the text
        // file, not to the document, and would each count as a difference.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        text.remove(u'\r');
        if (text.endsWith(u'\n'))
            text.chop(1);
        EXPECT_EQ(CompareLines(LinesOf(*doc), text.split(u'\n'), mark), QString()) << "document " << n - 1;
    }
}

TEST(RtfInterop, LibreOfficeRtfReadsWithTheRightTextAndFormats)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = dir.filePath(QStringLiteral("interop.html"));
    ASSERT_TRUE(testfiles::WriteAll(html, Fixture(QStringLiteral("interop-source.html"))));
    // The input filter is named so that LibreOffice does not pick one for the HTML itself.
    const QString rtf = Soffice(dir, html, QStringLiteral("rtf"), {QStringLiteral("--infilter=HTML (StarWriter)")});
    ASSERT_FALSE(rtf.isEmpty());
    QTextDocument expected;
    // Qt's own reading of the same HTML is the reference, so our RTF writer has no part in this
    // half of the test.
    expected.setHtml(QString::fromUtf8(Fixture(QStringLiteral("interop-source.html"))));
    bool ok = false;
    const auto doc = Read(testfiles::ReadAll(rtf), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CompareBasics(expected, *doc), QString());

    // And LibreOffice's RTF of our RTF.
    const QString ours = dir.filePath(QStringLiteral("ours.rtf"));
    const auto rich = MakeRichDocument();
    ASSERT_TRUE(testfiles::WriteAll(ours, WriteRtf(*rich)));
    // A second directory gives this conversion a new profile and an empty output directory, so a
    // file left from the first one cannot be mistaken for its result.
    QTemporaryDir again;
    const QString back = Soffice(again, ours, QStringLiteral("rtf"));
    ASSERT_FALSE(back.isEmpty());
    const auto lo = Read(testfiles::ReadAll(back), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CompareBasics(*rich, *lo), QString());
}

TEST(RtfInterop, PandocRtfReadsWithTheRightTextAndFormats)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    QByteArray rtf;
    // -s makes a complete RTF document with its header instead of a fragment. The arguments name
    // no input file; the HTML is handed over as the last argument of Run.
    ASSERT_EQ(testfiles::Run(QStringLiteral("pandoc"),
                             {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"), QStringLiteral("rtf"),
                              QStringLiteral("-s")},
                             &rtf, Fixture(QStringLiteral("interop-source.html"))),
              0);
    QTextDocument expected;
    expected.setHtml(QString::fromUtf8(Fixture(QStringLiteral("interop-source.html"))));
    bool ok = false;
    const auto doc = Read(rtf, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CompareBasics(expected, *doc, false, true), QString());
    // pandoc's RTF of markdown made here: emphasis and a heading.
    ASSERT_EQ(testfiles::Run(QStringLiteral("pandoc"),
                             {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"),
                              QStringLiteral("rtf"), QStringLiteral("-s")},
                             &rtf, "# Monday\n\nIt *rained* all **day**.\n\nThen it stopped.\n"),
              0);
    const auto md = Read(rtf, &ok);
    EXPECT_TRUE(ok);
    // The blank lines of the markdown separate paragraphs and must not come back as empty ones.
    EXPECT_EQ(Shown(EntryPlainText(*md)), QStringLiteral("Monday|It rained all day.|Then it stopped."));
}

TEST(RtfInterop, ListIndentsSurviveLibreOffice)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    // Bullets with the default hanging indent, one list item indented further, and a plain paragraph.
    const QByteArray source =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
        "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li360 one long line of text that wraps at this width\\par "
        "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li1080 two long line of text that wraps at this width\\par "
        "\\pard\\li720 plain long line of text that wraps at this width too\\par}";
    // The reference is our reading of the source, not of our own output, so an indent lost by
    // either the writer or LibreOffice shows up as a difference.
    const auto ours = Read(source);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.rtf"));
    ASSERT_TRUE(testfiles::WriteAll(path, WriteRtf(*ours)));
    const QString back = Soffice(dir, path, QStringLiteral("rtf"));
    ASSERT_FALSE(back.isEmpty());
    const auto theirs = Read(testfiles::ReadAll(back));
    // Where the first and the following lines start, as laid out.
    const auto starts = [](QTextDocument& doc) {
        // Narrow enough that each of the three texts wraps, so that there is a second line to
        // measure.
        doc.setTextWidth(250);
        std::vector<qreal> xs;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // Empty paragraphs have no indent worth comparing, and skipping them keeps the two
            // lists in step if one document has an extra one.
            if (b.text().isEmpty())
                continue;
            // Called for its effect: the layout is made lazily, and asking for the block's
            // rectangle makes sure that its lines exist before they are read.
            doc.documentLayout()->blockBoundingRect(b);
            xs.push_back(b.layout()->lineAt(0).x());
            // -1 stands for a block that did not wrap, so the number of values stays two for each
            // block.
            xs.push_back(b.layout()->lineCount() > 1 ? b.layout()->lineAt(1).x() : -1);
        }
        return xs;
    };
    const std::vector<qreal> expected = starts(*ours);
    // Twips become pixels at 96 dpi: 360 / 20 * 96 / 72 is 24, 1080 gives 72 and 720 gives 48. In
    // the list items the first line starts where the following ones do, as the mark hangs to the
    // left of the text.
    ASSERT_EQ(expected, (std::vector<qreal>{24, 24, 72, 72, 48, 48}));
    const std::vector<qreal> actual = starts(*theirs);
    // Stops here if the counts differ, since the loop reads both lists with one index.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "line start " << i;
}
