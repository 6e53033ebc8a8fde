/*
 * Opens the document keys that were sealed to this user and holds them by generation. refresh and
 * confirm ask the summary source for the current wrap, while forGeneration and heldKey start from
 * the keys already open and the boxes kept in the store. They all lead to open, which checks the
 * sender, unseals the wrap and records the key. The shared state is guarded by m_lock, which is
 * let go before each co_await, so state read earlier may have changed once a coroutine resumes. An
 * empty answer means no key could be had, an error that a step failed.
 */
#include "shared_keys/NativeMemberKeyring.h"

#include "shared_keys/NativeIdentityKeyPair.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEMemberKey.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedLocalStore.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <openssl/crypto.h>

#include <algorithm>

namespace {

constexpr qint64 maxGeneration = 9'007'199'254'740'991;

// Failures that depend on the box and the sender's key alone, so another try with the same pair
// would end the same way. open remembers these; after other reasons the wrap may be tried again.
bool finalReason(E2EEError::Reason reason)
{
    return reason == E2EEError::Reason::authentication || reason == E2EEError::Reason::malformed
        || reason == E2EEError::Reason::kind || reason == E2EEError::Reason::key;
}

// Gives a kept box the shape of a served summary, so both go through the same open.
NativeSharedKeySummary summaryOf(const NativeSharedSealedKey& box)
{
    return {box.generation, box.wrappedKey, box.wrappedBy, box.wrappedByKeyId};
}

// The summary source's one step; a free coroutine so that nothing it uses lives in a lambda's captures.
struct FirstRow {
    // Guards the row, since copies of the summary source share this holder and may be called at
    // the same time.
    std::mutex lock;
    std::optional<NativeSharedLibraryRow> row;
};

// The first call answers from the row already at hand and spares a fetch; later calls fetch a new
// one.
NativeMemberKeyring::Task<NativeSharedKeySummary> nextSummary(std::shared_ptr<FirstRow> first, QString documentId,
                                                              NativeMemberKeyring::FetchRow fetch)
{
    std::optional<NativeSharedLibraryRow> row;
    {
        std::lock_guard guard(first->lock);
        // Taken and emptied in one step under the lock, so two calls at once can't both get the
        // first row. The lock is gone before the fetch suspends.
        row = std::exchange(first->row, std::nullopt);
    }
    if (!row) {
        auto fetching = fetch();
        auto fetched = co_await std::move(fetching);
        if (!fetched)
            co_return std::unexpected(std::move(fetched.error()));
        row = std::move(*fetched);
    }
    // Checked for the first row and for fetched ones alike: a row of another document would bring
    // a wrap and a generation that don't belong here.
    if (row->id != documentId)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    co_return NativeSharedKeySummary{row->generation, row->wrappedKey, row->wrappedBy, row->wrappedByKeyId};
}

} // namespace

// The methods call shared_from_this, which needs an object already owned by a shared_ptr.
std::shared_ptr<NativeMemberKeyring> NativeMemberKeyring::make(Parts parts)
{
    return std::shared_ptr<NativeMemberKeyring>(new NativeMemberKeyring(std::move(parts)));
}

NativeMemberKeyring::NativeMemberKeyring(Parts parts)
    : m_documentId(std::move(parts.documentId))
    , m_userId(std::move(parts.userId))
    , m_ownPublicKey(parts.identity ? parts.identity->publicKey() : QByteArray())
    , m_ownKeyId(parts.identity ? E2EEBytes::base64URL(parts.identity->keyId()) : QString())
    , m_store(std::move(parts.store))
    , m_directory(std::move(parts.directory))
    , m_sealerRole(std::move(parts.sealerRole))
    , m_membership(std::move(parts.membership))
    , m_summary(std::move(parts.summary))
    , m_reportUnopenableWrap(std::move(parts.reportUnopenableWrap))
    , m_rotations(std::move(parts.rotations))
{
    // Moved here, after the initializers have read the public key and key id from it. Those two
    // stay available after the identity is let go, and are empty when none was given.
    m_state.identity = std::move(parts.identity);
}

