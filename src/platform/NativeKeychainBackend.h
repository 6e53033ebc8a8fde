#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// What the keychain cache needs of a store of secrets: generic-password items named by a service and
// an account. Answers are status codes in the keychain's own numbering, so every backend reports
// alike: 0 success, itemNotFound, and any other value a refusal.
class NativeKeychainBackend {
public:
    using Status = qint32;
    static constexpr Status success = 0;
    static constexpr Status itemNotFound = -25300;
    static constexpr Status authFailed = -25293;
    static constexpr Status interactionNotAllowed = -25308;
    static constexpr Status missingEntitlement = -34018;

    virtual ~NativeKeychainBackend() = default;

    // Whether items may be kept in a keyring that synchronises them between computers.
    virtual bool canSynchronize() const = 0;
    virtual std::pair<Status, std::optional<QByteArray>> copy(const QString& service, const QString& account) = 0;
    // Replaces the item's data, adding the item when it does not exist.
    virtual Status write(const QByteArray& data, const QString& service, const QString& account,
                         bool synchronizable) = 0;
    virtual Status remove(const QString& service, const QString& account) = 0;
};
