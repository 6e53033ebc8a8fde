#pragma once

#include <QString>

#include <memory>

class NativeEncryptionController;
class NativeLocalCopySealing;
class QuirewellDocuments;
class ScreenplayRecoveryCoordinator;
struct ScreenplayStores;

// The recovery copies and versions of private cloud scripts, sealed with the account key that seals their
// other copies on this computer: the application's recovery and version stores get a sealing that follows
// the account key while the encryption controller holds it (unlocked, or asking for an update), and the
// recovery offer comes again for sealed copies that waited for the key. Every open cloud script gets its
// document key while the account key is held, so its copies go on being sealed once the key is gone (a
// sign-out, an ended session); a cloud script whose copies nothing can seal says so in its window, before
// the writer types. Main thread only.
namespace QuirewellSealedCopies {

// The window's notice while nothing can seal a cloud script's copies.
extern const QString unkeptNotice;

// Installs the sealing in `stores` over `encryption`'s key; `coordinator` (optional) hears of the unlock;
// the open scripts of `documents` (optional) are followed.
std::shared_ptr<NativeLocalCopySealing> install(const ScreenplayStores& stores, NativeEncryptionController& encryption,
                                                ScreenplayRecoveryCoordinator* coordinator,
                                                QuirewellDocuments* documents = nullptr);

} // namespace QuirewellSealedCopies
