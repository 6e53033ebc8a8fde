#pragma once

#include "recovery/ScreenplayCopySealing.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QMutex>

#include <optional>

// Seals the recovery copies and versions of private cloud scripts with the account key that seals their
// other copies on this computer (the local cloud copies, records and outboxes): each file draws a document
// key of its own, wrapped under the account key for its script exactly as a cloud script's document key
// is, and holds the script file sealed under it, bound to the account, the script and no revision (so it
// never opens as a row of the service). The file is compact JSON with sorted keys: "contentCt",
// "documentId", "userId", "version" (1) and "wrappedDek", the texts base64url.
//
// The key is the unlocked account key, set on the main thread as it changes; sealing and opening run on
// the stores' queues. A file of another account, or of a key that is not unlocked now, opens as `Locked`.
class NativeLocalCopySealing final : public ScreenplayCopySealing {
public:
    using Key = CloudLibraryDecryption::Key;

    // The unlocked account key, or none while locked or signed out.
    void setKey(std::optional<Key> key);
    bool hasKey() const;

    std::optional<QByteArray> seal(const QString& documentID, QByteArrayView script) const override;
    std::expected<QByteArray, OpenFailure> open(QByteArrayView sealed) const override;

private:
    std::optional<Key> key() const;

    mutable QMutex m_lock;
    std::optional<Key> m_key;
};
