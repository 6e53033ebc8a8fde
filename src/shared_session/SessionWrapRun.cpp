/*
 * Runs the wrap fulfiller for one document with collaborators built from copied fields. The run
 * first checks that the session still holds its identity and that the key ring has one, then wraps
 * the key ring, membership and token sources in callbacks and awaits the fulfiller.
 */
#include "shared_session/SessionWrapRun.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapFulfiller.h"
#include "shared_keys/NativeWrapMembership.h"
#include "shared_session/SessionShared.h"

QCoro::Task<NativeWrapRun> SessionWrapRun::run() const
{
    // A copy in the frame: the scheduler's body may end before this run does.
    const SessionWrapRun self = *this;
    if (!self.shared->heldIdentity())
        co_return NativeWrapRun{};
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    // The lambda returns its own share of the identity, so the key pair stays alive for the run
    // even if the key ring's state changes later.
    if (self.keyring)
        identity = self.keyring->withState([](const NativeMemberKeyring::State& state) { return state.identity; });
    if (!identity)
        co_return NativeWrapRun{};

    // Asked for a document other than this run's, the callback answers null, which keeps the run
    // to one key ring.
    NativeWrapFulfiller::KeyringFor keyringFor = [keyring = self.keyring, documentId = self.documentId](QString asked)
        -> QCoro::Task<std::shared_ptr<NativeMemberKeyring>> { co_return asked == documentId ? keyring : nullptr; };
    NativeWrapFulfiller::MembershipFor membershipFor = [shared = self.shared,
                                                        documentId = self.documentId](QString asked) {
        return NativeSharedSession::wrapMembership(shared, documentId, std::move(asked));
    };
    NativeWrapFulfiller::TokenProvider token = [source =
                                                    self.token]() -> QCoro::Task<NativeCollaborationResult<QString>> {
        auto asking = source();
        co_return co_await asking;
    };
    auto running =
        NativeWrapFulfiller::run(self.userId, identity, self.directory, std::move(keyringFor), std::move(membershipFor),
                                 self.store, self.api, std::move(token), self.holdLog);
    co_return co_await running;
}
