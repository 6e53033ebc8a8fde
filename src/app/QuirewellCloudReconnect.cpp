#include "app/QuirewellCloudReconnect.h"

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace QuirewellCloudReconnect {

namespace {

using Kind = NativeEncryptionController::Status::Kind;

struct Parts {
    QPointer<NativeCloudSyncCoordinator> coordinator;
    QPointer<NativeEncryptionController> encryption;
    std::function<CloudDocumentLibrary*()> library;

    bool encryptionWaits() const { return encryption && encryption->status().is(Kind::unavailable); }
    bool libraryWaits() const
    {
        CloudDocumentLibrary* listing = library ? library() : nullptr;
        return listing && listing->state().kind == CloudLibraryState::Kind::failed;
    }
    bool waits() const { return encryptionWaits() || libraryWaits(); }
    // One retry waits at a time: asking again while one waits neither shortens nor lengthens it.
    void ask() const
    {
        if (coordinator && waits())
            coordinator->scheduleRetry();
    }
};

QCoro::Task<void> askAgain(std::shared_ptr<const Parts> parts)
{
    if (parts->libraryWaits())
        parts->library()->refresh();
    if (parts->encryptionWaits()) {
        QPointer<NativeEncryptionController> encryption = parts->encryption;
        co_await encryption->refresh();
    }
    // Still out of reach: the next wait of the back-off. The listing's own answer asks again when it fails.
    parts->ask();
}

} // namespace

void install(NativeCloudSyncCoordinator& coordinator, NativeEncryptionController& encryption,
             std::function<CloudDocumentLibrary*()> library)
{
    auto parts = std::make_shared<const Parts>(Parts{&coordinator, &encryption, std::move(library)});
    const auto again = [parts] {
        if (parts->waits())
            askAgain(parts);
    };
    QObject::connect(&coordinator, &NativeCloudSyncCoordinator::retryFired, &coordinator, again);
    QObject::connect(&coordinator, &NativeCloudSyncCoordinator::networkReturned, &coordinator, again);
    QObject::connect(&encryption, &NativeEncryptionController::statusChanged, &coordinator, [parts] {
        // The key that the service's answer unlocked sends what waited meanwhile.
        if (parts->encryption && parts->encryption->status().is(Kind::unlocked) && parts->coordinator)
            parts->coordinator->replay();
        parts->ask();
    });
    if (CloudDocumentLibrary* listing = parts->library ? parts->library() : nullptr)
        QObject::connect(listing, &CloudDocumentLibrary::stateChanged, &coordinator, [parts] { parts->ask(); });
    parts->ask();
}

} // namespace QuirewellCloudReconnect
