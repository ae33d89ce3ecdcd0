// The commands that look at a journal and change none of its files: info, list, read.
#include "cli/CliCommand.h"
#include "cli/CliPrompts.h"
#include "dates/DateText.h"
#include "rtf/EntryText.h"
#include "rtf/RtfPlainTextScan.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"
#include "store/EntriesTable.h"
#include "store/MemoCipher.h"
#include "store/MemoScramble.h"
#include "store/SyncFiles.h"

#include <QFileInfo>

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

const QString kReadFailed = QStringLiteral("Reading the journal failed");

const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("First day to list."), QStringLiteral("DATE"));
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("Last day to list."), QStringLiteral("DATE"));
// Only list offers this option; it reaches the prompts through ConfigurePrompts.
const QCommandLineOption kNoPrompt(QStringLiteral("no-prompt"),
                                   QStringLiteral("Never ask for a password: a journal that has one is refused."));
const QCommandLineOption kRtf(QStringLiteral("rtf"), QStringLiteral("Write the entry as it is stored, in RTF."));
const QCommandLineOption kText(QStringLiteral("text"), QStringLiteral("Write the entry's plain text (the default)."));

// An empty key gives an empty text instead of being formatted, which lets info show a journal
// without a first or last day.
QString DisplayDate(const QString& key)
{
    QString text;
    if (!key.isEmpty())
        FormatDisplayDate(text, key, kTitleDisplayFormat);
    return text;
}

// Without a value the label stands alone, with no trailing space: an empty date gives just "Last
// entry in journal:".
QString Line(const QString& label, const QString& value)
{
    return value.isEmpty() ? label : label + QLatin1Char(' ') + value;
}

// info PATH: the journal information, one label and value a line.
class InfoCommand : public JournalCommand
{
public:
    InfoCommand()
        : JournalCommand({.name = QStringLiteral("info"),
                          .summary = QStringLiteral("Show the journal's name, entry count and date range."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1},
                         CliJournal::Access::Read, kReadFailed)
    {}

protected:
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        // A sync program's copies of the journal's files, for quillora-cli merge --conflicts: named even when the
        // journal's own files do not read together.
        QStringList copies;
        for (const ConflictCopy& copy : FindConflictCopies(journal.Store().BasePath()))
            copies << Line(QStringLiteral("Conflict copy:"), QFileInfo(copy.path).fileName());
        EntriesTable* table = journal.Table();
        auto summary = table ? table->Summarize() : xbase::Result<EntriesTable::Summary>(xbase::Status::NotFound(""));
        if (!summary) {
            for (const QString& line : copies)
                io.Print(line);
            return table ? Failed(summary.status(), io) : kExitFailure;
        }
        io.Print(Line(QStringLiteral("Journal file name:"), journal.Store().BasePath()));
        io.Print(Line(QStringLiteral("Name of journal:"), journal.Store().Header().Name()));
        io.Print(Line(QStringLiteral("Number of entries:"), QString::number(summary->recordCount)));
        io.Print(Line(QStringLiteral("Earliest entry in journal:"), DisplayDate(summary->firstKey)));
        io.Print(Line(QStringLiteral("Last entry in journal:"), DisplayDate(summary->lastKey)));
        for (const QString& line : copies)
            io.Print(line);
        return kExitOk;
    }
};

// The bytes of a plain memo list reads first: the RTF header and the first paragraph of most entries.
constexpr std::size_t kFirstLineBytes = 1024;
// Closes every group the scan can hold open.
constexpr int kMostGroups = 256;

QString FirstLine(const QString& text)
{
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.first(end - text.begin());
}

