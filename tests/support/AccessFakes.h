/*
 * Lets a test drive account sign-in without a keyring or a server. Calls on the fake service are
 * counted and then wait in a slot until the test answers, or return at once when an answer was
 * left beforehand. The credential store keeps its token behind a mutex, and the hook recorder
 * turns callbacks into lines of text that a test can compare in order. The printers give
 * GoogleTest readable states and notices when a comparison fails.
 */
#pragma once

// Stand-ins for the account controller's neighbours: a session-token store in memory, service calls a
// test answers by hand, and a record of the hooks. Header-only: only programs that link the service
// area include it.

#include "service/NativeAccessAPI.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudCredentialStore.h"

#include <QCoro/QCoroFuture>
#include <QList>
#include <QMutex>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>

// Readable test failures.
inline void PrintTo(const NativeAccessState& state, std::ostream* out)
{
    switch (state.kind) {
    case NativeAccessState::Kind::connecting:
        *out << "connecting(" << state.userCode.value_or(QStringLiteral("no code")).toStdString() << ")";
        return;
    case NativeAccessState::Kind::account:
        *out << "account(" << state.name.toStdString() << ", " << state.email.toStdString()
             << (state.needsRefresh ? ", needs refresh)" : ")");
        return;
    case NativeAccessState::Kind::failed:
        *out << "failed(" << state.message.toStdString() << ")";
        return;
    case NativeAccessState::Kind::signedOut:
        *out << "signedOut";
        return;
    }
}

// GoogleTest finds PrintTo by argument-dependent lookup, so each overload must stay in the
// namespace of the type it prints.
inline void PrintTo(const NativeAccessNotice& notice, std::ostream* out)
{
    if (notice.kind == NativeAccessNotice::Kind::signInAgain)
        *out << "signInAgain";
    else
        *out << "couldNotConnect(" << notice.message.toStdString() << ")";
}

// The session token in memory. Safe from the credential queue's thread.
class InMemoryCredentials final : public NativeCloudCredentialStoring {
public:
    std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() override
    {
        QMutexLocker lock(&m_mutex);
        if (m_refuseReads)
            return std::unexpected(NativeCloudError::credential(
                QStringLiteral("Could not read Quirewell's saved sign-in from the system keyring.")));
        // Having no token is a successful read that yields an empty optional; only refuseReads()
        // turns a read into an error.
        return m_token;
    }
    std::expected<void, NativeCloudError> storeSessionToken(const QString& token) override
    {
        QMutexLocker lock(&m_mutex);
        m_token = token;
        return {};
    }
    std::expected<void, NativeCloudError> deleteSessionToken() override
    {
        QMutexLocker lock(&m_mutex);
        m_token.reset();
        return {};
    }

    std::optional<QString> token() const
    {
        QMutexLocker lock(&m_mutex);
        return m_token;
    }
    void setToken(std::optional<QString> token)
    {
        QMutexLocker lock(&m_mutex);
        m_token = std::move(token);
    }
    // Lasts for the life of the store, since nothing clears the flag. Storing, deleting and the
    // test's own token() keep working.
    void refuseReads()
    {
        QMutexLocker lock(&m_mutex);
        m_refuseReads = true;
    }

private:
    // Mutable so that the const token() can lock it too.
    mutable QMutex m_mutex;
    std::optional<QString> m_token;
    bool m_refuseReads = false;
};

