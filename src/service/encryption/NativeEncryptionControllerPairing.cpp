// Device pairing, both sides: this computer asking another device for the account key, and this computer
// answering another device that asks. The message sequence and the key derivation are shared by both.
#include "service/encryption/NativeEncryptionController.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEPairing.h"
#include "crypto/E2EEPairingPrivateKey.h"
#include "crypto/E2EERandom.h"
#include "service/encryption/NativeEncryptionAPI.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Pause between two reads of the open request, in seconds. Together with the 600 second lifetime
// below it gives at most 300 passes, and fewer once the time spent on network calls is added.
constexpr double requestPollSeconds = 2;
// Measured in pollPairingRequest from the moment the polling starts, on this computer's clock.
constexpr qint64 requestLifetimeSeconds = 600;
constexpr double watchSeconds = 5;
constexpr qsizetype nonceLength = 32;
// In bytes, after decoding. checkForPairingRequests answers a pairing only if its commitment has
// exactly this length.
constexpr qsizetype commitmentLength = 32;

// Also shown for a pairing that ends in another terminal status than Declined without delivering a
// key that can be opened.
const QString expiredText = u"The request expired. Start again when your other device is nearby."_s;
const QString declinedText = u"Your other device declined. Start again if that wasn't meant."_s;
// Covers each local failure after the other device has answered: no code, no wrapping key, an
// envelope that doesn't open, or an account key that fails its check.
const QString mismatchText = u"The key from your other device didn't check out. Start again."_s;
const QString sendFailedText = u"Quirewell couldn't send the key. Check your connection and try again."_s;

// The service alone ends pairings; any other status, or none, leaves one open.
bool isTerminal(const std::optional<VocabularyWord<NativePairingStatus>>& status)
{
    // A missing status is folded into Other, so one switch handles both. There is no default
    // label, which lets a compiler warn when a new status is added and not sorted here.
    switch (status ? status->value() : NativePairingStatus::Other) {
    case NativePairingStatus::Keyed:
    case NativePairingStatus::Declined:
    case NativePairingStatus::Expired:
    case NativePairingStatus::Completed:
        return true;
    case NativePairingStatus::Other:
    case NativePairingStatus::Pending:
    case NativePairingStatus::Answered:
        break;
    }
    return false;
}

// Absent text and text that can't be decoded both come back as no value, so callers need a single
// test for "not there yet or not usable".
std::optional<QByteArray> decoded(const std::optional<QString>& text)
{
    return text ? E2EEBytes::data(*text) : std::nullopt;
}