// The first line of the text of an entry's RTF from its first bytes only: the RTF up to a paragraph mark that ends
// a line, closed there, scanned as the whole would be. Nothing when the start cannot tell (no such mark, or
// something the quick scan leaves to the reader, binary data among them).
std::optional<QString> FirstLineOfStart(const QByteArray& start)
{
    const std::string_view bytes(start.constData(), std::size_t(start.size()));
    // memmem, not QByteArray::indexOf: RTF is full of backslashes, and these searches are most of list's work.
    const auto find = [&](std::string_view what, std::size_t from) -> std::size_t {
        if (from >= bytes.size())
            return std::string_view::npos;
        const void* at = memmem(bytes.data() + from, bytes.size() - from, what.data(), what.size());
        return at ? std::size_t(static_cast<const char*>(at) - bytes.data()) : std::string_view::npos;
    };
    // A \bin before the mark, whose bytes may hold anything, is handed over by the scan itself; after it, it is
    // not read.
    if (!LooksLikeRtf(start))
        return std::nullopt;
    constexpr int kMostTries = 4;
    // The start up to the mark, then something after it, so that it counts as a line end and not as the
    // document's last, and every group closed: one buffer for every entry.
    static thread_local QByteArray cut;
    static constexpr std::string_view kClose = " x"
                                               "}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}"
                                               "}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}"
                                               "}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}"
                                               "}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}";
    static_assert(kClose.size() == 2 + kMostGroups);
    static thread_local QString text;
    std::size_t at = find("\\par", 0);
    for (int tries = 0; at != std::string_view::npos && tries < kMostTries; at = find("\\par", at + 1)) {
        const std::size_t after = at + 4;
        if (after >= bytes.size())
            break; // it may go on as \pard
        const unsigned char next = static_cast<unsigned char>(bytes[after]);
        if (std::isalnum(next) || next == '-')
            continue; // another word, or a parameter
        std::size_t escapes = 0;
        while (at - escapes > 0 && bytes[at - escapes - 1] == '\\')
            ++escapes;
        if (escapes % 2 == 1)
            continue; // the text "\par", after a backslash of the text
        ++tries;
        cut.resize(qsizetype(after + kClose.size()));
        std::memcpy(cut.data(), bytes.data(), after);
        std::memcpy(cut.data() + after, kClose.data(), kClose.size());
        if (!QuickScanRtfPlainText(cut, text))
            return std::nullopt;
        const auto end = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
        if (end != text.cend())
            return text.first(end - text.cbegin());
        // The mark was in a group that holds no text: the next one.
    }
    return std::nullopt;
}

// The text list shows of a memo that has been read whole.
QString ListTextOf(const QByteArray& memo)
{
    if (LooksLikeRtf(memo))
        return ScanRtfPlainText(memo); // the reader's plain text, found quickly
    return DecodeTextFileBytes(memo);
}

// list PATH [--from DATE] [--to DATE]: one line per filled day, its key and the first line of its text. A plain
// memo is read only as far as its first line needs; an encrypted one is opened whole.
class ListCommand : public JournalCommand
{
public:
    ListCommand()
        : JournalCommand({.name = QStringLiteral("list"),
                          .summary = QStringLiteral("List the days that have an entry, with the first line of each."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1,
                          .options = {kFrom, kTo, kNoPrompt}},
                         CliJournal::Access::Read, kReadFailed)
    {}

protected:
    // The setting must reach the prompts before the journal is opened, because that is when a
    // password would be asked for.
    void ConfigurePrompts(CliPrompts& prompts, const QCommandLineParser& parser) override
    {
        prompts.SetNeverAsk(parser.isSet(kNoPrompt));
    }

    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        if (!DateRangeOptions(parser, io, kFrom, m_from, kTo, m_to))
            return kExitUsage;
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        xbase::Status failure;
        DamagedEntries damaged;
        const bool plain = table->JournalKey() == nullptr;
        const xbase::Field entry = table->EntryField();
        const xbase::Status walked = table->Walk(
            [&](const QString& key) {
                std::optional<xbase::Result<QByteArray>> read;
                if (plain) {
                    auto start = table->Table().MemoReadPrefix(entry, kFirstLineBytes);
                    if (!start) {
                        failure = start.status();
                        return false;
                    }
                    QByteArray bytes(start->bytes.data(), qsizetype(start->bytes.size()));
                    if (bytes.size() == qsizetype(start->length)) {
                        read = EntriesTable::DecodeMemo(std::move(bytes), key, nullptr);
                    } else if (!IsEncryptedMemo(bytes)) {
                        ScrambleMemo(bytes.data(), std::size_t(bytes.size()));
                        if (const std::optional<QString> line = FirstLineOfStart(bytes)) {
                            io.Print(key + QLatin1Char(' ') + *line);
                            return true;
                        }
                    }
                }
                const xbase::Result<QByteArray> memo = read ? std::move(*read) : table->CurrentEntry();
                if (!memo && IsDamaged(memo.status())) {
                    damaged.Add(key);
                    return true;
                }
                if (!memo) {
                    failure = memo.status();
                    return false;
                }
                io.Print(key + QLatin1Char(' ') + FirstLine(ListTextOf(*memo)));
                return true;
            },
            m_from, m_to);
        if (!walked)
            return Failed(walked, io);
        if (!failure)
            return Failed(failure, io);
        if (damaged.Any())
            return DamagedSummaryFailure(damaged, io);
        return kExitOk;
    }

private:
    QString m_from;
    QString m_to;
};

