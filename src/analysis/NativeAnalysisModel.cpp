/*
 * Drives the deeper read from consent to finished notes. load() fetches what the service holds;
 * start() checks token, key and document id, asks for confirmation, sends the script and hands the
 * run to follow(), whose loop polls until the run ends and then calls load() again. Two counters
 * guard the shared state across suspensions: `m_generation` for load() and start(), `m_followLoop`
 * for polling. Views learn of new state through changed(), which the phase setters emit
 * themselves.
 */
#include "analysis/NativeAnalysisModel.h"

#include "analysis/NativeAnalysisCalls.h"
#include "analysis/NativeAnalysisWait.h"

#include "crypto/E2EEAccountKey.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "platform/IcuRegex.h"
#include "platform/NativeAnalytics.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "service/NativeAnalyticsFailureOf.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;
using Kind = NativeAnalysisModel::Phase::Kind;
using NativeAnalysisAPI::RunStatus;

namespace {

// Shared by a run the service reports as failed and one it no longer has.
const QString unfinished = u"The deeper read did not finish. Nothing was used. Try again."_s;

bool isRefusedForAccount(const NativeAnyError& error)
{
    const auto cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::listenAndAnalysisOff;
}

bool isRefusedForSharedScript(const NativeAnyError& error)
{
    const auto cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::listenAndAnalysisOffShared;
}

} // namespace

NativeAnalysisModel::NativeAnalysisModel(QString documentID, Services services, QObject* parent)
    : DocumentAnalysisModel(parent)
    , m_services(std::move(services))
    , m_documentID(std::move(documentID))
{}

// The number is cleared before the wait ends, because a QPointer to this object is still set while
// this body runs. A loop resumed by end() then sees a foreign number and stops before touching
// members.
NativeAnalysisModel::~NativeAnalysisModel()
{
    m_followLoop = 0;
    if (m_waiting)
        m_waiting->end();
}

// The provider reads the controller on each call, so a key locked or exchanged later is noticed.
// Once the controller is gone, or without account key or identity, it yields nullopt.
NativeAnalysisModel::KeyProvider NativeAnalysisModel::keyProviderOf(NativeEncryptionController& controller)
{
    QPointer<NativeEncryptionController> pointer(&controller);
    return [pointer]() -> std::optional<CloudLibraryDecryption::Key> {
        if (!pointer || !pointer->accountKey() || !pointer->identityInUse())
            return std::nullopt;
        return CloudLibraryDecryption::Key{pointer->accountKey(), pointer->identityInUse()->userId};
    };
}

