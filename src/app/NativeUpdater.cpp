/*
 * Carries one update check from feed to saved package as a chain of callbacks: the feed is fetched
 * and judged, the writer's answer starts the download, a pool thread verifies and writes the
 * package, and the main thread reports the result. m_sessionActive spans the whole chain, so each
 * way out has to reach setSessionActive(false), directly or through the closure handed to the
 * driver. m_reply is the transfer the destructor has to stop. A timer on the shared clock starts
 * the updater's own checks through the same chain, and m_quiet then decides whether an outcome is
 * shown.
 */
#include "app/NativeUpdater.h"

#include "app/AppLog.h"
#include "app/NativeUpdateFeed.h"
#include "app/NativeUpdateUserDriver.h"
#include "platform/Base64.h"
#include "platform/Ed25519.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

// Marks a reply stopped for carrying more than it may.
constexpr auto tooLargeProperty = "quirewellTooLarge";
// Marks a reply the writer cancelled, so that packageArrived can tell it from one stopped for its
// size or by the network: all of them end in finished.
constexpr auto cancelledProperty = "quirewellCancelled";
// Inactivity after which a transfer is given up.
constexpr int transferTimeoutMs = 30'000;

const QString feedUnavailable = QStringLiteral("The update information could not be loaded. Please try again later.");
const QString feedUnsigned =
    QStringLiteral("The update information is not signed with Quirewell's update key, so it was discarded.");
const QString feedUnreadable = QStringLiteral("The update information could not be read.");
const QString packageUnavailable = QStringLiteral("The update could not be downloaded. Please try again later.");
// Also told when the package has the wrong length, and read on the pool thread as well as the main
// one.
const QString packageUnsigned =
    QStringLiteral("The downloaded update is not signed with Quirewell's update key, so it was discarded.");

// Why a finished reply brought nothing usable, or nothing when it holds the whole answer.
std::optional<QString> transferProblem(QNetworkReply& reply)
{
    // Asked before error(): an aborted reply reports a cancelled operation, which would hide the
    // real cause.
    if (reply.property(tooLargeProperty).toBool())
        return QStringLiteral("answer too large");
    if (reply.error() != QNetworkReply::NoError)
        return reply.errorString();
    // After redirects this is the last address, so the test covers where the body came from. The
    // redirect policy bars a step from https down to http, but not a first address that is http
    // already.
    if (reply.url().scheme() != QLatin1StringView("https"))
        return QStringLiteral("answer not over https");
    // A reply without the attribute gives 0 and is turned down too, as is a partial answer (206).
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return QStringLiteral("HTTP status %1").arg(status);
    return std::nullopt;
}

} // namespace

