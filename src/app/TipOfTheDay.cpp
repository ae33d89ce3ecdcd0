/*
 * Walks through a text file of tips, one tip per call, and remembers between runs how far it came.
 * CTipFile finds and decodes the next usable line; CTipOfTheDay restores the byte position from
 * the settings, reads a tip on construction and stores the new position when destroyed. The
 * settings and prompts are held by reference and must outlive it.
 */
#include "app/TipOfTheDay.h"

#include "app/AppSettings.h"
#include "base/CUserPrompts.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr int kMaxTipLength = 999;

const QString kNoTipsFile = QStringLiteral("Tips file does not exist in the prescribed directory");
const QString kTroubleReading = QStringLiteral("Trouble reading the tips file");

// Each line is decoded on its own, so one file may mix encodings. A line holding byte E9 followed
// by a plain letter is not valid UTF-8 and is read as Windows-1252, giving "é"; Latin-1 steps in
// where Qt has no such decoder.
QString DecodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("Windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

// Looks at the first byte only, so an indented line is skipped whatever follows the blank.
bool IsSkipped(const QByteArray& line)
{
    if (line.isEmpty())
        return true;
    const char c = line.at(0);
    return c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\r';
}

} // namespace

QString FormatTipTimeStamp(const QDateTime& time)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = time.date();
    const QTime t = time.time();
    // Each arg() call fills the lowest place markers still open, so the calls must stay in this
    // order. dayOfWeek() counts from 1 for Monday: a Wednesday is 3 and picks days[2].
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]), QLatin1String(months[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.toString(QStringLiteral("HH:mm:ss")))
        .arg(d.year());
}

bool CTipFile::Open(const QString& path)
{
    m_file.close();
    m_file.setFileName(path);
    // Opened without the Text flag, so positions are plain byte offsets and line ends arrive
    // unchanged.
    return m_file.open(QIODevice::ReadOnly);
}

QString CTipFile::TimeStampText() const
{
    const QFileInfo info(m_file.fileName());
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.lastModified();
    return FormatTipTimeStamp(when.toLocalTime());
}

bool CTipFile::Seek(qint64 pos)
{
    return pos >= 0 && m_file.seek(pos);
}

// Leaves *tip alone unless it returns Tip. In a file with a single tip, a second call meets the
// end, rewinds and returns the same tip again.
CTipFile::ReadResult CTipFile::ReadNextTip(QString* tip)
{
    bool wrapped = false;
    for (;;) {
        if (m_file.atEnd()) {
            // A second end without a tip in between: the file holds none.
            if (wrapped)
                return ReadResult::NoTips;
            if (!m_file.seek(0))
                return ReadResult::RewindFailed;
            wrapped = true;
            continue;
        }
        QByteArray line = m_file.readLine();
        if (line.isEmpty() && !m_file.atEnd()) {
            // A read error counts as the end of the file.
            if (wrapped || !m_file.seek(0))
                return wrapped ? ReadResult::NoTips : ReadResult::RewindFailed;
            wrapped = true;
            continue;
        }
        if (IsSkipped(line))
            continue;
        if (line.endsWith("\r\n")) {
            line.chop(2);
            line.append('\n');
        }
        QString text = DecodeLine(line);
        // Counted after decoding, in UTF-16 units and with the line end: a longer line loses its
        // tail, line end included.
        if (text.size() > kMaxTipLength)
            text.truncate(kMaxTipLength);
        *tip = text;
        return ReadResult::Tip;
    }
}

CTipOfTheDay::CTipOfTheDay(QSettings& settings, const QString& tipsPath, CUserPrompts& prompts)
    : m_settings(settings), m_prompts(prompts)
{
    m_showAtStartup = ReadInt(settings, QStringLiteral("Tip/StartUp"), 0) == 0;
    qint64 pos = ReadInt(settings, QStringLiteral("Tip/FilePos"), 0);
    // The message takes the place of a tip. The file stays closed, so NextTip does nothing and the
    // destructor keeps the stored position.
    if (!m_file.Open(tipsPath)) {
        m_tip = kNoTipsFile;
        return;
    }
    const QString stamp = m_file.TimeStampText();
    // A changed file makes the old byte position meaningless, as it could fall in the middle of a
    // line.
    if (stamp != settings.value(QStringLiteral("Tip/TimeStamp")).toString()) {
        pos = 0;
        settings.setValue(QStringLiteral("Tip/TimeStamp"), stamp);
    }
    if (!m_file.Seek(pos)) {
        m_prompts.ShowMessage(kTroubleReading);
        return;
    }
    NextTip();
}

CTipOfTheDay::~CTipOfTheDay()
{
    if (m_file.IsOpen()) {
        // The position just behind the last line read, so the next run goes on with the tip after
        // it.
        m_settings.setValue(QStringLiteral("Tip/FilePos"), static_cast<int>(m_file.Pos()));
        m_file.Close();
    }
}

void CTipOfTheDay::NextTip()
{
    if (!m_file.IsOpen())
        return;
    QString tip;
    switch (m_file.ReadNextTip(&tip)) {
    case CTipFile::ReadResult::Tip:
        m_tip = tip;
        break;
    case CTipFile::ReadResult::NoTips:
        m_tip.clear();
        break;
    case CTipFile::ReadResult::RewindFailed:
        m_prompts.ShowMessage(kTroubleReading);
        break;
    }
}

void CTipOfTheDay::Close(bool showAtStartup)
{
    m_showAtStartup = showAtStartup;
    m_settings.setValue(QStringLiteral("Tip/StartUp"), showAtStartup ? 0 : 1);
}