// The prefix "quirewell-" has 10 characters, hence mid(10). Upper-case digits do not pass, and a
// match that could not be carried out counts as unusable.
bool NativeAnalysisModel::isUsableDocumentID(const QString& id)
{
    static const IcuRegex uuid = IcuRegex::builtIn(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    const QString rest = id.startsWith(u"quirewell-"_s) ? id.mid(10) : id;
    const auto matched = uuid.hasMatch(rest);
    return matched && *matched;
}

void NativeAnalysisModel::setStructural(QList<NativeAnalysis::Finding> findings)
{
    // Equal findings raise no signal, so repeated audits of an unchanged script cause no repaint.
    if (findings == m_structural)
        return;
    m_structural = std::move(findings);
    Q_EMIT changed();
}

// A note without an entry counts as open; `m_states` need not hold every key.
NativeAnalysis::FindingState NativeAnalysisModel::state(const QString& key) const
{
    return m_states.value(key, NativeAnalysis::FindingState::open);
}

void NativeAnalysisModel::setNotice(const std::optional<QString>& notice)
{
    m_notice = notice;
    Q_EMIT changed();
}

// Leaves running work alone: the generation is not raised here, only in invalidate().
void NativeAnalysisModel::setDocumentID(const QString& documentID)
{
    m_documentID = documentID;
}

// Raising the generation makes load() and start() drop their late answers; zeroing the loop number
// before end() makes a woken poll loop stop. A failed phase stays, so its message remains
// readable.
void NativeAnalysisModel::invalidate()
{
    ++m_generation;
    m_followLoop = 0;
    if (m_waiting)
        m_waiting->end();
    if (m_phase.is(Kind::starting) || m_phase.is(Kind::reading))
        setPhase(Phase::of(Kind::idle));
}

// A store that fails, holds no token or holds an empty one is treated alike: no token.
std::optional<QString> NativeAnalysisModel::sessionToken() const
{
    if (!m_services.credentials)
        return std::nullopt;
    const auto token = m_services.credentials->loadSessionToken();
    if (!token || !*token || (*token)->isEmpty())
        return std::nullopt;
    return **token;
}

// Clears the support code so that it cannot outlive the failure it belongs to. Use setFailure()
// for a phase that has one.
void NativeAnalysisModel::setPhase(const Phase& phase)
{
    m_phase = phase;
    m_failureSupportCode.reset();
    Q_EMIT changed();
}

void NativeAnalysisModel::setFailure(const Phase& phase, const std::optional<QString>& supportCode)
{
    m_phase = phase;
    m_failureSupportCode = supportCode;
    Q_EMIT changed();
}

void NativeAnalysisModel::capture(const QString& event, const QMap<QString, QString>& members)
{
    if (!m_services.analytics)
        return;
    NativeAnalyticsProperties properties;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        properties.insert(it.key(), NativeAnalyticsValue::member(it.value()));
    m_services.analytics->capture(event, properties);
}

QCoro::Task<void> NativeAnalysisModel::load()
{
    if (!m_services.consent || !m_services.consent->isEnabled())
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token || !isUsableDocumentID(m_documentID))
        co_return;
    QPointer<NativeAnalysisModel> self(this);
    const qint64 generation = m_generation;
    // The loading phase shows only while there is no run, so a refresh leaves the visible notes in
    // place.
    if (!m_run)
        setPhase(Phase::of(Kind::loading));

    auto fetching = NativeAnalysisCalls::analysisOverview(m_services.client, m_documentID, *token);
    auto overview = co_await fetching;
    if (!self)
        co_return;
    // Apart from a shared-script refusal, a failed overview is silent. The phase goes back only
    // from loading, since start() may have moved it on during the wait.
    if (!overview) {
        if (isRefusedForSharedScript(overview.error()) && generation == m_generation && m_onSharedRefusal)
            m_onSharedRefusal();
        if (m_phase.is(Kind::loading))
            setPhase(Phase::of(Kind::idle));
        co_return;
    }
    if (generation != m_generation)
        co_return;

    m_allowance = overview->allowance;
    m_storedStates = overview->states;
    if (overview->previous) {
        auto revealing = reveal(*overview->previous, *token);
        NativeAnalysisAPI::Run previous = co_await revealing;
        if (!self)
            co_return;
        // Judged after reveal(), which may have turned a succeeded run into a locked or unreadable
        // one; such a run offers nothing to compare with.
        m_previousFindings = previous.status == RunStatus::Succeeded
            ? std::optional<QList<NativeAnalysisAPI::ModelFinding>>(previous.findings)
            : std::nullopt;
    } else {
        m_previousFindings.reset();
    }
    // Tested here and again after the reveal, because a read may be started during that
    // suspension.
    if (overview->latest && (!m_run || m_run->status != RunStatus::Running)) {
        auto revealing = reveal(*overview->latest, *token);
        NativeAnalysisAPI::Run latest = co_await revealing;
        if (!self)
            co_return;
        // A read followed meanwhile is never replaced by an older overview.
        if (!m_run || m_run->status != RunStatus::Running)
            m_run = std::move(latest);
    }
    // Needs both runs and the stored states in place, as it derives ids from the first and looks
    // them up in the second.
    refreshNoteIDs();
    // setPhase() emits changed() itself; the other branch must do so for the fields written above.
    if (m_phase.is(Kind::loading))
        setPhase(Phase::of(Kind::idle));
    else
        Q_EMIT changed();
}

