/*
 * Completes a conflict that came without a row by one further read of that row.
 */
#include "cloud/service/NativeCloudSyncAPI.h"

NativeCloudSyncAPI::Task<NativeCloudSaveResult> NativeCloudSyncAPI::withConflictRow(NativeCloudSaveResult result,
                                                                                    QString id, QString token) const
{
    if (result.kind != NativeCloudSaveResult::Kind::conflict || result.row)
        co_return result;
    auto reading = cloudRow(std::move(id), std::move(token));
    auto row = co_await reading;
    // A failed read replaces the conflict: the caller gets the read's error, which may be
    // NativeCloudMovedToShared, and no save result.
    if (!row)
        co_return std::unexpected(std::move(row.error()));
    if (!*row)
        co_return NativeCloudSaveResult::gone();
    co_return NativeCloudSaveResult::conflict(std::move(**row));
}
