/*
 * Turns posted JSON bodies into entries of three in-memory arrays, which the control routes list
 * and empty. Each POST handler parses the body through one shared helper, answers 400 before
 * anything is stored if the shape is wrong, and otherwise appends one entry. The registered
 * handlers capture this object, so it has to outlive every call the router makes to them.
 */
#include "Telemetry.h"

#include "Auth.h"
#include "Router.h"
#include "ServiceClock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// A reference in the shape of a support code: five characters, "-", five more, Crockford base 32.
QString referenceCode()
{
    // The alphabet has exactly 32 characters, matching bounded(32), which yields 0 to 31;
    // shortening it without changing the bound would read past the letters. Index 5 of the 11
    // positions takes the dash, as in 7K2QD-M09XA.
    static const char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    QString code;
    for (int i = 0; i < 11; ++i)
        code.append(i == 5 ? QLatin1Char('-') : QLatin1Char(alphabet[QRandomGenerator::global()->bounded(32)]));
    return code;
}

// Gives nothing for an empty body, malformed JSON or a valid document whose top level is an array,
// so callers need a single check.
std::optional<QJsonObject> object(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

Telemetry::Telemetry(const ServiceClock& clock, Auth& auth)
    : m_clock(clock)
    , m_auth(auth)
{}

void Telemetry::addRoutes(Router& router)
{
    // Registered through Auth rather than the router, which is how the handler gets a user id; the
    // two routes below take calls without one.
    m_auth.addSignedIn(router, "POST", QStringLiteral("/api/diagnostics"),
                       [this](const Call& call, auto&, const QString& userId) { return diagnostics(call, userId); });
    router.add("POST", QStringLiteral("/analytics/batch"),
               [this](const Call& call, auto&) { return analyticsBatch(call); });
    router.add("POST", QStringLiteral("/crash/{}/envelope"),
               [this](const Call& call, const QStringList& args) { return crashReport(call, args.value(0)); });
}

void Telemetry::addControlRoutes(Router& router)
{
    router.add("GET", QStringLiteral("/__control/telemetry"), [this](const Call&, auto&) {
        return Answer::json(200,
                            QJsonObject{{QStringLiteral("diagnostics"), m_diagnostics},
                                        {QStringLiteral("analyticsBatches"), m_batches},
                                        {QStringLiteral("crashReports"), m_crashes}});
    });
    // Empties all three arrays together, so a following GET lists none of the earlier entries.
    router.add("DELETE", QStringLiteral("/__control/telemetry"), [this](const Call&, auto&) {
        m_diagnostics = {};
        m_batches = {};
        m_crashes = {};
        return Answer::noContent();
    });
}

Answer Telemetry::diagnostics(const Call& call, const QString& userId)
{
    const std::optional<QJsonObject> report = object(call.body);
    if (!report)
        return Answer::error(400, QStringLiteral("invalid_report"),
                             QStringLiteral("The report must be a JSON object."));
    const QString reportId = referenceCode();
    // Counted from the service clock, not the system time: a clock at 0 ms gives
    // 1970-01-31T00:00:00.000Z. The expiry goes only into the answer; the stored entry doesn't
    // carry it.
    const QString expiresAt =
        QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).addDays(30).toString(Qt::ISODateWithMs);
    // The body byte for byte, so a test can hold it against what the writer was shown.
    m_diagnostics.append(QJsonObject{{QStringLiteral("userId"), userId},
                                     {QStringLiteral("reportId"), reportId},
                                     {QStringLiteral("body"), QString::fromUtf8(call.body)}});
    return Answer::json(201,
                        QJsonObject{{QStringLiteral("reportId"), reportId}, {QStringLiteral("expiresAt"), expiresAt}});
}

Answer Telemetry::analyticsBatch(const Call& call)
{
    const std::optional<QJsonObject> batch = object(call.body);
    // Only the presence of an array is checked, so {"batch": []} is accepted and its elements are
    // kept as they came.
    if (!batch || !batch->value(QStringLiteral("batch")).isArray())
        return Answer::error(400, QStringLiteral("invalid_batch"),
                             QStringLiteral("A batch is an object with \"batch\"."));
    m_batches.append(*batch);
    return Answer::json(200, QJsonObject{{QStringLiteral("status"), 1}});
}

Answer Telemetry::crashReport(const Call& call, const QString& project)
{
    const std::optional<QJsonObject> event = object(call.body);
    if (!event)
        return Answer::error(400, QStringLiteral("invalid_event"), QStringLiteral("An event is a JSON object."));
    m_crashes.append(QJsonObject{{QStringLiteral("project"), project},
                                 {QStringLiteral("auth"), QString::fromUtf8(call.header("X-Quirewell-Crash-Auth"))},
                                 {QStringLiteral("event"), *event}});
    // Echoes the sender's own event_id. Without one the value is undefined, which QJsonObject
    // doesn't insert, so the answer is an empty object.
    return Answer::json(200, QJsonObject{{QStringLiteral("id"), event->value(QStringLiteral("event_id"))}});
}
