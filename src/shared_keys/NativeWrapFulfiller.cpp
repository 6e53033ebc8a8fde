/*
 * Works through the listed scripts one at a time: find the key ring, bring it to the listed
 * generation, read the membership record, let decideWraps sort the members, seal, upload. A
 * failure inside one script is counted and the loop moves on to the next. The key can change while
 * a coroutine is suspended, so its generation is checked in keyAt, again in sealAll, and last by
 * the service, whose refusal makes the ring refresh.
 */
#include "shared_keys/NativeWrapFulfiller.h"

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapHoldLog.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EEX25519.h"
#include "platform/TextNormalization.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedLocalStore.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace NativeWrapFulfiller {

namespace {

using Uploads = std::optional<QList<NativeWrapUpload>>;

// Text that looks the same can be coded differently: é as U+00E9 is in form C, e followed by
// U+0301 is not. Ids are compared as plain strings here, so only the normalized spelling is
// accepted.
bool isFormC(const QString& text)
{
    return TextNormalization::isNormalized(text, TextNormalization::Form::NFC);
}

// An entry counts only when its role is not Other and it names who recorded it, in normalized
// text. Both the invitation and its recorder's own entry must pass this.
bool wellFormed(const NativeSharedMembership::Entry& entry)
{
    return entry.role != NativeSharedMembership::Role::Other && !entry.by.isEmpty() && isFormC(entry.by);
}

// A user who is not yet a member may be wrapped to when a member recorded their invitation, nobody else
// waits under that address, no member holds it already, and this device claims it for that user first.
QCoro::Task<bool> invitePasses(const NativePendingWrap& wrap, const NativeSharedMembership& record,
                               const QHash<QString, int>& addresses, QString documentId,
                               std::shared_ptr<NativeSharedLocalStore> inviteSeals)
{
    const QString email = NativeSharedMembership::normalizedEmail(wrap.email);
    const auto invite = record.invites.constFind(email);
    if (email.isEmpty() || invite == record.invites.cend() || !wellFormed(*invite))
        co_return false;
    const std::optional<QString> recorder = record.inviteRecordedBy(email);
    if (!recorder)
        co_return false;
    const auto recorded = record.members.constFind(*recorder);
    if (recorded == record.members.cend() || !wellFormed(*recorded))
        co_return false;
    // A count of 1 is this wrap's own entry. At 2 another entry waits under the same address, and
    // neither may use the invitation.
    if (addresses.value(email) != 1 || record.memberHoldsEmail(email))
        co_return false;
    // The claim comes after the other checks, so an invitation they refuse claims nothing. A store
    // error also reads as false, which makes decideWraps hold the wrap as unauthorized rather than
    // count it as failed.
    auto claiming = inviteSeals->claimInviteSeal(documentId, email, wrap.userId);
    const auto claimed = co_await claiming;
    co_return claimed.has_value() && *claimed;
}

// The key ring's current key, refreshed only when it holds none or an older one than the service expects.
QCoro::Task<bool> keyAt(std::shared_ptr<NativeMemberKeyring> ring, qint64 generation)
{
    std::optional<NativeSharedDocumentKey> key = ring->heldCurrent();
    // With generation 4 expected, a held 3 is refreshed and must come back as 4. A held 5 skips
    // the refresh and fails the equality below, which leaves the members to a later run.
    if (!key || key->generation < generation) {
        auto refreshing = ring->refresh();
        auto refreshed = co_await refreshing;
        if (!refreshed)
            co_return false;
        key = *refreshed;
    }
    co_return key && key->generation == generation;
}

// Wraps a finished result in a task for the lending callback. Sealing is already done when this is
// called, so the coroutine holds no view of the lent key bytes.
QCoro::Task<NativeCollaborationResult<Uploads>> ready(NativeCollaborationResult<Uploads> result)
{
    co_return result;
}

NativeCollaborationResult<Uploads> sealAll(QByteArrayView keyBytes, qint64 lentGeneration,
                                           const QList<NativeWrapDecision::Sealable>& sealable,
                                           const NativeIdentityKeyPair& identity, const QString& userId,
                                           const QString& documentId, qint64 generation)
{
    // The ring may have moved to another key since keyAt looked. A box is sealed for a stated
    // generation, so on a mismatch nothing is sealed and the result is an empty optional, not an
    // error.
    if (lentGeneration != generation)
        return Uploads();
    QList<NativeWrapUpload> uploads;
    for (const auto& [wrap, recipient] : sealable) {
        auto sealed = box(keyBytes, recipient, wrap.userId, identity, userId, documentId, generation);
        // One failed box drops the script's whole batch, including boxes already built; run then
        // counts all its sealable members as failed.
        if (!sealed)
            return std::unexpected(NativeAnyError(sealed.error()));
        uploads.append(NativeWrapUpload{wrap.userId, wrap.identityKeyId, E2EEBytes::base64URL(*sealed)});
    }
    return Uploads(std::move(uploads));
}

bool refusedForRotation(const NativeAnyError& error)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused
        && sync->code() == NativeCollaborationCode(NativeCollaborationCode::keyRotated);
}

} // namespace

