#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bodies the collaboration calls send. Text fields hold sealed envelopes or identifiers and go out
// unchanged; every key is always written.

// The first share of a private cloud script. Its body always says generation 1.
struct NativeFirstShareUpload {
    QString documentId;
    qint64 fromRevision = 0; // the private script's revision the shared copy was built from
    QString wrappedKey;      // the new script key sealed for the sharer's own identity key
    QString snapshotCt;
    QString metaCt;
    std::optional<QString> folderId; // written as null when absent

    JSONObject json() const;

    friend bool operator==(const NativeFirstShareUpload&, const NativeFirstShareUpload&) = default;
};

struct NativeIdentityKeyUpload {
    QString publicKey;
    QString keyId;
    QString sealedPrivateKey;

    JSONObject json() const;

    friend bool operator==(const NativeIdentityKeyUpload&, const NativeIdentityKeyUpload&) = default;
};

struct NativeSharedChangeUpload {
    QString batchId; // chosen by the sender, so a resend is recognised
    qint64 generation = 1;
    QString ct;

    JSONObject json() const;

    friend bool operator==(const NativeSharedChangeUpload&, const NativeSharedChangeUpload&) = default;
};

struct NativeCarriedBatch {
    QString batchId;
    QString ct;

    JSONObject json() const;

    friend bool operator==(const NativeCarriedBatch&, const NativeCarriedBatch&) = default;
};

struct NativeSharedSnapshotUpload {
    qint64 generation = 1;
    qint64 throughSeq = 0;
    qint64 baseRevision = 0; // the snapshot revision this upload replaces
    bool holdsUnlogged = false;
    QString ct;
    QList<NativeCarriedBatch> carried; // batches sent along, in order

    JSONObject json() const;

    friend bool operator==(const NativeSharedSnapshotUpload&, const NativeSharedSnapshotUpload&) = default;
};

// The script's key sealed for one member's identity key.
struct NativeWrapUpload {
    QString userId;
    QString identityKeyId;
    QString wrappedKey;

    // The wire object; the put-wraps and rotation bodies hold one per wrap.
    JSONObject wireObject() const;

    friend bool operator==(const NativeWrapUpload&, const NativeWrapUpload&) = default;
};

// A key rotation: the new generation's snapshot, title record, note and wraps.
struct NativeRotationUpload {
    qint64 generation = 2;
    qint64 throughSeq = 0;
    qint64 baseRevision = 0;
    QString snapshotCt;
    QString metaCt;
    QString noteCt;
    QList<NativeWrapUpload> wraps;
    QStringList pending; // user ids still waiting for a wrap
    QList<NativeCarriedBatch> carried;

    JSONObject json() const;

    friend bool operator==(const NativeRotationUpload&, const NativeRotationUpload&) = default;
};
