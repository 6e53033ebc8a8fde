/*
 * Answers keyring reads from a cache and goes to the backend only for items it has no entry for.
 * Reads, writes and removals each hold the I/O lock from the backend call until the cache is
 * updated, so the cache follows the order of the keyring exchanges. A prefetch fills the same
 * cache through read() on a pool thread, which lets later reads return without touching the
 * keyring.
 */
#include "service/NativeKeychain.h"

#include "platform/MainOperationWatch.h"
#include "platform/MainThread.h"
#include "platform/NativeKeychainBackend.h"

#include <QThreadPool>

namespace {

QString cacheKey(const QString& service, const QString& account)
{
    return service + u'|' + account;
}

NativeCloudError readRefused()
{
    return NativeCloudError::credential(
        QStringLiteral("Could not read Quirewell's saved sign-in from the system keyring."));
}

} // namespace

// make_shared needs a public constructor, and the private Made tag steers callers here. Shared
// ownership is required because prefetch() calls shared_from_this().
std::shared_ptr<NativeKeychain> NativeKeychain::make(std::shared_ptr<NativeKeychainBackend> backend,
                                                     MainOperationWatch* watch)
{
    return std::make_shared<NativeKeychain>(Made{}, std::move(backend), watch);
}

NativeKeychain::NativeKeychain(Made, std::shared_ptr<NativeKeychainBackend> backend, MainOperationWatch* watch)
    : m_backend(std::move(backend))
    , m_watch(watch)
{
    Q_ASSERT(m_backend);
}

// Callers capture locals by reference and use them right after this returns, so the work must have
// finished by then.
void NativeKeychain::tagged(const std::function<void()>& work) const
{
    if (m_watch && MainThread::isCurrent())
        m_watch->during(QLatin1StringView("keychain"), work);
    else
        work();
}

std::expected<std::optional<QByteArray>, NativeCloudError> NativeKeychain::read(const QString& service,
                                                                                const QString& account)
{
    const QString key = cacheKey(service, account);
    std::optional<Entry> entry;
    {
        // This first lookup takes only the cache lock, so a cached item is returned even while
        // another thread is blocked in a keyring call.
        const QMutexLocker locked(&m_cacheLock);
        if (const auto found = m_cache.constFind(key); found != m_cache.cend())
            entry = *found;
    }
    if (!entry) {
        tagged([&] {
            const QMutexLocker io(&m_ioLock);
            {
                // Looked up again because another thread may have read, written or removed the
                // item while this one waited for the I/O lock. Without it the keyring would be
                // asked a second time. The return below leaves only the lambda.
                const QMutexLocker locked(&m_cacheLock);
                if (const auto found = m_cache.constFind(key); found != m_cache.cend()) {
                    entry = *found;
                    return;
                }
            }
            const auto [status, data] = m_backend->copy(service, account);
            Entry read;
            // Success without data counts as refused, not absent. A refusal is cached like any
            // other outcome, so later reads fail at once until a write or removal of the item
            // succeeds.
            if (status == NativeKeychainBackend::itemNotFound)
                read = {EntryKind::absent, {}, 0};
            else if (status == NativeKeychainBackend::success && data)
                read = {EntryKind::present, *data, 0};
            else
                read = {EntryKind::refused, {}, status};
            // The I/O lock is still held here. If it were released before the insert, a write on
            // another thread could finish in between and its newer entry would be replaced by this
            // older one.
            const QMutexLocker locked(&m_cacheLock);
            m_cache.insert(key, read);
            entry = read;
        });
    }
    switch (entry->kind) {
    case EntryKind::present:
        return entry->data;
    case EntryKind::absent:
        // An absent item is a successful read with an empty optional, and only a refusal becomes
        // an error.
        return std::optional<QByteArray>();
    case EntryKind::refused:
        break;
    }
    return std::unexpected(readRefused());
}

std::expected<void, NativeCloudError> NativeKeychain::write(const QByteArray& data, const QString& service,
                                                            const QString& account, bool synchronizable)
{
    NativeKeychainBackend::Status status = NativeKeychainBackend::success;
    tagged([&] {
        const QMutexLocker io(&m_ioLock);
        status = m_backend->write(data, service, account, synchronizable);
        if (status == NativeKeychainBackend::success) {
            const QMutexLocker locked(&m_cacheLock);
            m_cache.insert(cacheKey(service, account), {EntryKind::present, data, 0});
        }
    });
    if (status == NativeKeychainBackend::success)
        return {};
    return std::unexpected(
        NativeCloudError::credential(QStringLiteral("Could not save Quirewell's sign-in in the system keyring.")));
}

std::expected<void, NativeCloudError> NativeKeychain::remove(const QString& service, const QString& account)
{
    NativeKeychainBackend::Status status = NativeKeychainBackend::success;
    tagged([&] {
        const QMutexLocker io(&m_ioLock);
        status = m_backend->remove(service, account);
        if (status == NativeKeychainBackend::success || status == NativeKeychainBackend::itemNotFound) {
            const QMutexLocker locked(&m_cacheLock);
            // An absent entry is stored instead of dropping the key, so the next read gives
            // nothing without asking the keyring.
            m_cache.insert(cacheKey(service, account), {EntryKind::absent, {}, 0});
        }
    });
    if (status == NativeKeychainBackend::success || status == NativeKeychainBackend::itemNotFound)
        return {};
    return std::unexpected(
        NativeCloudError::credential(QStringLiteral("Could not remove Quirewell's sign-in from the system keyring.")));
}

void NativeKeychain::prefetch(const QString& service, const QStringList& accounts, std::function<void()> then)
{
    // The task holds the keychain: the assembly that made it may be gone before the pool runs it.
    QThreadPool::globalInstance()->start([self = shared_from_this(), service, accounts, then = std::move(then)] {
        for (const QString& account : accounts) {
            // Only a shortcut: read() checks again under its locks. Its result can be ignored
            // because the outcome, even a refusal, is left in the cache.
            if (!self->cachedEntry(service, account))
                (void)self->read(service, account);
        }
        // Called even when the list is empty or reads were refused, so it signals that the
        // attempts are over, not that the items exist.
        if (then)
            then();
    });
}

bool NativeKeychain::canSynchronize() const
{
    return m_backend->canSynchronize();
}

// Gives a copy made under the lock, so it stays valid when the cache changes. Nothing means the
// item has not been looked up yet, which differs from an entry of kind absent.
std::optional<NativeKeychain::Entry> NativeKeychain::cachedEntry(const QString& service, const QString& account) const
{
    const QMutexLocker locked(&m_cacheLock);
    if (const auto found = m_cache.constFind(cacheKey(service, account)); found != m_cache.cend())
        return *found;
    return std::nullopt;
}
