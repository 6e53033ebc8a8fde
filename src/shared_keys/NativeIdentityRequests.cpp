/*
 * Lets simultaneous requests for one user share a single fetch of the identity key pair.
 * identity() finds or registers a flight under the lock, and the request that registered it starts
 * fly(). That runs attempt(), may re-check the account key and try once more, then hands the
 * result to a promise whose future the starter and the joiners alike wait on. The flight table
 * sits in a state block that the coroutines hold too.
 */
#include "shared_keys/NativeIdentityRequests.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "shared_keys/NativeIdentitySession.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroThread>
#include <QThread>

namespace {

bool isInvalidRequest(const NativeAnyError& error)
{
    const auto* session = error.as<NativeIdentitySessionError>();
    return session && *session == NativeIdentitySessionError::invalidRequest;
}

QCoro::Task<NativeIdentityRequests::AccountKey> recheckOn(QPointer<NativeEncryptionController> controller)
{
    if (!controller)
        co_return NativeIdentityRequests::AccountKey();
    QThread* const caller = QThread::currentThread();
    QThread* const home = controller->thread();
    if (home != caller)
        co_await QCoro::moveToThread(home);
    NativeIdentityRequests::AccountKey key;
    // The controller may be destroyed during the hop or during the refresh, so the pointer is
    // tested after each wait. In either case the key stays null, and fly() then makes no second
    // attempt.
    if (controller) {
        // Joins a refresh already running without waiting for it, as the controller's refresh does.
        auto refreshing = controller->refresh();
        co_await refreshing;
        if (controller)
            key = controller->accountKey();
    }
    // Returns to the thread the flight started on, because fly() continues there with its second
    // attempt.
    if (home != caller)
        co_await QCoro::moveToThread(caller);
    co_return key;
}

} // namespace

NativeIdentityRequests::NativeIdentityRequests()
    : m_state(std::make_shared<State>())
{}

void NativeIdentityRequests::setDefaultRecheck(AccountRecheck recheck)
{
    const QMutexLocker locker(&m_state->lock);
    m_state->defaultRecheck = std::move(recheck);
}

NativeIdentityRequests::AccountRecheck
NativeIdentityRequests::encryptionRecheck(QPointer<NativeEncryptionController> controller)
{
    // The pointer goes in as a by-value parameter, so the coroutine's frame doesn't depend on this
    // function object staying alive while it is suspended.
    return [controller] { return recheckOn(controller); };
}

QCoro::Task<NativeIdentityRequests::Result>
NativeIdentityRequests::identity(QString userId, AccountKey account, std::shared_ptr<const NativeCollaborationAPI> api,
                                 TokenProvider token, std::shared_ptr<NativeSharedLocalStore> store,
                                 AccountRecheck recheckAccount)
{
    // Held by the coroutine: the requests may go while it waits.
    const std::shared_ptr<State> state = m_state;
    std::shared_ptr<QPromise<Result>> starting;
    Flight taken;
    {
        // Lookup and registration share one hold of the lock; otherwise two requests could both
        // find nothing and start two flights.
        const QMutexLocker locker(&state->lock);
        const auto found = state->flights.constFind(userId);
        if (found != state->flights.cend()) {
            taken = *found;
        } else {
            starting = std::make_shared<QPromise<Result>>();
            starting->start();
            taken = Flight{++state->count, starting->future()};
            state->flights.insert(userId, taken);
            // Read under the lock because setDefaultRecheck() may replace it from another thread.
            if (!recheckAccount)
                recheckAccount = state->defaultRecheck;
        }
    }
    // Starts only after the lock is released: the task runs at once, and fly() takes the same
    // non-recursive lock when it lands.
    if (starting) {
        // Left to run on its own: a caller that gives up waiting doesn't end the flight others share.
        auto flying = fly(state, starting, taken.id, userId, std::move(account), std::move(api), std::move(token),
                          std::move(store), std::move(recheckAccount));
        Q_UNUSED(flying);
    }

    QFuture<Result> future = taken.result;
    Result result = co_await future;
    land(*state, userId, taken.id);
    co_return result;
}

// Called by fly() and again by each waiter, so it must tolerate repeats. If flight 1 has landed
// and flight 2 is registered for the same user, a late waiter of flight 1 passes id 1, which
// doesn't match 2, and flight 2 stays.
void NativeIdentityRequests::land(State& state, const QString& userId, qint64 id)
{
    // A later flight of the same user that already took the place is left alone.
    const QMutexLocker locker(&state.lock);
    const auto found = state.flights.constFind(userId);
    if (found != state.flights.cend() && found->id == id)
        state.flights.erase(found);
}

QCoro::Task<NativeIdentityRequests::Result>
NativeIdentityRequests::attempt(QString userId, AccountKey account, std::shared_ptr<const NativeCollaborationAPI> api,
                                TokenProvider token, std::shared_ptr<NativeSharedLocalStore> store)
{
    Result result = std::unexpected(NativeAnyError(NativeIdentitySessionError::unavailable));
    if (!token)
        co_return result;
    auto asking = token();
    const std::expected<QString, NativeAnyError> current = co_await asking;
    if (!current) {
        result = std::unexpected(current.error());
        co_return result;
    }
    auto trying = NativeIdentitySession::identity(std::move(userId), std::move(account), std::move(api), *current,
                                                  std::move(store));
    result = co_await trying;
    co_return result;
}

QCoro::Task<void> NativeIdentityRequests::fly(std::shared_ptr<State> state, std::shared_ptr<QPromise<Result>> promise,
                                              qint64 id, QString userId, AccountKey account,
                                              std::shared_ptr<const NativeCollaborationAPI> api, TokenProvider token,
                                              std::shared_ptr<NativeSharedLocalStore> store,
                                              AccountRecheck recheckAccount)
{
    // Arguments are copied, not moved, since a second attempt needs them and the key comparison
    // below still reads `account`.
    auto first = attempt(userId, account, api, token, store);
    Result result = co_await first;
    if (!result && isInvalidRequest(result.error())) {
        // The service may have refused a key sealed under an account key this computer no longer holds.
        AccountKey fresh;
        if (recheckAccount) {
            auto rechecking = recheckAccount();
            fresh = co_await rechecking;
        }
        // Tries again only with a key whose id differs from the first one's; with the same key, or
        // none, the first refusal stands as the result.
        if (fresh && !(account && E2EEBytes::equal(fresh->id(), account->id()))) {
            auto second = attempt(userId, fresh, api, token, store);
            result = co_await second;
        }
    }
    // The flight ends with its result, even when every caller stopped waiting for it: a later request
    // must fetch again, never meet this outcome.
    land(*state, userId, id);
    // The table entry is gone by now, so a waiter that resumes and asks again straight away starts
    // a new flight.
    promise->addResult(result);
    promise->finish();
}
