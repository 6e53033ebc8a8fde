/*
 * Judges members' identity keys against the records kept in the known-key store. The rules
 * (standing, newestTrusted, older, rankAbove) work on plain record lists and touch no store; the
 * coroutines check their arguments, read the store and apply those rules. Changes are decided
 * inside the edit passed to the store's update, on the list handed to it there, because an earlier
 * read may be out of date by then. Ranks tie the two halves together: see() and markVerified()
 * give a key a rank above the user's other keys, and newestTrusted() reads the ranks first.
 */
#include "shared_keys/NativeKeyDirectory.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "shared/store/NativeKnownKeyStore.h"

#include <cmath>
#include <limits>

namespace {

using Records = QList<NativeKnownKey>;

// Orders sources by weight so that see() only ever raises one: an invite (1) replaces a list (0),
// but a list sighting leaves a writer record (2) alone. A missing source weighs as much as a list.
int sourceRank(std::optional<NativeKnownKey::Source> source)
{
    if (!source)
        return 0;
    switch (*source) {
    case NativeKnownKey::Source::list:
        return 0;
    case NativeKnownKey::Source::invite:
        return 1;
    case NativeKnownKey::Source::writer:
        return 2;
    }
    return 0;
}

NativeKnownKey::Source storedSource(NativeKeySource source)
{
    return source == NativeKeySource::invite ? NativeKnownKey::Source::invite : NativeKnownKey::Source::list;
}

bool isTrusted(const NativeKnownKey& record)
{
    return record.state == NativeKnownKey::State::trusted;
}

// Returns copies, so callers can go on reading them while put() changes the full list.
Records recordsOf(const Records& all, const QString& userId)
{
    Records mine;
    for (const NativeKnownKey& record : all)
        if (record.userId == userId)
            mine.append(record);
    return mine;
}

// The record's own bytes when it still passes the key check under `keyId`.
std::optional<NativeMemberPublicKey> checkedBytes(const NativeKnownKey& record, const QString& keyId)
{
    // Derives the id again from the stored key, so a record whose id and key don't belong together
    // yields no bytes, even if it is marked trusted.
    const auto key = NativeKeyDirectory::checked(record.publicKey, record.keyId);
    if (!key || key->keyId != keyId)
        return std::nullopt;
    return NativeMemberPublicKey{key->publicKey};
}

} // namespace

// An empty `now` falls back to the system clock; a supplied one sets the times that see() records.
NativeKeyDirectory::NativeKeyDirectory(std::shared_ptr<NativeKnownKeyStore> store, Now now)
    : m_store(std::move(store))
    , m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); }))
{}

// ---- the rules

bool NativeKeyDirectory::acceptsUserId(const QString& userId)
{
    // User ids are compared code unit by code unit, so only the composed form is accepted: "é" as
    // one code point passes, "e" followed by a combining accent does not. Otherwise one visible id
    // could own two separate sets of records.
    return userId.normalized(QString::NormalizationForm_C) == userId;
}

std::optional<QString> NativeKeyDirectory::canonicalKeyId(const QString& keyId)
{
    // Decoding and encoding again gives one spelling per id, which later string comparisons with
    // the stored ids depend on.
    const auto bytes = E2EEBytes::data(keyId);
    if (!bytes || bytes->size() != E2EEIdentityKey::KeyIdLength)
        return std::nullopt;
    return E2EEBytes::base64URL(*bytes);
}

std::optional<NativeKeyDirectory::CheckedKey> NativeKeyDirectory::checked(const QString& publicKey,
                                                                          const QString& keyId)
{
    const auto key = E2EEBytes::data(publicKey);
    const auto id = E2EEBytes::data(keyId);
    if (!key || key->size() != 32 || !id || id->size() != E2EEIdentityKey::KeyIdLength)
        return std::nullopt;
    // The id has to be the one derived from the key itself; a listed id alone proves nothing about
    // the key beside it. The texts returned are encoded afresh, so they are canonical whatever
    // spelling came in.
    const QByteArray derived = E2EEIdentityKey::keyId(*key);
    if (!E2EEBytes::equal(derived, *id))
        return std::nullopt;
    return CheckedKey{*key, E2EEBytes::base64URL(derived), E2EEBytes::base64URL(*key)};
}