NativeUpdater::NativeUpdater(Configuration configuration, QNetworkAccessManager& network,
                             NativeUpdateUserDriver& driver, NativeUpdaterDelegate& delegate, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_network(network)
    , m_driver(driver)
    , m_delegate(delegate)
    , m_lastCheck(m_configuration.lastCheck)
{
    // m_timer is still null here, which is how scheduleNextCheck knows to apply the delay of a
    // first check.
    scheduleNextCheck();
}

NativeUpdater::~NativeUpdater()
{
    if (m_timer)
        m_timer->cancel();
    if (m_reply) {
        // Disconnected first, because abort() emits finished and would call back into an updater
        // that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NativeUpdater::checkForUpdates()
{
    if (m_sessionActive)
        return;
    startCheck(false);
}

void NativeUpdater::startCheck(bool scheduled)
{
    setSessionActive(true);
    m_quiet = scheduled;
    if (m_configuration.clock) {
        // The day counts from the start of a check, whatever comes of it, so a failed one is not
        // repeated early. Set before scheduleNextCheck, which computes from it.
        m_lastCheck = m_configuration.clock->now();
        if (m_configuration.checkStarted)
            m_configuration.checkStarted(*m_lastCheck);
        scheduleNextCheck();
    }
    QNetworkReply* reply = get(m_configuration.feedURL, NativeUpdateFeed::maxFeedSize);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
}

void NativeUpdater::scheduleNextCheck()
{
    const std::shared_ptr<NativeSharedClock>& clock = m_configuration.clock;
    if (!clock)
        return;
    // At the start, a last check 30 hours ago is overdue and is raised to now plus 60 seconds; one
    // 5 hours ago falls due in 19 hours; one dated 3 days ahead would fall due in 4 days and is
    // cut to 24 hours.
    const QDateTime now = clock->now();
    // A day after the last check, and never sooner than a minute after the start.
    const QDateTime earliest = m_timer ? now : now.addSecs(qint64(firstCheckDelay));
    // A last check in the future (the clock was set back) waits a day from now, no longer.
    scheduleCheckAt(std::clamp(m_lastCheck ? m_lastCheck->addSecs(qint64(checkInterval)) : earliest, earliest,
                               now.addSecs(qint64(checkInterval))));
}

void NativeUpdater::scheduleCheckAt(const QDateTime& due)
{
    if (m_timer)
        m_timer->cancel();
    m_nextCheck = due;
    const QDateTime now = m_configuration.clock->now();
    // The delay is in seconds, so 90,500 ms becomes 90.5. The callback only posts, so that `self`
    // is tested and used on the main thread.
    m_timer = m_configuration.clock->after(double(now.msecsTo(due)) / 1000.0, [self = QPointer(this)] {
        MainThread::post([self] {
            if (self)
                self->scheduledCheckDue();
        });
    });
}

void NativeUpdater::scheduledCheckDue()
{
    const QDateTime now = m_configuration.clock->now();
    // The writer still has a check's window open: that check stands for the day's.
    if (m_sessionActive) {
        // Not scheduleNextCheck: the open session's start is about a day old by now, so the due
        // time would come out as now and the timer would fire again and again until the window
        // closes.
        scheduleCheckAt(now.addSecs(qint64(checkInterval)));
        return;
    }
    // A check the writer started since counts from its own start; a timer that fired a little early is set
    // again for what is left.
    if (m_lastCheck && now < m_lastCheck->addSecs(qint64(checkInterval))) {
        scheduleNextCheck();
        return;
    }
    startCheck(true);
}

QNetworkReply* NativeUpdater::get(const QUrl& url, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // A cached feed could hide a newer version.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quirewell/%1").arg(m_configuration.currentVersion));
    if (m_configuration.tls)
        request.setSslConfiguration(*m_configuration.tls);
    QNetworkReply* reply = m_network.get(request);
    reply->setParent(this);
    m_reply = reply;
    // Stopped as soon as it announces or brings more than it may.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, maxBytes](qint64 received, qint64 total) {
        // `total` is -1 while the length is unknown; then only the bytes received count against
        // the limit.
        if (received > maxBytes || total > maxBytes) {
            // Set before abort(), which emits finished and so reaches transferProblem before this
            // call returns.
            reply->setProperty(tooLargeProperty, true);
            reply->abort();
        }
    });
    return reply;
}

void NativeUpdater::feedArrived(QNetworkReply* reply)
{
    // Not deleted at once: the reply is emitting the signal being handled, and its body is still
    // to be read.
    reply->deleteLater();
    m_reply = nullptr;
    if (const auto problem = transferProblem(*reply)) {
        qCWarning(lcApp) << "update feed:" << *problem;
        fail(feedUnavailable);
        return;
    }
    const QByteArray document = reply->readAll();
    const QByteArray publicKey = Base64::decode(m_configuration.publicKey).value_or(QByteArray());
    const auto feed = NativeUpdateFeed::open(document, publicKey);
    if (!feed) {
        qCWarning(lcApp) << "update feed refused:" << feed.error().detail;
        fail(feed.error().kind == NativeUpdateFeed::Error::Kind::signature ? feedUnsigned : feedUnreadable);
        return;
    }
    // A version of this program that isVersion refuses cannot be compared, so no update is offered
    // to it.
    if (!NativeUpdateFeed::isVersion(m_configuration.currentVersion)
        || NativeUpdateFeed::compareVersions(feed->version, m_configuration.currentVersion) <= 0) {
        m_delegate.updaterDidNotFindUpdate(
            QStringLiteral("the newest version is %1, this is %2").arg(feed->version, m_configuration.currentVersion));
        if (m_quiet) {
            setSessionActive(false);
            return;
        }
        m_driver.showUpToDate(m_configuration.currentVersion, [self = QPointer(this)] {
            if (self)
                self->setSessionActive(false);
        });
        return;
    }
    m_delegate.updaterDidFindValidUpdate(*feed);
    // From here the session has a window, so a later failure has to be shown even if the check was
    // a scheduled one: fail() goes by this flag.
    m_quiet = false;
    m_driver.showUpdateFound(*feed, m_configuration.currentVersion,
                             [self = QPointer(this), update = *feed](NativeUpdateUserDriver::Choice choice) {
                                 if (!self)
                                     return;
                                 if (choice == NativeUpdateUserDriver::Choice::download)
                                     self->download(update);
                                 else
                                     self->setSessionActive(false);
                             });
}

void NativeUpdater::download(const NativeUpdateFeed& update)
{
    // The length given in the feed is the most the transfer may bring, and the total of the
    // progress shown, whatever the server announces.
    QNetworkReply* reply = get(update.packageURL, update.packageLength);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, update](qint64 received, qint64) { m_driver.showDownloadProgress(received, update.packageLength); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, update] { packageArrived(reply, update); });
    m_driver.showDownloading(update, [self = QPointer(this), reply = QPointer(reply)] {
        // A cancel that comes after the transfer has finished does nothing; the package goes on to
        // be verified.
        if (!self || !reply || reply->isFinished())
            return;
        reply->setProperty(cancelledProperty, true);
        reply->abort();
    });
}

