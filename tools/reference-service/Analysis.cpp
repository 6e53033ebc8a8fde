/*
 * Plays analysis runs from scripted steps instead of reading any script. A control route stores
 * the steps per document, start copies them to a new run and uses up one read of the allowance,
 * and polls work through the copy until a step's status is no longer running. Runs and note states
 * go to the store under the user's id, while steps, plain findings and the allowance counters live
 * in this object. Findings stay in memory until the client sends them back sealed, and only that
 * sealed text is written to the store.
 */
#include "Analysis.h"

#include "Auth.h"
#include "Requests.h"
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace {

const QString runKind = QStringLiteral("analysis-run");
const QString stateKind = QStringLiteral("analysis-state");

Answer offSharedRefusal()
{
    return Answer::error(403, QStringLiteral("listen_and_analysis_off_shared"),
                         QStringLiteral("Listen and Analysis are off for this script."));
}

// The match is exact and case-sensitive, and an empty string fails, so setState also turns away a
// body with no state.
bool isState(const QString& state)
{
    return state == QLatin1String("open") || state == QLatin1String("working") || state == QLatin1String("done")
        || state == QLatin1String("dismissed");
}

} // namespace

Analysis::Analysis(Store& store, const ServiceClock& clock, Auth& auth)
    : m_store(store)
    , m_clock(clock)
    , m_auth(auth)
{}

void Analysis::addRoutes(Router& router)
{
    // Wraps a handler so that it runs only with a resolved user id. The handler is captured by
    // value because the returned lambda outlives this call, and both capture this, so the Analysis
    // object must live as long as the router can call its routes.
    const auto user = [this](auto handler) {
        return [this, handler](const Call& call, const QStringList& args) {
            const QString userId = m_auth.userFor(call);
            if (userId.isEmpty())
                return unauthorized();
            return handler(call, args, userId);
        };
    };
    router.add("GET", QStringLiteral("/api/intelligence/analysis"),
               user([this](const Call& c, auto&, const QString& u) { return overview(c, u); }));
    router.add("POST", QStringLiteral("/api/intelligence/analysis"),
               user([this](const Call& c, auto&, const QString& u) { return start(c, u); }));
    // This path also fits the POST pattern with {} below. Keep it ahead: a router that takes the
    // first match would otherwise poll a run called "findings".
    router.add("POST", QStringLiteral("/api/intelligence/analysis/findings"),
               user([this](const Call& c, auto&, const QString& u) { return setState(c, u); }));
    router.add("GET", QStringLiteral("/api/intelligence/analysis/{}"),
               user([this](const Call& c, const QStringList& a, const QString& u) { return poll(c, u, a[0]); }));
    router.add("POST", QStringLiteral("/api/intelligence/analysis/{}"),
               user([this](const Call& c, const QStringList& a, const QString& u) { return poll(c, u, a[0]); }));
    router.add("PUT", QStringLiteral("/api/intelligence/analysis/{}/notes"),
               user([this](const Call& c, const QStringList& a, const QString& u) { return storeNotes(c, u, a[0]); }));
}

void Analysis::addControlRoutes(Router& router)
{
    // Affects runs started later; a run in progress keeps the copy it took in start.
    router.add("POST", QStringLiteral("/__control/analysis/script"), [this](const Call& call, auto&) {
        const QJsonObject body = bodyOf(call);
        m_scripts.insert(body.value(QStringLiteral("documentId")).toString(),
                         body.value(QStringLiteral("steps")).toArray());
        return Answer::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });
    router.add("POST", QStringLiteral("/__control/analysis/allowance"), [this](const Call& call, auto&) {
        const QJsonObject body = bodyOf(call);
        // The current value is the default, so a body with only "used" leaves the other two
        // unchanged.
        m_included = body.value(QStringLiteral("included")).toInteger(m_included);
        m_used = body.value(QStringLiteral("used")).toInteger(m_used);
        m_resetsAt = body.value(QStringLiteral("resetsAt")).toString(m_resetsAt);
        return Answer::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });
}

QJsonObject Analysis::allowance() const
{
    // The control route can set used above included; 5 included and 7 used gives 0 remaining, not
    // -2, and canRun false.
    const qint64 remaining = std::max<qint64>(m_included - m_used, 0);
    return {{QStringLiteral("canRun"), remaining > 0},
            {QStringLiteral("included"), m_included},
            {QStringLiteral("remaining"), remaining},
            {QStringLiteral("resetsAt"), m_resetsAt},
            {QStringLiteral("used"), m_used}};
}

