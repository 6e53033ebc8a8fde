/*
 * Provides one cache object for the whole process and answers each code request with a check
 * error, whichever parties are given.
 */
#include "crypto/shared/keys/NativeSafetyCodeCache.h"

NativeSafetyCodeCache::NativeSafetyCodeCache(Compute compute) : m_compute(std::move(compute)) {}

NativeSafetyCodeCache& NativeSafetyCodeCache::shared()
{
    // Built on the first call; C++ makes that initialisation thread-safe.
    static NativeSafetyCodeCache cache;
    return cache;
}

QCoro::Task<NativeSafetyCodeCache::Code> NativeSafetyCodeCache::code(Party, Party)
{
    co_return Code(std::unexpected(E2EEError{E2EEError::Reason::check, QString()}));
}

void NativeSafetyCodeCache::clear() {}
QStringList NativeSafetyCodeCache::rows(const QString&) { return {}; }
QString NativeSafetyCodeCache::cacheKey(const Party&, const Party&) { return {}; }
