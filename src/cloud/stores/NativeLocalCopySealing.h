#pragma once

#include "recovery/ScreenplayCopySealing.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QHash>
#include <QMutex>

#include <memory>
#include <optional>

class E2EEAccountKey;
class E2EEKey;

// Seals the recovery copies and versions of private cloud scripts with the account key that seals their
// other copies on this computer (the local cloud copies, records and outboxes): each file holds a document
// key wrapped under the account key for its script exactly as a cloud script's document key is, and the
// script file sealed under it, bound to the account, the script and no revision (so it
// never opens as a row of the service). The file is compact JSON with sorted keys: "contentCt",
// "documentId", "userId", "version" (1) and "wrappedDek", the texts base64url.
//
// The key is the account key while this computer holds it, set on the main thread as it changes; sealing
// and opening run on the stores' queues. A file of another account, or of a key not held now, opens as
// `Locked`.
//
// The document key a script's copies are sealed under is drawn once and kept in memory while the process
// runs: it is drawn while the account key is held (at the first copy, or when `prepare` asks), so the copies
// of a script that was open when the account key went (a sign-out, an ended session) are still sealed, in
// the same form, and open with the account key on the next start.
class NativeLocalCopySealing final : public ScreenplayCopySealing {
public:
    using Key = CloudLibraryDecryption::Key;

    // The account key, or none while locked or signed out.
    void setKey(std::optional<Key> key);
    bool hasKey() const;
    // Draws the script's document key now, while the account key is held; false when it has none and
    // none can be drawn.
    bool prepare(const QString& documentID);
    // Whether a copy of the script can be sealed now.
    bool canSeal(const QString& documentID) const;

    std::optional<QByteArray> seal(const QString& documentID, QByteArrayView script) const override;
    std::expected<QByteArray, OpenFailure> open(QByteArrayView sealed) const override;

private:
    struct DocumentKey {
        QString userId;
        std::weak_ptr<const E2EEAccountKey> wrappedUnder; // names the account key; keeps nothing of it
        std::shared_ptr<const E2EEKey> key;
        QByteArray wrapped; // under the account key, for the script
    };

    std::optional<Key> key() const;
    // The script's document key, drawn under the held account key when it has none; locked.
    std::optional<DocumentKey> documentKeyLocked(const QString& documentID) const;

    mutable QMutex m_lock;
    std::optional<Key> m_key;
    mutable QHash<QString, DocumentKey> m_documentKeys;
};
