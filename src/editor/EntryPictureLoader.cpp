#include "editor/EntryPictureLoader.h"

#include "rtf/EntryPictures.h"

#include <QTextDocument>
#include <QTimer>
#include <QtMath>

EntryPictureLoader::EntryPictureLoader(QTextDocument& document, QObject* parent)
    : QObject(parent), m_document(&document)
{
    // One picture after the other in the order they stand: the first one seen is the first one shown.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

EntryPictureLoader::~EntryPictureLoader()
{
    if (m_job)
        m_job->dropped = true;
    m_pool.clear();
    m_pool.waitForDone();
}

void EntryPictureLoader::EntryLoaded(const QString& dayKey)
{
    if (dayKey != m_day) {
        m_decoded.clear();
        m_day = dayKey;
    }
    Start(true);
}

void EntryPictureLoader::ContentInserted()
{
    Start(false);
}

void EntryPictureLoader::Start(bool dropEarlier)
{
    if (!m_document)
        return;
    if (dropEarlier && m_job) {
        m_job->dropped = true;
        m_pool.clear(); // pictures not yet begun are not begun at all
        m_waiting = 0;
        m_queued.clear();
    }
    if (!m_job || m_job->dropped)
        m_job = std::make_shared<Job>();
    // The work is handed out once the event loop is back, after the text has been painted: nothing, not even the
    // look-up of pictures decoded before, stands between the key and the text.
    ++m_waiting;
    QTimer::singleShot(0, this, [this, job = m_job] {
        if (job->dropped)
            return;
        --m_waiting;
        Queue(job);
    });
}

void EntryPictureLoader::Queue(const std::shared_ptr<Job>& job)
{
    if (!m_document)
        return;
    for (const EntryPictureToDecode& picture : EntryPicturesToDecode(*m_document)) {
        const auto known = m_decoded.constFind(picture.bytes);
        if (known != m_decoded.constEnd()) {
            SetEntryPictureImage(*m_document, picture.name, *known);
            emit pictureShown();
            continue;
        }
        if (m_queued.contains(picture.name))
            continue;
        m_queued.insert(picture.name);
        const QSize size(qCeil(picture.shownSize.width() * m_ratio), qCeil(picture.shownSize.height() * m_ratio));
        ++m_waiting;
        m_pool.start([this, job, picture, size] {
            if (job->dropped)
                return;
            const QImage image = DecodeEntryPicture(picture.bytes, size);
            if (job->dropped)
                return;
            QMetaObject::invokeMethod(
                this, [this, job, picture, image] { Shown(job, picture.name, picture.bytes, image); },
                Qt::QueuedConnection);
        });
    }
}

void EntryPictureLoader::Shown(const std::shared_ptr<Job>& job, const QString& name, const QByteArray& bytes,
                               const QImage& image)
{
    if (job->dropped || !m_document)
        return;
    --m_waiting;
    m_queued.remove(name);
    m_decoded.insert(bytes, image);
    SetEntryPictureImage(*m_document, name, image);
    emit pictureShown();
}
