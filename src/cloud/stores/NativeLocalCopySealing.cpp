/*
 * Turns a script's bytes into a sealed file and back in two layers: the script is sealed under a
 * document key, and that key travels in the same file, wrapped under the account key. Sealing
 * copies the document key out under the lock, drawing one if needed, and encrypts after letting go
 * of the lock. Opening ignores the remembered document keys and unwraps the one in the file with
 * the account key held at that moment. So sealing can go on after the account key is cleared,
 * while opening cannot.
 */
#include "cloud/stores/NativeLocalCopySealing.h"

#include "cloud/stores/NativeCloudStoreFiles.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/documents/NativeSealedDocument.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {

// Written by seal() and demanded by open(): raising it makes every file already written open as
// `Damaged`.
constexpr qint64 fileVersion = 1;

// The script's own envelope: no revision, so that it never stands for a revision kept at the service.
E2EEContext contentContext(const QString& userId, const QString& documentId)
{
    return NativeSealedDocument::context(E2EEEnvelopeKind::content, userId, documentId);
}

} // namespace

// Leaves the remembered document keys alone; documentKeyLocked() decides at each use whether one
// still fits the new key.
void NativeLocalCopySealing::setKey(std::optional<Key> key)
{
    const QMutexLocker locker(&m_lock);
    m_key = std::move(key);
}

bool NativeLocalCopySealing::hasKey() const
{
    return key().has_value();
}

std::optional<NativeLocalCopySealing::Key> NativeLocalCopySealing::key() const
{
    const QMutexLocker locker(&m_lock);
    // A key without its account part counts as none, so open() may dereference `account` on
    // whatever this returns.
    if (!m_key || !m_key->account)
        return std::nullopt;
    return m_key;
}

// The caller holds m_lock, which is not recursive: calling key() or hasKey() from here would
// deadlock, hence the direct look at m_key.
std::optional<NativeLocalCopySealing::DocumentKey>
NativeLocalCopySealing::documentKeyLocked(const QString& documentID) const
{
    const bool held = m_key && m_key->account;
    // Two pointers of which neither orders before the other share one owner. This compares the
    // account key object, not its bytes, and works even once the weak pointer has expired.
    if (auto found = m_documentKeys.constFind(documentID); found != m_documentKeys.cend()) {
        // Without an account key the script's own key seals; with one, only a key wrapped under that one.
        const bool sameAccountKey = held && !found->wrappedUnder.owner_before(m_key->account)
            && !m_key->account.owner_before(found->wrappedUnder);
        if (!held || sameAccountKey)
            return *found;
    }
    if (!held)
        return std::nullopt;
    QByteArray payload = E2EERandom::bytes(E2EEKey::IdLength);
    payload += E2EERandom::bytes(E2EEKey::KeyLength);
    std::optional<E2EEKey> documentKey = E2EEKey::fromRaw(payload);
    auto wrapped =
        E2EEEnvelope::seal(payload, NativeSealedDocument::wrappingKey(*m_key->account),
                           NativeSealedDocument::context(E2EEEnvelopeKind::dek, m_key->userId, documentID), false);
    // Wiped ahead of the check below, so that a failed draw does not leave the raw key in this
    // buffer either.
    E2EEBytes::wipe(payload);
    if (!documentKey || !wrapped)
        return std::nullopt;
    DocumentKey made{m_key->userId, m_key->account, std::make_shared<const E2EEKey>(*documentKey), *wrapped};
    // Replaces an entry wrapped under an earlier account key. Files sealed with that entry carry
    // their own wrapped key and do not depend on it.
    m_documentKeys.insert(documentID, made);
    return made;
}

bool NativeLocalCopySealing::prepare(const QString& documentID)
{
    const QMutexLocker locker(&m_lock);
    return documentKeyLocked(documentID).has_value();
}

// Draws nothing, so with an account key held a true answer can still be followed by a failed draw
// in seal().
bool NativeLocalCopySealing::canSeal(const QString& documentID) const
{
    const QMutexLocker locker(&m_lock);
    if (m_key && m_key->account)
        return true;
    return m_documentKeys.contains(documentID);
}

std::optional<QByteArray> NativeLocalCopySealing::seal(const QString& documentID, QByteArrayView script) const
{
    std::optional<DocumentKey> held;
    {
        const QMutexLocker locker(&m_lock);
        held = documentKeyLocked(documentID);
    }
    if (!held)
        return std::nullopt;
    // The user id comes from the document key, not from m_key, which may be empty or another
    // account's by now. open() rebuilds the same context from the ids stored in the file.
    auto content = E2EEEnvelope::seal(script, *held->key, contentContext(held->userId, documentID), true);
    if (!content)
        return std::nullopt;

    JsonWriter writer(NativeCloudStoreFiles::format());
    writer.beginObject();
    writer.member(u"contentCt"_s, E2EEBytes::base64URL(*content));
    writer.member(u"documentId"_s, documentID);
    writer.member(u"userId"_s, held->userId);
    writer.member(u"version"_s, fileVersion);
    writer.member(u"wrappedDek"_s, E2EEBytes::base64URL(held->wrapped));
    writer.endObject();
    QByteArray file = NativeCloudStoreFiles::finish(writer);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

std::expected<QByteArray, ScreenplayCopySealing::OpenFailure> NativeLocalCopySealing::open(QByteArrayView sealed) const
{
    auto members = NativeCloudStoreFiles::Members::read(sealed);
    if (!members)
        return std::unexpected(OpenFailure::Damaged);
    // Members are read without checking each one; a single bad one turns ok() false, which is
    // tested once before any value is used.
    const QString contentCt = members->string(u"contentCt"_s);
    const QString documentId = members->string(u"documentId"_s);
    const QString userId = members->string(u"userId"_s);
    const qint64 version = members->integer(u"version"_s);
    const QString wrappedDek = members->string(u"wrappedDek"_s);
    if (!members->ok() || version != fileVersion)
        return std::unexpected(OpenFailure::Damaged);
    const std::optional<QByteArray> wrapped = E2EEBytes::data(wrappedDek);
    const std::optional<QByteArray> content = E2EEBytes::data(contentCt);
    if (!wrapped || !content)
        return std::unexpected(OpenFailure::Damaged);

    // Asked for only after the file has parsed, so a malformed file is `Damaged` even while no key
    // is held.
    const std::optional<Key> held = key();
    // Another account's copy waits for that account's key as much as this one's waits for an unlock.
    if (!held || held->userId != userId)
        return std::unexpected(OpenFailure::Locked);
    // The user id can match while the wrapping key does not; that error reads as `Locked`, and
    // other unwrapping errors as `Damaged`.
    auto documentKey = NativeSealedDocument::documentKey(*wrapped, *held->account, userId, documentId);
    if (!documentKey)
        return std::unexpected(documentKey.error().reason == E2EEError::Reason::key ? OpenFailure::Locked
                                                                                    : OpenFailure::Damaged);
    auto opened = E2EEEnvelope::open(*content, *documentKey, contentContext(userId, documentId));
    if (!opened)
        return std::unexpected(OpenFailure::Damaged);
    return std::move(*opened);
}
