/*
 * Keeps two values, this computer's choice and the account's last known answer, and brings them
 * together through writes and refreshes. A choice is stored here first and then written to the
 * account; a refresh either reads the account or repeats a write that is still pending. Answers
 * that count end in heard(), which stores them and marks the session as heard. m_writeGeneration
 * ties each call to the state it started from, and m_refreshing lets callers share a running
 * refresh. Since the object may be destroyed during a wait, the coroutines check a QPointer before
 * touching it again.
 */
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include "platform/Defaults.h"
#include "service/NativeAccessController.h"
#include "errors/NativeAnyError.h"
#include "service/NativeCloudNotifications.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

// One account refresh that several callers may wait for.
class NativeListenAndAnalysisPreferences::Run : public QObject {
    Q_OBJECT

public:
    // Set before the signal goes out. A signal is not repeated for late listeners, so wait()
    // relies on this flag to return at once after finish().
    bool done = false;

    void finish()
    {
        done = true;
        Q_EMIT finished();
    }

    QCoro::Task<> wait()
    {
        if (done)
            co_return;
        co_await qCoro(this, &Run::finished);
    }

Q_SIGNALS:
    void finished();
};

NativeListenAndAnalysisPreferences::NativeListenAndAnalysisPreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // With nothing stored, this computer counts as on and the account's value stays unknown, so
    // isEnabled() is true until a no is heard.
    m_isOnThisComputer = m_defaults.boolValue(QLatin1StringView(choiceKey)).value_or(true);
    m_accountEnabled = m_defaults.boolValue(QLatin1StringView(accountKey));
}

NativeListenAndAnalysisPreferences::~NativeListenAndAnalysisPreferences()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_observers))
        disconnect(connection);
    disconnect(m_accessObservation);
}

// Stores the value even when it is unchanged, but announces only a real change.
void NativeListenAndAnalysisPreferences::setOnThisComputer(bool value)
{
    const bool changedValue = value != m_isOnThisComputer;
    m_isOnThisComputer = value;
    m_defaults.setBool(QLatin1StringView(choiceKey), m_isOnThisComputer);
    if (changedValue)
        Q_EMIT changed();
}

// The local choice takes effect before the account is asked, so turning off works without a
// connection. With no account or no token nothing is sent and the answer is none.
std::optional<QCoro::Task<>> NativeListenAndAnalysisPreferences::setEnabled(bool value)
{
    setOnThisComputer(value);
    m_saveError.reset();
    Q_EMIT changed();
    if (!m_account)
        return std::nullopt;
    const std::optional<QString> token = m_token();
    if (!token)
        return std::nullopt;
    m_followsAccount = true;
    // Makes answers to earlier calls stale. If turning on took generation 1 and turning off takes
    // 2, the late answer to the first finds 2 instead of 1 and is dropped.
    const qint64 generation = ++m_writeGeneration;
    m_savingValue = value;
    m_pendingWrite = value;
    Q_EMIT changed();

    // Everything is passed as a parameter because parameters are copied into the coroutine's
    // frame. Captures would live in the lambda object, which is gone once setEnabled() returns.
    auto write = [](QPointer<NativeListenAndAnalysisPreferences> self, NativeListenAndAnalysisAccount account,
                    bool value, QString token, qint64 generation) -> QCoro::Task<> {
        auto writing = account.write(value, token);
        auto answer = co_await writing;
        if (!self || self->m_writeGeneration != generation)
            co_return;
        if (answer) {
            self->m_pendingWrite.reset();
            self->m_savingValue.reset();
            self->heard(*answer);
        } else if (value) {
            // The pending write is dropped here, so no later refresh turns the account on by
            // itself after this failure.
            self->m_savingValue.reset();
            self->m_pendingWrite.reset();
            self->m_saveError = QString::fromUtf8(turningOnFailed);
        } else {
            // Still off here; the next refresh carries it to the account.
            self->m_savingValue.reset();
            self->m_saveError = QString::fromUtf8(turningOffPending);
        }
        Q_EMIT self->changed();
    };
    return write(this, *m_account, value, *token, generation);
}

// Takes over a value the account is known to have and stores it for the next start. changed() goes
// out even for an equal value.
void NativeListenAndAnalysisPreferences::heard(bool value)
{
    if (m_accountEnabled != value)
        m_accountEnabled = value;
    m_heardThisSession = true;
    m_defaults.setBool(QLatin1StringView(accountKey), value);
    Q_EMIT changed();
}

QCoro::Task<> NativeListenAndAnalysisPreferences::followAccount(NativeListenAndAnalysisAccount account,
                                                                TokenSource token,
                                                                NativeCloudNotifications* notifications, Clock now)
{
    m_account = std::move(account);
    m_token = std::move(token);
    // An empty clock keeps the one already set.
    if (now)
        m_now = std::move(now);
    // A second call replaces the earlier connections; otherwise each trigger would fire twice.
    for (const QMetaObject::Connection& connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
    // Queued, so the slot runs from the event loop and not inside the sender's emit.
    if (notifications)
        m_observers.append(connect(notifications, &NativeCloudNotifications::listenAndAnalysisTurnedOff, this,
                                   &NativeListenAndAnalysisPreferences::turnedOffByService, Qt::QueuedConnection));
    if (qGuiApp) {
        m_observers.append(
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshSoon(false);
            }));
        m_observers.append(connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // The window is null when focus leaves the application, which is no reason to refresh.
            if (window)
                refreshSoon(false);
        }));
    }
    return refreshSoon(true);
}

