#pragma once

#include "crypto/documents/NativeSealedDocument.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/NativeStoredCloudDocument.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// What moving a stored script to a new identifier gave.
enum class NativeReidentificationOutcome {
    moved,
    conflict,
    gone
};

// The calls that move cloud documents to new identifiers. The encryption controller only hands the
// object to NativeDocumentReidentification, which owns the calls; the service client implements them.
class NativeReidentificationAPI {
public:
    virtual ~NativeReidentificationAPI() = default;

    // The identifiers of the cloud library, in listing order.
    virtual QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString token) const = 0;
    // Nothing when the service has no script under the id.
    virtual QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString token) const = 0;
    // Moves the stored script, guarded by the revision it was read at.
    virtual QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
    moveDocument(QString formerID, QString newID, qint64 baseRevision, NativeSealedDocument sealed,
                 QString token) const = 0;
};
