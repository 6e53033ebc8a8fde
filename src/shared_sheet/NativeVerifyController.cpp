/*
 * Runs the page on which two people compare a safety code. load() starts two independent jobs: one
 * computes the code from both public keys, the other asks the session how the listed key stands
 * and turns the answer into an offer. The offer decides the intro text and whether the code shows.
 * markVerified() sends the confirmation and then reads the standing again, so the page follows the
 * directory and not the button press.
 */
#include "shared_sheet/NativeVerifyController.h"

#include "crypto/E2EEBytes.h"
#include "shared_keys/NativeSafetyCodeCache.h"
#include "shared_sheet/NativeShareSheetSession.h"

NativeVerifyController::NativeVerifyController(NativeVerifyTarget target,
                                               std::shared_ptr<NativeShareSheetSession> session,
                                               NativeSafetyCodeCache& cache)
    : m_target(std::move(target))
    , m_session(std::move(session))
    , m_cache(cache)
{}

// False until the standing has been read, and also for a None or Older offer, even if the code is
// already computed.
bool NativeVerifyController::showsCode() const
{
    return m_offer
        && (std::holds_alternative<NativeVerifyOffer::Mark>(m_offer->value)
            || std::holds_alternative<NativeVerifyOffer::Verified>(m_offer->value));
}

QString NativeVerifyController::intro() const
{
    const QString& name = m_target.name;
    if (m_offer) {
        // readStanding() stores Older for judgements other than `no`, so what isn't a definite
        // `older` gets the cautious "may be" wording.
        if (const auto* older = std::get_if<NativeVerifyOffer::Older>(&m_offer->value)) {
            const QString start = older->judgement == NativeOlderJudgement::older
                ? QStringLiteral("This is an older key for ")
                : QStringLiteral("This may be an older key for ");
            return start + name + QStringLiteral(". Their newest key is the one to compare.");
        }
    }
    return QStringLiteral("Compare these numbers with ") + name + QStringLiteral(". If they match, your connection to ")
        + name + QStringLiteral(" is private.");
}

namespace {

// A null flag means the work can't be cancelled, which is how markVerified() reads the standing.
bool isCancelled(const std::shared_ptr<bool>& cancelled)
{
    return cancelled && *cancelled;
}

} // namespace

QCoro::Task<void> NativeVerifyController::load(std::shared_ptr<bool> cancelled)
{
    // Keeps the controller alive while the coroutine waits. It must already be owned by a
    // shared_ptr, or shared_from_this() throws.
    auto self = shared_from_this();
    // The standing is read while the code is computed; both write values of their own.
    auto standing = readStanding(cancelled);
    // QCoro tasks start when called, so both jobs are under way before the first wait and the
    // order of the two waits costs no time.
    auto code = computeCode(cancelled);
    co_await code;
    co_await standing;
}

QCoro::Task<void> NativeVerifyController::computeCode(std::shared_ptr<bool> cancelled)
{
    auto self = shared_from_this();
    const std::optional<NativeIdentityKeyPair> identity = m_session->identity();
    const std::optional<QByteArray> listed = E2EEBytes::data(m_target.key.publicKey);
    // Without the viewer's own key pair, or with a listed key that doesn't decode, there is
    // nothing to compute. The standing is still read on its own.
    if (!identity || !listed) {
        m_codeFailed = true;
        Q_EMIT changed();
        co_return;
    }
    NativeSafetyCodeCache::Party viewer{identity->userId(), E2EEBytes::base64URL(identity->keyId()),
                                        identity->publicKey()};
    NativeSafetyCodeCache::Party member{m_target.userId, m_target.key.keyId, *listed};
    auto computing = m_cache.code(std::move(viewer), std::move(member));
    const NativeSafetyCodeCache::Code code = co_await computing;
    // The page may have gone during the wait, so the flag is checked after the wait and before a
    // value is written.
    if (isCancelled(cancelled))
        co_return;
    if (code)
        m_code = *code;
    else
        m_codeFailed = true;
    Q_EMIT changed();
}

QCoro::Task<void> NativeVerifyController::readStanding(std::shared_ptr<bool> cancelled)
{
    auto self = shared_from_this();
    auto session = m_session;
    const QString userId = m_target.userId;
    const NativeListedKey key = m_target.key;
    auto looking = session->lookup(userId, key);
    const auto standing = co_await looking;
    if (isCancelled(cancelled))
        co_return;
    if (!standing) {
        m_offer = NativeVerifyOffer{NativeVerifyOffer::None{}};
        Q_EMIT changed();
        co_return;
    }
    auto judging = session->isOlder(userId, key.keyId, key.version);
    const auto judgement = co_await judging;
    if (isCancelled(cancelled))
        co_return;
    // The order of the tests matters. A key that is both verified and judged older becomes Older,
    // not Verified, so its code stays hidden; an invalid standing beats both.
    if (!judgement)
        m_offer = NativeVerifyOffer{NativeVerifyOffer::None{}};
    else if (*standing == NativeKeyStanding::invalid)
        m_offer = NativeVerifyOffer{NativeVerifyOffer::None{}};
    else if (*judgement != NativeOlderJudgement::no)
        m_offer = NativeVerifyOffer{NativeVerifyOffer::Older{*judgement}};
    else if (*standing == NativeKeyStanding::verified)
        m_offer = NativeVerifyOffer{NativeVerifyOffer::Verified{}};
    else
        m_offer = NativeVerifyOffer{NativeVerifyOffer::Mark{}};
    Q_EMIT changed();
}

QCoro::Task<void> NativeVerifyController::markVerified()
{
    // There is no wait between this test and setting m_busy, so a second press on the main thread
    // can't start a second request.
    if (m_busy)
        co_return;
    auto self = shared_from_this();
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    auto verifying = m_session->verifyKey(m_target.userId, m_target.key);
    const bool verified = co_await verifying;
    if (!verified)
        m_error = QStringLiteral("That didn't go through. Try again.");
    m_busy = false;
    Q_EMIT changed();
    // Runs after a failure too. The `verified` result just sets the error text; the offer turns to
    // Verified through this reading.
    auto reading = readStanding();
    co_await reading;
}