// Binds an envelope to one user and one pairing. approvePairing seals with this context and
// advancePairingRequest opens with it, so both sides have to fill in the same values; a change
// here must reach both devices.
E2EEContext pairingContext(const QString& userId, const QString& pairingId)
{
    return E2EEContext{E2EEEnvelopeKind::pairing, userId, pairingId, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

// ---- Asking from this computer

QCoro::Task<void> NativeEncryptionController::requestApproval()
{
    // A request that is still running blocks a second one, while one that carries a failure may be
    // replaced. m_isWorking keeps a second click out while the calls below are suspended.
    if (!m_status.is(Status::Kind::locked) || (m_pairingRequest && !m_pairingRequest->failure) || m_isWorking)
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;
    const QPointer self(this);
    // Copied so that the identity can be compared after the awaits, when the writer may have
    // signed out or switched.
    const std::optional<Identity> identity = m_identityInUse;

    clearError();
    setIsWorking(true);
    // The guard above let only a failed request through, so this one is already over for the
    // writer. It is cleared before the call so that the old failure disappears at once.
    if (m_pairingRequest) {
        const QString ended = m_pairingRequest->id;
        setPairingRequest(std::nullopt);
        auto declining = m_services.api->declinePairing(ended, *token);
        co_await declining; // starting again does not depend on it
        if (!self)
            co_return;
    }

    // A new key pair and nonce for each request. The service first receives only the commitment to
    // both; the values themselves follow in advancePairingRequest once the approver's key is
    // known. That order stops either side from picking its key to fit the other's and so steering
    // the code that the two writers compare.
    auto privateKey = std::make_shared<const E2EEPairingPrivateKey>(E2EEPairingPrivateKey::generate());
    const QByteArray publicKey = privateKey->publicKey();
    const QByteArray nonce = E2EERandom::bytes(nonceLength);
    const QDateTime startedAt = now();
    const auto commitment = E2EEPairing::commitment(publicKey, nonce);
    // The cancellation error is just a starting value; both branches below overwrite it.
    std::expected<NativePairing, NativeAnyError> created = std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (commitment) {
        auto requesting = m_services.api->requestPairing(E2EEBytes::base64URL(*commitment), *token);
        created = co_await requesting;
        if (!self)
            co_return;
    } else {
        created = std::unexpected(NativeAnyError(commitment.error()));
    }

    if (m_identityInUse != identity) {
        // Signed out or another writer meanwhile: this request belongs to nobody now.
        setIsWorking(false);
        co_return;
    }
    if (!created) {
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"requester"_s}, {u"outcome"_s, u"failed"_s}, {u"duration_ms"_s, elapsed(startedAt)}});
        capture(u"encryption_unlock_failed"_s,
                {{u"failure"_s, failureCategory(created.error())}, {u"unlock_method"_s, u"pairing"_s}});
        fail(created.error());
        setIsWorking(false);
        co_return;
    }
    // The secret and the request are both in place before polling starts, because
    // advancePairingRequest gives up for good when either is missing.
    m_requestSecret = RequestSecret{std::move(privateKey), publicKey, nonce, std::nullopt};
    setPairingRequest(PairingRequest{created->id, std::nullopt, std::nullopt});
    // The time taken before the key was generated, so reported durations include the call that
    // created the pairing.
    m_requestStartedAt = startedAt;
    pollPairingRequest();
    setIsWorking(false);
}

// Runs one polling loop per request. Starting a new loop cancels the previous job, and each loop
// holds its own job, so an old loop sees its own cancellation even after m_requestTask points to a
// newer one.
void NativeEncryptionController::pollPairingRequest()
{
    cancel(m_requestTask);
    m_requestTask = std::make_shared<NativeEncryptionJob>();
    // No captures: the job's state lives in the coroutine's parameters, which outlive this call.
    [](QPointer<NativeEncryptionController> self, Job job) -> QCoro::Task<void> {
        const QDateTime deadline = self->now().addSecs(requestLifetimeSeconds);
        // self can be used here unchecked: the loop is entered while the controller exists, and
        // each way back to this line has tested it after the last suspension.
        while (!job->isCancelled() && self->now() < deadline) {
            auto pause = self->wait(job, requestPollSeconds);
            co_await pause;
            if (!self || job->isCancelled())
                co_return;
            auto pass = self->advancePairingRequest();
            const bool again = co_await pass;
            // False means that the pass has already settled the request or found it gone, so the
            // expiry handling below must not run as well.
            if (!self || !again)
                co_return;
        }
        // Reached when the deadline has passed or the job was cancelled; only the first counts as
        // an expiry.
        if (!self || job->isCancelled())
            co_return;
        // Only the failure is set on the copy. The id stays, which lets requestApproval decline
        // this pairing when the writer starts again.
        if (self->m_pairingRequest) {
            PairingRequest ended = *self->m_pairingRequest;
            ended.failure = expiredText;
            self->setPairingRequest(ended);
        }
        self->requestEnded(u"expired"_s, u"expired"_s);
    }(QPointer(this), m_requestTask);
}