// The holder is shared by all copies of the returned function, so the first row is used once in
// total, not once for each copy.
auto NativeMemberKeyring::summaries(std::optional<NativeSharedLibraryRow> first, QString documentId, FetchRow fetch)
    -> Summary
{
    auto holder = std::make_shared<FirstRow>();
    holder->row = std::move(first);
    return [holder, documentId = std::move(documentId), fetch = std::move(fetch)] {
        return nextSummary(holder, documentId, fetch);
    };
}

bool NativeMemberKeyring::isValidGeneration(qint64 generation)
{
    return generation >= 1 && generation <= maxGeneration;
}

// Tells errors that leave the user's access open from those that answer the question. After the
// first kind refresh falls back on kept boxes; after the second the error goes to the caller. A
// summary for the wrong document is an invalidResponse, so it counts as unreachable and kept keys
// still serve.
bool NativeMemberKeyring::unreachable(const NativeAnyError& error)
{
    if (error.as<NativeURLError>())
        return true;
    const auto* sync = error.as<NativeSharedSyncError>();
    if (!sync)
        return false;
    switch (sync->kind()) {
    case NativeSharedSyncError::Kind::rateLimited:
    case NativeSharedSyncError::Kind::server:
    case NativeSharedSyncError::Kind::offline:
    case NativeSharedSyncError::Kind::signedOut:
    case NativeSharedSyncError::Kind::invalidRequest:
    case NativeSharedSyncError::Kind::updateRequired:
    case NativeSharedSyncError::Kind::invalidResponse:
        return true;
    case NativeSharedSyncError::Kind::refused:
    case NativeSharedSyncError::Kind::collaborationOff:
    case NativeSharedSyncError::Kind::tooLarge:
        return false;
    }
    return false;
}

// ---- held keys

std::optional<NativeSharedDocumentKey> NativeMemberKeyring::heldCurrent() const
{
    std::lock_guard guard(m_lock);
    if (!m_state.currentGeneration)
        return std::nullopt;
    // The generation can be known without its key: fetchAndOpen records it before it tries to open
    // the wrap.
    const auto found = m_state.opened.constFind(*m_state.currentGeneration);
    if (found == m_state.opened.cend())
        return std::nullopt;
    return found->key;
}

// Returns a copy, so the caller holds nothing that points into the map once the lock is released.
std::optional<NativeSharedDocumentKey> NativeMemberKeyring::opened(qint64 generation) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_state.opened.constFind(generation);
    if (found == m_state.opened.cend())
        return std::nullopt;
    return found->key;
}

// Keys already open stay usable. A later open gives nothing, and currentPayload has nothing to
// lend, because both need the private key.
void NativeMemberKeyring::letGoOfIdentity()
{
    std::lock_guard guard(m_lock);
    m_state.identity.reset();
}

// Goes further than letGoOfIdentity: the open keys and the current generation go too, so
// heldCurrent and opened find nothing.
void NativeMemberKeyring::signOut()
{
    std::lock_guard guard(m_lock);
    m_state.identity.reset();
    m_state.opened.clear();
    m_state.currentGeneration.reset();
}

// ---- refresh: one at a time, shared by every caller that arrives while it runs

namespace {

// Its parameters live in the coroutine's frame, which keeps the key ring and the captures of body
// alive until the refresh has ended.
QCoro::Task<void> runRefresh(std::shared_ptr<NativeMemberKeyring> keyring, qint64 id,
                             std::shared_ptr<QPromise<NativeMemberKeyring::Refreshed>> promise,
                             std::function<NativeMemberKeyring::Task<std::optional<NativeSharedDocumentKey>>()> body,
                             std::function<void(qint64)> finished)
{
    auto running = body();
    NativeMemberKeyring::Refreshed result = co_await std::move(running);
    // Comes before the result is published. A caller arriving once the result is out then starts a
    // new refresh instead of joining one that is over.
    finished(id);
    promise->addResult(std::move(result));
    promise->finish();
    (void)keyring;
}

} // namespace

