#pragma once

#include "shared_session/NativeSharedEngines.h"

#include <memory>

class NativeAccessController;
class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeEncryptionController;
class NativeIdentityRequests;
class NativeKeyDirectories;
class NativeSharedClock;
class NativeSupportLog;
class NativeUnrecordedInvites;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
struct NativeSharedWindowHooks;

// The application's registry of open shared sessions: sessions opened for the signed-in account with its
// unlocked account key, its stores and its identity key. The cloud sync makes one for its coordinator and
// hands it to the shared windows and the shared-with-you library; another assembly makes its own.
namespace QuirewellSharedSessions {

// The application's objects every session shares; each optional. Those held by pointer outlive the registry;
// a session that outlives the application holds the others itself, or weakly.
struct Shared {
    // Where the sessions record their events.
    std::weak_ptr<NativeAnalytics> analytics;
    // Asked for the identity key.
    NativeIdentityRequests* identities = nullptr;
    // The invites the membership record could not take yet.
    std::shared_ptr<NativeUnrecordedInvites> unrecordedInvites;
    // The held key wraps reported, and the run queue the key-wraps share with the shared library's.
    std::weak_ptr<NativeWrapHoldLog> holdLog;
    std::shared_ptr<NativeWrapRunQueue> wrapRuns;
    // Where the sessions, their clients and their windows' editors keep their failures.
    NativeSupportLog* supportLog = nullptr;
    // Where their clients post what the service says of the account.
    NativeCloudNotifications* notifications = nullptr;
    // The users' key directories, shared with the shared library.
    NativeKeyDirectories* keyDirectories = nullptr;
    // The session token's store (required).
    std::shared_ptr<NativeCloudCredentialStoring> credentials;
    // What the sessions' windows are given (the application's shared windows' hooks).
    std::shared_ptr<const NativeSharedWindowHooks> windowHooks;
    // Shows the first page of a session still opening.
    NativeSharedSession::FirstPageReader firstPage;
};

std::shared_ptr<NativeSharedEngines> registry(NativeAccessController* access, NativeEncryptionController* encryption,
                                              std::shared_ptr<NativeSharedClock> clock, Shared shared);

// The registry made from the account's edges in `app` (who is signed in, the account key, credentials,
// service address, clock), with the binder that turns the documents the coordinator makes for a session
// into its shared windows, each given `windowHooks`. `registry` calls it with the application's own.
std::shared_ptr<NativeSharedEngines> make(NativeSharedEngines::App app,
                                          std::shared_ptr<const NativeSharedWindowHooks> windowHooks);

} // namespace QuirewellSharedSessions
