/*
 * Posts the crashes earlier runs left on disk and the hangs seen in this run, both through post().
 * start() checks the address, installs the handler and stores the options, endpoint and key, which
 * sendPending() then relies on. Breadcrumbs collect under a lock; one that ends a long stall is
 * turned into an event by appHang() and passed to capture(), which adds the collected breadcrumbs.
 * post() counts open requests and emits idle() when the count returns to zero.
 */
#include "reporting/crash/NativeCrashClient.h"

#include "platform/JsonWriter.h"
#include "reporting/crash/NativeCrashEventJson.h"
#include "reporting/crash/NativeCrashHandler.h"
#include "reporting/crash/NativePendingCrash.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

NativeCrashClient::NativeCrashClient(QString pendingFolder, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(pendingFolder))
    , m_network(network ? network : new QNetworkAccessManager(this))
{}

NativeCrashClient::~NativeCrashClient()
{
    if (m_running)
        close();
}

QString NativeCrashClient::defaultPendingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/CrashReports"_s;
}

void NativeCrashClient::discardPending(const QString& folder)
{
    const QString own = NativeCrashHandler::pendingFile();
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u"*"_s + QLatin1StringView(NativeCrashHandler::suffix)}, QDir::Files)) {
        const QString path = dir.filePath(name);
        // The handler builds its path from its folder in the same way, so this text comparison
        // matches when both were given the same folder text.
        if (path != own)
            QFile::remove(path);
    }
}

std::optional<QUrl> NativeCrashClient::endpoint(const QString& dsn)
{
    const QUrl url(dsn, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty())
        return std::nullopt;
    // "localhost" is a name, not an address, so QHostAddress cannot recognise it and it is
    // compared separately.
    const bool loopback = url.host() == u"localhost"_s || QHostAddress(url.host()).isLoopback();
    if (url.scheme() != u"https"_s && !(url.scheme() == u"http"_s && loopback))
        return std::nullopt;
    const QString project = url.path().section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (project.isEmpty())
        return std::nullopt;
    // Built afresh rather than copied, so the key in the user part stays out of the request
    // address; post() sends it in a header.
    QUrl target;
    target.setScheme(url.scheme());
    target.setHost(url.host());
    target.setPort(url.port());
    QString path = url.path();
    // "/42" and "/42/" both lead to "/42/envelope".
    while (path.endsWith(u'/'))
        path.chop(1);
    target.setPath(path + u"/envelope"_s);
    return target;
}

bool NativeCrashClient::start(const NativeCrashOptions& options)
{
    if (m_running)
        return false;
    // Checked before the handler is installed, so a refused address leaves no pending file and no
    // signal handlers behind.
    const std::optional<QUrl> target = endpoint(options.dsn);
    if (!target)
        return false;
    if (!NativeCrashHandler::install(m_folder))
        return false;
    // All of this must be set before sendPending(), which reads the options and posts to the
    // endpoint with the key.
    m_options = options;
    m_endpoint = *target;
    m_key = QUrl(options.dsn).userName();
    m_running = true;
    sendPending();
    return true;
}

bool NativeCrashClient::isRunning() const
{
    return m_running;
}

void NativeCrashClient::close()
{
    if (!m_running)
        return;
    // Also deletes this run's own pending file, so an orderly end leaves nothing for the next
    // start to read. The options and breadcrumbs stay.
    NativeCrashHandler::uninstall();
    m_running = false;
}

void NativeCrashClient::addBreadcrumb(const NativeCrashBreadcrumb& breadcrumb)
{
    // The time is filled in before the hook runs, so the hook sees a complete entry. If it returns
    // nothing, the entry is neither kept nor examined for a hang.
    std::optional<NativeCrashBreadcrumb> kept = breadcrumb;
    if (!kept->timestamp.isValid())
        kept->timestamp = QDateTime::currentDateTimeUtc();
    if (m_options && m_options->beforeBreadcrumb)
        kept = m_options->beforeBreadcrumb(std::move(*kept));
    if (!kept)
        return;
    {
        const QMutexLocker locker(&m_lock);
        m_breadcrumbs.append(*kept);
        // Entries may arrive before the first start(), when there are no options yet to give a
        // limit.
        const int limit = m_options ? m_options->maxBreadcrumbs : 30;
        while (m_breadcrumbs.size() > limit)
            m_breadcrumbs.removeFirst();
    }
    if (std::optional<NativeCrashEvent> hang = appHang(*kept)) {
        // Runs at once on the object's own thread and is queued from any other, because capture()
        // uses the network manager, which belongs to one thread.
        QMetaObject::invokeMethod(this, [this, event = std::move(*hang)] { capture(event); });
    }
}

