#pragma once

#include "platform/NativeKeychainBackend.h"

#include <chrono>

// The system keyring through the Secret Service (qtkeychain), never a file: without a Secret Service,
// or with the keyring locked and nobody to unlock it, every answer is a refusal. No keyring here
// synchronises items between computers, so a synchronizable write is refused before anything is
// touched.
//
// The keyring's calls run on one thread of the process with its own event loop; each operation blocks
// its caller until the answer comes, or until `timeout` has passed, which counts as a refusal.
class SecurityKeychain final : public NativeKeychainBackend {
public:
    explicit SecurityKeychain(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~SecurityKeychain() override;

    bool canSynchronize() const override { return false; }
    std::pair<Status, std::optional<QByteArray>> copy(const QString& service, const QString& account) override;
    Status write(const QByteArray& data, const QString& service, const QString& account, bool synchronizable) override;
    Status remove(const QString& service, const QString& account) override;

private:
    struct Worker;
    Worker* m_worker;
    std::chrono::milliseconds m_timeout;
};
