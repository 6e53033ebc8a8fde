/*
 * Builds sync contexts whose callbacks read and change one fixture object, so a test can alter its
 * state between calls and then inspect what sync reported. The constructor makes a random account
 * key and seals the version store with it. Each context from make() shares that key, version store
 * and analytics, while the script store, API and copy store come from the caller.
 */
#include "support/CloudSyncTestContext.h"

#include "cloud/stores/NativeLocalCopySealing.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

CloudSyncTestContext::CloudSyncTestContext(const QString& folder, const QString& userId)
    : folder(folder)
    , accountKey{std::make_shared<const E2EEAccountKey>(
                     *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(E2EEAccountKey::Length))),
                 userId}
    , versions(std::make_shared<ScreenplayVersionStore>(QDir(folder).filePath(u"Versions"_s)))
    , copySealing(std::make_shared<NativeLocalCopySealing>())
{
    // Versions of the script are kept sealed with the account key, as the application's stores keep them.
    copySealing->setKey(accountKey);
    versions->setSealing(copySealing);
}

NativeCloudSyncContext CloudSyncTestContext::make(std::shared_ptr<NativeCloudScriptStore> store,
                                                  std::shared_ptr<const NativeCloudSyncAPI> api,
                                                  std::shared_ptr<NativeCloudCopyStore> copies)
{
    NativeCloudSyncContext context;
    context.store = std::move(store);
    context.api = std::move(api);
    context.versions = versions;
    context.copies = std::move(copies);
    // Aliasing an empty shared_ptr gives a pointer that owns nothing, so releasing the context
    // never deletes the member.
    context.analytics = std::shared_ptr<NativeAnalytics>(std::shared_ptr<void>(), &analytics); // this object's
    // Like the coordinator, the callbacks hold this object weakly: an engine that outlives its test finds
    // nobody signed in rather than a destroyed fixture.
    const std::weak_ptr<void> alive = m_alive;
    context.key = [this, alive]() -> std::optional<CloudLibraryDecryption::Key> {
        // `alive` is tested first because reading `locked` goes through `this`. The flag is read
        // at each call, so locking the fixture after make() affects contexts already handed out.
        if (alive.expired() || locked)
            return std::nullopt;
        return accountKey;
    };
    context.token = [this, alive]() -> std::optional<QString> { return alive.expired() ? std::nullopt : token; };
    context.onRetryNeeded = [this, alive] {
        if (!alive.expired())
            ++retriesAsked;
    };
    // The body never suspends, so the check at its start holds until it returns. A false result
    // means that no orphan was recorded.
    context.onOrphaned = [this, alive](QuirewellDocumentModel model) -> QCoro::Task<bool> {
        if (alive.expired() || orphanWritesFail)
            co_return false;
        const auto bytes = model.encoded({});
        if (!bytes)
            co_return false;
        QDir(folder).mkpath(u"Orphaned"_s);
        const QString path =
            QDir(folder).filePath(u"Orphaned/"_s + ScreenplayVersionStore::folderName(model.id) + u".qwg"_s);
        QSaveFile file(path);
        // QSaveFile puts the file in place only on commit(), so a failed open or a short write
        // leaves no partial file under the final name, and the path is listed only after success.
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
            co_return false;
        orphanedFiles.append(path);
        co_return true;
    };
    context.onConflictedCopy = [this, alive](QuirewellDocumentModel model) -> QCoro::Task<std::optional<QString>> {
        if (alive.expired())
            co_return std::nullopt;
        // `model` is this callback's own copy, so the caller's document keeps its title. A script
        // called "Draft" is recorded and returned as "Draft (conflicted copy)".
        model.meta.title += u" (conflicted copy)"_s;
        conflictedCopies.append(model);
        co_return model.meta.title;
    };
    context.onMovedToShared = [this, alive](QString documentId) {
        if (!alive.expired())
            movedToShared.append(documentId);
    };
    return context;
}

// The key is random at each call, so two calls for the same document give different results. The
// sealing context includes the user and document ids, which ties the wrapped key to that pair.
QString CloudSyncTestContext::newWrappedDek(const QString& documentId) const
{
    QByteArray payload = E2EERandom::bytes(NativeSealedDocument::wrappedKeyLength);
    const auto wrapped =
        E2EEEnvelope::seal(payload, NativeSealedDocument::wrappingKey(*accountKey.account),
                           NativeSealedDocument::context(E2EEEnvelopeKind::dek, accountKey.userId, documentId), false);
    // The plain key is erased once sealed; only the wrapped form leaves this function.
    E2EEBytes::wipe(payload);
    return E2EEBytes::base64URL(*wrapped);
}