std::optional<NativeCrashEvent> NativeCrashClient::appHang(const NativeCrashBreadcrumb& breadcrumb) const
{
    if (!m_options || !m_options->enableAppHangTracking || breadcrumb.category != u"app.stall"_s || !breadcrumb.data)
        return std::nullopt;
    const qint64 ms = breadcrumb.data->value(u"ms"_s).toLongLong();
    // The interval is in seconds: with 2, a stall of 1999 ms is ignored and one of 2000 ms is
    // reported. A missing "ms" reads as 0.
    if (Vocabulary::value<NativeStallPhase>(breadcrumb.data->value(u"phase"_s).toString()) != NativeStallPhase::Ended
        || ms < qint64(m_options->appHangTimeoutInterval * 1000))
        return std::nullopt;
    NativeCrashEvent event;
    event.level = u"error"_s;
    NativeCrashException exception;
    exception.type = u"App Hanging"_s;
    exception.value = u"App hanging for at least %1 ms."_s.arg(ms);
    exception.mechanism = NativeCrashMechanism{u"AppHang"_s, true, std::nullopt, {}, std::nullopt, {}};
    event.exceptions = {exception};
    // The stall is already over when its breadcrumb arrives, so the thread carries no stack trace.
    event.threads = {NativeCrashThread{0, u"main"_s, false, std::nullopt}};
    return event;
}

void NativeCrashClient::capture(NativeCrashEvent event)
{
    if (!m_running)
        return;
    if (event.eventId.isEmpty())
        event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    if (!event.timestamp.isValid())
        event.timestamp = QDateTime::currentDateTimeUtc();
    // These three replace whatever the caller put in the event.
    event.release = m_options->releaseName;
    event.environment = m_options->environment;
    event.dist = m_options->dist;
    {
        const QMutexLocker locker(&m_lock);
        event.breadcrumbs = m_breadcrumbs;
    }
    // The hook comes last, so it sees the breadcrumbs, id and release too, and what it returns is
    // what gets sent.
    if (m_options->beforeSend)
        event = m_options->beforeSend(std::move(event));
    post(event, {});
}

void NativeCrashClient::sendPending()
{
    const QString own = NativeCrashHandler::pendingFile();
    const QDir dir(m_folder);
    for (const QFileInfo& info :
         dir.entryInfoList({u"*"_s + QLatin1StringView(NativeCrashHandler::suffix)}, QDir::Files)) {
        const QString path = info.filePath();
        // This run's file is still empty and open for the handler. Without the skip it would be
        // taken for a finished run and deleted, and a later crash would be lost.
        if (path == own)
            continue;
        QFile file(path);
        std::optional<NativePendingCrash> crash;
        // A file over the limit is not read at all; it leaves `crash` empty and is deleted below.
        if (info.size() <= NativePendingCrash::maximumBytes && file.open(QIODevice::ReadOnly))
            crash = NativePendingCrash::read(file.read(NativePendingCrash::maximumBytes));
        file.close();
        if (!crash) {
            // An empty file is a run that ended without crashing; anything else unreadable goes too.
            QFile::remove(path);
            continue;
        }
        // The handler writes no time into its record, so the file's last change is passed as the
        // time of the crash.
        NativeCrashEvent event =
            crash->event(m_options->releaseName, m_options->environment, m_options->dist, info.lastModified().toUTC());
        if (m_options->beforeSend)
            event = m_options->beforeSend(std::move(event));
        // The file is left in place until an answer comes, so a report that could not be delivered
        // is tried again.
        post(event, path);
    }
}

void NativeCrashClient::post(const NativeCrashEvent& event, const QString& deleteWhenAnswered)
{
    const QByteArray body = JsonWriter::write(JSONValue(NativeCrashEventJson::object(event)), JsonFormat::canonical())
                                .value_or(QByteArray("{}"));
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("X-Quirewell-Crash-Auth", "key=" + m_key.toUtf8());
    // A stalled transfer is ended after 20 seconds, so the reply still finishes and the in-flight
    // count still falls.
    request.setTransferTimeout(20'000);
    ++m_inFlight;
    QNetworkReply* reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, deleteWhenAnswered] {
        reply->deleteLater();
        // Any HTTP answer settles the report; without one it waits for the next start.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (answered && !deleteWhenAnswered.isEmpty())
            QFile::remove(deleteWhenAnswered);
        if (--m_inFlight == 0)
            Q_EMIT idle();
    });
}