// Only trusted records count, and both id and key text must match. With K1 as the one trusted
// record, K1 gives trusted or verified and K2 gives changed; with nothing but candidates, any key
// is firstSeen.
NativeKeyStanding NativeKeyDirectory::standing(const CheckedKey& key, const Records& records)
{
    bool anyTrusted = false;
    for (const NativeKnownKey& record : records) {
        if (!isTrusted(record))
            continue;
        anyTrusted = true;
        if (record.keyId == key.keyId && record.publicKey == key.publicKeyText)
            return record.confirmed ? NativeKeyStanding::verified : NativeKeyStanding::trusted;
    }
    return anyTrusted ? NativeKeyStanding::changed : NativeKeyStanding::firstSeen;
}

// Expects the records of a single user. No result means either that nothing is trusted or that the
// records don't settle which key is newest, and callers treat both alike.
std::optional<NativeKnownKey> NativeKeyDirectory::newestTrusted(const Records& records)
{
    Records trusted;
    for (const NativeKnownKey& record : records)
        if (isTrusted(record))
            trusted.append(record);
    if (trusted.isEmpty())
        return std::nullopt;

    // Ranks outweigh versions and times: once one trusted record has a rank, those without are out
    // of the running, so rank 1 at version 1 wins over version 9 with no rank.
    std::optional<qint64> highest;
    for (const NativeKnownKey& record : trusted)
        if (record.rank && (!highest || *record.rank > *highest))
            highest = record.rank;
    if (highest) {
        std::optional<NativeKnownKey> holder;
        for (const NativeKnownKey& record : trusted) {
            if (record.rank != highest)
                continue;
            if (holder)
                return std::nullopt; // a tie names no newest key
            holder = record;
        }
        return holder;
    }

    // Without ranks, the newest record must be at least level with every other in both version and
    // first sighting, and ahead in one. Version 2 seen at 100 beats version 1 seen at 50, but
    // version 2 seen at 50 and version 1 seen at 100 leave no winner.
    const auto dominates = [](const NativeKnownKey& a, const NativeKnownKey& b) {
        return a.version >= b.version && a.firstSeenAt >= b.firstSeenAt
            && !(a.version == b.version && a.firstSeenAt == b.firstSeenAt);
    };
    for (qsizetype i = 0; i < trusted.size(); ++i) {
        bool all = true;
        for (qsizetype j = 0; j < trusted.size() && all; ++j)
            all = i == j || dominates(trusted[i], trusted[j]);
        // A lone trusted record has no rival to beat and is returned here.
        if (all)
            return trusted[i];
    }
    return std::nullopt;
}

// Expects one user's records and a canonical id. `version` is the one the caller was shown for the
// key, which may differ from the stored one.
NativeOlderJudgement NativeKeyDirectory::older(const Records& records, const QString& keyId, qint64 version)
{
    const NativeKnownKey* found = nullptr;
    for (const NativeKnownKey& record : records)
        if (record.keyId == keyId) {
            found = &record;
            break;
        }
    const auto newest = newestTrusted(records);
    // A trusted key that isn't the newest is certainly older, whatever version is claimed for it.
    if (found && isTrusted(*found) && newest && newest->keyId != keyId)
        return NativeOlderJudgement::older;
    // Once the key is the newest by rank, the versions of other trusted records no longer count
    // against it. With K1 at version 3 unranked and K2 at version 1 with rank 1, asking about K2
    // at version 1 gives `no`; a candidate at version 2 would still give `maybe`.
    const bool candidatesOnly = found && isTrusted(*found) && found->rank && newest && newest->keyId == keyId;
    for (const NativeKnownKey& record : records) {
        if (record.keyId == keyId)
            continue;
        if (candidatesOnly && record.state != NativeKnownKey::State::candidate)
            continue;
        if (record.version > version)
            return NativeOlderJudgement::maybe;
    }
    return NativeOlderJudgement::no;
}