// Does one step of the requester's side and returns whether to poll again. One read of the pairing
// may carry the approver's key, the wrapped account key, an end status or nothing new, and the
// checks run in that order. Failed network calls return true and are repeated by the next pass;
// failed cryptography ends the request.
QCoro::Task<bool> NativeEncryptionController::advancePairingRequest()
{
    const std::optional<QString> token = sessionToken();
    const std::optional<QByteArray> check = accountCheck();
    if (!m_pairingRequest || !m_requestSecret || !m_identityInUse || !check || !token)
        co_return false;
    const QPointer self(this);
    const QString id = m_pairingRequest->id;
    const QString userId = m_identityInUse->userId;
    // Each suspension may end or replace the request; a pass never touches a newer one.
    const auto stillCurrent = [&] { return self && m_pairingRequest && m_pairingRequest->id == id && m_requestSecret; };

    auto reading = m_services.api->pairing(id, *token);
    const auto read = co_await reading;
    if (!stillCurrent())
        co_return false;
    if (!read)
        co_return true; // the next pass tries again
    const NativePairing& pairing = *read;

    // Returns false so that a caller can end the polling with co_return mismatch().
    const auto mismatch = [&] {
        PairingRequest ended = *m_pairingRequest;
        ended.failure = mismatchText;
        setPairingRequest(ended);
        requestEnded(u"mismatch"_s, u"mismatch"_s);
        return false;
    };

    // The code doubles as the marker that the reveal has succeeded. Once it is set, later passes
    // skip this block and keep the approver key stored with it, even if a later read carries
    // another one.
    if (!m_pairingRequest->code) {
        if (const std::optional<QByteArray> approverKey = decoded(pairing.approverPublicKey)) {
            // Public key and nonce leave this computer only now, after the approver has fixed its
            // own key.
            auto revealing = m_services.api->revealPairing(id, E2EEBytes::base64URL(m_requestSecret->publicKey),
                                                           E2EEBytes::base64URL(m_requestSecret->nonce), *token);
            const auto revealed = co_await revealing;
            if (!stillCurrent())
                co_return false;
            // The code is still empty, so the next pass reveals the same values again.
            if (!revealed)
                co_return true;
            // The order is requester key, approver key, nonce. checkForPairingRequests passes them
            // in the same order; swapping them on one side would give two different codes.
            const auto code = E2EEPairing::code(m_requestSecret->publicKey, *approverKey, m_requestSecret->nonce);
            if (!code)
                co_return mismatch();
            m_requestSecret->approverPublicKey = *approverKey;
            setPairingRequest(PairingRequest{id, *code, m_pairingRequest->failure});
        }
    }

    // Looked at before the status, because Keyed counts as terminal: with the tests the other way
    // round, a delivered key would be reported as an expired request.
    const std::optional<QByteArray> wrapped = decoded(pairing.wrappedAmk);
    if (wrapped && m_requestSecret->approverPublicKey) {
        // This computer has no account key yet, so it takes the key's id from the first IdLength
        // bytes of the account check. approvePairing passes accountKey->id() in the same place,
        // and both must be equal for the two devices to derive the same wrapping key.
        const auto wrapKey =
            m_requestSecret->privateKey->wrapKey(*m_requestSecret->approverPublicKey, check->first(E2EEKey::IdLength));
        if (!wrapKey)
            co_return mismatch();
        auto opened = E2EEEnvelope::open(*wrapped, *wrapKey, pairingContext(userId, id));
        if (!opened)
            co_return mismatch();
        // Building the key tests the raw bytes against the account check, so a key that opens
        // correctly but belongs to another account is refused.
        auto key = E2EEAccountKey::fromRawRepresentation(*opened, *check);
        // Wiped before the result is tested, so the raw bytes are cleared on success and on
        // failure.
        E2EEBytes::wipe(*opened);
        if (!key)
            co_return mismatch();

        // The unlock may have begun before the pairing, so it has its own start time. If that is
        // missing the pairing's start is used, and if both are missing, the present moment.
        const QDateTime finishedFrom = m_requestStartedAt.value_or(now());
        const QDateTime unlockFrom = m_unlockStartedAt.value_or(finishedFrom);
        becomeUnlocked(std::make_shared<const E2EEAccountKey>(std::move(*key)), true);
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"requester"_s}, {u"outcome"_s, u"keyed"_s}, {u"duration_ms"_s, elapsed(finishedFrom)}});
        capture(u"encryption_unlock_completed"_s,
                {{u"unlock_method"_s, u"pairing"_s}, {u"duration_ms"_s, elapsed(unlockFrom)}});
        m_requestStartedAt.reset();
        co_return false;
    }

    // Pending, Answered, unknown and missing statuses all keep the polling going.
    if (!isTerminal(pairing.status))
        co_return true;
    const bool declined = pairing.status == NativePairingStatus::Declined;
    PairingRequest ended = *m_pairingRequest;
    ended.failure = declined ? declinedText : expiredText;
    setPairingRequest(ended);
    // A decline is recorded as "declined" for the pairing but as "canceled" for the unlock
    // attempt.
    if (declined)
        requestEnded(u"declined"_s, u"canceled"_s);
    else
        requestEnded(u"expired"_s, u"expired"_s);
    co_return false;
}

