/*
 * Decides whether a journal's DBF and FPT belong to one save, and picks out by name the files that
 * sync programs put beside them. ReadSetStamps sorts a pair into a SetState, and StampSet and
 * FinishStamp write the stamps it reads. The two Find functions match folder entries against
 * patterns built from the base name and the journal's extensions. What FindConflictCopies returns
 * goes into GroupSetVersions, which pairs DBFs with FPTs of equal generation. Nothing is kept
 * between calls: the state is in the files themselves.
 */
#include "store/SyncFiles.h"

#include "store/CJournalStore.h"
#include "store/JournalFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <sodium.h>

#include <algorithm>
#include <map>

namespace {

const char* const kExtensions[] = {CJournalStore::kHeaderExtension, CJournalStore::kTableExtension,
                                   CJournalStore::kMemoExtension,   CJournalStore::kIndexExtension,
                                   CJournalStore::kTopicExtension,  CJournalStore::kBookmarkExtension};

// Gives one capturing group of the escaped extensions joined by |. FindConflictCopies reads that
// group back, so a second capturing group here would shift what it finds. The extensions bring
// their own dot, so callers put none before it.
QString ExtensionPattern()
{
    QStringList alternatives;
    for (const char* extension : kExtensions)
        alternatives << QRegularExpression::escape(QString::fromLatin1(extension));
    return QStringLiteral("(%1)").arg(alternatives.join(QLatin1Char('|')));
}

QDateTime StatusChangeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // A rename sets the status change time but keeps the modification time, so the later of the
    // two shows when the file arrived. With a status change at 5000 and a modification at 1000 the
    // result is 5000. Fractions of a second are dropped.
    const qint64 changed = std::max<qint64>(st.st_ctim.tv_sec, st.st_mtim.tv_sec);
    return QDateTime::fromSecsSinceEpoch(changed);
}

// A save stamps the FPT, then the DBF: an FPT whose stamp replaced the DBF's very stamp and whose recorded figures
// are exactly the DBF's and its own is the trace of a save stopped between the two. (Two computers' saves differ
// in their random ids, so a DBF of the other computer never passes.)
bool StampOfThisDbf(const SetStamps& s)
{
    return s.fpt.previous == s.dbf.generation && s.dbf.count == s.fpt.recordedCount &&
           s.dbf.year == s.fpt.recordedYear && s.dbf.month == s.fpt.recordedMonth && s.dbf.day == s.fpt.recordedDay &&
           s.fpt.nextFree == s.fpt.recordedNextFree;
}

} // namespace

// If either file's stamp cannot be read, the result keeps its default state, Unreadable, and
// neither stamp is filled in.
SetStamps ReadSetStamps(const QString& dbfPath, const QString& fptPath)
{
    SetStamps out;
    auto dbf = xbase::stamp::ReadDbf(QFile::encodeName(dbfPath).toStdString());
    auto fpt = xbase::stamp::ReadFpt(QFile::encodeName(fptPath).toStdString());
    if (!dbf || !fpt)
        return out;
    out.dbf = *dbf;
    out.fpt = *fpt;
    // The order of the tests matters: generations are compared only when both files have one, and
    // the recorded figures only when the generations are equal. With one generation, a DBF count
    // of 10 beside a recorded 9 is Foreign. With different generations the same figures give
    // Mixed, since StampOfThisDbf then fails.
    if (!out.dbf.present && !out.fpt.present)
        out.state = SetState::Unstamped;
    else if (!out.dbf.present || !out.fpt.present)
        out.state = SetState::Foreign;
    else if (!(out.dbf.generation == out.fpt.generation))
        out.state = StampOfThisDbf(out) ? SetState::Unfinished : SetState::Mixed;
    else if (out.dbf.count != out.fpt.recordedCount || out.dbf.year != out.fpt.recordedYear ||
             out.dbf.month != out.fpt.recordedMonth || out.dbf.day != out.fpt.recordedDay ||
             out.fpt.nextFree != out.fpt.recordedNextFree)
        out.state = SetState::Foreign;
    else
        out.state = SetState::Agrees;
    return out;
}

