// Operations not built yet: each answers as if cloud storage were not available now. Their owners replace
// them with their own files.

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeSharedSessions.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "service/NativeSharedLibraryRow.h"

namespace {

NativeAnyError notBuiltYet()
{
    return NativeCloudScriptSyncError::unavailable(QStringLiteral("Quirewell Cloud isn't available on this Mac right now."));
}

} // namespace

// ---- Storage and AutoSave

bool NativeCloudSyncCoordinator::canUseCloud() const
{
    return false;
}

std::optional<QString> NativeCloudSyncCoordinator::unavailableReason() const
{
    return std::nullopt;
}

void NativeCloudSyncCoordinator::turnOnAutoSave(ScreenplayDocument&) {}

void NativeCloudSyncCoordinator::turnOffAutoSave(ScreenplayDocument&) {}

void NativeCloudSyncCoordinator::moveFile(const QString&, NativeScriptStorage) {}

void NativeCloudSyncCoordinator::moveCloudScript(const QString&, NativeScriptStorage) {}

void NativeCloudSyncCoordinator::present(const NativeCloudAlert&, ScreenplayDocument*, std::function<void(bool)> then)
{
    if (then)
        then(false);
}

void NativeCloudSyncCoordinator::chooseLocation(ScreenplayDocument*, std::function<void(std::optional<QString>)> then)
{
    if (then)
        then(std::nullopt);
}

// ---- Opening

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::open(QString)
{
    co_return std::unexpected(notBuiltYet());
}

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::openShared(NativeSharedLibraryRow)
{
    co_return std::unexpected(notBuiltYet());
}

QCoro::Task<std::expected<std::shared_ptr<NativeSharedSession>, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedSession(NativeSharedLibraryRow)
{
    co_return std::unexpected(notBuiltYet());
}

void NativeCloudSyncCoordinator::sharedAccountSignedIn(const QString&) {}

ScreenplayDocument* NativeCloudSyncCoordinator::openWindow(const QuirewellDocumentModel&,
                                                           const std::shared_ptr<NativeCloudScriptSync>&)
{
    return nullptr;
}

QCoro::Task<std::expected<ScreenplayDocument*, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedWindow(NativeSharedLibraryRow, QString)
{
    co_return std::unexpected(notBuiltYet());
}

// ---- Creating and moving

ScreenplayDocument* NativeCloudSyncCoordinator::createScript(const QString&, const std::optional<QString>&, bool)
{
    return nullptr;
}

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::moveToCloud(ScreenplayDocument*)
{
    co_return std::unexpected(notBuiltYet());
}

QCoro::Task<std::expected<QString, NativeAnyError>>
NativeCloudSyncCoordinator::moveToThisComputer(ScreenplayDocument*, std::optional<QString>, std::optional<QString>)
{
    co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
}