// Starts a refresh or joins the one under way, so callers arriving together cause a single request
// and get the same result.
auto NativeMemberKeyring::refresh() -> Task<std::optional<NativeSharedDocumentKey>>
{
    QFuture<Refreshed> future;
    std::shared_ptr<QPromise<Refreshed>> promise;
    qint64 id = 0;
    {
        std::lock_guard guard(m_lock);
        if (m_state.refreshing) {
            future = m_state.refreshing->second;
        } else {
            // The number tells this refresh from later ones. The future is stored before the lock
            // is released, so the next caller finds it; promise stays null for those who join.
            id = ++m_state.refreshes;
            promise = std::make_shared<QPromise<Refreshed>>();
            future = promise->future();
            promise->start();
            m_state.refreshing = std::pair(id, future);
        }
    }
    // Has to run outside the lock: a QCoro task starts running at the call, and fetchAndOpen takes
    // m_lock itself.
    if (promise) {
        // The refresh holds the key ring until it ends; nobody awaits its task, only its future.
        auto self = shared_from_this();
        std::weak_ptr<NativeMemberKeyring> weak = self;
        runRefresh(
            self, id, promise, [self] { return self->fetchAndOpen(); },
            [weak](qint64 finishedId) {
                if (auto keyring = weak.lock()) {
                    std::lock_guard guard(keyring->m_lock);
                    // Clears the entry just when it still belongs to the refresh that ended, so a
                    // newer one is not forgotten.
                    if (keyring->m_state.refreshing && keyring->m_state.refreshing->first == finishedId)
                        keyring->m_state.refreshing.reset();
                }
            });
    }
    const QFuture<Refreshed> waited = future;
    Refreshed result = co_await waited;
    co_return result;
}

// Tries the cheapest source first: a key already open, then the kept box of that generation, then
// the served wrap.
auto NativeMemberKeyring::fetchAndOpen() -> Task<std::optional<NativeSharedDocumentKey>>
{
    auto asking = m_summary();
    auto summary = co_await std::move(asking);
    if (!summary) {
        if (unreachable(summary.error())) {
            auto kept = fromKept(summary.error());
            co_return co_await std::move(kept);
        }
        co_return std::unexpected(std::move(summary.error()));
    }
    const qint64 generation = summary->generation;
    if (!isValidGeneration(generation))
        co_return std::nullopt;
    {
        std::lock_guard guard(m_lock);
        // Recorded even if no key follows, because forGeneration uses it to tell which generations
        // are already past.
        m_state.currentGeneration = generation;
    }
    if (!summary->wrappedKey)
        co_return std::nullopt;
    // The served wrap is not compared with the one this key came from. Taking over a different
    // wrap of the same generation is left to confirm.
    if (auto held = opened(generation))
        co_return held;

    auto reading = keptBoxes();
    const QList<NativeSharedSealedKey> boxes = co_await std::move(reading);
    for (const NativeSharedSealedKey& box : boxes) {
        if (box.generation != generation)
            continue;
        auto opening = open(summaryOf(box), false, true, false);
        auto fromBox = co_await std::move(opening);
        if (!fromBox)
            co_return fromBox;
        if (*fromBox)
            co_return fromBox;
        // One kept box at most is tried. If it doesn't open, the served wrap below gets its turn.
        break;
    }

    auto opening = open(*summary, true, false, false);
    auto result = co_await std::move(opening);
    if (!result || !*result)
        co_return result;
    // open may answer with a key that another caller stored meanwhile from a different wrap. The
    // served wrap is saved just when it is the one behind the held key, so the store doesn't get a
    // wrap that wasn't used.
    bool openedThisWrap = false;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_state.opened.constFind(generation);
        openedThisWrap = found != m_state.opened.cend() && found->wrappedKey == *summary->wrappedKey;
    }
    if (openedThisWrap) {
        auto keeping = keep(*summary);
        // The outcome of the save is ignored: the key is open in memory, and a full store should
        // not take it from the caller.
        co_await std::move(keeping);
    }
    co_return result;
}

