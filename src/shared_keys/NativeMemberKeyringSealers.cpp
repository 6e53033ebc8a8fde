/*
 * Decides whether the sealer of a wrapped script key is acceptable and, where the membership
 * record can't settle it, proves the sealer through the chain of rotation notes. expectedSender
 * asks the directory, then the role source, then the membership record, and turns to
 * namedByRotations last. That walk starts from a key heldKey can supply and climbs one generation
 * at a time, with openPast opening each key in between. Opened keys live in m_state, which is
 * touched only under m_lock, and the lock is released before every co_await.
 */
#include "shared_keys/NativeMemberKeyring.h"

#include "shared_keys/NativeIdentityKeyPair.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/engine/NativeSharedLocalStore.h"

// Who may have sealed a box, and the chain of rotation notes back to a generation this member holds.

namespace {

// How far below a box's generation a held key is looked for.
constexpr qint64 rotationReach = 256;

// QString compares code units, so one name spelled two ways would count as two users. Only the
// composed form passes: U+00E9 does, "e" followed by U+0301 does not.
bool normalized(const QString& userId)
{
    return userId.normalized(QString::NormalizationForm_C) == userId;
}

// Whether the membership record names the user as a member recorded by a well-formed member.
bool namesMember(const NativeSharedMembership& record, const QString& userId)
{
    if (userId.isEmpty() || !normalized(userId))
        return false;
    const auto entry = record.members.constFind(userId);
    if (entry == record.members.cend())
        return false;
    return entry->role != NativeSharedMembership::Role::Other && !entry->by.isEmpty() && normalized(entry->by);
}

} // namespace

// The result is the public key the box has to open with. None refuses the sealer, while an error
// means the directory or the role source failed and nothing was decided, so callers must keep the
// two apart.
auto NativeMemberKeyring::expectedSender(NativeSharedKeySummary summary, bool kept)
    -> Task<std::optional<NativeMemberPublicKey>>
{
    const QString sealer = summary.wrappedBy.value_or(QString());
    const QString sealerKeyId = summary.wrappedByKeyId.value_or(QString());
    if (sealer.isEmpty() || !normalized(sealer) || sealerKeyId.isEmpty())
        co_return std::nullopt;
    if (sealer == m_userId) {
        // A box this member sealed to itself: its own key, nothing else to check.
        if (sealerKeyId == m_ownKeyId)
            co_return NativeMemberPublicKey{m_ownPublicKey};
        co_return std::nullopt;
    }

    auto looking = m_directory->trustedKey(sealer, sealerKeyId);
    auto key = co_await std::move(looking);
    if (!key)
        co_return std::unexpected(std::move(key.error()));
    if (!*key)
        co_return std::nullopt;
    if (kept)
        co_return *key; // a box that opened here before stays good whatever the sealer's rights now

    auto asking = m_sealerRole(sealer);
    auto role = co_await std::move(asking);
    if (!role)
        co_return std::unexpected(std::move(role.error()));
    if (!*role)
        co_return std::nullopt;

    auto reading = m_membership();
    auto membership = co_await std::move(reading);
    // A record that cannot be read counts as none.
    const std::optional<std::optional<NativeSharedMembership>> outcome = membership
        ? *membership
        : std::optional<std::optional<NativeSharedMembership>>(std::optional<NativeSharedMembership>());
    // A readable record that doesn't name the sealer still falls through to namedByRotations,
    // which reads the record again and refuses while it is readable. A script known to have no
    // record skips the first-key exception below and depends on the notes alone.
    if (outcome && *outcome) {
        if (namesMember(**outcome, sealer))
            co_return *key;
    } else if (!outcome) {
        // Nothing can be said of the script yet: a member's first key is taken from any trusted sealer
        // with a role.
        auto holding = holdsAnyKey();
        if (!co_await std::move(holding))
            co_return *key;
    }
    auto following = namedByRotations(summary, sealer);
    if (co_await std::move(following))
        co_return *key;
    co_return std::nullopt;
}

// A store that can't be read counts as holding a key, so a read failure doesn't open the first-key
// exception in expectedSender.
QCoro::Task<bool> NativeMemberKeyring::holdsAnyKey()
{
    {
        // The inner scope ends the lock before the wait: the coroutine may resume on another
        // thread, and a std::mutex must be unlocked by the thread that locked it.
        std::lock_guard guard(m_lock);
        if (!m_state.opened.isEmpty())
            co_return true;
    }
    auto reading = m_store->keys(m_documentId);
    const auto kept = co_await std::move(reading);
    co_return !kept || kept->holdsAny;
}