// The new counter must exceed both old ones, so that GroupSetVersions sorts this save as the
// newer: 7 in the DBF and 9 in the FPT give 10. A file that is unreadable or has no stamp adds
// nothing to the counter and does not stop the call here; the status returned is that of the
// write.
xbase::Status StampSet(const QString& dbfPath, const QString& fptPath)
{
    const std::string dbf = QFile::encodeName(dbfPath).toStdString();
    const std::string fpt = QFile::encodeName(fptPath).toStdString();
    xbase::stamp::Generation next;
    auto d = xbase::stamp::ReadDbf(dbf);
    auto f = xbase::stamp::ReadFpt(fpt);
    if (d && d->present)
        next.counter = d->generation.counter;
    if (f && f->present)
        next.counter = std::max(next.counter, f->generation.counter);
    ++next.counter;
    // Two computers that both save from counter 9 both reach 10; the random id is what keeps their
    // generations apart.
    randombytes_buf(next.id.data(), next.id.size());
    return xbase::stamp::Write(dbf, fpt, next);
}

// Does not check the state itself, so call it only after ReadSetStamps has returned Unfinished. On
// a Mixed pair it would give files of two different saves the same generation.
xbase::Status FinishStamp(const QString& dbfPath, const QString& fptPath)
{
    auto f = xbase::stamp::ReadFpt(QFile::encodeName(fptPath).toStdString());
    if (!f)
        return f.status();
    return xbase::stamp::Write(QFile::encodeName(dbfPath).toStdString(), QFile::encodeName(fptPath).toStdString(),
                               f->generation);
}

// Paths that cannot be examined are passed over; when none can be, or the list is empty, the
// result is an invalid QDateTime, which callers must test for.
QDateTime LastChangeOf(const QStringList& paths)
{
    QDateTime last;
    for (const QString& path : paths) {
        const QDateTime changed = StatusChangeOf(path);
        if (changed.isValid() && (!last.isValid() || changed > last))
            last = changed;
    }
    return last;
}

QList<SyncCompanion> FindSyncCompanions(const QString& basePath)
{
    const QFileInfo base(basePath);
    const QString name = QRegularExpression::escape(base.fileName()) + ExtensionPattern();
    // For a base name Diary this matches .syncthing.Diary.DBF.tmp and .Diary.FPT.~1a2b3c4d. The
    // form with 64 hex digits carries no file name, so one belonging to another file in the folder
    // is listed too.
    const QRegularExpression own(
        QStringLiteral("^(?:\\.syncthing\\.%1\\.tmp|~syncthing~%1\\.tmp|\\.%1\\.~[0-9A-Fa-f]{8}|"
                       "\\.syncthing\\.[0-9a-f]{64}\\.tmp)$")
            .arg(name),
        QRegularExpression::CaseInsensitiveOption);
    QList<SyncCompanion> out;
    const QDir folder = base.dir();
    // Names that start with a dot count as hidden on Unix, so without QDir::Hidden most of the
    // forms above would never be listed.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // A file that is renamed into place between the listing and this look at it is still returned,
    // but with an invalid time.
    for (const QString& file : names)
        if (own.match(file).hasMatch())
            out.push_back({folder.filePath(file), QFileInfo(folder.filePath(file)).lastModified()});
    return out;
}

QList<ConflictCopy> FindConflictCopies(const QString& basePath)
{
    const QFileInfo base(basePath);
    const QString stem = QRegularExpression::escape(base.fileName());
    const QString ext = ExtensionPattern();
    // The stem and the extensions go in through one arg call, so a %2 inside a journal's name is
    // not itself replaced. The optional " (N)" belongs to the last alternative alone. The
    // extension is the one capturing group; the others must stay (?:...).
    const QRegularExpression copy(QStringLiteral("^%1(?:\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}|"
                                                 " \\(conflicted copy (?:.+ )?\\d{4}-\\d{2}-\\d{2} \\d{6}\\)|"
                                                 " \\(.+'s conflicted copy \\d{4}-\\d{2}-\\d{2}\\)(?: \\(\\d+\\))?)%2$")
                                      .arg(stem, ext),
                                  QRegularExpression::CaseInsensitiveOption);
    QList<ConflictCopy> out;
    const QDir folder = base.dir();
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& file : names) {
        const auto match = copy.match(file);
        // Capitals are needed because GroupSetVersions compares the extension case-sensitively,
        // while the pattern also accepts .dbf.
        if (match.hasMatch())
            out.push_back({folder.filePath(file), match.captured(match.lastCapturedIndex()).toUpper()});
    }
    return out;
}