auto NativeMemberKeyring::fromKept(NativeAnyError failure) -> Task<std::optional<NativeSharedDocumentKey>>
{
    auto reading = keptBoxes();
    QList<NativeSharedSealedKey> boxes = co_await std::move(reading);
    // Newest first: boxes of generations 3, 5 and 4 are tried as 5, 4, 3, and the first that gives
    // a key ends the search.
    std::stable_sort(boxes.begin(), boxes.end(), [](const NativeSharedSealedKey& a, const NativeSharedSealedKey& b) {
        return a.generation > b.generation;
    });
    for (const NativeSharedSealedKey& box : std::as_const(boxes)) {
        std::optional<NativeSharedDocumentKey> key = opened(box.generation);
        if (!key) {
            auto opening = open(summaryOf(box), false, true, false);
            auto result = co_await std::move(opening);
            if (!result)
                co_return result;
            key = std::move(*result);
        }
        if (key) {
            std::lock_guard guard(m_lock);
            // Raises the current generation but never lowers it. If 6 is known and just box 5
            // opens, key 5 is returned and the current generation stays 6.
            m_state.currentGeneration = std::max(m_state.currentGeneration.value_or(0), box.generation);
            co_return key;
        }
    }
    // With no usable box the caller gets the error that led here, not an empty answer.
    co_return std::unexpected(std::move(failure));
}

// A store that can't be read counts as having no boxes. heldKey reads the store itself because it
// has to tell those two cases apart.
QCoro::Task<QList<NativeSharedSealedKey>> NativeMemberKeyring::keptBoxes()
{
    auto reading = m_store->keys(m_documentId);
    auto kept = co_await std::move(reading);
    co_return kept ? kept->boxes : QList<NativeSharedSealedKey>();
}

// ---- opening one wrap

auto NativeMemberKeyring::open(NativeSharedKeySummary summary, bool current, bool kept, bool replace)
    -> Task<std::optional<NativeSharedDocumentKey>>
{
    // The flags set how a wrap is treated: current marks the one being served now, whose failure
    // is reported; kept says it comes from the store; replace lets it displace a key already held
    // for its generation.
    const qint64 generation = summary.generation;
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    {
        std::lock_guard guard(m_lock);
        // The copy keeps the identity alive across the awaits below, even if letGoOfIdentity runs
        // meanwhile.
        identity = m_state.identity;
    }
    if (!isValidGeneration(generation) || !summary.wrappedKey || !identity)
        co_return std::nullopt;
    const QString wrappedKey = *summary.wrappedKey;

    bool countsKept = kept;
    if (!countsKept) {
        auto reading = keptBoxes();
        const QList<NativeSharedSealedKey> boxes = co_await std::move(reading);
        // A served wrap counts as kept when the store has the same text for the same generation,
        // so the sender check treats it like the stored box.
        countsKept = std::any_of(boxes.cbegin(), boxes.cend(), [&](const NativeSharedSealedKey& box) {
            return box.generation == generation && box.wrappedKey == wrappedKey;
        });
    }
    auto checking = expectedSender(summary, countsKept);
    auto sender = co_await std::move(checking);
    if (!sender)
        co_return std::unexpected(std::move(sender.error()));
    if (!*sender || !summary.wrappedBy)
        co_return std::nullopt;
    const QByteArray senderKey = (*sender)->bytes;
    // A failure is remembered for the wrap together with the sender's key. If the sender check
    // later yields another key, the mark differs and the wrap is tried again. A colon is not a
    // base64url character, so the two parts can't run together.
    const QString mark = wrappedKey + QLatin1Char(':') + E2EEBytes::base64URL(senderKey);

    bool known = false;
    {
        std::lock_guard guard(m_lock);
        known = m_state.unopenable.contains(mark);
    }
    if (known) {
        if (current) {
            // Tried again on purpose: an earlier report may have failed, and report itself skips
            // wraps that are settled.
            auto reporting = report(wrappedKey);
            co_await std::move(reporting);
        }
        co_return std::nullopt;
    }

    // Starts out as a malformed error, so text that doesn't decode takes the same path as a bad
    // box and is remembered as final.
    std::expected<E2EEKey, E2EEError> key =
        std::unexpected(E2EEError{E2EEError::Reason::malformed, QStringLiteral("A member key box is base64url.")});
    if (const auto box = E2EEBytes::data(wrappedKey))
        key = E2EEMemberKey::open(*box, identity->privateKey(), senderKey, *summary.wrappedBy, m_userId, m_documentId,
                                  generation);
    if (!key) {
        if (finalReason(key.error().reason)) {
            {
                std::lock_guard guard(m_lock);
                m_state.unopenable.insert(mark);
            }
            if (current) {
                auto reporting = report(wrappedKey);
                co_await std::move(reporting);
            }
        }
        co_return std::nullopt;
    }

    NativeSharedDocumentKey fresh{generation, *key, key->id()};
    std::optional<NativeSharedDocumentKey> answer;
    {
        // The first key stored for a generation wins, unless this open replaces it.
        std::lock_guard guard(m_lock);
        const auto found = m_state.opened.constFind(generation);
        if (found != m_state.opened.cend() && !replace) {
            answer = found->key;
        } else {
            // Stores the wrap, its sealer and the sender's key beside the document key: confirm
            // compares the wrap, and currentPayload needs all three to open it again.
            m_state.opened.insert(generation, Opened{fresh, wrappedKey, *summary.wrappedBy, senderKey});
            answer = fresh;
        }
    }
    co_return answer;
}