// Turns a stored run into what the client may see, without the document id and the script marker.
// A findingsCt member passes through, and findings is an empty array for a run that has no plain
// notes in memory.
QJsonObject Analysis::shown(const QJsonObject& run) const
{
    QJsonObject out = run;
    out.remove(QStringLiteral("documentId"));
    out.remove(QStringLiteral("scriptReceived"));
    const QString runId = run.value(QStringLiteral("runId")).toString();
    // Plain notes only until they are stored sealed; the store never holds them.
    out.insert(QStringLiteral("findings"),
               run.contains(QStringLiteral("findingsCt")) ? QJsonArray() : m_plainFindings.value(runId));
    return out;
}

// The latest and previous runs are the last two matches in the order the store returns them, so
// this relies on records coming back oldest first. With runs A, B and C, latest is C and previous
// is B; with one run, previous is left out.
Answer Analysis::overview(const Call& call, const QString& userId)
{
    const QString documentId = call.queryValue(QStringLiteral("documentId"));
    if (isOffShared(documentId))
        return offSharedRefusal();
    QList<QJsonObject> runs;
    for (const QJsonObject& run : m_store.records(runKind, userId))
        if (run.value(QStringLiteral("documentId")).toString() == documentId)
            runs.append(run);
    QJsonObject states;
    for (const QJsonObject& state : m_store.records(stateKind, userId))
        if (state.value(QStringLiteral("documentId")).toString() == documentId)
            states.insert(state.value(QStringLiteral("key")).toString(), state.value(QStringLiteral("state")));
    QJsonObject answer{{QStringLiteral("allowance"), allowance()}, {QStringLiteral("states"), states}};
    if (!runs.isEmpty())
        answer.insert(QStringLiteral("latest"), shown(runs.last()));
    if (runs.size() > 1)
        answer.insert(QStringLiteral("previous"), shown(runs[runs.size() - 2]));
    return Answer::json(200, answer);
}

Answer Analysis::start(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    const QString documentId = body.value(QStringLiteral("documentId")).toString();
    if (documentId.isEmpty() || !body.value(QStringLiteral("elements")).isArray())
        return Answer::error(400, QStringLiteral("invalid_request"), QStringLiteral("A read needs the script."));
    if (isOffShared(documentId))
        return offSharedRefusal();
    // All refusals come before the count goes up, so a rejected request costs nothing. With 3
    // included and 2 used this call passes and makes it 3; the next gets 429. The counter is
    // shared by all users and documents.
    if (m_used >= m_included)
        return Answer::error(429, QStringLiteral("allowance_used"),
                             QStringLiteral("You've used this month's deeper reads."));
    ++m_used;
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A copy, so polling one run doesn't use up the script for the next. Without a script the run
    // succeeds at its first poll.
    QJsonArray steps = m_scripts.value(documentId);
    if (steps.isEmpty())
        steps.append(QJsonObject{{QStringLiteral("status"), QStringLiteral("succeeded")}});
    m_runSteps.insert(runId, steps);
    // Only looks at the first step; the first poll still plays it.
    const bool needsScript = steps.first().toObject().value(QStringLiteral("needsScript")).toBool();
    const QJsonObject run{{QStringLiteral("runId"), runId},
                          {QStringLiteral("documentId"), documentId},
                          {QStringLiteral("status"), QStringLiteral("running")},
                          {QStringLiteral("stage"), QStringLiteral("global")},
                          {QStringLiteral("droppedUnanchored"), 0},
                          {QStringLiteral("needsScript"), needsScript}};
    m_store.put(runKind, userId, runId, run);
    QJsonObject answer{{QStringLiteral("runId"), runId}};
    if (needsScript)
        answer.insert(QStringLiteral("needsScript"), true);
    return Answer::json(200, answer);
}

