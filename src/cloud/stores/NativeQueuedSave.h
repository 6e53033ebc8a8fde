#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// One sealed save of a private cloud script that the service has not accepted yet, as the outbox keeps
// it: the whole sealed script (never a difference), the revision it builds on and where it stands in the
// queue. The three sealed texts are base64url and pass through unchanged.
struct NativeQueuedSave {
    qint64 sequence = 0;
    QString documentId;
    // Fresh random UUID per enqueue or rebase, lower case.
    QString mutationId;
    std::optional<qint64> baseRevision;
    QString wrappedDek;
    QString contentCt;
    QString metaCt;
    std::optional<QString> folderId;
    // Set once a request carrying this save may have reached the service.
    bool attempted = false;
    // When the script's unsent change entered the queue; orders scripts for replay. Milliseconds.
    QDateTime queuedAt;

    friend bool operator==(const NativeQueuedSave&, const NativeQueuedSave&) = default;

    // The entry file: compact JSON, keys sorted, "/" escaped, no final newline; the two optional members
    // only when present, queuedAt as seconds since 1970.
    QByteArray encoded() const;
    // Strict: nothing unless the bytes are one object holding every required member with its type;
    // unknown members are ignored.
    static std::optional<NativeQueuedSave> decode(QByteArrayView bytes);
};
