/*
 * Turns each cloud listing into a lookup from lineage tag to listed script, and decides from it
 * what becomes of a local script's id. With an account key, both update paths run tags() and then
 * install(); the background one builds the map on a pool thread and queues the install to the
 * application's thread. Both raise m_generation, which is how an overtaken result is recognised.
 * resolve() reads whatever was installed last.
 */
#include "service/encryption/NativeCloudDocumentLineage.h"

#include "crypto/E2EEAccountKey.h"
#include "model/NativeDocumentIdentity.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

NativeCloudDocumentLineage::NativeCloudDocumentLineage(NativeCloudNotifications* notifications, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
{}

NativeCloudDocumentLineage::TagMap NativeCloudDocumentLineage::tags(const QList<CloudLibraryDocument>& documents,
                                                                    const CloudLibraryDecryptionKey& key)
{
    TagMap map;
    for (const CloudLibraryDocument& document : documents) {
        // One of the three fields is enough to try opening the meta; a document with none of them
        // has nothing sealed to open.
        if (!document.encVersion && !document.wrappedDek && !document.metaCt)
            continue;
        const auto meta = CloudLibraryDecryption::meta(document, key);
        if (!meta || !meta->lineage)
            continue;
        // Each entry points to the same holder, so a script moved twice is found by either of its
        // former ids.
        for (const QuirewellLineageEntry& entry : *meta->lineage)
            map.insert(entry.tag, Holder{document.id, *meta->lineage});
    }
    return map;
}

void NativeCloudDocumentLineage::install(TagMap map, const QList<CloudLibraryDocument>& documents)
{
    m_byTag = std::move(map);
    m_listedIDs.clear();
    // Reset for each listing: an empty one leaves this false, and resolve() then gives a fresh id
    // to an unknown non-random script.
    m_cloudHasNonRandomIDs = false;
    for (const CloudLibraryDocument& document : documents) {
        m_listedIDs.insert(document.id);
        if (!NativeDocumentIdentity::isRandom(document.id))
            m_cloudHasNonRandomIDs = true;
    }
    // Set before the post, so a listener that calls resolve() straight away gets answers from the
    // new index.
    m_isLoaded = true;
    if (m_notifications)
        m_notifications->postDocumentLineageChanged();
}

void NativeCloudDocumentLineage::unload(const std::optional<CloudLibraryDecryptionKey>& key)
{
    m_key = key;
    m_isLoaded = false;
    m_byTag.clear();
}

void NativeCloudDocumentLineage::update(const QList<CloudLibraryDocument>& documents,
                                        const std::optional<CloudLibraryDecryptionKey>& key)
{
    ++m_generation;
    m_key = key;
    if (!key || !key->account) {
        unload(key);
        return;
    }
    install(tags(documents, *key), documents);
}

void NativeCloudDocumentLineage::updateInBackground(const QList<CloudLibraryDocument>& documents,
                                                    const std::optional<CloudLibraryDecryptionKey>& key)
{
    if (!key || !key->account) {
        update(documents, key);
        return;
    }
    const quint64 generation = ++m_generation;
    // Until the worker's map is installed, resolve() must not answer from the previous listing.
    m_isLoaded = false;

    QPointer<NativeCloudDocumentLineage> self(this);
    QThreadPool::globalInstance()->start(
        [self, generation, documents, key = *key]() {
            TagMap map = tags(documents, key);
            // Queued to the application object because this index may be destroyed while the
            // worker runs; self is tested once back on that thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, documents, key, map = std::move(map)]() mutable {
                    // A later update started meanwhile: its answer is the one that counts.
                    if (!self || self->m_generation != generation)
                        return;
                    self->m_key = key;
                    self->install(std::move(map), documents);
                },
                Qt::QueuedConnection);
        },
        QThread::LowPriority);
}

NativeDocumentLineage::Resolution NativeCloudDocumentLineage::resolve(const QString& id) const
{
    if (NativeDocumentIdentity::isRandom(id) || !m_isLoaded || !m_key || !m_key->account || m_listedIDs.contains(id))
        return Resolution::keep();
    // The map is keyed by tags, not ids, so the local id is tagged with the same account and user
    // before the lookup.
    const auto found = m_byTag.constFind(m_key->account->documentLineageTag(m_key->userId, id));
    if (found != m_byTag.cend())
        return Resolution::adopt(found->id, found->lineage);
    // No listed script descends from this id. A single non-random id left in the cloud is enough
    // to answer keep.
    return m_cloudHasNonRandomIDs ? Resolution::keep() : Resolution::fresh();
}
