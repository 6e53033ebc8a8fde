/*
 * Turns a script model into the sealed content and meta that a cloud row carries, and turns sealed
 * content back into a model. The functions in NativeCloudSealing work on their arguments alone;
 * the engine's coroutines hand them to off() in lambdas that copy what they need, document id
 * included, and do not capture the engine. Sealing and opening both get the document key from its
 * wrapped form through documentKey, which remembers the last one unwrapped. Content and meta are
 * bound to user, script and revision, so a reader has to name the revision the save was sealed
 * for.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/sync/NativeCloudSealing.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"

#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EERandom.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/JsonReader.h"
#include "recovery/ScreenplayVersionStore.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace NativeCloudSealing {

NativeAnyError invalidResponse()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

NativeAnyError differentScript()
{
    return NativeAnyError(E2EEError{E2EEError::Reason::context, u"The script inside is a different script."_s});
}

// Needs key.account to be set, as it is dereferenced unchecked. Text that does not decode to bytes
// counts as an invalid response; a key that does not unwrap passes on its own error.
Result<E2EEKey> unwrap(const QString& wrapped, const CloudLibraryDecryption::Key& key, const QString& documentId)
{
    const std::optional<QByteArray> bytes = E2EEBytes::data(wrapped);
    if (!bytes)
        return std::unexpected(invalidResponse());
    auto dek = NativeSealedDocument::documentKey(*bytes, *key.account, key.userId, documentId);
    if (!dek)
        return std::unexpected(NativeAnyError(dek.error()));
    return *dek;
}

// The model is taken by value because its id is overwritten: open() refuses content whose id
// differs from the document's, so a script that came in under another id must be renamed before it
// is sealed.
Result<JSONObject> scriptObject(QuirewellDocumentModel model, const QString& documentId)
{
    model.id = documentId;
    auto encoded = model.encoded(&ScreenplayMeasure::oneOffStats);
    if (!encoded)
        return std::unexpected(NativeAnyError(encoded.error()));
    auto value = JsonReader::read(*encoded);
    if (!value)
        return std::unexpected(NativeAnyError(value.error()));
    // Points into value, so the object is moved out before value goes away. JSON that parses but
    // has no object at its top is refused here.
    JSONObject* object = value->as<JSONObject>();
    if (!object)
        return std::unexpected(invalidResponse());
    return std::move(*object);
}

// dek must be the key that wrapped holds. Nothing here compares them: wrapped is only copied into
// the result, and a mismatch would give a row whose own key cannot open its content. The engine's
// seal keeps to this by deriving dek from the same wrapped text.
Result<NativeSealedDocument> seal(const JSONObject& object, const E2EEKey& dek, const QByteArray& wrapped,
                                  qint64 revision, const CloudLibraryDecryption::Key& key, const QString& documentId)
{
    auto content = NativeDocumentSealing::contentJSON(object, documentId);
    if (!content)
        return std::unexpected(NativeAnyError(content.error()));
    auto meta = NativeDocumentSealing::metaJSON(object);
    if (!meta)
        return std::unexpected(NativeAnyError(meta.error()));
    // The context ties the envelope to its kind, user, script and revision. Content and meta share
    // one key, and the kind in the context is what tells their envelopes apart.
    auto contentEnvelope = E2EEEnvelope::seal(
        *content, dek, NativeSealedDocument::context(E2EEEnvelopeKind::content, key.userId, documentId, revision),
        true);
    if (!contentEnvelope)
        return std::unexpected(NativeAnyError(contentEnvelope.error()));
    auto metaEnvelope = E2EEEnvelope::seal(
        *meta, dek, NativeSealedDocument::context(E2EEEnvelopeKind::meta, key.userId, documentId, revision), false);
    if (!metaEnvelope)
        return std::unexpected(NativeAnyError(metaEnvelope.error()));
    return NativeSealedDocument{NativeSealedDocument::currentVersion, E2EEBytes::base64URL(wrapped),
                                E2EEBytes::base64URL(*contentEnvelope), E2EEBytes::base64URL(*metaEnvelope)};
}

Result<QuirewellDocumentModel> open(const QByteArray& content, const E2EEKey& dek, qint64 revision,
                                    const CloudLibraryDecryption::Key& key, const QString& documentId)
{
    auto plaintext = E2EEEnvelope::open(
        content, dek, NativeSealedDocument::context(E2EEEnvelopeKind::content, key.userId, documentId, revision));
    if (!plaintext)
        return std::unexpected(NativeAnyError(plaintext.error()));
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(*plaintext);
    if (!decoded)
        return std::unexpected(NativeAnyError(decoded.error()));
    // The id inside the plaintext is checked as well as the context, so content that opens but
    // names another script is an error rather than shown under this one.
    if (decoded->model.id != documentId)
        return std::unexpected(differentScript());
    return std::move(decoded->model);
}

// Unlike open(), takes whatever id the JSON carries and replaces it with documentId, so a
// differing id is no error here.
Result<QuirewellDocumentModel> openPlaintext(const QByteArray& json, const QString& documentId)
{
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(json);
    if (!decoded)
        return std::unexpected(NativeAnyError(decoded.error()));
    decoded->model.id = documentId;
    return std::move(decoded->model);
}

} // namespace NativeCloudSealing

namespace {

using Key = NativeCloudSyncEngine::Key;
template<typename T> using Result = NativeCloudSyncEngine::Result<T>;
using NativeCloudSealing::invalidResponse;

} // namespace

QCoro::Task<NativeCloudSyncEngine::Result<E2EEKey>> NativeCloudSyncEngine::documentKey(QString wrapped, Key key)
{
    // One key is held, looked up by its exact wrapped text. Saves that share a wrapped key skip
    // the unwrapping; a different wrapped text replaces the held key once it unwraps, and a failed
    // unwrap leaves the held one in place.
    if (m_heldKey && m_heldKey->wrapped == wrapped)
        co_return m_heldKey->key;
    auto unwrap = [wrapped, key, documentId = m_documentId] {
        return NativeCloudSealing::unwrap(wrapped, key, documentId);
    };
    auto task = off(std::move(unwrap));
    Result<E2EEKey> dek = co_await task;
    if (dek)
        m_heldKey = HeldKey{wrapped, *dek};
    co_return dek;
}

QCoro::Task<NativeCloudSyncEngine::Result<QString>> NativeCloudSyncEngine::newWrappedDek(Key key)
{
    // The payload is the key's id followed by the key itself, both random; the order is part of
    // the format. The context names no revision, unlike that of content and meta, so one wrapped
    // key can serve successive revisions of the script.
    auto make = [key, documentId = m_documentId]() -> Result<QString> {
        QByteArray payload = E2EERandom::bytes(E2EEKey::IdLength);
        payload += E2EERandom::bytes(E2EEKey::KeyLength);
        auto wrapped =
            E2EEEnvelope::seal(payload, NativeSealedDocument::wrappingKey(*key.account),
                               NativeSealedDocument::context(E2EEEnvelopeKind::dek, key.userId, documentId), false);
        // Wiped before the result is checked, so the raw key bytes are cleared on failure too.
        E2EEBytes::wipe(payload);
        if (!wrapped)
            return std::unexpected(NativeAnyError(wrapped.error()));
        return E2EEBytes::base64URL(*wrapped);
    };
    auto task = off(std::move(make));
    co_return co_await task;
}

QCoro::Task<NativeCloudSyncEngine::Result<NativeSealedDocument>>
NativeCloudSyncEngine::seal(QuirewellDocumentModel model, qint64 revision, QString wrappedDek, Key key)
{
    // Decoded first, so a malformed wrapped key fails before the whole script is encoded.
    const std::optional<QByteArray> wrappedBytes = E2EEBytes::data(wrappedDek);
    if (!wrappedBytes)
        co_return std::unexpected(invalidResponse());

    auto encode = [model = std::move(model), documentId = m_documentId] {
        return NativeCloudSealing::scriptObject(std::move(model), documentId);
    };
    auto encoding = off(std::move(encode));
    Result<JSONObject> object = co_await encoding;
    if (!object)
        co_return std::unexpected(std::move(object.error()));

    auto dekTask = documentKey(wrappedDek, key);
    Result<E2EEKey> dek = co_await dekTask;
    if (!dek)
        co_return std::unexpected(std::move(dek.error()));

    auto sealBoth = [object = std::move(*object), dek = *dek, wrapped = *wrappedBytes, revision, key,
                     documentId = m_documentId] {
        return NativeCloudSealing::seal(object, dek, wrapped, revision, key, documentId);
    };
    auto sealing = off(std::move(sealBoth));
    co_return co_await sealing;
}

// revision must be the one given to seal. For a waiting save that is the revision it was meant to
// become, not the one it was based on.
QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>>
NativeCloudSyncEngine::openSealed(QString wrappedDek, QString contentCt, qint64 revision, Key key)
{
    std::optional<QByteArray> content = E2EEBytes::data(contentCt);
    if (!content)
        co_return std::unexpected(invalidResponse());
    auto dekTask = documentKey(std::move(wrappedDek), key);
    Result<E2EEKey> dek = co_await dekTask;
    if (!dek)
        co_return std::unexpected(std::move(dek.error()));

    auto openContent = [content = std::move(*content), dek = *dek, revision, key, documentId = m_documentId] {
        return NativeCloudSealing::open(content, dek, revision, key, documentId);
    };
    auto opening = off(std::move(openContent));
    co_return co_await opening;
}

QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>>
NativeCloudSyncEngine::baseModel(NativeCloudScriptRecord record, Key key)
{
    // A record can exist before any content has been adopted, for instance one saved with only its
    // document id. Without both content and revision there is nothing to open.
    if (!record.contentCt || !record.revision)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
    auto opening = openSealed(record.wrappedDek, *record.contentCt, *record.revision, std::move(key));
    co_return co_await opening;
}

QCoro::Task<NativeCloudSyncEngine::Result<std::optional<QuirewellDocumentModel>>>
NativeCloudSyncEngine::newestWaitingModel(Key key)
{
    auto read = [store = m_context.store, documentId = m_documentId] { return store->queued(documentId); };
    auto reading = off(std::move(read));
    const QList<NativeQueuedSave> saves = co_await reading;
    // An empty outbox is a success holding no model, which lets callers fall back to another
    // source; a save that is there but cannot be opened is an error.
    if (saves.isEmpty())
        co_return std::optional<QuirewellDocumentModel>();
    const NativeQueuedSave& newest = saves.last();
    // A save is sealed for the revision after its base: based on 7 it opens as 8, and with no base
    // it opens as 0 + 1 = 1.
    auto opening = openSealed(newest.wrappedDek, newest.contentCt, newest.baseRevision.value_or(0) + 1, std::move(key));
    Result<QuirewellDocumentModel> model = co_await opening;
    if (!model)
        co_return std::unexpected(std::move(model.error()));
    co_return std::optional<QuirewellDocumentModel>(std::move(*model));
}

// Stores the sealed texts as they are, without opening them, so the copy needs the account key to
// be read later. Does nothing when the context has no copy store.
QCoro::Task<> NativeCloudSyncEngine::keepCopy(NativeSealedDocument sealed, qint64 revision, QString userId)
{
    if (!m_context.copies)
        co_return;
    NativeCloudCopy copy;
    copy.version = 1;
    copy.documentId = m_documentId;
    copy.userId = std::move(userId);
    copy.savedAt = QDateTime::currentDateTimeUtc();
    copy.revision = revision;
    copy.wrappedDek = std::move(sealed.wrappedDek);
    copy.contentCt = std::move(sealed.contentCt);
    copy.metaCt = std::move(sealed.metaCt);
    // A copy that cannot be written costs only the offline opening of this version.
    auto write = [copies = m_context.copies, copy = std::move(copy)] { (void)copies->write(copy); };
    auto writing = off(std::move(write));
    co_await writing;
}

// Uses the same hash as the merge's own comparison in integrate, so the results can be compared
// with each other and with m_lastKnownHash.
QCoro::Task<QString> NativeCloudSyncEngine::contentHash(QuirewellDocumentModel model)
{
    auto hash = [model = std::move(model)] { return ScreenplayVersionStore::contentHash(model); };
    auto hashing = off(std::move(hash));
    co_return co_await hashing;
}
