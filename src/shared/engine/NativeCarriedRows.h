#pragma once

#include "crypto/E2EEError.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedUploads.h"
#include "shared/engine/NativeSharedDocumentKey.h"
#include "shared/engine/NativeSharedProblem.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class NativeSharedKeyring;
class NativeSharedTransport;

// The refused rows a new snapshot must carry: rows the document consumed without applying stand for
// changes the snapshot lacks, so each is fetched again, opened under its own generation and re-sealed by
// this writer under the snapshot's key as a batch with a fresh id.
//
// A row that no longer opens at all (its text is not base64url, or its envelope fails authentication,
// is malformed or is of another kind) is left out: nobody can apply it, and waiting for it would stop
// every later snapshot. Everything that may pass (a page without the row, a missing key, the service or
// the key ring failing) makes the answer none, and the snapshot waits.
class NativeCarriedRows {
public:
    using Opener = std::function<std::expected<QByteArray, E2EEError>(
        const QByteArray& envelope, const NativeSharedDocumentKey& key, const QString& authorId, qint64 generation)>;

    struct Parts {
        const NativeSharedTransport& transport;
        NativeSharedKeyring& keyring;
        QString documentId;
        QString userId;
        std::function<QString()> newBatchId;
        Opener openRow;
        std::function<void(const NativeSharedProblem&)> log;
    };

    // The carried text of one snapshot stays within 16 MiB.
    static constexpr qsizetype TextLimit = 16 * 1'048'576;

    // `wanted` are the refused row numbers up to the snapshot's `through`, in the order refused. None when
    // they cannot all be carried now; errors other than the service's, the key ring's and the envelopes'
    // are passed on.
    static QCoro::Task<std::expected<std::optional<QList<NativeCarriedBatch>>, NativeAnyError>>
    carry(Parts parts, QList<qint64> wanted, NativeSharedDocumentKey key, qint64 through);
};
