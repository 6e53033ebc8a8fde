#pragma once

#include "cloud/sharing/NativeShareOutcome.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/NativeDocumentReidentification.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeCloudCredentialStoring;
class NativeCollaborationAPI;
class NativeIdentityKeyPair;
class NativeReidentificationAPI;

// What a first share needs of the world outside the coordinator, as seven operations. Copied by value;
// the copies share what the operations captured. `account` and `accountKey` run on the main thread;
// the others may run anywhere.
struct NativeShareEnvironment {
    struct Account {
        QString userId;
        QString email;
        friend bool operator==(const Account&, const Account&) = default;
    };
    using AccountKey = std::shared_ptr<const E2EEAccountKey>;
    // The identity key pair, handed on to the first-share operation untouched.
    struct IdentityKeyPair {
        std::shared_ptr<const NativeIdentityKeyPair> pair;
    };
    using Move = NativeDocumentReidentification::Move;

    // The signed-in user, or none.
    std::function<std::optional<Account>()> account;
    // The unlocked account key of that user id, or none.
    std::function<AccountKey(const QString& userId)> accountKey;
    // The collaboration endpoints.
    std::shared_ptr<NativeCollaborationAPI> api;
    // The session token; fails signed out without one.
    std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()> token;
    // The user's identity key pair.
    std::function<QCoro::Task<std::expected<IdentityKeyPair, NativeIdentityFailure>>(QString userId, AccountKey)>
        identity;
    // Gives a private script a new document id at the service; none when the service no longer has it
    // or it kept changing.
    std::function<QCoro::Task<std::expected<std::optional<Move>, NativeAnyError>>(QString documentId, QString userId,
                                                                                  AccountKey)>
        reidentify;
    // 48 fresh random bytes: a new document key's id and key.
    std::function<QByteArray()> createKey;

    // What the production environment is made of. The identity requests and the signed-in user belong to
    // the shared-script areas, so the application hands them in.
    struct Sources {
        std::function<std::optional<QString>()> signedInUser;
        std::function<std::optional<QString>()> email;
        // The encryption controller's key and the user id of its identity in use.
        std::function<AccountKey()> unlockedKey;
        std::function<std::optional<QString>()> keyUserId;
        std::shared_ptr<NativeCollaborationAPI> api;
        std::shared_ptr<NativeReidentificationAPI> documents;
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        std::function<QCoro::Task<std::expected<IdentityKeyPair, NativeIdentityFailure>>(QString userId, AccountKey,
                                                                                         QString token)>
            identity;
        // Makes the new id of a re-identified script; a lower-case UUID when none.
        std::function<QString()> newID;
    };
    static NativeShareEnvironment make(Sources sources);

    // Re-identifies one script: reads it, seals it under a new id with a lineage entry for the former one and
    // moves it, trying again with the same new id on a conflict (three requests at most).
    static QCoro::Task<std::expected<std::optional<Move>, NativeAnyError>>
    reidentifyOne(std::shared_ptr<NativeReidentificationAPI> documents, QString token, QString formerID, QString newID,
                  QString userId, AccountKey account);
};
