/*
 * Looks the ring up under the lock, fetches the row with the lock released, then looks again
 * before building, so overlapping calls for one script end with the same ring.
 */
#include "shared_library/NativeLibraryKeyrings.h"

#include "shared_keys/NativeMemberKeyring.h"

QCoro::Task<std::expected<NativeLibraryKeyrings::Found, NativeAnyError>>
NativeLibraryKeyrings::keyring(QString documentId)
{
    {
        std::lock_guard guard(m_lock);
        if (const auto found = m_built.constFind(documentId); found != m_built.constEnd())
            co_return Found{*found};
    }
    auto fetching = m_fetch(documentId);
    const std::expected<NativeSharedLibraryRow, NativeAnyError> row = co_await fetching;
    if (!row)
        co_return std::unexpected(row.error());
    // Nothing is kept for a mismatched row, so the next call fetches again.
    if (row->id != documentId)
        co_return Found{};
    std::lock_guard guard(m_lock);
    if (const auto found = m_built.constFind(documentId); found != m_built.constEnd())
        co_return Found{*found};
    // Runs under the lock, so m_make must not call keyring() or built(): the mutex is not
    // recursive.
    std::shared_ptr<NativeMemberKeyring> made = m_make(*row);
    m_built.insert(documentId, made);
    co_return Found{made};
}

int NativeLibraryKeyrings::built() const
{
    std::lock_guard guard(m_lock);
    return int(m_built.size());
}
