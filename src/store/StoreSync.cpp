// The part of taking a journal that looks for a sync program's work on its files: a DBF and an FPT of different
// saves, or an unfinished copy beside them. Such a journal is taken read-only and nothing is repaired, since the
// sync program is still bringing the rest.

#include "base/CUserPrompts.h"
#include "store/CJournalStore.h"
#include "store/StoreErrors.h"
#include "store/SyncFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kMixedText = "The journal's files are from different moments; a sync program may still be copying "
                               "them. Quillora opened it read-only; try again in a moment.";

QString TimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString MixedSetText()
{
    return QString::fromLatin1(kMixedText);
}

bool CJournalStore::CheckSyncState()
{
    m_heldForSync = false;
    m_syncRefusal.clear();
    const QString dbf = JournalFilePath(kTableExtension);
    const QString fpt = JournalFilePath(kMemoExtension);
    bool oldTold = false;
    bool finishTried = false;
    for (;;) {
        const QDateTime now = QDateTime::currentDateTime();
        bool copying = false;
        QStringList old;
        for (const SyncCompanion& c : FindSyncCompanions(m_basePath)) {
            if (c.changed.isValid() && c.changed.secsTo(now) < kFreshCompanionSeconds)
                copying = true;
            else
                old << QStringLiteral("%1 (%2)").arg(QFileInfo(c.path).fileName(), TimeText(c.changed));
        }
        const SetState state =
            QFile::exists(dbf) && QFile::exists(fpt) ? ReadSetStamps(dbf, fpt).state : SetState::Unstamped;
        if (state == SetState::Unfinished && !copying && !finishTried) {
            finishTried = true;
            if (FinishStamp(dbf, fpt))
                continue;
        }
        const bool mixed = state == SetState::Mixed || state == SetState::Unfinished;
        if (!copying && !mixed) {
            if (!old.isEmpty() && !oldTold)
                m_prompts.ShowMessage(QStringLiteral("A sync program left an unfinished copy beside the journal; "
                                                     "Quillora does not use it: %1.")
                                          .arg(old.join(QStringLiteral(", "))),
                                      CUserPrompts::Icon::Information);
            return true;
        }
        oldTold = oldTold || !old.isEmpty();
        // A mix that has stayed as it is for a while is no copy under way: it is damage, repaired after a question.
        const QDateTime changed = LastChangeOf({dbf, fpt});
        if (!copying && changed.isValid() && changed.secsTo(now) >= mixedSettleSeconds) {
            const QString folder =
                m_basePath + QStringLiteral(".mixed-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
            const QString question =
                QStringLiteral("The journal's files are from different moments and have stayed so since %1. Quillora "
                               "can copy them to %2 and repair the journal; days whose text is missing are kept "
                               "with an empty entry.\n\nCopy and repair it now?")
                    .arg(TimeText(changed), QDir::toNativeSeparators(folder));
            if (m_prompts.AskYesNo(question, CUserPrompts::Icon::Exclamation, CUserPrompts::Answer::No) &&
                CopySetAside(folder) && RepairJournal())
                return true;
        } else if (m_prompts.AskYesNo(MixedSetText() + QStringLiteral("\n\nTry again now?"),
                                      CUserPrompts::Icon::Exclamation, CUserPrompts::Answer::No)) {
            continue;
        }
        m_heldForSync = true;
        m_writesRefused = true;
        m_damageReport = MixedSetText();
        m_syncRefusal = MixedSetText();
        return false;
    }
}

// Another computer that has the journal open (its presence file refreshed in the last minutes) is asked about; a
// presence file no one refreshed is removed. The journal then says it is open here.
bool CJournalStore::CheckPresence()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const PresenceRecord& other : JournalPresence::Others(m_basePath)) {
        if (!other.refreshed.isValid() || other.refreshed.secsTo(now) >= kFreshPresenceSeconds) {
            QFile::remove(other.path);
            continue;
        }
        const QString question = QStringLiteral("This journal is open on %1 since %2. Open it anyway (changes made on "
                                                "both computers are merged later), or open it read-only?")
                                     .arg(other.host, TimeText(other.since));
        if (!m_prompts.AskYesNo(question + QStringLiteral("\n\nYes opens it anyway, No read-only."),
                                CUserPrompts::Icon::Question, CUserPrompts::Answer::No)) {
            m_heldForSync = true;
            m_writesRefused = true;
            m_syncRefusal =
                QStringLiteral("This journal is open on %1 since %2.").arg(other.host, TimeText(other.since));
            m_damageReport = m_syncRefusal;
            return false;
        }
    }
    (void)m_presence.Announce(m_basePath);
    return true;
}

bool CJournalStore::CopySetAside(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        m_prompts.ShowMessage(QStringLiteral("The folder %1 cannot be created.").arg(folder));
        return false;
    }
    for (const char* extension :
         {kHeaderExtension, kTableExtension, kMemoExtension, kIndexExtension, kTopicExtension, kBookmarkExtension}) {
        const QString file = JournalFilePath(extension);
        if (!QFile::exists(file))
            continue;
        if (!QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName()))) {
            m_prompts.ShowMessage(QStringLiteral("The file %1 cannot be copied to %2.").arg(file, folder));
            return false;
        }
    }
    return true;
}
