/*
 * Lets a test steer and inspect the running service over HTTP. The routes either change state kept
 * here, namely the fault list and the request log, or parse the body and pass it to the clock,
 * sign-in, collaboration, encryption, document or live object. A posted fault waits in the list
 * until takeFault finds a matching call and uses it up by one; the copy it returns carries the
 * instructions, and damaged can then rewrite a JSON body for it. Faults and log entries stay until
 * they are used up or deleted.
 */
#include "Control.h"

#include "Auth.h"
#include "Collaboration.h"
#include "Documents.h"
#include "Encryption.h"
#include "Live.h"
#include "Router.h"
#include "ServiceClock.h"

#include <QJsonDocument>
#include <QJsonObject>

// Method and path must both match, and an empty one matches anything. The comparison is
// case-sensitive.
bool Fault::matches(const Call& call) const
{
    if (!method.isEmpty() && method != call.method)
        return false;
    if (path.endsWith('*'))
        return call.path.startsWith(path.chopped(1));
    return path.isEmpty() || path == call.path;
}

namespace {

// Walks the JSON tree and returns a changed copy, since Qt's JSON values are copied rather than
// shared with the caller. Only object members have a name to compare, so plain strings inside an
// array stay as they are, while objects inside it are searched.
QJsonValue damagedValue(const QJsonValue& value, const QString& member)
{
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = damagedValue(array[i], member);
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The empty check protects the write to the first character below. An empty string falls
        // to the other branch and comes back unchanged.
        if (it.key() == member && it.value().isString() && !it.value().toString().isEmpty()) {
            QString text = it.value().toString();
            // Two replacement letters are needed so that the text differs in each case: "xyz"
            // becomes "Ayz", while "Abc" becomes "Bbc". The length stays the same.
            text[0] = text[0] == u'A' ? u'B' : u'A';
            it.value() = text;
        } else {
            // A member with the right name but an object or array as its value is searched too, so
            // matches at greater depth are also changed.
            it.value() = damagedValue(it.value(), member);
        }
    }
    return object;
}

} // namespace

QByteArray Fault::damaged(const QByteArray& body) const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that does not parse as JSON, an empty one included, goes back byte for byte.
    if (document.isNull())
        return body;
    const QJsonValue value =
        damagedValue(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), damageMember);
    // The body is written anew in compact form, so its spacing and length can change even where no
    // member matched.
    return (value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray()))
        .toJson(QJsonDocument::Compact);
}

// Only references are kept, so the six objects must outlive this one.
Control::Control(ServiceClock& clock, Auth& auth, Collaboration& collaboration, Encryption& encryption,
                 Documents& documents, Live& live)
    : m_clock(clock)
    , m_auth(auth)
    , m_collaboration(collaboration)
    , m_encryption(encryption)
    , m_documents(documents)
    , m_live(live)
{}

