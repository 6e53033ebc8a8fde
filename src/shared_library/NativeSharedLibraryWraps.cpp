/*
 * Sets up the repeated run that wraps keys for the account's shared scripts. `startWraps` copies
 * the store, key directory, service, token and member lists into closures: one set finds a keyring
 * or a membership by document id, and the body passes them to the fulfiller. The scheduler calls
 * that body, and a listener reports how many keys each run wrapped. The closures use only local
 * copies, so they do not hold the library; naming a member inside one would capture `this`.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapFulfiller.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/NativeAnalytics.h"
#include "service/NativeCollaborationAPI.h"
#include "shared_library/NativeLibraryKeyrings.h"
#include "shared_library/NativeLibraryMemberLists.h"
#include "shared_library/NativeSharedRows.h"

#include <algorithm>

namespace {

constexpr double wrapInterval = 120;
// The largest count reported: a run that wrapped 1,500,000 is sent as 1,000,000.
constexpr qint64 countCap = 1'000'000;

// Asks for a token on each call. If that fails, its error is returned and the service is not asked
// for the row.
QCoro::Task<std::expected<NativeSharedLibraryRow, NativeAnyError>>
fetchRow(std::shared_ptr<const NativeCollaborationAPI> api, NativeLibraryToken token, QString documentId)
{
    auto asking = token();
    const auto answer = co_await asking;
    if (!answer)
        co_return std::unexpected(answer.error());
    auto fetching = api->sharedRow(documentId, *answer);
    co_return co_await fetching;
}

} // namespace

void NativeSharedLibrary::reportWraps(NativeAnalytics* analytics, const NativeWrapRun& run)
{
    if (run.wrapped > 0 && analytics)
        analytics->capture(QStringLiteral("shared_wraps_sealed"),
                           {{QStringLiteral("count"), NativeAnalyticsValue::count(std::min(run.wrapped, countCap))}});
}

// Does nothing without an account. It does not look for an earlier scheduler; `identityKey` tests
// for that before calling.
void NativeSharedLibrary::startWraps(std::shared_ptr<const NativeIdentityKeyPair> identity)
{
    if (!m_account)
        return;
    const QString userId = *m_account;
    const NativeLibraryStore store = m_dependencies.store(userId);
    const std::shared_ptr<NativeKeyDirectory> directory = m_dependencies.directory(userId, store);
    const std::shared_ptr<const NativeCollaborationAPI> api = m_dependencies.api;
    const NativeLibraryToken token = m_dependencies.token;
    const std::shared_ptr<NativeLibraryMemberLists> lists = m_memberLists;

    // One object serves both closures below, so keys and memberships come from the same keyrings.
    // It is given two ways to work: building a keyring from a row, and fetching the row for an id.
    const auto keyrings = std::make_shared<NativeLibraryKeyrings>(
        [=](const NativeSharedLibraryRow& row) {
            const auto list = lists->list(row.id, userId, api, token, directory);
            return NativeSharedRows::keyring(row, userId, identity, store.local, directory, list, api, token);
        },
        [api, token](QString documentId) { return fetchRow(api, token, std::move(documentId)); });

    NativeWrapFulfiller::KeyringFor keyringFor =
        [keyrings](QString documentId) -> QCoro::Task<std::shared_ptr<NativeMemberKeyring>> {
        auto asking = keyrings->keyring(std::move(documentId));
        const auto ring = co_await asking;
        co_return ring ? ring->keyring : std::shared_ptr<NativeMemberKeyring>();
    };
    // A missing keyring does not end this: the membership is still read, with a null keyring. The
    // id is copied into the first call because the second needs it too.
    NativeWrapFulfiller::MembershipFor membershipFor =
        [keyrings, store, userId](QString documentId) -> QCoro::Task<NativeCollaborationResult<NativeWrapMembership>> {
        auto asking = keyrings->keyring(documentId);
        const auto ring = co_await asking;
        auto reading =
            NativeSharedRows::wrapMembership(store.local, documentId, userId, ring ? ring->keyring : nullptr);
        co_return co_await reading;
    };
    // Held weakly, so the scheduled body does not keep the log alive.
    std::weak_ptr<NativeWrapHoldLog> holdLog = m_dependencies.holdLog;
    NativeWrapScheduler::Body body = [=]() {
        return NativeWrapFulfiller::run(userId, identity, directory, keyringFor, membershipFor, store.local, api, token,
                                        holdLog);
    };
    const std::shared_ptr<NativeWrapScheduler> scheduler =
        NativeWrapScheduler::make(userId, m_dependencies.clock, wrapInterval, std::move(body), m_dependencies.wrapRuns);
    NativeAnalytics* analytics = m_dependencies.analytics;
    // Added before start(), so the first run is reported too.
    scheduler->addListener([analytics](const NativeWrapRun& run) { reportWraps(analytics, run); });
    // Stored before start(), so code reached from there already finds the scheduler in place.
    m_scheduler = scheduler;
    scheduler->start();
}
