#include "platform/SecurityKeychain.h"

#include "platform/PlatformLog.h"

#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <future>

#include <gio/gio.h>

namespace {

using Status = NativeKeychainBackend::Status;

Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return NativeKeychainBackend::success;
    case QKeychain::EntryNotFound:
        return NativeKeychainBackend::itemNotFound;
    case QKeychain::NoBackendAvailable:
        return NativeKeychainBackend::interactionNotAllowed;
    default:
        return NativeKeychainBackend::authFailed;
    }
}

template<typename JobType> JobType* makeJob(const QString& service, const QString& account)
{
    auto* job = new JobType(service);
    job->setAutoDelete(true);
    // A keyring that cannot be reached is a refusal, never a plain file.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

struct SecurityKeychain::Worker {
    QThread thread;
    QObject* context = nullptr; // lives on `thread`

    Worker()
    {
        // The keyring's library makes its D-Bus types on this thread the first time it is asked, while the
        // main thread's network monitor may be making the same ones: GLib then deadlocks the two (seen at
        // launch). Made here first, before the thread exists, neither has to make them.
        g_type_ensure(G_TYPE_DBUS_CONNECTION);
        g_type_ensure(G_TYPE_DBUS_PROXY);
        thread.setObjectName(QStringLiteral("keyring"));
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
    }

    // qtkeychain runs its jobs through one process-wide executor that belongs to the thread of its
    // first job, so every job of the process runs on this one thread, kept until the process ends.
    static Worker& shared()
    {
        static auto* const instance = new Worker;
        return *instance;
    }

    // Runs `start` on the keyring thread; it must hand its result to the promise exactly once.
    template<typename Result, typename Start> std::optional<Result> run(Start start, std::chrono::milliseconds timeout)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        QMetaObject::invokeMethod(context, [start = std::move(start), promise] { start(promise); });
        if (future.wait_for(timeout) != std::future_status::ready) {
            qCWarning(lcPlatform) << "the keyring did not answer in time";
            return std::nullopt;
        }
        return future.get();
    }
};

SecurityKeychain::SecurityKeychain(std::chrono::milliseconds timeout)
    : m_worker(&Worker::shared())
    , m_timeout(timeout)
{}

SecurityKeychain::~SecurityKeychain() = default;

std::pair<Status, std::optional<QByteArray>> SecurityKeychain::copy(const QString& service, const QString& account)
{
    using Result = std::pair<Status, std::optional<QByteArray>>;
    auto result = m_worker->run<Result>(
        [service, account](std::shared_ptr<std::promise<Result>> promise) {
            auto* job = makeJob<QKeychain::ReadPasswordJob>(service, account);
            QObject::connect(job, &QKeychain::Job::finished, [promise, job] {
                const Status status = statusOf(job->error());
                promise->set_value({status, status == success ? std::optional(job->binaryData()) : std::nullopt});
            });
            job->start();
        },
        m_timeout);
    return result.value_or(Result{interactionNotAllowed, std::nullopt});
}

Status SecurityKeychain::write(const QByteArray& data, const QString& service, const QString& account,
                               bool synchronizable)
{
    if (synchronizable)
        return missingEntitlement;
    auto result = m_worker->run<Status>(
        [data, service, account](std::shared_ptr<std::promise<Status>> promise) {
            auto* job = makeJob<QKeychain::WritePasswordJob>(service, account);
            job->setBinaryData(data);
            QObject::connect(job, &QKeychain::Job::finished,
                             [promise, job] { promise->set_value(statusOf(job->error())); });
            job->start();
        },
        m_timeout);
    return result.value_or(interactionNotAllowed);
}

Status SecurityKeychain::remove(const QString& service, const QString& account)
{
    auto result = m_worker->run<Status>(
        [service, account](std::shared_ptr<std::promise<Status>> promise) {
            auto* job = makeJob<QKeychain::DeletePasswordJob>(service, account);
            QObject::connect(job, &QKeychain::Job::finished,
                             [promise, job] { promise->set_value(statusOf(job->error())); });
            job->start();
        },
        m_timeout);
    return result.value_or(interactionNotAllowed);
}