// Sends the two events that close a request, one for the pairing and one for the unlock attempt,
// then clears the start time they were measured from. It leaves m_pairingRequest alone; callers
// set the failure or remove the request themselves.
void NativeEncryptionController::requestEnded(const QString& outcome, const QString& failure)
{
    capture(u"pairing_finished"_s,
            {{u"role"_s, u"requester"_s}, {u"outcome"_s, outcome}, {u"duration_ms"_s, elapsed(m_requestStartedAt)}});
    capture(u"encryption_unlock_failed"_s, {{u"failure"_s, failure}, {u"unlock_method"_s, u"pairing"_s}});
    m_requestStartedAt.reset();
}

// Local state is cleared before the service is told, so the request is gone for the writer at
// once, even offline. No member is used after the await, so no QPointer is needed here.
QCoro::Task<void> NativeEncryptionController::cancelPairingRequest()
{
    std::optional<QString> open;
    // A request with a failure has already been reported and is over, so it is just cleared, with
    // no second pair of events and no decline.
    if (m_pairingRequest && !m_pairingRequest->failure) {
        open = m_pairingRequest->id;
        requestEnded(u"canceled"_s, u"canceled"_s);
    }
    cancel(m_requestTask);
    m_requestSecret.reset();
    setPairingRequest(std::nullopt);
    if (!open)
        co_return;
    if (const std::optional<QString> token = sessionToken()) {
        auto declining = m_services.api->declinePairing(*open, *token);
        co_await declining; // a failed decline is not reported
    }
}

// ---- Answering another device

void NativeEncryptionController::startWatchingForPairings()
{
    // A second call changes nothing, so unlocking by different routes can't leave two watchers
    // running.
    if (m_watchTask)
        return;
    m_watchTask = std::make_shared<NativeEncryptionJob>();
    [](QPointer<NativeEncryptionController> self, Job job) -> QCoro::Task<void> {
        while (!job->isCancelled()) {
            auto pause = self->wait(job, watchSeconds);
            co_await pause;
            if (!self || job->isCancelled())
                co_return;
            // Passes are skipped while the application is inactive or when no such callback is
            // set, but the loop keeps running and looks again after the next pause.
            if (self->m_services.isApplicationActive && self->m_services.isApplicationActive()) {
                // Awaited before the next pause, so two passes of this loop can't overlap.
                auto pass = self->checkForPairingRequests();
                co_await pass;
                if (!self)
                    co_return;
            }
        }
    }(QPointer(this), m_watchTask);
}

