/*
 * Adapts the account's key directory to the lookup interface, handing each question on unchanged
 * and returning the answer or error as it comes.
 */
#pragma once

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeTrustedKeyLookup.h"

#include <memory>

// The trusted keys a library key ring checks sealers against: the account's key directory, passed through.
class NativeLibraryTrusted final : public NativeTrustedKeyLookup {
public:
    explicit NativeLibraryTrusted(std::shared_ptr<NativeKeyDirectory> directory)
        : m_directory(std::move(directory))
    {}

    QCoro::Task<std::expected<std::optional<NativeMemberPublicKey>, NativeAnyError>> trustedKey(QString userId,
                                                                                                QString keyId) override
    {
        // This copy lives in the coroutine frame and keeps the directory alive until the answer
        // comes, even if this object goes meanwhile.
        const std::shared_ptr<NativeKeyDirectory> directory = m_directory;
        auto asking = directory->trustedKey(std::move(userId), std::move(keyId));
        co_return co_await asking;
    }

private:
    std::shared_ptr<NativeKeyDirectory> m_directory;
};