void NativeUpdater::packageArrived(QNetworkReply* reply, const NativeUpdateFeed& update)
{
    reply->deleteLater();
    m_reply = nullptr;
    // Asked before transferProblem, which would report the writer's own cancel as an error.
    if (reply->property(cancelledProperty).toBool()) {
        // The writer stopped it: not a failure.
        setSessionActive(false);
        return;
    }
    if (const auto problem = transferProblem(*reply)) {
        qCWarning(lcApp) << "update package:" << *problem;
        fail(packageUnavailable);
        return;
    }
    QByteArray package = reply->readAll();
    // A longer body is stopped in get(), so this mainly catches a short one, before the signature
    // is computed over it.
    if (package.size() != update.packageLength) {
        qCWarning(lcApp) << "update package: length" << package.size() << "instead of" << update.packageLength;
        fail(packageUnsigned);
        return;
    }
    // Checking and writing a package of many megabytes is no work for the main thread.
    const QByteArray publicKey = Base64::decode(m_configuration.publicKey).value_or(QByteArray());
    const QString path = QDir(m_configuration.downloadFolder).filePath(update.packageName);
    // The task holds copies of all it uses, since the updater may be gone before it ends; `self`
    // is merely passed through to the main thread.
    QThreadPool::globalInstance()->start(
        [self = QPointer(this), update, path, publicKey, package = std::move(package)] {
            QString failure;
            // Verified before it is written, so a package that fails its signature never reaches
            // the download folder. An empty `failure` stands for success in packageVerified.
            if (!Ed25519::verify(publicKey, package, update.packageSignature)) {
                failure = packageUnsigned;
            } else if (const auto written = writePrivateFile(path, package); !written) {
                failure = QStringLiteral("The update could not be saved. %1").arg(written.error().message());
            }
            MainThread::post([self, update, path, failure] {
                if (self)
                    self->packageVerified(update, path, failure);
            });
        });
}

void NativeUpdater::packageVerified(const NativeUpdateFeed& update, const QString& path, const QString& failure)
{
    if (!failure.isEmpty()) {
        qCWarning(lcApp) << "update package refused:" << failure;
        fail(failure);
        return;
    }
    m_delegate.updaterDidDownloadUpdate(update, path);
    m_driver.showDownloaded(update, path, [self = QPointer(this)] {
        if (self)
            self->setSessionActive(false);
    });
}

void NativeUpdater::fail(const QString& message)
{
    // The delegate hears of quiet failures too; only the window is left out.
    m_delegate.updaterDidAbort(message);
    if (m_quiet) {
        setSessionActive(false);
        return;
    }
    m_driver.showFailure(message, [self = QPointer(this)] {
        if (self)
            self->setSessionActive(false);
    });
}

void NativeUpdater::setSessionActive(bool active)
{
    if (m_sessionActive == active)
        return;
    m_sessionActive = active;
    // Cleared before the signal, since a slot may start the next check at once.
    if (!active)
        m_quiet = false;
    Q_EMIT canCheckForUpdatesChanged(!active);
}
