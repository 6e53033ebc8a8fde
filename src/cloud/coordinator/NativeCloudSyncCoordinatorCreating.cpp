// Where new scripts start, and whether the cloud can be used now.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudNewScriptKey.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EERandom.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/NativeAutoSaveAvailability.h"
#include "document/NativeCloudSyncPreferences.h"
#include "model/NativeDocumentIdentity.h"
#include "document/ScreenplayDocument.h"
#include "platform/NativeAnalytics.h"

#include <limits>

// Makes the sealed key of a new cloud script, tells whether the cloud can be used, and creates
// scripts there. A random document key is sealed under a key derived from the account key, bound
// to the user and document ids, and wiped from memory before the result is looked at, so a failed
// seal leaves no plain copy in the buffer. createScript needs an unlocked key and a session,
// stores the record with that sealed key, and only then asks for the sync object, the window and
// the first save. A null result tells the caller that no cloud script was opened.
std::expected<QString, NativeAnyError> newWrappedDocumentKey(const CloudLibraryDecryption::Key& key,
                                                             const QString& documentId)
{
    QByteArray payload = E2EERandom::bytes(NativeSealedDocument::wrappedKeyLength);
    auto wrapped =
        E2EEEnvelope::seal(payload, NativeSealedDocument::wrappingKey(*key.account),
                           NativeSealedDocument::context(E2EEEnvelopeKind::dek, key.userId, documentId), false);
    E2EEBytes::wipe(payload);
    if (!wrapped)
        return std::unexpected(NativeAnyError(wrapped.error()));
    return E2EEBytes::base64URL(*wrapped);
}

// Needs both an unlocked account key and a session token; unavailableReason names the one that is
// missing.
bool NativeCloudSyncCoordinator::canUseCloud() const
{
    // The key is asked first.
    const bool unlocked = m_deps.key && m_deps.key().has_value();
    return unlocked && sessionToken().has_value();
}

// The session is tested before the key, so a writer who is both signed out and locked is told to
// sign in first.
std::optional<QString> NativeCloudSyncCoordinator::unavailableReason() const
{
    if (!sessionToken())
        return NativeAutoSaveAvailability::signInMessage();
    if (!m_deps.key || !m_deps.key())
        return NativeAutoSaveAvailability::unlockMessage();
    return std::nullopt;
}

ScreenplayDocument* NativeCloudSyncCoordinator::createScript(const QString& title,
                                                             const std::optional<QString>& folderId, bool askedForCloud)
{
    // A folder id counts as a wish for the cloud even when askedForCloud is false and the
    // preference is off. The preference matters only when neither is given.
    const bool wanted =
        askedForCloud || folderId || (m_deps.preferences && m_deps.preferences->newScriptsUseAutoSave());
    if (!wanted || !m_deps.key || !m_deps.key() || !sessionToken())
        return nullptr;
    // The key and the account are fetched again and held as values, because the tests above only
    // showed that they were there at that moment.
    const std::optional<CloudLibraryDecryption::Key> key = m_deps.key();
    const std::optional<NativeCloudAccountContext> stores = account();
    if (!key || !stores)
        return nullptr;

    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
    model.id = NativeDocumentIdentity::freshID();
    // The fresh id must be set before this line: the key is sealed for that id, and the record
    // below carries the same one.
    const auto wrapped = newWrappedDocumentKey(*key, model.id);
    NativeCloudScriptRecord record;
    record.documentId = model.id;
    record.folderId = folderId;
    bool saved = false;
    if (wrapped) {
        record.wrappedDek = *wrapped;
        saved = stores->store->save(record).has_value();
    }
    // Reached when either the sealing or the saving failed. The largest possible bound makes the
    // removal cover whatever is queued under this id.
    if (!saved) {
        // Nothing of the script is kept; the caller makes it as a file instead.
        stores->store->removeQueued(model.id, std::numeric_limits<qint64>::max());
        stores->store->removeRecord(model.id);
        return nullptr;
    }
    const std::shared_ptr<NativeCloudScriptSync> scriptSync = sync(model.id);
    if (!scriptSync)
        return nullptr;
    // Nothing of the script is at the service yet: its window says so until the first save is taken
    // (a sync object starts out "saved"), and Share waits for exactly that.
    scriptSync->setStatus(NativeCloudScriptSyncStatus{NativeCloudScriptSyncStatus::Kind::Saving, {}});
    ScreenplayDocument* document = openWindow(model, scriptSync);
    if (!document)
        return nullptr;
    // The first save is submitted only after the window exists, so a window that fails to open
    // queues nothing here.
    scriptSync->submit(model, [](bool) {});
    if (m_deps.analytics)
        m_deps.analytics->capture(QStringLiteral("editor_opened"),
                                  {{QStringLiteral("source"), NativeAnalyticsValue::member(QStringLiteral("new"))}});
    Q_EMIT cloudLibraryNeedsRefresh();
    return document;
}