// Has two halves, chosen by m_answering. Without one, it looks for an open pairing and answers it
// with a fresh public key. With one, it follows that pairing until the requester reveals its key
// and nonce, verifies them and shows the code. Sending the account key is left to approvePairing.
QCoro::Task<void> NativeEncryptionController::checkForPairingRequests()
{
    const std::optional<QString> token = sessionToken();
    if (!m_status.is(Status::Kind::unlocked) || !m_accountKey || !token)
        co_return;
    const QPointer self(this);

    if (!m_answering) {
        auto listing = m_services.api->pendingPairings(*token);
        const auto listed = co_await listing;
        // The list may arrive after a lock or after another pass has taken a pairing, so both are
        // tested again.
        if (!self || !listed || m_answering || !m_status.is(Status::Kind::unlocked))
            co_return;
        for (const NativePairing& pairing : *listed) {
            // Leaves out pairings already finished here, those that some device has answered, and
            // those that have ended.
            if (m_finishedPairings.contains(pairing.id) || pairing.approverPublicKey || isTerminal(pairing.status))
                continue;
            // Only the first open pairing is considered in a pass, even when it cannot be answered.
            const std::optional<QByteArray> commitment = decoded(pairing.commitment);
            if (!commitment || commitment->size() != commitmentLength)
                co_return;
            // The private key stays in this coroutine until the service accepts the answer; a
            // refused answer simply drops it.
            auto privateKey = std::make_shared<const E2EEPairingPrivateKey>(E2EEPairingPrivateKey::generate());
            const QByteArray publicKey = privateKey->publicKey();
            const QDateTime startedAt = now();
            auto answering = m_services.api->answerPairing(pairing.id, E2EEBytes::base64URL(publicKey), *token);
            const auto answered = co_await answering;
            if (!self)
                co_return;
            if (!answered) {
                // Another device answered first: never this one again.
                if (answered.error().isCloudConflict())
                    m_finishedPairings.insert(pairing.id);
                co_return;
            }
            if (!m_status.is(Status::Kind::unlocked) || m_answering)
                co_return;
            // The commitment is stored as it was when the pairing was answered. The later check
            // uses this copy and not a newer read, so the requester is held to what it sent before
            // seeing this public key.
            m_answering =
                AnsweredPairing{pairing.id, std::move(privateKey), publicKey, *commitment, std::nullopt, startedAt};
            // Goes one level deep: m_answering is now set, so the nested call takes the second
            // half and can pick up an early reveal without waiting five seconds.
            auto following = checkForPairingRequests();
            co_await following;
            co_return;
        }
        co_return;
    }

    // Once the code is on screen the pairing waits for the writer.
    if (m_pairingApproval)
        co_return;
    const QString id = m_answering->id;
    auto reading = m_services.api->pairing(id, *token);
    const auto read = co_await reading;
    // The pairing may have been declined or replaced during the read, and a result for an old id
    // must not change the new one.
    if (!self || !read || !m_answering || m_answering->id != id || !m_status.is(Status::Kind::unlocked))
        co_return;

    if (isTerminal(read->status)) {
        // Copied because the reset two lines down destroys the value.
        const QDateTime startedAt = m_answering->startedAt;
        m_finishedPairings.insert(id);
        m_answering.reset();
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"approver"_s},
                 {u"outcome"_s, read->status == NativePairingStatus::Declined ? u"declined"_s : u"expired"_s},
                 {u"duration_ms"_s, elapsed(startedAt)}});
        co_return;
    }
    const std::optional<QByteArray> requesterKey = decoded(read->requesterPublicKey);
    const std::optional<QByteArray> nonce = decoded(read->nonce);
    if (!requesterKey || !nonce)
        co_return; // not revealed yet

    // Uses the same function as requestApproval, so a requester that reveals exactly the key and
    // nonce it committed to gets an equal result.
    const auto recomputed = E2EEPairing::commitment(*requesterKey, *nonce);
    if (!recomputed || !E2EEBytes::equal(*recomputed, m_answering->commitment)) {
        // Refused without a word: a device that breaks its commitment is not shown a code to trust.
        const QDateTime startedAt = m_answering->startedAt;
        m_finishedPairings.insert(id);
        m_answering.reset();
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"approver"_s}, {u"outcome"_s, u"mismatch"_s}, {u"duration_ms"_s, elapsed(startedAt)}});
        auto declining = m_services.api->declinePairing(id, *token);
        co_await declining;
        co_return;
    }
    const auto code = E2EEPairing::code(*requesterKey, m_answering->publicKey, *nonce);
    if (!code)
        co_return;
    // Must be set before the approval is shown, since approvePairing does nothing without the
    // requester's key.
    m_answering->requesterPublicKey = *requesterKey;
    setApprovalError(std::nullopt);
    setApprovalSupportCode(std::nullopt);
    setPairingApproval(PairingApproval{id, *code});
}

