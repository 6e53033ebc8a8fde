#pragma once

#include <memory>

class NativeEncryptionController;
class NativeLocalCopySealing;
class ScreenplayRecoveryCoordinator;
struct ScreenplayStores;

// The recovery copies and versions of private cloud scripts, sealed with the account key that seals their
// other copies on this computer: the application's recovery and version stores get a sealing that follows
// the encryption controller's unlocked key, and the recovery offer comes again for sealed copies that
// waited for the key. Main thread only.
namespace QuirewellSealedCopies {

// Installs the sealing in `stores` over `encryption`'s key; `coordinator` (optional) hears of the unlock.
std::shared_ptr<NativeLocalCopySealing> install(const ScreenplayStores& stores, NativeEncryptionController& encryption,
                                                ScreenplayRecoveryCoordinator* coordinator);

// The application's: over the shared stores, the application's encryption controller and the recovery
// coordinator, installed once.
void installShared();

} // namespace QuirewellSealedCopies
