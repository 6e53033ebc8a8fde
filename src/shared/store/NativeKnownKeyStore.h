#pragma once

#include "errors/NativeAnyError.h"
#include "shared/engine/NativeSharedStoreError.h"
#include "shared/store/NativeKnownKey.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The known member keys of one user. Safe from any thread.
class NativeKnownKeyStore {
public:
    // Edits the list in place; its own error leaves the store unchanged and comes out of update as it is.
    using Edit = std::function<std::expected<void, NativeAnyError>(QList<NativeKnownKey>&)>;

    virtual ~NativeKnownKeyStore() = default;

    // Every readable key, by userId then keyId; for one user, that user's keys by keyId, or unavailable
    // while one of the user's stored rows cannot be read.
    virtual QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
    list(std::optional<QString> userId) = 0;
    // One read-modify-write step. The edit runs on the store's own thread and must not call the store.
    // Store failures come out as a NativeSharedStoreError inside the NativeAnyError.
    virtual QCoro::Task<std::expected<void, NativeAnyError>> update(Edit edit) = 0;
};
