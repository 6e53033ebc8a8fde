#include "app/QuirewellSealedCopies.h"

#include "app/QuirewellEncryption.h"
#include "cloud/stores/NativeLocalCopySealing.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QObject>
#include <QPointer>

namespace QuirewellSealedCopies {

std::shared_ptr<NativeLocalCopySealing> install(const ScreenplayStores& stores, NativeEncryptionController& encryption,
                                                ScreenplayRecoveryCoordinator* coordinator)
{
    auto sealing = std::make_shared<NativeLocalCopySealing>();
    stores.versions->setSealing(sealing);
    stores.recovery->setSealing(sealing);
    const QPointer<NativeEncryptionController> held(&encryption);
    const QPointer<ScreenplayRecoveryCoordinator> offering(coordinator);
    auto follow = [held, offering, weak = std::weak_ptr(sealing)] {
        const std::shared_ptr<NativeLocalCopySealing> current = weak.lock();
        if (!current || !held)
            return;
        const bool hadKey = current->hasKey();
        current->setKey(held->status().is(NativeEncryptionController::Status::Kind::unlocked) ? held->unlockKey()
                                                                                              : std::nullopt);
        // The key is in place before the copies that waited for it are looked at again.
        if (!hadKey && current->hasKey() && offering)
            offering->keyUnlocked();
    };
    QObject::connect(&encryption, &NativeEncryptionController::statusChanged, &encryption, follow);
    follow();
    return sealing;
}

void installShared()
{
    static const std::shared_ptr<NativeLocalCopySealing> installed = install(
        ScreenplayStores::shared(), QuirewellEncryption::shared().controller(), &ScreenplayRecoveryCoordinator::shared());
    (void)installed;
}

} // namespace QuirewellSealedCopies