void NativeListenAndAnalysisPreferences::turnedOffByService()
{
    if (!m_account)
        return;
    m_followsAccount = true;
    heard(false);
}

// Records the present state without refreshing. Later state changes count only when they cross
// between signed in and not signed in.
void NativeListenAndAnalysisPreferences::observe(NativeAccessController& access)
{
    disconnect(m_accessObservation);
    m_lastSignedIn = access.state().kind == NativeAccessState::Kind::account;
    QPointer<NativeAccessController> source = &access;
    m_accessObservation = connect(&access, &NativeAccessController::stateChanged, this, [this, source] {
        if (!source)
            return;
        const bool signedIn = source->state().kind == NativeAccessState::Kind::account;
        if (signedIn == m_lastSignedIn)
            return;
        m_lastSignedIn = signedIn;
        refreshSoon(true);
    });
}

QCoro::Task<> NativeListenAndAnalysisPreferences::refreshSoon(bool force)
{
    return refresh(force);
}

QCoro::Task<> NativeListenAndAnalysisPreferences::refresh(bool force)
{
    QPointer<NativeListenAndAnalysisPreferences> self = this;
    if (!m_account)
        co_return;
    std::optional<QString> token = m_token();
    if (!token) {
        signedOut();
        co_return;
    }
    if (!m_followsAccount) {
        m_followsAccount = true;
        Q_EMIT changed();
    }
    // The local pointer keeps the run alive for this wait even if signedOut() resets m_refreshing
    // meanwhile.
    if (std::shared_ptr<Run> running = m_refreshing) {
        auto waiting = running->wait();
        co_await waiting;
        // An unforced caller is content with the run it waited for. A forced one goes again with a
        // freshly read token, because the finished run may have started before the event that
        // forced this one.
        if (!self || !force)
            co_return;
        token = self->m_token();
        if (!token) {
            self->signedOut();
            // With the last start at 12:00:00, an unforced call at 12:00:04 ends here and one at
            // 12:00:05 goes on. Forced calls skip the limit.
            co_return;
        }
    } else if (!force && m_lastRefresh && m_now() < m_lastRefresh->addMSecs(qint64(throttleSeconds * 1000))) {
        // Also when the clock went backwards.
        co_return;
    }
    auto run = std::make_shared<Run>();
    self->m_lastRefresh = self->m_now();
    self->m_refreshing = run;
    auto performing = self->runRefresh(*token);
    co_await performing;
    // Finished even if the preferences are gone, so that waiting callers wake up and can see that
    // for themselves.
    run->finish();
    // By now a sign-out or another forced refresh may have changed m_refreshing; only this call's
    // own run is cleared.
    if (self && self->m_refreshing == run)
        self->m_refreshing.reset();
}

// Sends the pending write if there is one, since reading first would bring back the value the
// writer has just changed.
QCoro::Task<> NativeListenAndAnalysisPreferences::runRefresh(QString token)
{
    QPointer<NativeListenAndAnalysisPreferences> self = this;
    const qint64 generation = m_writeGeneration;
    const std::optional<bool> pending = m_pendingWrite;
    // A copy, because m_account may be replaced while the call is under way.
    NativeListenAndAnalysisAccount account = *m_account;
    NativeCloudResult<bool> answer = std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (pending) {
        auto writing = account.write(*pending, token);
        answer = co_await writing;
    } else {
        auto reading = account.read(token);
        answer = co_await reading;
    }
    // A failure changes nothing: a pending write stays for the next refresh, and the session is
    // not marked as heard.
    if (!self || self->m_writeGeneration != generation || !answer)
        co_return;
    if (pending) {
        self->m_pendingWrite.reset();
        self->m_saveError.reset();
    }
    self->heard(*answer);
}

// Forgets all that belongs to the account but keeps this computer's choice. Raising the generation
// first makes calls still under way drop their answers.
void NativeListenAndAnalysisPreferences::signedOut()
{
    ++m_writeGeneration;
    m_refreshing.reset();
    m_followsAccount = false;
    m_accountEnabled.reset();
    m_heardThisSession = false;
    m_pendingWrite.reset();
    m_savingValue.reset();
    m_saveError.reset();
    m_lastRefresh.reset();
    m_defaults.remove(QLatin1StringView(accountKey));
    Q_EMIT changed();
}

// Needs both sides to agree. Without a followed account this computer's choice decides alone; with
// one, a missing token or a first refresh that fails means no.
QCoro::Task<bool> NativeListenAndAnalysisPreferences::confirmForSending()
{
    QPointer<NativeListenAndAnalysisPreferences> self = this;
    if (!isEnabled())
        co_return false;
    if (!m_account)
        co_return true;
    if (!m_token()) {
        signedOut();
        co_return false;
    }
    if (!m_heardThisSession) {
        auto refreshing = refresh(true);
        co_await refreshing;
        if (!self)
            co_return false;
    }
    // Asked again because the refresh may have brought a no, or the choice may have changed during
    // the wait.
    co_return self->m_heardThisSession && self->isEnabled();
}

bool NativeListenAndAnalysisPreferences::isListenAndAnalysisOff(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::listenAndAnalysisOff;
}

bool NativeListenAndAnalysisPreferences::isListenAndAnalysisOffShared(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::listenAndAnalysisOffShared;
}

#include "NativeListenAndAnalysisPreferences.moc"
