#pragma once

#include "platform/NativePasskeyAuthorizing.h"

#include <QStringList>

// The platform's passkeys. No desktop passkey service with the PRF extension exists here, so passkeys
// are never available: both ceremonies fail with `unavailable` before any dialog, and the unlock screen
// offers the recovery key and another device instead.
class NativePlatformPasskeys final : public NativePasskeyAuthorizing {
public:
    bool isAvailable(const QString& relyingParty) const override;
    QCoro::Task<Result<NativePasskeyResult>> registerPasskey(QString relyingParty, QString userId, QString userName,
                                                             QByteArray salt) override;
    QCoro::Task<Result<NativePasskeyResult>> authenticate(QString relyingParty,
                                                          QHash<QByteArray, QByteArray> credentials) override;

    // The web-credentials entries the application declares for itself; none here.
    static QStringList associatedDomains();
    // Exactly "webcredentials:" followed by the relying party: a suffix or another letter case does not count.
    static bool listsWebCredentials(const QStringList& domains, const QString& relyingParty);
    // Whether this build has a platform passkey service at all.
    static constexpr bool platformSupportsPasskeys = false;
};