QCoro::Task<bool> NativeMemberKeyring::keep(NativeSharedKeySummary summary)
{
    if (!summary.wrappedKey)
        co_return false;
    auto saving = m_store->saveKey(NativeSharedSealedKey{m_documentId, summary.generation, *summary.wrappedKey,
                                                         summary.wrappedBy, summary.wrappedByKeyId});
    const auto saved = co_await std::move(saving);
    co_return saved.has_value();
}

QCoro::Task<void> NativeMemberKeyring::report(QString wrappedKey)
{
    if (!m_reportUnopenableWrap)
        co_return;
    {
        std::lock_guard guard(m_lock);
        if (m_state.settled.contains(wrappedKey))
            co_return;
    }
    auto reporting = m_reportUnopenableWrap(wrappedKey);
    const auto reported = co_await std::move(reporting);
    bool taken = reported.has_value();
    // A refusal with lastKeyHolder is an answer, so the wrap is settled as if the report had been
    // taken. After any other failure, such as being offline, it stays unsettled and the next open
    // of the current wrap reports it again.
    if (!taken) {
        const auto* sync = reported.error().as<NativeSharedSyncError>();
        taken = sync && sync->kind() == NativeSharedSyncError::Kind::refused
            && sync->code() == NativeCollaborationCode(NativeCollaborationCode::lastKeyHolder);
    }
    if (taken) {
        std::lock_guard guard(m_lock);
        m_state.settled.insert(wrappedKey);
    }
}

// ---- keys by generation

auto NativeMemberKeyring::forGeneration(qint64 generation) -> Task<std::optional<NativeSharedDocumentKey>>
{
    const auto keepAlive = shared_from_this(); // an owner letting go mid-operation ends nothing under it
    if (!isValidGeneration(generation))
        co_return std::nullopt;
    if (auto held = opened(generation))
        co_return held;
    auto reading = keptBoxes();
    const QList<NativeSharedSealedKey> boxes = co_await std::move(reading);
    for (const NativeSharedSealedKey& box : boxes) {
        if (box.generation != generation)
            continue;
        auto opening = open(summaryOf(box), false, true, false);
        auto result = co_await std::move(opening);
        // An error or a key ends the search here; an empty answer goes on to the service.
        if (!result || *result)
            co_return result;
        break;
    }
    std::optional<qint64> current;
    {
        std::lock_guard guard(m_lock);
        current = m_state.currentGeneration;
    }
    if (current && *current > generation)
        co_return std::nullopt; // an older generation the service will not hand out again
    auto refreshing = refresh();
    auto refreshed = co_await std::move(refreshing);
    if (!refreshed)
        co_return std::unexpected(std::move(refreshed.error()));
    // Looks up the generation asked for, since refresh answers with the current one. Asked for 7
    // while the service is at 8, this gives nothing, not key 8.
    co_return opened(generation);
}

