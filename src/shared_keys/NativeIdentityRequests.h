#pragma once

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

class E2EEAccountKey;
class NativeCollaborationAPI;
class NativeEncryptionController;
class NativeSharedLocalStore;

// The one way to the signed-in writer's identity key pair. Requests for the same user while one is in
// flight join it: one fetch, one outcome for all. Nothing is kept between flights; each new one asks the
// service again. Callable from any thread that runs an event loop; a flight runs on the thread of the
// request that started it, which must keep running its loop until the flight ends. The flights hold the
// requests' state, so the object may go while one is still landing.
class NativeIdentityRequests {
public:
    using Pair = NativeIdentityKeyPair;
    // Failures: a NativeIdentitySessionError, a cancellation, or the token provider's own error.
    using Result = std::expected<Pair, NativeAnyError>;
    using AccountKey = std::shared_ptr<const E2EEAccountKey>;
    // Yields the current session token; safe to call from any thread.
    using TokenProvider = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;
    // Brings the account key up to date and yields it; none when this computer holds none.
    using AccountRecheck = std::function<QCoro::Task<AccountKey>()>;

    NativeIdentityRequests();
    NativeIdentityRequests(const NativeIdentityRequests&) = delete;
    NativeIdentityRequests& operator=(const NativeIdentityRequests&) = delete;

    // The user's identity key pair. A request that joins a flight uses none of its own arguments. An empty
    // `recheckAccount` means the default re-check (setDefaultRecheck).
    QCoro::Task<Result> identity(QString userId, AccountKey account, std::shared_ptr<const NativeCollaborationAPI> api,
                                 TokenProvider token, std::shared_ptr<NativeSharedLocalStore> store,
                                 AccountRecheck recheckAccount = {});

    // The re-check of requests that bring none; until set, such a re-check yields no key.
    void setDefaultRecheck(AccountRecheck recheck);
    // On the controller's thread: a refresh of its account state (joining one already running without
    // waiting for it), then its account key.
    static AccountRecheck encryptionRecheck(QPointer<NativeEncryptionController> controller);

private:
    struct Flight {
        qint64 id = 0;
        QFuture<Result> result;
    };
    struct State {
        QMutex lock;
        QHash<QString, Flight> flights;
        qint64 count = 0;
        AccountRecheck defaultRecheck;
    };

    static QCoro::Task<void> fly(std::shared_ptr<State> state, std::shared_ptr<QPromise<Result>> promise, qint64 id,
                                 QString userId, AccountKey account, std::shared_ptr<const NativeCollaborationAPI> api,
                                 TokenProvider token, std::shared_ptr<NativeSharedLocalStore> store,
                                 AccountRecheck recheckAccount);
    static void land(State& state, const QString& userId, qint64 id);
    static QCoro::Task<Result> attempt(QString userId, AccountKey account,
                                       std::shared_ptr<const NativeCollaborationAPI> api, TokenProvider token,
                                       std::shared_ptr<NativeSharedLocalStore> store);

    std::shared_ptr<State> m_state;
};