QCoro::Task<void> NativeAnalysisModel::start(QList<ScreenplayElement> elements)
{
    if (!m_services.consent || !m_services.consent->isEnabled())
        co_return;
    // Keeps one read at a time. The starting phase is set below before the first co_await, so a
    // second call is already turned away while the confirmation is pending.
    if (m_phase.is(Kind::starting) || m_phase.is(Kind::reading))
        co_return;
    QPointer<NativeAnalysisModel> self(this);
    const qint64 generation = m_generation;
    const std::optional<QString> token = sessionToken();
    if (!token) {
        setPhase(Phase::failed(u"Connect this computer to Quirewell to use the deeper read."_s));
        co_return;
    }
    // Checked before anything is sent: without a key the finished notes could be neither sealed
    // nor opened.
    if (!m_services.keyProvider || !m_services.keyProvider()) {
        setPhase(Phase::failed(u"Unlock your scripts on this computer first. Your notes stay private too."_s));
        co_return;
    }
    // The resolver gets one chance to supply an id. If that is not usable either, a notification
    // asks for the lineage and the writer has to start again.
    if (!isUsableDocumentID(m_documentID)) {
        if (m_resolveIdentity)
            if (const std::optional<QString> resolved = m_resolveIdentity())
                m_documentID = *resolved;
        if (!isUsableDocumentID(m_documentID)) {
            if (m_services.notifications)
                m_services.notifications->postDocumentLineageNeeded();
            setPhase(Phase::failed(u"This script is still being updated. Try again in a moment. Nothing was used."_s));
            co_return;
        }
    }
    setPhase(Phase::of(Kind::starting));

    auto confirming = m_services.consent->confirmForSending();
    const bool confirmed = co_await confirming;
    if (!self)
        co_return;
    // After invalidate() the phase is no longer this call's to change; only a declined
    // confirmation returns it to idle here.
    if (!confirmed || generation != m_generation) {
        if (generation == m_generation)
            setPhase(Phase::of(Kind::idle));
        co_return;
    }
    // Taken after the confirmation, so the reported duration leaves out the time the writer spent
    // deciding.
    m_runStartedAt = m_services.clock->now();
    capture(u"analysis_started"_s);

    auto sending = NativeAnalysisCalls::startAnalysis(m_services.client, m_documentID, elements, *token);
    auto answer = co_await sending;
    if (!self)
        co_return;
    if (answer) {
        if (generation != m_generation)
            co_return;
        // Kept for followLoop(), which sends the script again if the service asks for it.
        m_startedElements = std::move(elements);
        // Must come before `m_run` is overwritten: the read shown until now becomes the one to
        // compare with.
        if (m_run && m_run->status == RunStatus::Succeeded)
            m_previousFindings = m_run->findings;
        // Stands in until the first poll answers, so the panel has a running read at once. An
        // absent needsScript counts as false.
        m_run = NativeAnalysisAPI::Run{
            RunStatus::Running, NativeAnalysisAPI::RunStage::Global, {}, 0, std::nullopt, answer->runId,
            std::nullopt,       answer->needsScript == true};
        setPhase(Phase::of(Kind::reading));
        follow(answer->runId, *token);
        co_return;
    }
    const NativeAnyError& error = answer.error();
    // A refusal over consent is no failure: the phase returns to idle and no failure event is
    // captured.
    if (isRefusedForAccount(error) || isRefusedForSharedScript(error)) {
        if (generation == m_generation) {
            setPhase(Phase::of(Kind::idle));
            if (isRefusedForSharedScript(error) && m_onSharedRefusal)
                m_onSharedRefusal();
        }
        co_return;
    }
    if (error.isCancellation())
        co_return;
    capture(u"analysis_failed"_s, {{u"failure"_s, analyticsRawValue(NativeAnalyticsFailureOf::from(error))}});
    const auto cloud = error.cloudError();
    setFailure(Phase::failed(cloud ? cloud->errorDescription()
                                   : u"Analysis could not be started. Nothing was used. Try again."_s),
               error.supportCode());
}

// The counter is shared by all models and raised before use, so numbers start at 1 and 0 stays
// free for "none". The new number is set before the old wait ends, which makes the earlier loop
// stop when it wakes.
void NativeAnalysisModel::follow(QString runID, QString token)
{
    static quint64 loops = 0;
    m_followLoop = ++loops;
    if (m_waiting)
        m_waiting->end();
    followLoop(m_followLoop, std::move(runID), std::move(token));
}

// Gives true only if the model lives and the same loop still runs, whether time ran out or the
// wait was cut short.
QCoro::Task<bool> NativeAnalysisModel::wait(double seconds)
{
    const quint64 loop = m_followLoop;
    auto* waiting = new NativeAnalysisWait(*m_services.clock, seconds);
    m_waiting = waiting;
    QPointer<NativeAnalysisModel> self(this);
    auto ended = qCoro(waiting, &NativeAnalysisWait::ended);
    co_await ended;
    // Goes through the local pointer, since the model may be gone by now, and is deferred because
    // the object's own signal may still be on the stack.
    waiting->deleteLater();
    co_return self&& m_followLoop == loop;
}