// Pairs files in two passes: first each DBF and FPT is filed under its generation, then each DBF
// generation looks for the same one among the FPTs. Copies with other extensions are ignored.
SetVersions GroupSetVersions(const QString& basePath, const QList<ConflictCopy>& copies)
{
    struct Candidate
    {
        QString path;
        bool current;
    };
    QList<Candidate> dbfs, fpts;
    // The journal's own files go in before the copies, and the lists keep that order, so first()
    // below prefers them.
    if (auto dbf = FindJournalFile(basePath, CJournalStore::kTableExtension))
        dbfs.push_back({*dbf, true});
    if (auto fpt = FindJournalFile(basePath, CJournalStore::kMemoExtension))
        fpts.push_back({*fpt, true});
    for (const ConflictCopy& c : copies) {
        if (c.extension == QLatin1String(CJournalStore::kTableExtension))
            dbfs.push_back({c.path, false});
        else if (c.extension == QLatin1String(CJournalStore::kMemoExtension))
            fpts.push_back({c.path, false});
    }
    using Key = std::pair<std::uint32_t, std::array<unsigned char, 8>>;
    // The key holds the id as well as the counter, so two saves that share counter 10 but come
    // from different computers stay separate versions.
    std::map<Key, QList<Candidate>> dbfBy, fptBy;
    SetVersions out;
    for (const Candidate& c : dbfs) {
        auto s = xbase::stamp::ReadDbf(QFile::encodeName(c.path).toStdString());
        if (s && s->present)
            dbfBy[{s->generation.counter, s->generation.id}].push_back(c);
        else
            out.incomplete << c.path;
    }
    for (const Candidate& c : fpts) {
        auto s = xbase::stamp::ReadFpt(QFile::encodeName(c.path).toStdString());
        if (s && s->present)
            fptBy[{s->generation.counter, s->generation.id}].push_back(c);
        else
            out.incomplete << c.path;
    }
    for (auto& [key, list] : dbfBy) {
        auto f = fptBy.find(key);
        if (f == fptBy.end()) {
            for (const Candidate& c : list)
                out.incomplete << c.path;
            continue;
        }
        // Copies of one save are alike: the journal's own file is taken before a copy.
        const Candidate& dbf = list.first();
        const Candidate& fpt = f->second.first();
        SetVersion v;
        v.dbf = dbf.path;
        v.fpt = fpt.path;
        v.generation = {key.first, key.second};
        v.saved = std::max(QFileInfo(dbf.path).lastModified(), QFileInfo(fpt.path).lastModified());
        // When the journal's own DBF matches only an FPT from a conflict copy, the pair is a
        // version but not the current one.
        v.current = dbf.current && fpt.current;
        out.versions.push_back(v);
        // Taking out the matched generation leaves only unpaired FPTs for the loop below. It must
        // come after v is filled, because fpt refers into the erased entry. Further copies with a
        // paired generation go into neither list.
        fptBy.erase(f);
    }
    for (auto& [key, list] : fptBy)
        for (const Candidate& c : list)
            out.incomplete << c.path;
    // Equal counters come from saves made apart on two computers; there the later modification
    // time goes first.
    std::sort(out.versions.begin(), out.versions.end(), [](const SetVersion& a, const SetVersion& b) {
        if (a.generation.counter != b.generation.counter)
            return a.generation.counter > b.generation.counter;
        return a.saved > b.saved;
    });
    return out;
}