std::expected<QByteArray, E2EEError> box(QByteArrayView keyBytes, QByteArrayView recipient,
                                         const QString& recipientUserId, const NativeIdentityKeyPair& sender,
                                         const QString& senderUserId, const QString& documentId, qint64 generation)
{
    if (recipient.size() != E2EEX25519::KeyLength)
        return std::unexpected(E2EEError{E2EEError::Reason::key, u"An identity public key is 32 bytes."_s});
    const std::optional<E2EEKey> key =
        keyBytes.size() == E2EEKey::RawLength ? E2EEKey::fromRaw(keyBytes) : std::nullopt;
    if (!key)
        return std::unexpected(E2EEError{E2EEError::Reason::key, u"A shared script's key is 48 bytes, id and key."_s});
    // The sender's id goes before the recipient's here, the reverse of box's own parameters. Both
    // are strings, so a swap would still compile.
    return E2EEMemberKey::seal(*key, sender.privateKey(), recipient, senderUserId, recipientUserId, documentId,
                               generation);
}

QCoro::Task<NativeWrapDecision> decideWraps(QList<NativePendingWrap> pending,
                                            std::optional<NativeSharedMembership> membership, QString documentId,
                                            QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                            std::shared_ptr<NativeKeyDirectory> directory,
                                            std::shared_ptr<NativeSharedLocalStore> inviteSeals)
{
    const QString ownKeyId = E2EEBytes::base64URL(identity->keyId());
    const QString ownPublicKey = E2EEBytes::base64URL(identity->publicKey());

    // One user id or one address waiting twice in a script is not trusted for either entry.
    QHash<QString, int> users;
    // Addresses are counted in normalized form, empty ones left out. The count matters to invitees
    // only: a user the record names as a member passes even when their address appears twice.
    QHash<QString, int> addresses;
    for (const NativePendingWrap& wrap : pending) {
        ++users[wrap.userId];
        if (const QString email = NativeSharedMembership::normalizedEmail(wrap.email); !email.isEmpty())
            ++addresses[email];
    }

    NativeWrapDecision decision;
    const auto hold = [&](const NativePendingWrap& wrap, NativeWrapHold why) {
        decision.held.append(NativeHeldWrap{documentId, wrap.userId, why});
    };
    for (const NativePendingWrap& wrap : pending) {
        // Without a membership record every waiting user is held as unauthorized, the writer
        // included. A user id listed twice has a count of 2, so both its entries are held.
        bool member = users.value(wrap.userId) == 1 && membership && isFormC(wrap.userId);
        if (member && !membership->namesMember(wrap.userId)) {
            auto inviting = invitePasses(wrap, *membership, addresses, documentId, inviteSeals);
            member = co_await inviting;
        }
        if (!member) {
            hold(wrap, NativeWrapHold::unauthorized);
            continue;
        }

        // The writer's own entry is decided by comparing texts; the directory is for other people's keys.
        if (wrap.userId == userId) {
            // Both texts must match this device's identity exactly. A mismatch is counted as
            // failed, not held, and a match is sealed to the local public key.
            if (wrap.identityKeyId == ownKeyId && wrap.publicKey == ownPublicKey)
                decision.sealable.append({wrap, identity->publicKey()});
            else
                ++decision.failed;
            continue;
        }

        const NativeListedKey listed{wrap.publicKey, wrap.identityKeyId, wrap.identityKeyVersion};
        auto asking = directory->sealingStanding(wrap.userId, listed);
        auto standing = co_await asking;
        if (!standing) {
            ++decision.failed;
            continue;
        }
        bool sighted = false;
        // A first or changed key is recorded with the directory before its standing is asked
        // again. The second answer can differ, for instance turn out to be older, and is the one
        // judged below.
        if (*standing == NativeSealingStanding::firstSeen || *standing == NativeSealingStanding::changed) {
            auto seeing = directory->see(wrap.userId, listed, NativeKeySource::invite, documentId);
            const auto seen = co_await seeing;
            if (!seen) {
                ++decision.failed;
                continue;
            }
            auto askingAgain = directory->sealingStanding(wrap.userId, listed);
            standing = co_await askingAgain;
            if (!standing) {
                ++decision.failed;
                continue;
            }
            sighted = true;
        }
        if (*standing == NativeSealingStanding::older) {
            hold(wrap, NativeWrapHold::olderKey);
            continue;
        }
        if (*standing == NativeSealingStanding::invalid) {
            hold(wrap, NativeWrapHold::invalidKey);
            continue;
        }
        if (!sighted && *standing != NativeSealingStanding::trusted && *standing != NativeSealingStanding::verified) {
            ++decision.failed;
            continue;
        }
        auto looking = directory->sealingKey(wrap.userId, wrap.identityKeyId);
        const auto key = co_await std::move(looking);
        const std::optional<QByteArray> listedBytes = E2EEBytes::data(wrap.publicKey);
        // The listed text must decode to the bytes the directory holds for this key id, so a known
        // id paired with a different public key is counted as failed. The box is sealed to the
        // directory's bytes.
        if (!key || !*key || !listedBytes || !E2EEBytes::equal(*listedBytes, (*key)->bytes)) {
            ++decision.failed;
            continue;
        }
        decision.sealable.append({wrap, (*key)->bytes});
    }
    co_return decision;
}