// Wraps the account key for the requester and sends it, after the writer has accepted the code.
// Failures in deriving, sealing and sending are gathered in one result, so they share a single
// error path that keeps the pairing open.
QCoro::Task<void> NativeEncryptionController::approvePairing()
{
    const std::optional<QString> token = sessionToken();
    // The two ids must match, so that the key goes to the same pairing whose code is on screen.
    if (!m_pairingApproval || !m_answering || m_pairingApproval->id != m_answering->id
        || !m_answering->requesterPublicKey || !m_accountKey || !m_identityInUse || !token)
        co_return;
    const QPointer self(this);
    // Copies hold the private key, the requester's key and the account key through the call, even
    // if the members are reset meanwhile.
    const AnsweredPairing answering = *m_answering;
    const std::shared_ptr<const E2EEAccountKey> accountKey = m_accountKey;
    setIsWorking(true);

    // A default std::expected<void> means success, so each failing step has to store its error
    // here.
    std::expected<void, NativeAnyError> sent;
    const auto wrapKey = answering.privateKey->wrapKey(*answering.requesterPublicKey, accountKey->id());
    if (!wrapKey) {
        sent = std::unexpected(NativeAnyError(wrapKey.error()));
    } else {
        QByteArray raw = accountKey->rawRepresentation();
        const auto envelope =
            E2EEEnvelope::seal(raw, *wrapKey, pairingContext(m_identityInUse->userId, answering.id), false);
        // Comes straight after sealing, before the result is tested and before any suspension, so
        // the raw key doesn't wait in memory for the network.
        E2EEBytes::wipe(raw);
        if (!envelope) {
            sent = std::unexpected(NativeAnyError(envelope.error()));
        } else {
            auto sending = m_services.api->completePairing(answering.id, E2EEBytes::base64URL(*envelope), *token);
            sent = co_await sending;
            if (!self)
                co_return;
        }
    }

    if (!sent) {
        // The panel stays: the writer can approve again or decline.
        setApprovalError(sendFailedText);
        setApprovalSupportCode(sent.error().supportCode());
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"approver"_s},
                 {u"outcome"_s, u"failed"_s},
                 {u"duration_ms"_s, elapsed(answering.startedAt)}});
        setIsWorking(false);
        co_return;
    }
    // Marked as finished so that later watch passes ignore the pairing if the service still lists
    // it.
    m_finishedPairings.insert(answering.id);
    // Compared by id because the await may have let another pairing take its place, which must
    // stay untouched.
    if (m_answering && m_answering->id == answering.id)
        m_answering.reset();
    if (m_pairingApproval && m_pairingApproval->id == answering.id)
        setPairingApproval(std::nullopt);
    setApprovalError(std::nullopt);
    setApprovalSupportCode(std::nullopt);
    capture(u"pairing_finished"_s,
            {{u"role"_s, u"approver"_s}, {u"outcome"_s, u"keyed"_s}, {u"duration_ms"_s, elapsed(answering.startedAt)}});
    setIsWorking(false);
}

// Ends the pairing locally first and then tells the service. Without a session token the panel
// still closes and only the call is left out.
QCoro::Task<void> NativeEncryptionController::declinePairing()
{
    std::optional<QString> id;
    // The pairing on screen comes first; otherwise the one being followed whose code isn't shown
    // yet is declined.
    if (m_pairingApproval)
        id = m_pairingApproval->id;
    else if (m_answering)
        id = m_answering->id;
    if (id)
        m_finishedPairings.insert(*id);
    if (m_answering) {
        capture(u"pairing_finished"_s,
                {{u"role"_s, u"approver"_s},
                 {u"outcome"_s, u"declined"_s},
                 {u"duration_ms"_s, elapsed(m_answering->startedAt)}});
    }
    m_answering.reset();
    setPairingApproval(std::nullopt);
    setApprovalError(std::nullopt);
    setApprovalSupportCode(std::nullopt);
    const std::optional<QString> token = sessionToken();
    if (!id || !token)
        co_return;
    auto declining = m_services.api->declinePairing(*id, *token);
    co_await declining; // not retried, not reported
}
