#pragma once

#include <memory>

class NativeAccessController;
class NativeEncryptionController;
class NativeSharedClock;
class NativeSharedEngines;

// The application's registry of open shared sessions: sessions opened for the signed-in account with its
// unlocked account key, its stores and its identity key. Made once and installed as the shared registry.
namespace QuirewellSharedSessions {

std::shared_ptr<NativeSharedEngines> registry(NativeAccessController* access, NativeEncryptionController* encryption,
                                              std::shared_ptr<NativeSharedClock> clock);

} // namespace QuirewellSharedSessions
