/*
 * Gives the sharing operations bodies that do no work and finish at once with fixed answers: a
 * failed share, an unavailable flush, no window, no notice. Callers go down the paths they take
 * when sharing fails or finds nothing to do. The same members have working bodies elsewhere in
 * this folder, so a program can link only one of the two sets.
 */
#include "cloud/sharing/NativeCloudSharing.h"

struct NativeCloudSharing::LetGo {};

QCoro::Task<void> NativeCloudSharing::share(QPointer<ScreenplayDocument>) { co_return; }
QCoro::Task<NativeShareOutcome> NativeCloudSharing::shareNow(QPointer<ScreenplayDocument>)
{
    co_return NativeShareOutcome::message(NativeShareTexts::couldNotShare);
}
QCoro::Task<NativeFirstShareFlush> NativeCloudSharing::flushForShare(QPointer<ScreenplayDocument>, qint64)
{
    co_return NativeFirstShareFlush::of(NativeFirstShareFlush::Kind::unavailable);
}
QCoro::Task<bool> NativeCloudSharing::becomeShared(QPointer<ScreenplayDocument>, NativeSharedLibraryRow, QString)
{
    co_return false;
}
QCoro::Task<std::optional<QString>> NativeCloudSharing::takeInStranded(std::shared_ptr<CloudSharedSession>)
{
    co_return std::nullopt;
}
void NativeCloudSharing::forgetSharedPrivateScript(const QString&) {}
QCoro::Task<void> NativeCloudSharing::lastStrandedLetGo() { co_return; }
void NativeCloudSharing::scriptMovedToShared(const QString&) {}
QCoro::Task<ScreenplayDocument*> NativeCloudSharing::followToShared(QString, std::optional<NativeSharedLibraryRow>)
{
    co_return nullptr;
}
QCoro::Task<void> NativeCloudSharing::retryWaitingFollows() { co_return; }