std::expected<qint64, NativeSharedStoreError> NativeKeyDirectory::rankAbove(const Records& records,
                                                                            const QString& keyId)
{
    // The key's own rank is left out, so ranking the top key again doesn't push it higher. With K1
    // at 1 and K2 at 2, K2 gets 2 again and K1 would get 3.
    std::optional<qint64> highest;
    for (const NativeKnownKey& record : records)
        if (record.keyId != keyId && record.rank && (!highest || *record.rank > *highest))
            highest = record.rank;
    // Ranks handed out start at 1, also when the others are all negative.
    if (!highest || *highest < 0)
        return 1;
    // Adding one to the largest value would overflow, which is undefined for signed integers, so
    // the edit fails instead.
    if (*highest == std::numeric_limits<qint64>::max())
        return std::unexpected(NativeSharedStoreError::unavailable());
    return *highest + 1;
}

// User id and key id together identify a record: a match is replaced whole, in place, so fields to
// be kept must already be copied into `record`.
void NativeKeyDirectory::put(const NativeKnownKey& record, Records& records)
{
    for (NativeKnownKey& existing : records)
        if (existing.userId == record.userId && existing.keyId == record.keyId) {
            existing = record;
            return;
        }
    records.append(record);
}

qint64 NativeKeyDirectory::milliseconds(double seconds)
{
    // 2.0625 seconds is 2062.5 and becomes 2063; the negative value becomes -2063.
    const double value = std::round(seconds * 1000.0); // halves away from zero
    // NaN fails every comparison below and would reach the cast, so it is caught first.
    if (std::isnan(value))
        return 0;
    // This literal rounds to 2^63 as a double, the first value too large for qint64. Converting
    // such a value would be undefined, hence the limits before the cast.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// ---- operations

auto NativeKeyDirectory::lookup(QString userId, NativeListedKey key) -> Task<NativeKeyStanding>
{
    // A malformed key or user id is an answer, `invalid`, and not an error; the store isn't read
    // for it. Errors are left for failed reads.
    const auto checkedKey = checked(key.publicKey, key.keyId);
    if (!acceptsUserId(userId) || !checkedKey)
        co_return NativeKeyStanding::invalid;
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    co_return standing(*checkedKey, *records);
}

auto NativeKeyDirectory::sealingStanding(QString userId, NativeListedKey key) -> Task<NativeSealingStanding>
{
    const auto checkedKey = checked(key.publicKey, key.keyId);
    if (!acceptsUserId(userId) || !checkedKey)
        co_return NativeSealingStanding::invalid;
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    switch (standing(*checkedKey, *records)) {
    case NativeKeyStanding::firstSeen:
        co_return NativeSealingStanding::firstSeen;
    case NativeKeyStanding::changed:
        co_return NativeSealingStanding::changed;
    case NativeKeyStanding::invalid:
        co_return NativeSealingStanding::invalid;
    case NativeKeyStanding::trusted:
    case NativeKeyStanding::verified: {
        // For sealing, being trusted isn't enough: the key must also be the newest. When
        // newestTrusted() can't name one, as with two equal ranks, every trusted key of that user
        // comes out as `older`.
        const auto newest = newestTrusted(*records);
        if (!newest || newest->keyId != checkedKey->keyId)
            co_return NativeSealingStanding::older;
        co_return standing(*checkedKey, *records) == NativeKeyStanding::verified ? NativeSealingStanding::verified
                                                                                 : NativeSealingStanding::trusted;
    }
    }
    co_return NativeSealingStanding::invalid;
}

auto NativeKeyDirectory::sealingKey(QString userId, QString keyId) -> Task<std::optional<NativeMemberPublicKey>>
{
    const auto canonical = canonicalKeyId(keyId);
    if (!acceptsUserId(userId) || !canonical)
        co_return std::nullopt;
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    // Gives bytes for the newest trusted key only, so asking for a replaced key, or asking while
    // no newest can be named, gives nothing.
    const auto newest = newestTrusted(*records);
    if (!newest || newest->keyId != *canonical)
        co_return std::nullopt;
    co_return checkedBytes(*newest, *canonical);
}

auto NativeKeyDirectory::trustedKey(QString userId, QString keyId) -> Task<std::optional<NativeMemberPublicKey>>
{
    const auto canonical = canonicalKeyId(keyId);
    if (!acceptsUserId(userId) || !canonical)
        co_return std::nullopt;
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    // Unlike sealingKey(), this also finds trusted keys that have since been replaced. The first
    // match decides, and gives nothing if its stored bytes fail the check.
    for (const NativeKnownKey& record : *records)
        if (isTrusted(record) && record.keyId == *canonical)
            co_return checkedBytes(record, *canonical);
    co_return std::nullopt;
}

auto NativeKeyDirectory::isOlder(QString userId, QString keyId, qint64 version) -> Task<NativeOlderJudgement>
{
    // An unusable id also gives `no`, so that answer says nothing about whether the key is known
    // or trusted; lookup() tells that.
    const auto canonical = canonicalKeyId(keyId);
    if (!acceptsUserId(userId) || !canonical)
        co_return NativeOlderJudgement::no;
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    co_return older(*records, *canonical, version);
}

auto NativeKeyDirectory::keyChanges() -> Task<QList<NativeKeyChange>>
{
    auto read = m_store->list(std::nullopt);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    // The list is read for all users at once, while newestTrusted() must see one user's records at
    // a time.
    QMap<QString, Records> byUser;
    for (const NativeKnownKey& record : *records)
        byUser[record.userId].append(record);
    QList<NativeKeyChange> changes;
    for (const Records& mine : std::as_const(byUser)) {
        const auto newest = newestTrusted(mine);
        // A change is reported only while the replacing key is still the newest and unconfirmed,
        // so verifying it or seeing yet another new key ends its entry. A dismissed one stays in
        // the list with its flag set.
        if (!newest || !newest->replacedAt || newest->confirmed)
            continue;
        changes.append({newest->userId, newest->keyId, newest->publicKey, newest->version, *newest->replacedAt,
                        newest->seenIn, newest->noticeDismissed.value_or(false)});
    }
    // Oldest change first; the ids settle equal times, so the order is the same on each read.
    std::sort(changes.begin(), changes.end(), [](const NativeKeyChange& a, const NativeKeyChange& b) {
        if (a.replacedAt != b.replacedAt)
            return a.replacedAt < b.replacedAt;
        if (a.userId != b.userId)
            return a.userId < b.userId;
        return a.keyId < b.keyId;
    });
    co_return changes;
}

auto NativeKeyDirectory::see(QString userId, NativeListedKey key, NativeKeySource source,
                             std::optional<QString> documentId) -> Task<NativeKeyStanding>
{
    const auto checkedKey = checked(key.publicKey, key.keyId);
    if (!acceptsUserId(userId) || !checkedKey)
        co_return NativeKeyStanding::invalid;
    // Read once, so a replacing key gets the same time for its first sighting and its replacement.
    const qint64 t = m_now().toMSecsSinceEpoch();
    // The edit is moved into the store's update, so its verdict comes back through this shared
    // value.
    auto answer = std::make_shared<NativeKeyStanding>(NativeKeyStanding::invalid);
    NativeKnownKey fresh;
    fresh.userId = userId;
    fresh.keyId = checkedKey->keyId;
    fresh.publicKey = checkedKey->publicKeyText;
    fresh.version = key.version;
    fresh.firstSeenAt = t;
    fresh.state = NativeKnownKey::State::trusted;
    fresh.confirmed = false;
    fresh.source = storedSource(source);

    // Captures copies and no references to the arguments, so it doesn't depend on this coroutine's
    // frame. The standing is worked out from the list passed in, which makes verdict and change
    // agree.
    auto edit = [answer, fresh, key = *checkedKey, documentId, t](Records& all) -> std::expected<void, NativeAnyError> {
        const Records mine = recordsOf(all, fresh.userId);
        *answer = standing(key, mine);
        switch (*answer) {
        case NativeKeyStanding::firstSeen:
            put(fresh, all);
            break;
        case NativeKeyStanding::trusted:
        case NativeKeyStanding::verified:
            for (const NativeKnownKey& record : mine)
                if (isTrusted(record) && record.keyId == key.keyId && record.publicKey == key.publicKeyText) {
                    // A repeated sighting changes nothing but the source, and only upwards;
                    // version, first sighting and confirmation stay as stored.
                    if (sourceRank(fresh.source) > sourceRank(record.source)) {
                        NativeKnownKey raised = record;
                        raised.source = fresh.source;
                        put(raised, all);
                    }
                    break;
                }
            break;
        case NativeKeyStanding::changed: {
            // The same id under another key is never replaced; a record whose id does not name its own
            // key is damaged, not trusted, and gives way to the sighting.
            for (const NativeKnownKey& record : mine)
                if (isTrusted(record) && record.keyId == key.keyId && checkedBytes(record, key.keyId))
                    return {};
            // If K1 is trusted without a rank, a new K2 gets rank 1 and a later K3 gets 2, so the
            // latest arrival becomes the newest key.
            const auto rank = rankAbove(mine, key.keyId);
            if (!rank)
                return std::unexpected(NativeAnyError(rank.error()));
            // The new key is stored as trusted at once but unconfirmed, and `replacedAt` is what
            // makes keyChanges() report it. This call answers `changed`; the next sighting of the
            // same key finds the record and answers `trusted`.
            NativeKnownKey changed = fresh;
            changed.rank = *rank;
            changed.replacedAt = t;
            changed.seenIn = documentId;
            put(changed, all);
            break;
        }
        case NativeKeyStanding::invalid:
            break;
        }
        return {};
    };
    auto write = m_store->update(std::move(edit));
    auto written = co_await std::move(write);
    // A failed write takes precedence over the verdict, which the edit may already have set.
    if (!written)
        co_return std::unexpected(std::move(written.error()));
    co_return *answer;
}

auto NativeKeyDirectory::markVerified(QString userId, QString keyId) -> Task<void>
{
    const auto canonical = canonicalKeyId(keyId);
    if (!acceptsUserId(userId) || !canonical)
        co_return {};
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));
    // Remembers the key as stored now, so that the edit can tell whether the record still holds
    // the same one when it runs.
    std::optional<NativeKnownKey> seen;
    for (const NativeKnownKey& record : *records)
        if (record.keyId == *canonical && isTrusted(record)) {
            seen = record;
            break;
        }
    // An unknown, untrusted or damaged record ends the call without an error, so success doesn't
    // mean that a key was confirmed.
    if (!seen || !checkedBytes(*seen, *canonical))
        co_return {};

    auto edit = [userId, k = *canonical,
                 publicKey = seen->publicKey](Records& all) -> std::expected<void, NativeAnyError> {
        const Records mine = recordsOf(all, userId);
        const NativeKnownKey* entry = nullptr;
        for (const NativeKnownKey& record : mine)
            if (record.keyId == k) {
                entry = &record;
                break;
            }
        // Everything is checked again on the current list. A key that was swapped, lost its trust
        // or may be older than another one is left unconfirmed, and the list is unchanged.
        if (!entry || entry->publicKey != publicKey || !isTrusted(*entry)
            || older(mine, k, entry->version) != NativeOlderJudgement::no)
            return {};
        const auto rank = rankAbove(mine, k);
        if (!rank)
            return std::unexpected(NativeAnyError(rank.error()));
        // Starting from the stored record keeps its first sighting and `replacedAt`; being
        // confirmed is what takes it out of keyChanges().
        NativeKnownKey verified = *entry;
        verified.confirmed = true;
        verified.source = NativeKnownKey::Source::writer;
        // Verifying never lowers a rank: with its own at 5 and the others' highest at 2,
        // rankAbove() gives 3 and the key keeps 5.
        verified.rank = std::max(*rank, entry->rank.value_or(0));
        put(verified, all);
        return {};
    };
    auto write = m_store->update(std::move(edit));
    co_return co_await std::move(write);
}

auto NativeKeyDirectory::dismissChange(QString userId, QString keyId) -> Task<void>
{
    const auto canonical = canonicalKeyId(keyId);
    if (!acceptsUserId(userId) || !canonical)
        co_return {};
    auto read = m_store->list(userId);
    auto records = co_await std::move(read);
    if (!records)
        co_return std::unexpected(NativeAnyError(records.error()));

    auto edit = [userId, k = *canonical](Records& all) -> std::expected<void, NativeAnyError> {
        for (const NativeKnownKey& record : all)
            if (record.userId == userId && record.keyId == k) {
                // The flag is optional, and unset counts as not dismissed, so both unset and false
                // are written as true. One already true leaves the list as it is.
                if (record.noticeDismissed != true) {
                    NativeKnownKey dismissed = record;
                    dismissed.noticeDismissed = true;
                    put(dismissed, all);
                }
                // Ends the loop right after the list was changed, so iteration doesn't go on over
                // it.
                break;
            }
        return {};
    };
    auto write = m_store->update(std::move(edit));
    co_return co_await std::move(write);
}
