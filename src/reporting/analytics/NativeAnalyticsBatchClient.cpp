/*
 * Collects events under one lock and sends them as JSON batches, one post at a time. A full batch
 * or the timer leads to a post, which takes events off the front of the queue while locked and
 * does its network work unlocked. The reply handler clears the posting flag, puts events back
 * where a retry may help, and goes straight on after a success if another full batch waits.
 * Nothing is captured before setup or while opted out.
 */
#include "reporting/analytics/NativeAnalyticsBatchClient.h"

#include "platform/JsonWriter.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString anonymousId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Strings stay strings and everything else becomes a whole number, so true is sent as 1 and a
// value with no numeric conversion as 0.
JSONValue json(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return value.toLongLong();
}

} // namespace

NativeAnalyticsBatchClient::NativeAnalyticsBatchClient(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_distinctId(anonymousId())
    , m_network(network ? network : new QNetworkAccessManager(this))
{
    m_timer.setInterval(flushIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NativeAnalyticsBatchClient::flush);
}

NativeAnalyticsBatchClient::~NativeAnalyticsBatchClient() = default;

void NativeAnalyticsBatchClient::setup(const Configuration& configuration)
{
    {
        const QMutexLocker locker(&m_lock);
        m_configuration = configuration;
        m_setUp = true;
    }
    // A QTimer must be started from its own thread, so the call is queued there when setup runs on
    // another one.
    QMetaObject::invokeMethod(&m_timer, qOverload<>(&QTimer::start));
}

void NativeAnalyticsBatchClient::optIn()
{
    const QMutexLocker locker(&m_lock);
    m_configuration.optOut = false;
}

void NativeAnalyticsBatchClient::optOut()
{
    const QMutexLocker locker(&m_lock);
    m_configuration.optOut = true;
    // A batch already being posted is not recalled, but the reply handler does not put it back
    // while opted out.
    m_queue.clear();
}

void NativeAnalyticsBatchClient::reset()
{
    const QMutexLocker locker(&m_lock);
    m_distinctId = anonymousId();
}

void NativeAnalyticsBatchClient::identify(const QString& userId)
{
    const QMutexLocker locker(&m_lock);
    if (m_configuration.optOut || userId.isEmpty())
        return;
    m_distinctId = userId;
}

void NativeAnalyticsBatchClient::capture(const QString& event, const QVariantMap& properties)
{
    bool full = false;
    {
        const QMutexLocker locker(&m_lock);
        if (!m_setUp || m_configuration.optOut)
            return;
        // The id is copied into the event, so a later identify or reset does not change events
        // already waiting.
        m_queue.append({event, properties, m_distinctId, QDateTime::currentDateTimeUtc()});
        // The limit is at least one, so the event just added survives even a configured size of
        // zero.
        while (m_queue.size() > qMax(1, m_configuration.maxQueueSize))
            m_queue.removeFirst();
        full = m_queue.size() >= batchSize;
    }
    if (full)
        QMetaObject::invokeMethod(this, &NativeAnalyticsBatchClient::flush, Qt::QueuedConnection);
}

void NativeAnalyticsBatchClient::flush()
{
    post();
}

int NativeAnalyticsBatchClient::queued() const
{
    const QMutexLocker locker(&m_lock);
    return int(m_queue.size());
}

bool NativeAnalyticsBatchClient::isPosting() const
{
    const QMutexLocker locker(&m_lock);
    return m_posting;
}

QString NativeAnalyticsBatchClient::distinctId() const
{
    const QMutexLocker locker(&m_lock);
    return m_distinctId;
}

bool NativeAnalyticsBatchClient::isAllowedHost(const QUrl& host)
{
    if (!host.isValid() || host.host().isEmpty())
        return false;
    if (host.scheme() == u"https"_s)
        return true;
    return host.scheme() == u"http"_s && (host.host() == u"localhost"_s || QHostAddress(host.host()).isLoopback());
}

QByteArray NativeAnalyticsBatchClient::body(const QList<Event>& batch) const
{
    JSONArray events;
    for (const Event& event : batch) {
        JSONObject properties;
        for (auto it = event.properties.cbegin(); it != event.properties.cend(); ++it)
            properties.insert(it.key(), json(it.value()));
        properties.insert(u"distinct_id"_s, event.distinctId);
        events.append(JSONObject{{u"event"_s, event.name},
                                 {u"properties"_s, properties},
                                 {u"timestamp"_s, event.at.toString(Qt::ISODateWithMs)}});
    }
    JSONObject root{{u"api_key"_s, m_configuration.projectToken}, {u"batch"_s, events}};
    return JsonWriter::write(JSONValue(root), JsonFormat::canonical()).value_or(QByteArray("{}"));
}

void NativeAnalyticsBatchClient::post()
{
    QList<Event> batch;
    QUrl url;
    QByteArray payload;
    {
        QMutexLocker locker(&m_lock);
        if (m_posting)
            return;
        url = QUrl(m_configuration.host);
        if (m_queue.isEmpty() || m_configuration.optOut || !isAllowedHost(url)) {
            // The mutex is not recursive: a directly connected slot that calls queued() would
            // deadlock if the signal were emitted under the lock.
            locker.unlock();
            Q_EMIT finished(false);
            return;
        }
        batch = m_queue.mid(0, batchSize);
        m_queue.remove(0, batch.size());
        m_posting = true;
        // Built while still locked, because body() reads the configuration.
        payload = body(batch);
    }
    // One trailing slash is dropped first, so the host paths "/v1/" and "/v1" both give
    // "/v1/batch".
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + u"/batch"_s);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setTransferTimeout(20'000);
    QNetworkReply* reply = m_network->post(request, payload);
    connect(reply, &QNetworkReply::finished, this, [this, reply, batch] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool sent = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        bool more = false;
        {
            const QMutexLocker locker(&m_lock);
            m_posting = false;
            // A refused batch (4xx) would be refused again; anything else may pass later.
            if (!sent && !(status >= 400 && status <= 499) && !m_configuration.optOut) {
                const qsizetype room = qMax(0, m_configuration.maxQueueSize - int(m_queue.size()));
                // The batch is older than what was captured meanwhile, so it goes in front, and
                // its oldest events give way when room is short. With a limit of 100 and 90
                // waiting, the last 10 of a batch of 20 return.
                m_queue = batch.mid(batch.size() - qMin(room, batch.size())) + m_queue;
            }
            // After a failure the next try waits for the timer, another capture or an explicit
            // flush, which avoids a tight retry loop.
            more = sent && m_queue.size() >= batchSize;
        }
        Q_EMIT finished(sent);
        if (more)
            flush();
    });
}
