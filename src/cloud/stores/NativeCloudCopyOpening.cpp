/*
 * Opens a local copy in stages: base64url text becomes bytes, the account key unwraps the copy's
 * document key, and that key opens the content or the meta envelope. With nothing but a typed
 * recovery key at hand, accountKey runs first and its result goes to open or title. Both share the
 * same decoding and envelope steps and differ in the ciphertext they pick and in how they report
 * failure: open says why, title just returns nothing. Key bytes and script plaintext held in
 * buffers here are wiped as soon as they have been used.
 */
#include "cloud/stores/NativeCloudCopyOpening.h"

#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/stores/NativeCloudStoreFiles.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERecoveryKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;

namespace NativeCloudCopyOpening {

namespace {

struct Sealed {
    QByteArray wrappedDek;
    QByteArray envelope;
};

std::optional<Sealed> decoded(const QString& wrappedDek, const QString& envelope)
{
    std::optional<QByteArray> wrapped = E2EEBytes::data(wrappedDek);
    std::optional<QByteArray> sealed = E2EEBytes::data(envelope);
    if (!wrapped || !sealed)
        return std::nullopt;
    return Sealed{std::move(*wrapped), std::move(*sealed)};
}

// Two layers: the account key opens wrappedDek to give the document key, which then opens the
// envelope. The ids, kind and revision are passed in along with the ciphertext, so they must come
// from the same copy. An error from either layer goes back unchanged.
std::expected<QByteArray, E2EEError> openEnvelope(const NativeCloudCopy& copy, const Sealed& sealed,
                                                  E2EEEnvelopeKind kind, const E2EEAccountKey& account)
{
    const auto documentKey =
        NativeSealedDocument::documentKey(sealed.wrappedDek, account, copy.userId, copy.documentId);
    if (!documentKey)
        return std::unexpected(documentKey.error());
    return E2EEEnvelope::open(sealed.envelope, *documentKey,
                              NativeSealedDocument::context(kind, copy.userId, copy.documentId, copy.revision));
}

// The meta members a listed script must carry; the lineage may be missing.
std::optional<QString> metaTitle(QByteArrayView bytes)
{
    auto members = NativeCloudStoreFiles::Members::read(bytes);
    if (!members)
        return std::nullopt;
    QString title = members->string(u"title"_s);
    // The two counts are read for their effect on ok(): a missing or non-whole number there makes
    // the title unavailable too.
    members->integer(u"pages"_s);
    members->integer(u"words"_s);
    if (!members->ok())
        return std::nullopt;
    return title;
}

} // namespace

QString description(Failure failure)
{
    switch (failure) {
    case Failure::wrongRecoveryKey:
        return u"That recovery key doesn't open this copy. Check it and try again."_s;
    case Failure::noRecoveryWrap:
        return u"This computer has no recovery key on file for this account, so the copy needs the account key. "
               u"Sign in and unlock to open it."_s;
    // Leaves the switch for the general text below, which also covers a value outside the
    // enumerators.
    case Failure::unreadable:
        break;
    }
    return u"This copy couldn't be opened."_s;
}

QString description(const OpenError& error)
{
    if (const Failure* failure = std::get_if<Failure>(&error))
        return description(*failure);
    if (const E2EEError* envelope = std::get_if<E2EEError>(&error))
        return envelope->message;
    // The other two alternatives are ruled out by now, so this get cannot throw. A further
    // alternative in OpenError needs its own branch above.
    return std::get<ScriptFileError>(error).message();
}

std::expected<E2EEAccountKey, Failure> accountKey(QStringView recoveryKey,
                                                  const std::optional<NativeCloudCopyKeys>& keys)
{
    if (!keys || keys->recoveryWrapped.isEmpty())
        return std::unexpected(Failure::noRecoveryWrap);
    // Recovery data is checked before the typed key, so a writer whose account has none on file is
    // told that rather than being asked to retype.
    const std::optional<QByteArray> check = E2EEBytes::data(keys->amkCheck);
    if (!check)
        return std::unexpected(Failure::noRecoveryWrap);
    auto parsed = E2EERecoveryKey::parse(recoveryKey);
    if (!parsed)
        return std::unexpected(Failure::wrongRecoveryKey);
    std::optional<E2EEAccountKey> found;
    for (const QString& text : keys->recoveryWrapped) {
        const std::optional<QByteArray> wrap = E2EEBytes::data(text);
        // One undecodable wrap does not end the search. With three wraps, the first not base64url
        // and the second opening, the loop stops at the second and never tries the third.
        if (!wrap)
            continue;
        // Derives the key-encryption key with the user id as salt, opens the wrap and accepts the key only
        // when its check is the account's (compared in constant time).
        auto opened = E2EERecoveryKey::openWrap(*wrap, *parsed, keys->userId, *check);
        if (opened) {
            found.emplace(std::move(*opened));
            break;
        }
    }
    // Each attempt in the loop needs the parsed key, so it is wiped after the loop and before the
    // result is looked at, which covers success and failure alike.
    E2EEBytes::wipe(*parsed);
    if (!found)
        return std::unexpected(Failure::wrongRecoveryKey);
    return std::move(*found);
}

std::expected<QuirewellDocumentModel, OpenError> open(const NativeCloudCopy& copy, const E2EEAccountKey& account)
{
    const std::optional<Sealed> sealed = decoded(copy.wrappedDek, copy.contentCt);
    if (!sealed)
        return std::unexpected(Failure::unreadable);
    auto content = openEnvelope(copy, *sealed, E2EEEnvelopeKind::content, account);
    if (!content)
        return std::unexpected(content.error());
    auto model = QuirewellDocumentModel::decodeReportingRepairs(*content);
    // Wiped before the model is checked, so the plaintext buffer is also cleared when decoding
    // fails.
    E2EEBytes::wipe(*content);
    if (!model)
        return std::unexpected(model.error());
    // The id inside the decrypted script must agree with the id the copy is filed under; otherwise
    // the caller would get one script under another's name.
    if (model->model.id != copy.documentId)
        return std::unexpected(Failure::unreadable);
    return std::move(model->model);
}

std::optional<QString> title(const NativeCloudCopy& copy, const E2EEAccountKey& account)
{
    // Content and meta are sealed under the same wrapped document key, so the title needs no
    // decryption of the script itself.
    const std::optional<Sealed> sealed = decoded(copy.wrappedDek, copy.metaCt);
    if (!sealed)
        return std::nullopt;
    auto meta = openEnvelope(copy, *sealed, E2EEEnvelopeKind::meta, account);
    if (!meta)
        return std::nullopt;
    return metaTitle(*meta);
}

} // namespace NativeCloudCopyOpening
