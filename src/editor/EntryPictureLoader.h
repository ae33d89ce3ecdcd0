#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

class QTextDocument;

// Gives the pictures of the entry in view their pixels without holding up the text: the entry is shown at once
// with each PNG or JPEG as a box of its size (see rtf/EntryPictures.h), and the pictures are decoded on a worker
// thread, at the size they are shown, and put in one by one. Loading another entry drops the work not yet done
// for the one before. Pictures decoded once are kept while the same day stays in view (the day read again after a
// save or a search shows them at once) and let go when another day comes.
class EntryPictureLoader : public QObject
{
    Q_OBJECT
public:
    explicit EntryPictureLoader(QTextDocument& document, QObject* parent = nullptr);
    ~EntryPictureLoader() override;

    // The document was filled with the entry of dayKey: the work for what it held before is dropped.
    void EntryLoaded(const QString& dayKey);
    // Content was inserted into the entry in view (a paste): its pictures are decoded too, the work under way goes
    // on. Either way the work starts when the event loop is back.
    void ContentInserted();
    // Pixels per shown pixel of the screen, so that pictures are sharp on it.
    void SetPixelRatio(qreal ratio) { m_ratio = ratio > 0 ? ratio : 1; }
    // No picture is being decoded or waiting to be (for tests and benchmarks).
    bool Idle() const { return m_waiting == 0; }

signals:
    // A picture got its pixels: what shows it is to be repainted.
    void pictureShown();

private:
    struct Job
    {
        std::atomic<bool> dropped{false};
    };
    void Start(bool dropEarlier);
    void Queue(const std::shared_ptr<Job>& job);
    void Shown(const std::shared_ptr<Job>& job, const QString& name, const QByteArray& bytes, const QImage& image);

    QPointer<QTextDocument> m_document;
    QThreadPool m_pool;
    std::shared_ptr<Job> m_job;
    QString m_day;
    QHash<QByteArray, QImage> m_decoded; // by the picture's bytes: the day in view's only
    QSet<QString> m_queued;              // the pictures of the work under way
    int m_waiting = 0;
    qreal m_ratio = 1;
};
