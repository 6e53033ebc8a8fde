/*
 * Tracks whether the signed-in writer's cloud encryption is set up, locked or unlocked, and
 * publishes that state through setters that signal real changes. A refresh fetches the account,
 * looks for a stored key and compares the key's check value with the account's; the outcome picks
 * the status, the sheet to offer and the background work to start. Code that resumes after a wait
 * first checks that the controller still exists, and a count of local writes exposes answers that
 * may be out of date. Losing the session or changing identity goes through deactivate(), which
 * cancels the jobs and drops the keys before another account is used.
 */
#include "service/encryption/NativeEncryptionController.h"

#include "errors/NativeAPIFailure.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeCloudDocumentReidentification.h"
#include "service/encryption/NativeCloudEncryptionMigration.h"
#include "service/encryption/NativeCloudOlderScriptsCopy.h"
#include "service/encryption/NativeEncryptionAPI.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEError.h"
#include "platform/Async.h"
#include "platform/NativePasskeyAuthorizing.h"
#include "platform/NativePlatformPasskeys.h"
#include "platform/NativeScheduled.h"
#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

// ---- Jobs

void NativeEncryptionJob::cancel()
{
    // A second cancel does nothing, so the waker runs at most once.
    if (m_cancelled)
        return;
    // Set before the waker runs, so that a wait it ends finds the job cancelled. The waker is also
    // taken out of the member first, which lets it install or clear a waker without disturbing the
    // call in progress.
    m_cancelled = true;
    if (const std::function<void()> waker = std::exchange(m_waker, {}))
        waker();
}

void NativeEncryptionJob::setWaker(std::function<void()> waker)
{
    // A waker that arrives after the cancellation runs at once; stored, it would stay there unused
    // and its wait would last the full time.
    if (m_cancelled && waker)
        waker();
    else
        m_waker = std::move(waker);
}

void NativeEncryptionController::cancel(Job& job)
{
    // Takes the caller's job variable by reference and empties it; a wait still in progress holds
    // its own share of the job.
    if (job)
        job->cancel();
    job.reset();
}

// Waits for the given time or until the job is cancelled, and returns true only when the time ran
// out without a cancellation. The timer and the waker both end the wait through one shared
// promise.
QCoro::Task<bool> NativeEncryptionController::wait(Job job, double seconds)
{
    if (job->isCancelled())
        co_return false;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // The timer and the cancellation can both get here, so the second one must find the promise
    // finished and leave it alone.
    auto finish = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    // The clock fires on its own thread: the wait ends on this one. Without a clock, a timer here.
    std::shared_ptr<NativeScheduled> scheduled;
    // The scheduled callback posts to the main thread instead of finishing the promise itself,
    // which keeps the check and the finish in one place at a time.
    if (m_services.clock) {
        scheduled = m_services.clock->after(seconds, [finish] { MainThread::post([finish] { finish(); }); });
    } else {
        // Seconds become whole milliseconds, with the rest cut off: 0.25 gives 250. The controller
        // is the timer's context, so the timer dies with it; the destructor's cancel then ends the
        // wait.
        QTimer::singleShot(std::chrono::milliseconds(qint64(seconds * 1000)), this, finish);
    }
    job->setWaker([scheduled, finish] {
        if (scheduled)
            scheduled->cancel();
        finish();
    });
    co_await future;
    // Drops the waker's hold on the timer and the promise. Nothing from here on touches the
    // controller, which may be gone by now.
    job->setWaker({});
    co_return !job->isCancelled();
}

// ---- Construction

QString NativeEncryptionController::relyingPartyFor(const QUrl& baseURL)
{
    // Only the host is used, without scheme, port or path. A URL without a host falls back to the
    // production host, so passkeys still get a name to work with.
    const QString host = baseURL.host();
    if (!host.isEmpty())
        return host;
    return NativeCloudAPIClient::productionBaseURL().host();
}

std::function<std::optional<NativeEncryptionController::Identity>()>
NativeEncryptionController::identityOf(const NativeAccessController& access)
{
    // The returned function may outlive the access controller; the guarded pointer then reads as
    // null and the answer is the same as for nobody signed in.
    const QPointer<const NativeAccessController> held(&access);
    return [held]() -> std::optional<Identity> {
        if (!held || !held->signedInAccount())
            return std::nullopt;
        return Identity{held->signedInAccount()->userId, held->signedInAccount()->email};
    };
}