// Takes its strings by value, as the coroutine outlives the call in follow(). Members may be
// touched after a co_await only once current() has held.
QCoro::Task<void> NativeAnalysisModel::followLoop(quint64 loop, QString runID, QString token)
{
    QPointer<NativeAnalysisModel> self(this);
    const auto current = [&] { return self && self->m_followLoop == loop; };
    // Counts failed polls in a row; a running answer sets it back to 0.
    int failures = 0;
    while (current()) {
        std::optional<QList<ScreenplayElement>> script;
        if (m_run && m_run->needsScript == true && m_startedElements) {
            // Consent is asked anew before each sending of the script, because it may have been
            // withdrawn since start(). A refusal ends the following and drops the kept elements.
            auto confirming = m_services.consent->confirmForSending();
            const bool confirmed = co_await confirming;
            if (!current())
                co_return;
            if (!confirmed) {
                m_startedElements.reset();
                m_runStartedAt.reset();
                if (m_phase.is(Kind::reading))
                    setPhase(Phase::of(Kind::idle));
                m_followLoop = 0;
                co_return;
            }
            script = m_startedElements;
        }
        auto polling = NativeAnalysisCalls::analysisRun(m_services.client, runID, script, token);
        auto answer = co_await polling;
        if (!current())
            co_return;

        if (answer && answer->status == RunStatus::Running) {
            m_run = *answer;
            failures = 0;
            Q_EMIT changed();
            auto waiting = wait(pollSeconds);
            if (!co_await waiting)
                co_return;
            continue;
        }
        if (answer) {
            m_startedElements.reset();
            // Remembered before reveal(), which may replace the status; the phase below depends on
            // what the service said.
            const RunStatus status = answer->status.value();
            if (status == RunStatus::Failed) {
                capture(u"analysis_failed"_s, {{u"failure"_s, u"server"_s}});
            } else if (status == RunStatus::Expired) {
                capture(u"analysis_expired"_s);
            } else if (m_services.analytics) {
                const QDateTime now = m_services.clock->now();
                m_services.analytics->capture(
                    u"analysis_completed"_s,
                    {{u"duration_ms"_s, NativeAnalyticsValue::elapsed(m_runStartedAt.value_or(now), now)}});
            }
            m_runStartedAt.reset();
            // The run is published only once its notes are opened, so views do not see a finished
            // read with its notes still sealed.
            auto revealing = reveal(*answer, token);
            NativeAnalysisAPI::Run shown = co_await revealing;
            if (!current())
                co_return;
            m_run = std::move(shown);
            refreshNoteIDs();
            setPhase(status == RunStatus::Failed ? Phase::failed(unfinished) : Phase::of(Kind::idle));
            m_followLoop = 0;
            // Fetches the new allowance and previous read. With `m_run` set, load() shows no
            // loading phase, so a failure set just above survives it.
            auto loading = load();
            co_await loading;
            co_return;
        }

        const NativeAnyError& error = answer.error();
        const auto cloud = error.cloudError();
        // A conflict is final, so it is handled before the retries.
        if (cloud && cloud->kind() == NativeCloudError::Kind::conflict) {
            m_startedElements.reset();
            m_runStartedAt.reset();
            capture(u"analysis_failed"_s, {{u"failure"_s, u"conflict"_s}});
            setFailure(Phase::failed(cloud->errorDescription()), error.supportCode());
            m_followLoop = 0;
            co_return;
        }
        if (error.isCancellation())
            co_return;
        if (isRefusedForAccount(error) || isRefusedForSharedScript(error)) {
            m_startedElements.reset();
            m_runStartedAt.reset();
            if (m_phase.is(Kind::reading))
                setPhase(Phase::of(Kind::idle));
            if (isRefusedForSharedScript(error) && m_onSharedRefusal)
                m_onSharedRefusal();
            m_followLoop = 0;
            co_return;
        }
        // A run that is missing or answers 410 will not come back, so polling stops at once and it
        // is counted as expired, not failed.
        if (error.isCloudNotFound() || error.httpStatus() == 410) {
            capture(u"analysis_expired"_s);
            m_runStartedAt.reset();
            setFailure(Phase::failed(unfinished), error.supportCode());
            m_followLoop = 0;
            co_return;
        }
        // With a limit of 4, failures 1 to 4 each wait 3 s and poll again; the fifth in a row
        // gives up.
        if (failures < retriedFailedPolls) {
            ++failures;
            auto waiting = wait(pollSeconds);
            if (!co_await waiting)
                co_return;
            continue;
        }
        capture(u"analysis_failed"_s, {{u"failure"_s, analyticsRawValue(NativeAnalyticsFailureOf::from(error))}});
        setFailure(Phase::failed(u"Lost touch with the deeper read. If it didn't finish, nothing was used."_s),
                   error.supportCode());
        m_followLoop = 0;
        co_return;
    }
}
