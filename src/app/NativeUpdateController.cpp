/*
 * Creates the software updater for a production configuration, mirrors whether it can check now,
 * and passes its outcomes to analytics. application() supplies a maker that puts the updater
 * together with its network, window and stored check time; the constructor calls that maker only
 * once the configuration has passed. After that the updater answers in two ways: a change of its
 * flag reaches followUpdater() through the event loop, and its delegate calls each end in
 * recordCompleted().
 */
#include "app/NativeUpdateController.h"

#include "app/AppLog.h"
#include "app/NativeUpdateWindow.h"
#include "platform/Defaults.h"
#include "platform/NativeSystemClock.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {

// When the updater last started a check, kept for the next run's schedule.
const QString lastCheckSetting = QString::fromLatin1(NativeUpdateController::lastCheckKey);

} // namespace

std::unique_ptr<NativeUpdateController>
NativeUpdateController::application(AnalyticsService* analytics, const std::optional<NativeUpdateEdges>& edges)
{
    const std::optional<QSslConfiguration> tls = edges ? edges->tls : std::nullopt;
    std::shared_ptr<NativeSharedClock> clock = edges ? edges->clock : nullptr;
    // The maker captures copies of the TLS settings and of the shared clock pointer, so it does
    // not depend on `edges` staying alive.
    return std::make_unique<NativeUpdateController>(
        edges ? edges->information : QuirewellAppInformation::main(), analytics,
        [tls, clock](const QUrl& feedURL, const QString& publicKey, NativeUpdaterDelegate& delegate) {
            auto* network = new QNetworkAccessManager;
            auto* window = new NativeUpdateWindow;
            NativeUpdater::Configuration configuration;
            configuration.feedURL = feedURL;
            configuration.publicKey = publicKey;
            configuration.currentVersion = QCoreApplication::applicationVersion();
            configuration.downloadFolder = QDir(applicationDataFolder()).filePath(QStringLiteral("Updates"));
            configuration.tls = tls;
            configuration.clock = clock ? clock : std::make_shared<NativeSystemClock>();
            // A missing or unreadable time leaves lastCheck untouched instead of passing on an
            // invalid date.
            if (const auto kept = Defaults::standard().stringValue(lastCheckSetting)) {
                const QDateTime last = QDateTime::fromString(*kept, Qt::ISODateWithMs);
                if (last.isValid())
                    configuration.lastCheck = last;
            }
            // Written in UTC and in the same ISO format with milliseconds that the code above
            // parses; the two must change together.
            configuration.checkStarted = [](const QDateTime& at) {
                Defaults::standard().setString(lastCheckSetting, at.toUTC().toString(Qt::ISODateWithMs));
            };
            auto updater = std::make_unique<NativeUpdater>(std::move(configuration), *network, *window, delegate);
            // The updater's network and window go with it, once it has let go of them.
            network->setParent(updater.get());
            // QObject emits destroyed from its own destructor, after the NativeUpdater part has
            // been torn down, so the window outlasts the updater's use of it. A widget cannot be
            // the child of an object that is no widget, hence this connection instead of
            // setParent(). With the window as context, the connection ends if the window goes
            // first.
            QObject::connect(updater.get(), &QObject::destroyed, window, [window] { delete window; });
            return updater;
        });
}

NativeUpdateController::NativeUpdateController(const QuirewellAppInformation& information, AnalyticsService* analytics,
                                               const UpdaterMaker& makeUpdater, QObject* parent)
    : QObject(parent)
    , m_analytics(analytics)
{
    // The dereferences of both texts below rely on this check, which has found each of them
    // present.
    if (!hasProductionConfiguration(information))
        return;
    m_updaterController =
        makeUpdater(QUrl(*information.text(QString::fromLatin1(QuirewellAppInformation::updateFeedURLKey))),
                    *information.text(QString::fromLatin1(QuirewellAppInformation::updatePublicKeyKey)), *this);
    if (!m_updaterController)
        return;
    // The flag is read afresh on the main thread at each change, and once from the start.
    connect(m_updaterController.get(), &NativeUpdater::canCheckForUpdatesChanged, this,
            &NativeUpdateController::followUpdater, Qt::QueuedConnection);
    // Queued, so the first reading happens after the constructor has returned and its caller could
    // connect to the signal. Until then the flag is false and checkForUpdates() does nothing.
    QMetaObject::invokeMethod(this, &NativeUpdateController::followUpdater, Qt::QueuedConnection);
}

NativeUpdateController::~NativeUpdateController() = default;

bool NativeUpdateController::hasProductionConfiguration(const QuirewellAppInformation& information)
{
    if (information.environment() != BuildEnvironment::Production)
        return false;
    const auto feed = information.text(QString::fromLatin1(QuirewellAppInformation::updateFeedURLKey));
    if (!feed)
        return false;
    const QUrl url(*feed, QUrl::StrictMode);
    // The scheme as written, lower case: QUrl would accept other cases.
    if (!url.isValid() || url.scheme().isEmpty() || !feed->startsWith(QLatin1StringView("https:")))
        return false;
    const auto key = information.text(QString::fromLatin1(QuirewellAppInformation::updatePublicKeyKey));
    return key && !key->isEmpty();
}

void NativeUpdateController::checkForUpdates()
{
    if (!m_updaterController || !m_canCheckForUpdates)
        return;
    m_updaterController->checkForUpdates();
}

// Reads the updater's current flag rather than a value sent with the signal, so several queued
// notices settle on the latest state and only a real change is announced.
void NativeUpdateController::followUpdater()
{
    const bool canCheck = m_updaterController && m_updaterController->canCheckForUpdates();
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

// Each delegate call adds an event of its own. The event carries only the fixed result word;
// reasons, paths and error texts go to the log alone.
void NativeUpdateController::recordCompleted(const QString& result)
{
    if (m_analytics)
        m_analytics->capture(QStringLiteral("update_completed"),
                             {{QStringLiteral("result"), NativeAnalyticsValue::member(result)}});
}

void NativeUpdateController::updaterDidFindValidUpdate(const NativeUpdateFeed&)
{
    recordCompleted(QStringLiteral("available"));
}

void NativeUpdateController::updaterDidNotFindUpdate(const QString& reason)
{
    qCInfo(lcApp) << "no update:" << reason;
    recordCompleted(QStringLiteral("up_to_date"));
}

void NativeUpdateController::updaterDidDownloadUpdate(const NativeUpdateFeed&, const QString& path)
{
    qCInfo(lcApp) << "update saved at" << path;
    recordCompleted(QStringLiteral("downloaded"));
}

void NativeUpdateController::updaterDidAbort(const QString& error)
{
    qCWarning(lcApp) << "update failed:" << error;
    recordCompleted(QStringLiteral("failed"));
}