// Checks a generation against the service's present summary, so a key already held is not enough.
// An unreachable service gives an empty answer, without the fallback to kept boxes that refresh
// has.
auto NativeMemberKeyring::confirm(qint64 generation) -> Task<std::optional<NativeSharedDocumentKey>>
{
    const auto keepAlive = shared_from_this(); // an owner letting go mid-operation ends nothing under it
    if (!isValidGeneration(generation))
        co_return std::nullopt;
    auto asking = m_summary();
    auto summary = co_await std::move(asking);
    if (!summary) {
        if (unreachable(summary.error()))
            co_return std::nullopt;
        co_return std::unexpected(std::move(summary.error()));
    }
    if (!isValidGeneration(summary->generation))
        co_return std::nullopt;
    {
        std::lock_guard guard(m_lock);
        m_state.currentGeneration = summary->generation;
    }
    // The service may have moved on: asked about 4 with the summary at 5, this gives nothing,
    // though 5 is now recorded as current.
    if (summary->generation != generation || !summary->wrappedKey)
        co_return std::nullopt;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_state.opened.constFind(generation);
        if (found != m_state.opened.cend() && found->wrappedKey == *summary->wrappedKey)
            co_return NativeSharedDocumentKey(found->key);
    }
    // Another wrap for the held generation replaces the held key. The key returned then comes from
    // this very wrap, so it can be kept without the check fetchAndOpen makes.
    auto opening = open(*summary, true, false, true);
    auto result = co_await std::move(opening);
    if (result && *result) {
        auto keeping = keep(*summary);
        co_await std::move(keeping);
    }
    co_return result;
}

// Answers from memory and the store without asking for a summary, and keeps a key that isn't there
// apart from one that is there but can't be used.
QCoro::Task<NativeHeldKey> NativeMemberKeyring::heldKey(qint64 generation)
{
    const auto keepAlive = shared_from_this(); // an owner letting go mid-operation ends nothing under it
    if (!isValidGeneration(generation))
        co_return NativeHeldKey::notHeld();
    if (auto held = opened(generation))
        co_return NativeHeldKey::of(std::move(*held));
    auto reading = m_store->keys(m_documentId);
    const auto kept = co_await std::move(reading);
    // With an unreadable store or a damaged entry a key may well exist, so the answer is
    // unopenable, not notHeld.
    if (!kept || kept->damaged.contains(generation))
        co_return NativeHeldKey::unopenable();
    for (const NativeSharedSealedKey& box : kept->boxes) {
        if (box.generation != generation)
            continue;
        auto opening = open(summaryOf(box), false, true, false);
        auto result = co_await std::move(opening);
        if (result && *result)
            co_return NativeHeldKey::of(std::move(**result));
        // The first box of the generation decides; an error from the sender check ends here as
        // well.
        co_return NativeHeldKey::unopenable();
    }
    co_return NativeHeldKey::notHeld();
}

// ---- lending the current key

void NativeMemberKeyring::wipeLent(QByteArray& bytes)
{
    // Wiped before clear(), which would let go of the buffer with its content in place. data()
    // detaches a shared array, so the caller has to be the sole holder for the zeros to reach the
    // original bytes.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Opens the stored wrap again to get the raw bytes. Identity and entry are copied under one lock,
// so they belong to the same moment, and the unsealing runs outside it.
std::optional<NativeMemberKeyring::Payload> NativeMemberKeyring::currentPayload() const
{
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    std::optional<Opened> entry;
    {
        std::lock_guard guard(m_lock);
        identity = m_state.identity;
        if (m_state.currentGeneration) {
            const auto found = m_state.opened.constFind(*m_state.currentGeneration);
            if (found != m_state.opened.cend())
                entry = *found;
        }
    }
    if (!identity || !entry)
        return std::nullopt;
    const auto box = E2EEBytes::data(entry->wrappedKey);
    if (!box)
        return std::nullopt;
    // Uses the sender's key recorded when the wrap was first opened, so no new sender check is
    // needed.
    auto raw = E2EEMemberKey::openRaw(*box, identity->privateKey(), entry->sender, entry->wrappedBy, m_userId,
                                      m_documentId, entry->key.generation);
    if (!raw)
        return std::nullopt;
    return Payload{std::move(*raw), entry->key.generation};
}
