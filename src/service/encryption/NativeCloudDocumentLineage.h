#pragma once

#include "model/NativeDocumentLineage.h"
#include "service/CloudLibraryDocument.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The lineage index of the cloud library: for every lineage tag of a listed sealed script, that script's
// id and lineage, rebuilt from each listing. It answers, for a script on this computer whose id is not
// random, whether to keep the id, take a fresh one, or continue as a listed cloud script. It never talks
// to the service: the cloud library feeds it, the document model asks it.
//
// Main thread only. The costly part (opening every listed script's meta) can run off the main thread
// through updateInBackground(); a generation counter makes the last update started win, so a result
// overtaken by a later update is dropped unseen. While unloaded every answer is keep. Each listing
// installed is posted to the application's cloud notifications (none, or gone: posted nowhere).
class NativeCloudDocumentLineage final : public QObject, public NativeDocumentLineage {
    Q_OBJECT

public:
    struct Holder {
        QString id;
        QList<QuirewellLineageEntry> lineage;

        friend bool operator==(const Holder&, const Holder&) = default;
    };
    using TagMap = QHash<QString, Holder>;

    explicit NativeCloudDocumentLineage(NativeCloudNotifications* notifications, QObject* parent = nullptr);

    // Rebuilds the index on this thread; without a key it unloads (the listing is cleared).
    void update(const QList<CloudLibraryDocument>& documents, const std::optional<CloudLibraryDecryptionKey>& key);
    // The same with the tag map computed on a worker thread; unloaded until the result is installed.
    void updateInBackground(const QList<CloudLibraryDocument>& documents,
                            const std::optional<CloudLibraryDecryptionKey>& key);

    Resolution resolve(const QString& id) const override;

    // Tag → (script id, whole lineage) of every sealed script whose meta opens; a later script wins a tag.
    // Pure; any thread.
    static TagMap tags(const QList<CloudLibraryDocument>& documents, const CloudLibraryDecryptionKey& key);

    bool isLoaded() const { return m_isLoaded; }
    bool cloudHasNonRandomIDs() const { return m_cloudHasNonRandomIDs; }
    const TagMap& byTag() const { return m_byTag; }
    const QSet<QString>& listedIDs() const { return m_listedIDs; }

private:
    void install(TagMap map, const QList<CloudLibraryDocument>& documents);
    void unload(const std::optional<CloudLibraryDecryptionKey>& key);

    QPointer<NativeCloudNotifications> m_notifications;
    std::optional<CloudLibraryDecryptionKey> m_key;
    TagMap m_byTag;
    QSet<QString> m_listedIDs;
    bool m_cloudHasNonRandomIDs = true;
    bool m_isLoaded = false;
    quint64 m_generation = 0;
};