Answer Analysis::poll(const Call& call, const QString& userId, const QString& runId)
{
    std::optional<QJsonObject> stored = m_store.record(runKind, userId, runId);
    if (!stored)
        return Answer::error(404, QStringLiteral("not_found"), QStringLiteral("That read can't be found."));
    QJsonObject run = *stored;
    // A finished run is answered from the store, so repeated polls give the same result and touch
    // no steps.
    if (run.value(QStringLiteral("status")).toString() != QLatin1String("running"))
        return Answer::json(200, QJsonObject{{QStringLiteral("run"), shown(run)}});
    if (call.method == "POST") {
        if (!bodyOf(call).value(QStringLiteral("elements")).isArray())
            return Answer::error(400, QStringLiteral("invalid_request"), QStringLiteral("A read needs the script."));
        // Set on the local copy; it lasts only if this poll reaches the put at the end.
        run.insert(QStringLiteral("scriptReceived"), true);
    }
    // A reference into the map, so removing a step here shortens the run's own list. A run with no
    // entry gets an empty list and succeeds.
    QJsonArray& steps = m_runSteps[runId];
    const QJsonObject step = steps.isEmpty() ? QJsonObject{{QStringLiteral("status"), QStringLiteral("succeeded")}}
                                             : steps.first().toObject();
    // The last step is never removed and repeats as long as the run goes on. With running then
    // succeeded, the first poll reports running and the second finishes the run.
    if (steps.size() > 1)
        steps.removeFirst();
    // Returns before the put, so the stored run is still running and the next poll can go on. An
    // answer step followed by succeeded fails once and then finishes; an answer as the last step
    // fails on every poll.
    if (step.contains(QStringLiteral("answer"))) {
        const int status = step.value(QStringLiteral("answer")).toInt();
        return Answer::error(status, QStringLiteral("analysis_") + QString::number(status),
                             step.value(QStringLiteral("error")).toString(QStringLiteral("That read ended.")));
    }
    // A step that names no status counts as running, unlike an empty step list, which counts as
    // succeeded.
    const QString status = step.value(QStringLiteral("status")).toString(QStringLiteral("running"));
    run.insert(QStringLiteral("status"), status);
    for (const QString& member : {QStringLiteral("stage"), QStringLiteral("droppedUnanchored")})
        if (step.contains(member))
            run.insert(member, step.value(member));
    // Asks for the script until one has arrived; after that, a later step with needsScript no
    // longer brings the flag back.
    if (step.value(QStringLiteral("needsScript")).toBool() && !run.value(QStringLiteral("scriptReceived")).toBool())
        run.insert(QStringLiteral("needsScript"), true);
    else
        run.remove(QStringLiteral("needsScript"));
    // Any status but running is final, whatever its name, and only succeeded brings findings.
    if (status != QLatin1String("running")) {
        run.insert(QStringLiteral("finishedAt"),
                   QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs));
        run.remove(QStringLiteral("stage"));
        if (status == QLatin1String("succeeded"))
            m_plainFindings.insert(runId, step.value(QStringLiteral("findings")).toArray());
        // Leaves the steps reference dangling, so nothing after this may use it; step is a copy
        // and remains valid.
        m_runSteps.remove(runId);
    }
    m_store.put(runKind, userId, runId, run);
    return Answer::json(200, QJsonObject{{QStringLiteral("run"), shown(run)}});
}

// Accepts sealed notes only for a succeeded run. A running one gets 409, and one that ended
// otherwise gets 410 with the run itself as the body, so the client can see how it ended.
Answer Analysis::storeNotes(const Call& call, const QString& userId, const QString& runId)
{
    std::optional<QJsonObject> stored = m_store.record(runKind, userId, runId);
    if (!stored)
        return Answer::error(404, QStringLiteral("not_found"), QStringLiteral("That read can't be found."));
    QJsonObject run = *stored;
    const QString status = run.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("running"))
        return Answer::error(409, QStringLiteral("running"), QStringLiteral("That read hasn't finished."));
    if (status != QLatin1String("succeeded"))
        return Answer::json(410, QJsonObject{{QStringLiteral("run"), shown(run)}});
    const QString sealed = bodyOf(call).value(QStringLiteral("findingsCt")).toString();
    if (sealed.isEmpty())
        return Answer::error(400, QStringLiteral("invalid_request"), QStringLiteral("Notes need their sealed text."));
    // From here on shown returns no plain findings for this run. The sealed text is stored before
    // the plain copy is dropped, so the notes are always held in one form or the other.
    run.insert(QStringLiteral("findingsCt"), sealed);
    m_store.put(runKind, userId, runId, run);
    m_plainFindings.remove(runId);
    return Answer::json(200, QJsonObject{{QStringLiteral("run"), shown(run)}});
}

Answer Analysis::setState(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    const QString documentId = body.value(QStringLiteral("documentId")).toString();
    const QString key = body.value(QStringLiteral("key")).toString();
    const QString state = body.value(QStringLiteral("state")).toString();
    if (documentId.isEmpty() || key.isEmpty() || !isState(state))
        return Answer::error(400, QStringLiteral("invalid_request"),
                             QStringLiteral("A state needs a note and a state."));
    // The line break keeps document and key apart in the record id: without it, document "1" with
    // key "23" and document "12" with key "3" would share "123".
    m_store.put(
        stateKind, userId, documentId + QLatin1Char('\n') + key,
        {{QStringLiteral("documentId"), documentId}, {QStringLiteral("key"), key}, {QStringLiteral("state"), state}});
    return Answer::json(200, QJsonObject{{QStringLiteral("ok"), true}});
}
