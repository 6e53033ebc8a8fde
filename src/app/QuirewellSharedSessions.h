#pragma once

#include "shared_session/NativeSharedEngines.h"

#include <memory>

class NativeAccessController;
class NativeAnalytics;
class NativeEncryptionController;
class NativeIdentityRequests;
class NativeSharedClock;
class NativeUnrecordedInvites;

// The application's registry of open shared sessions: sessions opened for the signed-in account with its
// unlocked account key, its stores and its identity key. Made once and installed as the shared registry.
namespace QuirewellSharedSessions {

// Its sessions record through `analytics`, ask `identities` for the identity key and keep the invites the
// membership record could not take yet in `unrecordedInvites` (each optional, and each outlives the registry).
std::shared_ptr<NativeSharedEngines> registry(NativeAccessController* access, NativeEncryptionController* encryption,
                                              std::shared_ptr<NativeSharedClock> clock, NativeAnalytics* analytics,
                                              NativeIdentityRequests* identities,
                                              NativeUnrecordedInvites* unrecordedInvites);

// The registry made from the account's edges in `app` (who is signed in, the account key, credentials,
// service address, clock) and installed as the application's, with the binder that turns the documents the
// coordinator makes for a session into its shared windows. `registry` calls it with the application's own.
std::shared_ptr<NativeSharedEngines> install(NativeSharedEngines::App app);

} // namespace QuirewellSharedSessions