// Example: with key 5 held and a box of generation 7, note 6 opens with key 5, wrap 6 then yields
// key 6, and note 7 opens with key 6. The members listed in note 7 decide whether the sealer
// counts. A missing or unopenable link ends the walk with false.
QCoro::Task<bool> NativeMemberKeyring::namedByRotations(NativeSharedKeySummary summary, QString sealer)
{
    const qint64 generation = summary.generation;
    // Generation 1 has no earlier key that could open a note about it.
    if (!m_rotations || generation <= 1)
        co_return false;
    auto reading = m_membership();
    const auto membership = co_await std::move(reading);
    // Rotation notes count only while the script holds no readable record, or nothing can be said yet.
    if (!membership || (*membership && **membership))
        co_return false;

    std::optional<NativeSharedDocumentKey> current;
    // Nearest generation first, so the fewest notes have to be followed. For generation 300 this
    // tries 299 down to 44; for generation 5, 4 down to 1.
    for (qint64 below = generation - 1; below >= std::max<qint64>(1, generation - rotationReach); --below) {
        auto asking = heldKey(below);
        NativeHeldKey held = co_await std::move(asking);
        if (held.kind == NativeHeldKey::Kind::key) {
            current = std::move(held.value);
            break;
        }
    }
    if (!current)
        co_return false;

    auto fetching = m_rotations();
    const auto history = co_await std::move(fetching);
    if (!history)
        co_return false;

    for (qint64 next = current->generation + 1;; ++next) {
        const auto note = std::find_if(history->notes.cbegin(), history->notes.cend(),
                                       [next](const NativeRotationHistory::Note& n) { return n.generation == next; });
        if (note == history->notes.cend())
            co_return false;
        const auto sealed = E2EEBytes::data(note->ct);
        if (!sealed)
            co_return false;
        // Each note opens with the key of the generation just before it. The generation found
        // inside must match the listed one, which by itself is only a label.
        const auto opened =
            SharedEnvelopes::openRotationNote(*sealed, current->key, note->authorId, m_documentId, current->generation);
        if (!opened || opened->generation != next)
            co_return false;
        if (next == generation)
            co_return opened->members.contains(sealer);

        const auto wrap = std::find_if(history->wraps.cbegin(), history->wraps.cend(),
                                       [next](const NativeRotationHistory::Wrap& w) { return w.generation == next; });
        if (wrap == history->wraps.cend() || !wrap->wrappedBy || !wrap->wrappedByKeyId)
            co_return false;
        // An intermediate key is accepted only from this member or from someone the note just
        // opened names, so every step rests on the one before.
        if (*wrap->wrappedBy != m_userId && !opened->members.contains(*wrap->wrappedBy))
            co_return false;
        auto opening = openPast(NativeSharedKeySummary{next, wrap->wrappedKey, wrap->wrappedBy, wrap->wrappedByKeyId});
        current = co_await std::move(opening);
        if (!current)
            co_return false;
    }
}

// Doesn't ask for the sealer's role: namedByRotations has already matched the sealer against the
// note. The key joins the opened ones, but currentGeneration stays as it is.
QCoro::Task<std::optional<NativeSharedDocumentKey>> NativeMemberKeyring::openPast(NativeSharedKeySummary summary)
{
    const qint64 generation = summary.generation;
    if (auto held = opened(generation))
        co_return held;
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    {
        // The copied pointer keeps the key pair alive through the directory lookup, even if
        // m_state lets go of it meanwhile.
        std::lock_guard guard(m_lock);
        identity = m_state.identity;
    }
    if (!identity || !summary.wrappedKey || !summary.wrappedBy || !normalized(*summary.wrappedBy)
        || !summary.wrappedByKeyId)
        co_return std::nullopt;
    const auto box = E2EEBytes::data(*summary.wrappedKey);
    if (!box)
        co_return std::nullopt;

    QByteArray sender;
    if (*summary.wrappedBy == m_userId) {
        if (*summary.wrappedByKeyId != m_ownKeyId)
            co_return std::nullopt;
        sender = m_ownPublicKey;
    } else {
        auto looking = m_directory->trustedKey(*summary.wrappedBy, *summary.wrappedByKeyId);
        const auto key = co_await std::move(looking);
        if (!key || !*key)
            co_return std::nullopt;
        sender = (*key)->bytes;
    }
    const auto key = E2EEMemberKey::open(*box, identity->privateKey(), sender, *summary.wrappedBy, m_userId,
                                         m_documentId, generation);
    if (!key)
        co_return std::nullopt;

    const NativeSharedDocumentKey fresh{generation, *key, key->id()};
    std::optional<NativeSharedDocumentKey> answer;
    {
        std::lock_guard guard(m_lock);
        // Another task may have opened this generation during the wait. The entry already there
        // wins, so a generation's key doesn't change under those using it.
        auto found = m_state.opened.constFind(generation);
        if (found == m_state.opened.cend())
            found = m_state.opened.insert(generation, Opened{fresh, *summary.wrappedKey, *summary.wrappedBy, sender});
        answer = found->key;
    }
    // If a different key was already held, this box is not written to the store.
    if (answer == fresh) {
        auto keeping = keep(summary);
        co_await std::move(keeping);
    }
    co_return answer;
}
