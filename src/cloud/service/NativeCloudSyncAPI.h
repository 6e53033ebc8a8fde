#pragma once

#include "cloud/service/NativeCloudRow.h"
#include "cloud/service/NativeCloudSaveResult.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// The four calls the sync engine makes on a private cloud script's row "/api/documents/<id>". Errors are
// the service client's (transport, unauthorized, updateRequired, NativeAPIFailure), NativeCloudSyncRefusal
// from a save and NativeCloudMovedToShared from a read. Implemented over the service client by
// NativeCloudSyncCalls; tests may drive the engine with a fake.
class NativeCloudSyncAPI {
public:
    template<typename T> using Task = QCoro::Task<std::expected<T, NativeAnyError>>;

    virtual ~NativeCloudSyncAPI() = default;

    // PUT a sealed version based on `baseRevision` (none: the script's first upload, which alone carries
    // `folderId`).
    virtual Task<NativeCloudSaveResult> saveSealed(QString id, std::optional<qint64> baseRevision, QString mutationId,
                                                   NativeSealedDocument sealed, std::optional<QString> folderId,
                                                   QString token) const = 0;
    // GET the current row; none when the script does not exist.
    virtual Task<std::optional<NativeCloudRow>> cloudRow(QString id, QString token) const = 0;
    // GET only the current revision; none when the script does not exist.
    virtual Task<std::optional<qint64>> cloudRevision(QString id, QString token) const = 0;
    // PATCH the script archived; false when it was not found.
    virtual Task<bool> archive(QString id, QString token) const = 0;

    // A conflict the service answered without a row is completed by reading the row: the row makes it a
    // conflict with that row, a script that no longer exists makes it gone. A 409 alone never means gone.
    // Every other result is given back unchanged.
    Task<NativeCloudSaveResult> withConflictRow(NativeCloudSaveResult result, QString id, QString token) const;
};