// The handlers capture this object, so it must stay alive and in place for as long as the router
// can call them. A body that is not a JSON object reads as an empty object, which leaves each
// handler with its defaults.
void Control::addRoutes(Router& router)
{
    router.add("POST", QStringLiteral("/__control/faults"), [this](const Call& c, auto&) { return addFault(c); });
    router.add("DELETE", QStringLiteral("/__control/faults"), [this](const Call&, auto&) {
        m_faults.clear();
        return Answer::noContent();
    });
    router.add("GET", QStringLiteral("/__control/log"),
               [this](const Call&, auto&) { return Answer::json(200, m_log); });
    router.add("DELETE", QStringLiteral("/__control/log"), [this](const Call&, auto&) {
        m_log = {};
        return Answer::noContent();
    });
    router.add("GET", QStringLiteral("/__control/clock"), [this](const Call&, auto&) {
        return Answer::json(200, QJsonObject{{QStringLiteral("nowMs"), double(m_clock.nowMs())}});
    });
    router.add("POST", QStringLiteral("/__control/clock"), [this](const Call& call, auto&) {
        const QJsonObject body = QJsonDocument::fromJson(call.body).object();
        // Setting comes before advancing, so a body with nowMs 1000 and advanceMs 500 first sets
        // 1000 and then advances by 500. With neither member the clock is left alone and the
        // answer just reports it.
        if (body.contains(QStringLiteral("nowMs")))
            m_clock.set(qint64(body.value(QStringLiteral("nowMs")).toDouble()));
        if (body.contains(QStringLiteral("advanceMs")))
            m_clock.advance(qint64(body.value(QStringLiteral("advanceMs")).toDouble()));
        return Answer::json(200, QJsonObject{{QStringLiteral("nowMs"), double(m_clock.nowMs())}});
    });
    router.add("POST", QStringLiteral("/__control/device"), [this](const Call& call, auto&) {
        const QJsonObject body = QJsonDocument::fromJson(call.body).object();
        // A missing or non-numeric member falls back to its default, so an empty body passes 600
        // and 5.
        m_auth.setDeviceTiming(body.value(QStringLiteral("expiresIn")).toInt(600),
                               body.value(QStringLiteral("interval")).toInt(5));
        return Answer::noContent();
    });
    router.add("POST", QStringLiteral("/__control/access-requests"), [this](const Call& call, auto&) {
        return m_collaboration.addAccessRequest(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/collaboration/trim"), [this](const Call& call, auto&) {
        return m_collaboration.trimLog(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/encryption-state"), [this](const Call& call, auto&) {
        return m_encryption.setState(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/documents"), [this](const Call& call, auto&) {
        return m_documents.seedDocument(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/folders"), [this](const Call& call, auto&) {
        return m_documents.seedFolder(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/documents/shared"), [this](const Call& call, auto&) {
        return m_documents.markShared(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/documents/revisions"), [this](const Call& call, auto&) {
        return m_documents.revisions(QJsonDocument::fromJson(call.body).object());
    });
    router.add("POST", QStringLiteral("/__control/live/silence"), [this](const Call& call, auto&) {
        const QJsonObject body = QJsonDocument::fromJson(call.body).object();
        // Without the member the value is true, so silencing needs no flag and undoing it needs an
        // explicit false.
        return m_live.silence(body, body.value(QStringLiteral("silent")).toBool(true));
    });
    router.add("POST", QStringLiteral("/__control/live/close"),
               [this](const Call& call, auto&) { return m_live.close(QJsonDocument::fromJson(call.body).object()); });
    router.add("POST", QStringLiteral("/__control/live/send"),
               [this](const Call& call, auto&) { return m_live.send(QJsonDocument::fromJson(call.body).object()); });
    router.add("POST", QStringLiteral("/__control/live/sockets"),
               [this](const Call& call, auto&) { return m_live.sockets(QJsonDocument::fromJson(call.body).object()); });
    router.add("POST", QStringLiteral("/__control/alter"), [this](const Call& call, auto&) {
        return m_documents.alter(QJsonDocument::fromJson(call.body).object());
    });
}

// Faults are tried in the order they were added. When two match the same call, the earlier one
// hides the later until its count is used up.
std::optional<Fault> Control::takeFault(const Call& call)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->matches(call))
            continue;
        // Copied before the count drops, because erasing invalidates the iterator. The copy
        // therefore still shows the count from before this use.
        Fault fault = *it;
        // A fault with count 2 drops to 1 on its first match and stays; the second match brings it
        // to 0 and removes it.
        if (--it->count <= 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

void Control::log(const Call& call)
{
    // Headers are kept as name and value pairs in an array, not as an object, so repeated names
    // and their order survive.
    QJsonArray headers;
    for (const auto& [name, value] : call.headers) {
        // Cookie headers are left out entirely, name included.
        if (name.compare("Cookie", Qt::CaseInsensitive) == 0)
            continue;
        // The scheme tells a test what was sent; the credential after it never leaves the request.
        const QByteArray shown =
            name.compare("Authorization", Qt::CaseInsensitive) == 0 ? value.split(' ').value(0) : value;
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(shown)});
    }
    m_log.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(call.method)},
                             {QStringLiteral("path"), QString::fromLatin1(call.path)},
                             {QStringLiteral("query"), call.query.query(QUrl::FullyEncoded)},
                             {QStringLiteral("headers"), headers}});
}

// Builds the whole fault first and checks the count last, so a refused request leaves the list as
// it was.
Answer Control::addFault(const Call& call)
{
    const QJsonObject json = QJsonDocument::fromJson(call.body).object();
    Fault fault;
    fault.method = json.value(QStringLiteral("method")).toString().toLatin1();
    fault.path = json.value(QStringLiteral("path")).toString().toLatin1();
    fault.count = json.value(QStringLiteral("count")).toInt(1);
    // Presence is tested apart from the value, because an unset status means the request still
    // runs. The same holds for cutBodyAt and dropAfter, where 0 is a real position and differs
    // from not being given.
    if (json.contains(QStringLiteral("status")))
        fault.status = json.value(QStringLiteral("status")).toInt();
    const QJsonObject headers = json.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        fault.headers.append({it.key().toLatin1(), it.value().toString().toLatin1()});
    // Presence decides here as well, so an empty body string replaces the answer's body with
    // nothing, while leaving the member out keeps that body.
    fault.replacesBody = json.contains(QStringLiteral("body"));
    fault.body = json.value(QStringLiteral("body")).toString().toUtf8();
    fault.delayMs = json.value(QStringLiteral("delayMs")).toInt();
    if (json.contains(QStringLiteral("cutBodyAt")))
        fault.cutBodyAt = json.value(QStringLiteral("cutBodyAt")).toInt();
    if (json.contains(QStringLiteral("dropAfter")))
        fault.dropAfter = json.value(QStringLiteral("dropAfter")).toInt();
    fault.closeSocket = json.value(QStringLiteral("closeSocket")).toBool();
    fault.hold = json.value(QStringLiteral("hold")).toBool();
    fault.damageMember = json.value(QStringLiteral("damageMember")).toString();
    // A missing count has already become 1, so only an explicit zero or negative number is
    // refused. Stored faults thus start with at least one use, which the countdown in takeFault
    // relies on.
    if (fault.count < 1)
        return Answer::error(400, QStringLiteral("invalid_request"), QStringLiteral("count must be at least 1."));
    m_faults.push_back(fault);
    return Answer::noContent();
}
