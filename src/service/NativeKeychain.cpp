#include "service/NativeKeychain.h"

#include "platform/MainOperationWatch.h"
#include "platform/MainThread.h"
#include "platform/NativeKeychainBackend.h"
#include "platform/SecurityKeychain.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <atomic>

namespace {

struct State {
    QMutex ioLock;
    QMutex cacheLock; // guards cache and backend
    QHash<QString, NativeKeychain::Entry> cache;
    std::shared_ptr<NativeKeychainBackend> backend;
    std::atomic<MainOperationWatch*> watch = nullptr;
};

State& state()
{
    static auto* const instance = new State;
    return *instance;
}

QString cacheKey(const QString& service, const QString& account)
{
    return service + u'|' + account;
}

std::shared_ptr<NativeKeychainBackend> currentBackend(State& s)
{
    const QMutexLocker locked(&s.cacheLock);
    if (!s.backend)
        s.backend = std::make_shared<SecurityKeychain>();
    return s.backend;
}

// Runs `work` tagged as a keyring call when on the main thread.
template<typename F> void tagged(F&& work)
{
    MainOperationWatch* watch = state().watch.load();
    if (watch && MainThread::isCurrent())
        watch->during(QLatin1StringView("keychain"), std::forward<F>(work));
    else
        work();
}

NativeCloudError readRefused()
{
    return NativeCloudError::credential(
        QStringLiteral("Could not read Quirewell's saved sign-in from the system keyring."));
}

} // namespace

std::expected<std::optional<QByteArray>, NativeCloudError> NativeKeychain::read(const QString& service,
                                                                                const QString& account)
{
    State& s = state();
    const QString key = cacheKey(service, account);
    std::optional<Entry> entry;
    {
        const QMutexLocker locked(&s.cacheLock);
        if (const auto found = s.cache.constFind(key); found != s.cache.cend())
            entry = *found;
    }
    if (!entry) {
        tagged([&] {
            const QMutexLocker io(&s.ioLock);
            {
                const QMutexLocker locked(&s.cacheLock);
                if (const auto found = s.cache.constFind(key); found != s.cache.cend()) {
                    entry = *found;
                    return;
                }
            }
            const auto [status, data] = currentBackend(s)->copy(service, account);
            Entry read;
            if (status == NativeKeychainBackend::itemNotFound)
                read = {EntryKind::absent, {}, 0};
            else if (status == NativeKeychainBackend::success && data)
                read = {EntryKind::present, *data, 0};
            else
                read = {EntryKind::refused, {}, status};
            const QMutexLocker locked(&s.cacheLock);
            s.cache.insert(key, read);
            entry = read;
        });
    }
    switch (entry->kind) {
    case EntryKind::present:
        return entry->data;
    case EntryKind::absent:
        return std::optional<QByteArray>();
    case EntryKind::refused:
        break;
    }
    return std::unexpected(readRefused());
}

std::expected<void, NativeCloudError> NativeKeychain::write(const QByteArray& data, const QString& service,
                                                            const QString& account, bool synchronizable)
{
    State& s = state();
    NativeKeychainBackend::Status status = NativeKeychainBackend::success;
    tagged([&] {
        const QMutexLocker io(&s.ioLock);
        status = currentBackend(s)->write(data, service, account, synchronizable);
        if (status == NativeKeychainBackend::success) {
            const QMutexLocker locked(&s.cacheLock);
            s.cache.insert(cacheKey(service, account), {EntryKind::present, data, 0});
        }
    });
    if (status == NativeKeychainBackend::success)
        return {};
    return std::unexpected(
        NativeCloudError::credential(QStringLiteral("Could not save Quirewell's sign-in in the system keyring.")));
}

std::expected<void, NativeCloudError> NativeKeychain::remove(const QString& service, const QString& account)
{
    State& s = state();
    NativeKeychainBackend::Status status = NativeKeychainBackend::success;
    tagged([&] {
        const QMutexLocker io(&s.ioLock);
        status = currentBackend(s)->remove(service, account);
        if (status == NativeKeychainBackend::success || status == NativeKeychainBackend::itemNotFound) {
            const QMutexLocker locked(&s.cacheLock);
            s.cache.insert(cacheKey(service, account), {EntryKind::absent, {}, 0});
        }
    });
    if (status == NativeKeychainBackend::success || status == NativeKeychainBackend::itemNotFound)
        return {};
    return std::unexpected(
        NativeCloudError::credential(QStringLiteral("Could not remove Quirewell's sign-in from the system keyring.")));
}

void NativeKeychain::prefetch(const QString& service, const QStringList& accounts, std::function<void()> then)
{
    QThreadPool::globalInstance()->start([service, accounts, then = std::move(then)] {
        for (const QString& account : accounts) {
            if (!cachedEntry(service, account))
                (void)read(service, account);
        }
        if (then)
            then();
    });
}

std::shared_ptr<NativeKeychainBackend> NativeKeychain::backend()
{
    return currentBackend(state());
}

void NativeKeychain::setBackend(std::shared_ptr<NativeKeychainBackend> backend)
{
    State& s = state();
    const QMutexLocker io(&s.ioLock);
    const QMutexLocker locked(&s.cacheLock);
    s.backend = std::move(backend);
}

std::optional<NativeKeychain::Entry> NativeKeychain::cachedEntry(const QString& service, const QString& account)
{
    State& s = state();
    const QMutexLocker locked(&s.cacheLock);
    if (const auto found = s.cache.constFind(cacheKey(service, account)); found != s.cache.cend())
        return *found;
    return std::nullopt;
}

void NativeKeychain::clearCache()
{
    State& s = state();
    const QMutexLocker io(&s.ioLock);
    const QMutexLocker locked(&s.cacheLock);
    s.cache.clear();
}

void NativeKeychain::setOperationWatch(MainOperationWatch* watch)
{
    state().watch.store(watch);
}