NativeEncryptionController::Services NativeEncryptionController::standard(const NativeAccessController& access,
                                                                          NativeSharedClock* clock,
                                                                          NativeCloudAPIClient::Reports reports,
                                                                          std::shared_ptr<NativeKeychain> keychain)
{
    const auto client = std::make_shared<NativeCloudAPIClient>(reports);
    Services services;
    services.api = client;
    services.notifications = reports.notifications;
    // One object serves both the new identifiers and the migration, so the two share the calls
    // made through this client.
    const auto documents = std::make_shared<NativeCloudDocumentCalls>(*client);
    services.reidentificationAPI = documents;
    services.migrationAPI = documents;
    services.migration = std::make_shared<NativeCloudEncryptionMigration>();
    services.olderScriptsCopy = std::make_shared<NativeCloudOlderScriptsCopy>();
    services.reidentification = std::make_shared<NativeCloudDocumentReidentification>();
    // The credential store gets its copy of the pointer before the next line moves it away; in the
    // other order it would be given a null one.
    services.credentials = std::make_shared<NativeCloudCredentialStore>(keychain);
    services.keychain = std::move(keychain);
    services.keyStoreService = NativeCloudCredentialStore::service();
    services.passkeys = std::make_shared<NativePlatformPasskeys>();
    services.relyingParty = relyingPartyFor(client->baseURL);
    services.identity = identityOf(access);
    services.clock = clock;
    return services;
}

NativeEncryptionController::NativeEncryptionController(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Services put together by hand may leave the passkeys out. The other members are taken as
    // they come.
    if (!m_services.passkeys)
        m_services.passkeys = std::make_shared<NativePlatformPasskeys>();
}

NativeEncryptionController::~NativeEncryptionController()
{
    // Cancelling wakes the jobs' waits, which would otherwise go on without a controller to return
    // to.
    for (Job* job : {&m_requestTask, &m_watchTask, &m_reidentificationTask, &m_olderScriptsTask, &m_finishTask})
        cancel(*job);
}

// ---- Published values

QString NativeEncryptionController::rawValue(Sheet sheet)
{
    switch (sheet) {
    case Sheet::setup:
        return QStringLiteral("setup");
    case Sheet::unlock:
        return QStringLiteral("unlock");
    case Sheet::newRecoveryKey:
        break;
    }
    // Shared by the last sheet and by a value outside the enumeration.
    return QStringLiteral("newRecoveryKey");
}

std::optional<NativeEncryptionController::Sheet> NativeEncryptionController::sheetFromRawValue(const QString& rawValue)
{
    for (Sheet sheet : {Sheet::setup, Sheet::unlock, Sheet::newRecoveryKey}) {
        if (NativeEncryptionController::rawValue(sheet) == rawValue)
            return sheet;
    }
    return std::nullopt;
}

// Assigning an equal value emits nothing, so callers may set values freely. The member changes
// before the signal, so a slot that reads it back sees the new value.
#define QW_PUBLISHED_SETTER(setter, member, Type, signal)                                                              \
    void NativeEncryptionController::setter(Type value)                                                                \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }

QW_PUBLISHED_SETTER(setStatus, m_status, const Status&, statusChanged)
QW_PUBLISHED_SETTER(setSheet, m_sheet, std::optional<Sheet>, sheetChanged)
QW_PUBLISHED_SETTER(setSetupStage, m_setupStage, const SetupStage&, setupStageChanged)
QW_PUBLISHED_SETTER(setErrorMessage, m_errorMessage, const std::optional<QString>&, errorMessageChanged)
QW_PUBLISHED_SETTER(setErrorSupportCode, m_errorSupportCode, const std::optional<QString>&, errorSupportCodeChanged)
QW_PUBLISHED_SETTER(setIsWorking, m_isWorking, bool, isWorkingChanged)
QW_PUBLISHED_SETTER(setPairingRequest, m_pairingRequest, const std::optional<PairingRequest>&, pairingRequestChanged)
QW_PUBLISHED_SETTER(setPairingApproval, m_pairingApproval, const std::optional<PairingApproval>&,
                    pairingApprovalChanged)
QW_PUBLISHED_SETTER(setApprovalError, m_approvalError, const std::optional<QString>&, approvalErrorChanged)
QW_PUBLISHED_SETTER(setApprovalSupportCode, m_approvalSupportCode, const std::optional<QString>&,
                    approvalSupportCodeChanged)
QW_PUBLISHED_SETTER(setUnavailableSupportCode, m_unavailableSupportCode, const std::optional<QString>&,
                    unavailableSupportCodeChanged)