// Service calls answered by the test. A call without a prepared answer waits until the test gives one
// with answer...(); calls are counted.
class ManualAccessAPI final : public NativeAccessAPI {
public:
    // The two fields are never both set: take() waits only when there is no prepared answer, and
    // answer() prepares one only when no call is waiting.
    template<typename T> struct Pending {
        std::optional<Result<T>> prepared;
        std::shared_ptr<QPromise<Result<T>>> waiting;

        QCoro::Task<Result<T>> take()
        {
            if (prepared) {
                // Copied rather than moved out, so the prepared answer also serves later calls
                // until answer() replaces it. An answer given to a waiting call is not kept: it
                // resolves that call, and the next one waits again.
                Result<T> result = *prepared;
                co_return result;
            }
            waiting = std::make_shared<QPromise<Result<T>>>();
            waiting->start();
            // answer() drops the promise as soon as it has finished it, so the coroutine holds its
            // own future, which keeps the shared result alive.
            QFuture<Result<T>> future = waiting->future();
            co_return co_await future;
        }
        void answer(Result<T> result)
        {
            if (waiting) {
                // The result must go in before finish(), because a finished future accepts no more
                // results.
                waiting->addResult(std::move(result));
                waiting->finish();
                waiting.reset();
            } else {
                prepared = std::move(result);
            }
        }
    };

    // Calls still waiting end as cancelled.
    ~ManualAccessAPI() override
    {
        // A promise destroyed unfinished would cancel its future with no result for the awaiting
        // call to read, so each waiting slot gets a real error value first.
        const NativeAnyError cancelled{NativeCancellationError{}};
        if (device.waiting)
            device.answer(std::unexpected(cancelled));
        if (token.waiting)
            token.answer(std::unexpected(cancelled));
        if (identity.waiting)
            identity.answer(std::unexpected(cancelled));
    }

    QCoro::Task<Result<DeviceCodeResponse>> startDeviceAuthorization() override
    {
        // QCoro tasks start running when called, so the count rises at the call itself, even while
        // the answer is still outstanding.
        ++deviceCalls;
        co_return co_await device.take();
    }
    QCoro::Task<Result<DeviceTokenResponse>> pollDeviceAuthorization(QString) override
    {
        ++polls;
        co_return co_await token.take();
    }
    QCoro::Task<Result<NativeSignedInAccount>> accountIdentity(QString) override
    {
        ++identityCalls;
        co_return co_await identity.take();
    }
    QCoro::Task<Result<void>> signOut(QString revoked) override
    {
        // Sign-out has no slot: it succeeds at once, and the argument is kept so that a test can
        // check what was revoked.
        signedOut.append(revoked);
        co_return Result<void>{};
    }

    static DeviceCodeResponse deviceCode(const QString& userCode = QStringLiteral("ABCD-EFGH"))
    {
        return {QStringLiteral("device-1"), 600, 5, userCode,
                QStringLiteral("http://127.0.0.1/device?user_code=") + userCode};
    }

    Pending<DeviceCodeResponse> device;
    Pending<DeviceTokenResponse> token;
    Pending<NativeSignedInAccount> identity;
    int deviceCalls = 0;
    int polls = 0;
    int identityCalls = 0;
    QStringList signedOut;
};

// The hooks' calls, in order, as text: "capture auth_failed failure=canceled method=browser_device",
// "identify u1", "reset", "listen", "safety".
struct RecordedAccessHooks {
    QStringList calls;

    // The callbacks capture this object by address, so it must stay in place and outlive whatever
    // holds the returned hooks.
    NativeAccessHooks hooks()
    {
        NativeAccessHooks result;
        result.capture = [this](const QString& event, const QMap<QString, QString>& properties) {
            QString line = QStringLiteral("capture ") + event;
            // QMap iterates in key order, so the text does not depend on insertion order:
            // "failure=" comes before "method=" however the properties were added.
            for (auto it = properties.begin(); it != properties.end(); ++it)
                line += u' ' + it.key() + u'=' + it.value();
            calls.append(line);
        };
        result.identify = [this](const QString& userId) { calls.append(QStringLiteral("identify ") + userId); };
        result.resetAnalytics = [this] { calls.append(QStringLiteral("reset")); };
        result.clearListenAudio = [this] { calls.append(QStringLiteral("listen")); };
        result.forgetSafetyCodes = [this] { calls.append(QStringLiteral("safety")); };
        return result;
    }
    QStringList captured() const { return calls.filter(QStringLiteral("capture ")); }
};