const QCommandLineOption kRecovered(QStringLiteral("recovered"),
                                    QStringLiteral("The entry a repair took out of record N, whose date was no day."),
                                    QStringLiteral("N"));

// read PATH DATE [--rtf|--text], read PATH --recovered N
class ReadCommand : public JournalCommand
{
public:
    ReadCommand()
        : JournalCommand({.name = QStringLiteral("read"),
                          .summary = QStringLiteral("Write the entry of a day to standard output."),
                          .syntax = QStringLiteral("PATH DATE | PATH --recovered N"),
                          .minArguments = 1,
                          .maxArguments = 2,
                          .options = {kRtf, kText, kRecovered}},
                         CliJournal::Access::Read, kReadFailed)
    {}

protected:
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        if (parser.isSet(kRtf) && parser.isSet(kText)) {
            io.PrintError(QStringLiteral("Choose one of --rtf and --text."));
            return kExitUsage;
        }
        const qsizetype arguments = parser.positionalArguments().size();
        if (parser.isSet(kRecovered)) {
            bool number = false;
            m_recovered = parser.value(kRecovered).toUInt(&number);
            if (!number || m_recovered == 0 || arguments != 1) {
                io.PrintError(QStringLiteral("usage: quillora-cli read [options] PATH --recovered N (N a record "
                                             "number)"));
                return kExitUsage;
            }
            return kExitOk;
        }
        if (arguments != 2) {
            io.PrintError(QStringLiteral("usage: quillora-cli read [options] PATH DATE"));
            return kExitUsage;
        }
        const auto key = DateArgument(parser.positionalArguments().at(1), io);
        if (!key)
            return kExitUsage;
        m_key = *key;
        return kExitOk;
    }

    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        if (m_recovered != 0)
            return ReadRecovered(journal, parser, io);
        EntriesTable* table = journal.Table();
        if (!table)
            return kExitFailure;
        auto memo = table->ReadEntry(m_key);
        if (!memo && IsDamaged(memo.status()))
            return DamagedEntryFailure(m_key, io);
        if (!memo)
            return Failed(memo.status(), io);
        if (!*memo) {
            io.PrintError(QStringLiteral("There is no entry on %1.").arg(DisplayDate(m_key)));
            return kExitFailure;
        }
        return Print(**memo, parser, io);
    }

private:
    int ReadRecovered(CliJournal& journal, const QCommandLineParser& parser, CliIo& io)
    {
        const CJournalStore& store = journal.Store();
        auto memo = ReadRecoveredEntry(store.BasePath(), m_recovered, store.JournalKey());
        if (!memo && memo.code() == xbase::StatusCode::NotFound) {
            io.PrintError(QStringLiteral("There is no recovered entry %1 (%2).")
                              .arg(m_recovered)
                              .arg(RecoveredEntryPath(store.BasePath(), m_recovered)));
            return kExitFailure;
        }
        if (!memo) {
            io.PrintError(QStringLiteral("The recovered entry %1 is damaged and cannot be read.").arg(m_recovered));
            return kExitFailure;
        }
        return Print(*memo, parser, io);
    }

    static int Print(const QByteArray& memo, const QCommandLineParser& parser, CliIo& io)
    {
        if (parser.isSet(kRtf)) {
            io.Write(memo);
            return kExitOk;
        }
        QString text = EntryTextOf(memo);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        io.Write(text.toUtf8());
        return kExitOk;
    }

    QString m_key;
    std::uint32_t m_recovered = 0;
};

} // namespace

// Shared by list and read, and kept outside the unnamed namespace because Commands.h declares it
// for other files. The stored bytes themselves decide the path: what does not look like RTF is
// decoded like the contents of a text file.
QString EntryTextOf(const QByteArray& memo)
{
    if (LooksLikeRtf(memo))
        return RtfToPlainText(memo);
    return DecodeTextFileBytes(memo);
}

// Adds the three commands in the order info, list, read; the list owns them from then on.
void AddReadCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<InfoCommand>());
    commands.push_back(std::make_unique<ListCommand>());
    commands.push_back(std::make_unique<ReadCommand>());
}
