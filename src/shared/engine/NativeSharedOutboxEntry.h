#pragma once

#include <QString>

// One sealed batch of this writer waiting for upload.
struct NativeSharedOutboxEntry {
    QString documentId;
    QString batchId;
    qint64 generation = 1;
    QString ct;          // base64url of the "shared-change" envelope
    qint64 queuedAt = 0; // milliseconds since 1970
    bool attempted = false;
    bool unopenable = false;

    friend bool operator==(const NativeSharedOutboxEntry&, const NativeSharedOutboxEntry&) = default;
};