QCoro::Task<NativeWrapRun> run(QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                               std::shared_ptr<NativeKeyDirectory> directory, KeyringFor keyringFor,
                               MembershipFor membershipFor, std::shared_ptr<NativeSharedLocalStore> inviteSeals,
                               std::shared_ptr<const NativeCollaborationAPI> api, TokenProvider token,
                               std::weak_ptr<NativeWrapHoldLog> holdLog)
{
    auto asking = token();
    const auto first = co_await asking;
    // No list has been read yet, so the number of waiting members is unknown: the run reports a
    // single failure and leaves the hold log alone.
    if (!first)
        co_return NativeWrapRun{0, {}, 1, 0};
    auto listing = api->pendingWraps(*first);
    const auto listed = co_await listing;
    if (!listed)
        co_return NativeWrapRun{0, {}, 1, 0};

    NativeWrapRun run;
    for (const NativePendingWraps& script : *listed) {
        const qint64 waiting = script.pending.size();
        auto finding = keyringFor(script.documentId);
        const auto ring = co_await std::move(finding);
        if (!ring) {
            run.failed += waiting;
            continue;
        }
        auto keying = keyAt(ring, script.generation);
        if (!co_await keying) {
            run.failed += waiting;
            continue;
        }
        auto reading = membershipFor(script.documentId);
        const auto membership = co_await reading;
        // A script known to have no record goes on from here: recorded() gives none and
        // decideWraps holds all its members. An unreadable record or an error counts them as
        // failed instead.
        if (!membership || membership->kind == NativeWrapMembership::Kind::unreadable) {
            run.failed += waiting;
            continue;
        }

        auto deciding = decideWraps(script.pending, membership->recorded(), script.documentId, userId, identity,
                                    directory, inviteSeals);
        const NativeWrapDecision decision = co_await deciding;
        run.held.append(decision.held);
        run.failed += decision.failed;
        if (decision.sealable.isEmpty())
            continue;

        // The key's bytes live only inside this call.
        const qint64 generation = script.generation;
        const QString documentId = script.documentId;
        auto sealing = ring->withCurrentKeyBytes<Uploads>(
            [&decision, &identity, &userId, documentId, generation](QByteArrayView bytes, qint64 lent) {
                return ready(sealAll(bytes, lent, decision.sealable, *identity, userId, documentId, generation));
            });
        const auto sealed = co_await sealing;
        // The innermost empty value is sealAll's generation mismatch. These failures stay out of
        // uploadFailed, which NativeWrapScheduler reads to choose its retry delays.
        if (!sealed || !*sealed || !**sealed) {
            run.failed += decision.sealable.size();
            continue;
        }
        const QList<NativeWrapUpload> uploads = ***sealed;

        auto askingAgain = token();
        const auto again = co_await askingAgain;
        NativeCollaborationResult<void> put =
            again ? NativeCollaborationResult<void>() : std::unexpected(again.error());
        if (again) {
            auto putting = api->putWraps(documentId, generation, uploads, *again);
            put = co_await putting;
        }
        if (put) {
            run.wrapped += uploads.size();
            continue;
        }
        run.failed += uploads.size();
        // With three boxes refused, both counters grow by 3: uploadFailed is a share of failed,
        // not an addition to it.
        run.uploadFailed += uploads.size();
        // The key moved on while this run sealed: learn the new one for the next run.
        if (refusedForRotation(put.error())) {
            auto refreshing = ring->refresh();
            co_await refreshing;
        }
    }
    if (const std::shared_ptr<NativeWrapHoldLog> log = holdLog.lock())
        log->report(run.held);
    co_return run;
}

} // namespace NativeWrapFulfiller
