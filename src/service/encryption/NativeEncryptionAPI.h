#pragma once

#include "errors/NativeAnyError.h"
#include "service/encryption/NativeEncryptionAccount.h"
#include "service/encryption/NativeEncryptionUploads.h"
#include "service/encryption/NativePairing.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// The encryption account's calls under "/api/encryption/", as the encryption controller holds them: the
// service client implements them, tests substitute their own. Each takes the session token last. Only
// statuses 200 to 299 succeed; failures are those of the client's shared response check, unchanged.
class NativeEncryptionAPI {
public:
    template<typename T> using EncryptionTask = QCoro::Task<std::expected<T, NativeAnyError>>;

    virtual ~NativeEncryptionAPI() = default;

    // The account, its key's id and check value and its unlock methods.
    virtual EncryptionTask<NativeEncryptionAccount> encryptionAccount(QString token) const = 0;
    // The first setup; a conflict when another device set the account up first.
    virtual EncryptionTask<void> enroll(NativeEncryptionEnrollment enrollment, QString token) const = 0;
    virtual EncryptionTask<void> addMethod(NativeEncryptionMethodUpload method, QString token) const = 0;
    virtual EncryptionTask<void> removeMethod(QString id, QString token) const = 0;
    // The key wrapped for one method; a passkey's credential id goes along as a query value.
    virtual EncryptionTask<NativeWrappedAccountKey>
    wrappedAccountKey(QString methodId, std::optional<QString> credentialId, QString token) const = 0;

    // Device pairing: the new device asks and reveals, a trusted one answers, sends the key or declines.
    virtual EncryptionTask<NativePairing> requestPairing(QString commitment, QString token) const = 0;
    virtual EncryptionTask<QList<NativePairing>> pendingPairings(QString token) const = 0;
    virtual EncryptionTask<void> answerPairing(QString id, QString approverPublicKey, QString token) const = 0;
    virtual EncryptionTask<void> revealPairing(QString id, QString publicKey, QString nonce, QString token) const = 0;
    virtual EncryptionTask<void> completePairing(QString id, QString wrappedAmk, QString token) const = 0;
    virtual EncryptionTask<void> declinePairing(QString id, QString token) const = 0;
    virtual EncryptionTask<NativePairing> pairing(QString id, QString token) const = 0;
};