QW_PUBLISHED_SETTER(setOlderScripts, m_olderScripts, const OlderScripts&, olderScriptsChanged)
QW_PUBLISHED_SETTER(setOlderScriptsCardHidden, m_olderScriptsCardHidden, bool, olderScriptsCardHiddenChanged)

#undef QW_PUBLISHED_SETTER

void NativeEncryptionController::setAccount(const std::optional<NativeEncryptionAccount>& account)
{
    // Records are compared field by field; a new record that equals the old one changes nothing.
    if (m_account == account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

void NativeEncryptionController::clearError()
{
    setErrorMessage(std::nullopt);
    setErrorSupportCode(std::nullopt);
}

// ---- Small helpers

QDateTime NativeEncryptionController::now() const
{
    return m_services.clock ? m_services.clock->now() : QDateTime::currentDateTimeUtc();
}

QString NativeEncryptionController::elapsed(const std::optional<QDateTime>& since) const
{
    const QDateTime end = now();
    // Without a start, the end stands in for it and the result is 0. A clock that was set back
    // also gives 0 instead of a negative time.
    return QString::number(std::max<qint64>(0, since.value_or(end).msecsTo(end)));
}

void NativeEncryptionController::capture(const QString& event, const QMap<QString, QString>& properties) const
{
    if (m_services.hooks.capture)
        m_services.hooks.capture(event, properties);
}

QString NativeEncryptionController::failureCategory(const NativeAnyError& error) const
{
    if (m_services.hooks.failureCategory)
        return m_services.hooks.failureCategory(error);
    // Without a hook, cancellations are the one kind of failure told apart.
    return error.isCancellation() ? QStringLiteral("canceled") : QStringLiteral("unknown");
}

std::optional<QString> NativeEncryptionController::sessionToken() const
{
    if (!m_services.credentials)
        return std::nullopt;
    const auto token = m_services.credentials->loadSessionToken();
    // A read that gave nothing, an absent token and an empty one all count as having no session,
    // which makes a refresh deactivate the controller.
    if (!token || !*token || (*token)->isEmpty())
        return std::nullopt;
    return **token;
}

void NativeEncryptionController::fail(const NativeAnyError& error)
{
    setErrorMessage(NativeEncryptionKeys::failureText(error));
    // Emptied first because the setter ignores equal values: when two failures in a row carry the
    // same code, the second still signals a change.
    setErrorSupportCode(std::nullopt);
    setErrorSupportCode(error.supportCode());
}

// ---- Queries

std::optional<CloudLibraryDecryptionKey> NativeEncryptionController::unlockKey() const
{
    // The key is of use only together with the user id it belongs to, so both must be present.
    if (!m_accountKey || !m_identityInUse)
        return std::nullopt;
    return CloudLibraryDecryptionKey{m_accountKey, m_identityInUse->userId};
}

std::optional<QByteArray> NativeEncryptionController::accountCheck() const
{
    if (!m_account || !m_account->amkCheck)
        return std::nullopt;
    // Also empty when the text can't be decoded, which apply() reports as an invalid response.
    return E2EEBytes::data(*m_account->amkCheck);
}

static bool hasKind(const std::optional<NativeEncryptionAccount>& account, NativeEncryptionAccount::Method::Kind kind)
{
    if (!account)
        return false;
    for (const auto& method : account->methods) {
        // A method of an unknown kind has no kind value and so matches nothing here.
        if (method.kind() == kind)
            return true;
    }
    return false;
}

QString NativeEncryptionController::automaticUnlockMethod() const
{
    // Worked out from what the keyring can do and what the account lists; it doesn't record where
    // the key was actually found.
    if (keyringCanSynchronize() && hasKind(m_account, NativeEncryptionAccount::Method::Kind::iCloudKeychain))
        return QStringLiteral("icloud_keychain");
    return QStringLiteral("device_keychain");
}

bool NativeEncryptionController::keyringCanSynchronize() const
{
    return m_services.keychain->canSynchronize();
}

bool NativeEncryptionController::canUsePasskeys() const
{
    return m_services.passkeys && m_services.passkeys->isAvailable(m_services.relyingParty);
}

QList<NativeEncryptionAccount::Method> NativeEncryptionController::passkeyMethods() const
{
    QList<NativeEncryptionAccount::Method> methods;
    if (!m_account)
        return methods;
    for (const auto& method : m_account->methods) {
        // A passkey entry without its credential id or its salt is left out, so it can't make
        // canUnlockWithPasskey() true by itself.
        if (method.kind() == NativeEncryptionAccount::Method::Kind::passkey && method.credentialId && method.prfSalt)
            methods.append(method);
    }
    return methods;
}

bool NativeEncryptionController::canUnlockWithPasskey() const
{
    return canUsePasskeys() && !passkeyMethods().isEmpty();
}

bool NativeEncryptionController::hasRecoveryKey() const
{
    return hasKind(m_account, NativeEncryptionAccount::Method::Kind::recoveryKey);
}

QStringList NativeEncryptionController::recoveryMethodsForDiagnostics() const
{
    QStringList methods;
    if (!m_account)
        return methods;
    for (const auto& method : m_account->methods) {
        QString name;
        // An unknown kind is turned into a value outside the enumeration, which lands in the
        // default case and moves on to the next method.
        switch (method.kind().value_or(NativeEncryptionAccount::Method::Kind(-1))) {
        case NativeEncryptionAccount::Method::Kind::passkey:
            name = QStringLiteral("passkey");
            break;
        case NativeEncryptionAccount::Method::Kind::recoveryKey:
            name = QStringLiteral("recovery_key");
            break;
        case NativeEncryptionAccount::Method::Kind::iCloudKeychain:
            name = QStringLiteral("icloud_keychain");
            break;
        default:
            continue;
        }
        // Names are listed once, in the account's order: two passkeys and a recovery key give
        // "passkey" and "recovery_key". These names differ from the wire texts.
        if (!methods.contains(name))
            methods.append(name);
    }
    return methods;
}

bool NativeEncryptionController::canRemove(const NativeEncryptionAccount::Method&) const
{
    // More than one method is needed so that removing one leaves another. The answer doesn't
    // depend on which method is asked about.
    return m_status.is(Status::Kind::unlocked) && m_account && m_account->methods.size() > 1;
}

QString NativeEncryptionController::normalized(const QString& text)
{
    return NativeEncryptionKeys::normalized(text);
}

// ---- Refresh

QCoro::Task<void> NativeEncryptionController::refresh()
{
    // Calls made while a fetch is running don't start a second one. However many arrive, they add
    // up to one more round after it.
    if (m_isRefreshing) {
        m_refreshAgain = true;
        co_return;
    }
    const QPointer self(this);
    do {
        // Cleared before the round, not after it, so that a request made during the round is kept.
        m_refreshAgain = false;
        co_await refreshOnce();
        // The controller may have been destroyed during the wait, and the loop condition reads a
        // member.
        if (!self)
            co_return;
    } while (m_refreshAgain);
}

QCoro::Task<void> NativeEncryptionController::refreshOnce()
{
    const std::optional<Identity> identity = m_services.identity ? m_services.identity() : std::nullopt;
    if (!identity) {
        deactivate();
        co_return;
    }
    const std::optional<QString> token = sessionToken();
    if (!token) {
        deactivate();
        co_return;
    }
    // The previous identity's account, key and jobs must go before the new one is taken on.
    // deactivate() also clears the identity, so the assignment has to come after it.
    if (m_identityInUse != identity) {
        deactivate();
        m_identityInUse = identity;
    }

    // Set just before the first wait. The returns above don't wait, so they have no flag to take
    // back.
    m_isRefreshing = true;
    m_refreshStartedAt = now();
    // An account already known is refreshed quietly, without its status flickering through
    // "checking".
    if (!m_account && !m_status.is(Status::Kind::notOffered))
        setStatus(Status::of(Status::Kind::checking));

    const QPointer self(this);
    // Compared again after the waits, to tell whether a local write happened in between.
    const quint64 writesBefore = m_accountWrites;
    auto call = m_services.api->encryptionAccount(*token);
    const auto fetched = co_await call;
    if (!self)
        co_return;
    if (!fetched) {
        // The flag is still set while the failure is handled, so a refresh asked for by a slot
        // becomes another round instead of a nested one.
        refreshFailed(fetched.error());
        m_isRefreshing = false;
        co_return;
    }

    auto looking = storedKey(*fetched);
    std::shared_ptr<const E2EEAccountKey> stored = co_await looking;
    if (!self)
        co_return;

    if (m_accountWrites != writesBefore) {
        // The answer may predate this computer's own write (a set-up it would undo): fetch again.
        m_refreshAgain = true;
    } else if (m_identityInUse == identity) {
        // Applied only if the identity is still the one the request was made for.
        apply(*fetched, std::move(stored));
    } else if (m_services.identity && m_services.identity()) {
        // The identity changed during the fetch, so the answer is dropped and fetched anew for
        // whoever is signed in now. With nobody signed in it is just dropped.
        m_refreshAgain = true;
    }
    m_isRefreshing = false;
}

// Sorts failures by what they say about the account. A refused session deactivates everything, a
// required update changes only the status, and "not found" means encryption isn't offered, so the
// account and key are forgotten.
void NativeEncryptionController::refreshFailed(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    if (cloud && cloud->kind() == NativeCloudError::Kind::unauthorized) {
        deactivate();
        return;
    }
    if (cloud && cloud->kind() == NativeCloudError::Kind::updateRequired) {
        setStatus(Status::of(Status::Kind::updateRequired));
        return;
    }
    if (error.isCloudNotFound()) {
        setAccount(std::nullopt);
        m_accountKey.reset();
        setSheet(std::nullopt);
        setStatus(Status::of(Status::Kind::notOffered));
        return;
    }
    // Other failures, such as a lost connection, leave a known account with its status and key, so
    // an unlocked library stays unlocked.
    if (m_account)
        return;
    setStatus(Status::unavailable(NativeEncryptionKeys::failureText(error)));
    setUnavailableSupportCode(error.supportCode());
}

QCoro::Task<std::shared_ptr<const E2EEAccountKey>>
NativeEncryptionController::storedKey(NativeEncryptionAccount account)
{
    // Without encryption, an identity or a check value there is nothing a stored key could be
    // compared with, so the keyring isn't asked.
    if (account.state == NativeEncryptionAccount::State::none || !m_identityInUse || !account.amkCheck)
        co_return std::shared_ptr<const E2EEAccountKey>();
    const std::optional<QByteArray> check = E2EEBytes::data(*account.amkCheck);
    if (!check)
        co_return std::shared_ptr<const E2EEAccountKey>();
    // A key in memory that matches the account's check value spares the trip to the keyring.
    if (m_accountKey && E2EEBytes::equal(NativeEncryptionKeys::check(*m_accountKey), *check))
        co_return std::shared_ptr<const E2EEAccountKey>(m_accountKey); // QCoro moves from an lvalue it returns

    // The keyring may block: the copy is loaded off the main thread.
    auto load = [keychain = m_services.keychain, service = m_services.keyStoreService,
                 userId = m_identityInUse->userId]() { return NativeEncryptionKeys::load(keychain, service, userId); };
    // The function holds copies of all it needs and not the controller, so the load may outlast
    // it; the caller checks for that afterwards.
    auto loading = runInBackground(std::move(load));
    co_return co_await loading;
}

void NativeEncryptionController::apply(const NativeEncryptionAccount& account,
                                       std::shared_ptr<const E2EEAccountKey> stored)
{
    // Comes first because accountCheck() and the method queries below read the stored account, not
    // the parameter.
    setAccount(account);
    if (account.state == NativeEncryptionAccount::State::none) {
        m_accountKey.reset();
        setStatus(Status::of(Status::Kind::needsSetup));
        // The set-up sheet opens by itself once; deactivate() resets the flag, so the next
        // identity is offered it again.
        if (!m_setupOffered) {
            m_setupOffered = true;
            offerSetup();
        }
        return;
    }
    const std::optional<QByteArray> check = accountCheck();
    // Without a readable check value no key can be confirmed, so the account is neither unlocked
    // nor shown as locked.
    if (!check || !m_identityInUse) {
        setStatus(Status::unavailable(QStringLiteral("Quirewell Cloud returned an invalid response.")));
        return;
    }
    // Already unlocked with the right key: no storing and no sheet changes, but work that waits
    // for an unlocked account gets another chance to start.
    if (m_accountKey && E2EEBytes::equal(NativeEncryptionKeys::check(*m_accountKey), *check)) {
        setStatus(Status::of(Status::Kind::unlocked));
        startReidentificationIfNeeded();
        finishIfNothingReadable();
        return;
    }
    if (stored && E2EEBytes::equal(NativeEncryptionKeys::check(*stored), *check)) {
        const std::optional<QDateTime> started = m_refreshStartedAt;
        // This key came from the keyring, so it isn't stored again.
        becomeUnlocked(std::move(stored), false);
        capture(QStringLiteral("encryption_unlock_completed"),
                {{QStringLiteral("unlock_method"), automaticUnlockMethod()},
                 {QStringLiteral("duration_ms"), elapsed(started)}});
        return;
    }
    // Neither key fits the account, so one left in memory belongs to something else and must not
    // open scripts.
    m_accountKey.reset();
    setStatus(Status::of(Status::Kind::locked));
    // The unlock sheet opens by itself once, and not on top of another sheet. Later it takes
    // presentUnlock().
    if (!m_unlockOffered && !m_sheet) {
        m_unlockOffered = true;
        setSheet(Sheet::unlock);
        m_unlockStartedAt = now();
    }
}

bool NativeEncryptionController::storeKey(const E2EEAccountKey& key, const QString& userId, bool inICloudKeychain)
{
    // Uses the same service name as the load in storedKey(); with different names a stored key
    // would not be found again.
    return NativeEncryptionKeys::store(m_services.keychain, m_services.keyStoreService, key, userId, inICloudKeychain);
}

void NativeEncryptionController::becomeUnlocked(std::shared_ptr<const E2EEAccountKey> key, bool storing)
{
    if (storing && m_identityInUse) {
        // The copy may synchronise only if the keyring can do it and the account lists that way of
        // unlocking; otherwise it is stored for this device.
        const bool synchronizable =
            keyringCanSynchronize() && hasKind(m_account, NativeEncryptionAccount::Method::Kind::iCloudKeychain);
        storeKey(*key, m_identityInUse->userId, synchronizable); // without a copy the key stays in memory only
    }
    // Moved only after the copy above was stored from it, and set before the status, so that a
    // slot reacting to "unlocked" already gets a key from unlockKey().
    m_accountKey = std::move(key);
    setStatus(Status::of(Status::Kind::unlocked));
    clearError();
    // With the key here, this device's own request for it is pointless: its job, secret and
    // published request all go.
    cancel(m_requestTask);
    m_requestSecret.reset();
    setPairingRequest(std::nullopt);
    // Other sheets stay open, since a set-up or a new recovery key may still be on screen when the
    // key arrives.
    if (m_sheet == Sheet::unlock)
        setSheet(std::nullopt);
    startWatchingForPairings();
    startReidentificationIfNeeded();
    finishIfNothingReadable();
}

void NativeEncryptionController::deactivate()
{
    // The jobs are cancelled before the state they work with is cleared below. Running this again
    // on an inactive controller signals nothing, because the setters skip equal values.
    for (Job* job : {&m_requestTask, &m_watchTask, &m_reidentificationTask, &m_olderScriptsTask, &m_finishTask})
        cancel(*job);
    setOlderScripts(OlderScripts::idle());
    setOlderScriptsCardHidden(false);
    setStatus(Status::of(Status::Kind::inactive));
    setUnavailableSupportCode(std::nullopt);
    setAccount(std::nullopt);
    m_accountKey.reset();
    m_identityInUse.reset();
    // The pending key and recovery values go along with the account key, so nothing from this
    // identity carries over to the next.
    m_pendingKey.reset();
    m_pendingRecovery.reset();
    m_requestSecret.reset();
    m_answering.reset();
    setPairingRequest(std::nullopt);
    setPairingApproval(std::nullopt);
    setApprovalError(std::nullopt);
    setApprovalSupportCode(std::nullopt);
    clearError();
    // Lets the next sign-in be offered set-up or unlocking again.
    m_setupOffered = false;
    m_unlockOffered = false;
    setSheet(std::nullopt);
}

// Updates the account record alone, leaving status, key and sheets as they are. A failed fetch
// changes nothing and isn't reported.
QCoro::Task<void> NativeEncryptionController::reloadAccount()
{
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;
    const QPointer self(this);
    const quint64 writesBefore = m_accountWrites;
    auto call = m_services.api->encryptionAccount(*token);
    const auto fetched = co_await call;
    // A write that landed meanwhile reloads the account itself.
    if (self && fetched && m_accountWrites == writesBefore)
        setAccount(*fetched);
}

void NativeEncryptionController::presentUnlock()
{
    // Ignored in other states, where there is nothing to unlock.
    if (!m_status.is(Status::Kind::locked))
        return;
    // Clears an earlier failure before the sheet opens, so it doesn't start out showing one.
    clearError();
    setSheet(Sheet::unlock);
    m_unlockStartedAt = now();
}

void NativeEncryptionController::offerSetup()
{
    // The stage is reset before the sheet appears, so a set-up left half way doesn't reopen at its
    // old step.
    setSetupStage(SetupStage::choose());
    setSheet(Sheet::setup);
    m_setupStartedAt = now();
    capture(QStringLiteral("encryption_setup_started"));
}
