#include "app/QuirewellAppDelegate.h"

#include "app/AppLog.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "app/NativeCrashReporting.h"
#include "app/NativeLaunchSession.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/NativeSharedLink.h"
#include "app/QuirewellApplicationHost.h"

#include <QDir>
#include <QFileInfo>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace {

constexpr double flushTimeLimitSeconds = 3.0;

// A link through the application's own scheme stands for the service's https link.
QUrl serviceLink(QUrl url)
{
    if (url.scheme().compare(QLatin1StringView(QuirewellAppDelegate::urlScheme), Qt::CaseInsensitive) == 0)
        url.setScheme(QStringLiteral("https"));
    return url;
}

} // namespace

QuirewellAppDelegate::QuirewellAppDelegate(const QuirewellServices& services, QuirewellApplicationHost& host,
                                           QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_host(host)
{}

QuirewellAppDelegate::~QuirewellAppDelegate()
{
    if (m_windowVisibilityObserver)
        disconnect(*m_windowVisibilityObserver);
}

// ---- Launch

void QuirewellAppDelegate::applicationDidFinishLaunching()
{
    if (m_services.crashReporting)
        m_services.crashReporting->start();
    if (m_services.watchdog)
        m_services.watchdog->during(NativeMainOperation::launch, [this] { finishLaunching(); });
    else
        finishLaunching();
}

void QuirewellAppDelegate::finishLaunching()
{
    const QuirewellServices& s = m_services;
    if (s.account)
        s.account->prefetchKeychain(s.account->credentialService(), {QStringLiteral("session")});
    if (s.writingStats)
        s.writingStats->warmUp();
    if (s.networkStatus)
        s.networkStatus->startMonitor();
    if (s.analytics) {
        s.analytics->configure(s.analytics->consent());
        // The event vocabulary gives "app_opened" no property of its own.
        s.analytics->capture(QStringLiteral("app_opened"), {});
    }
    // An application here is always an ordinary one with windows and a menu bar: there is no
    // activation policy to set.
    if (s.recovery)
        s.recovery->startCoordinator();
    if (s.pairingNotices)
        s.pairingNotices->startPresenter();
    if (s.listen) {
        AccountService* account = s.account;
        NativeAccessController* access = account ? account->accessController() : nullptr;
        // The opt-in is the process's and outlives a delegate (tests make several): once this delegate
        // is gone its account service may be too.
        const std::weak_ptr<int> alive = m_alive;
        const auto token = [account, access, alive]() -> std::optional<QString> {
            if (!account || alive.expired())
                return std::nullopt;
            // Signed out after the launch restore means no session, also while the keyring item is still
            // being deleted: the refresh that a sign-out starts must not use the old token.
            if (access && access->hasCompletedInitialRestore() && !access->signedInAccount())
                return std::nullopt;
            return account->loadSessionToken();
        };
        s.listen->followAccount(token, [] { return QDateTime::currentDateTimeUtc(); });
        s.listen->observeAccount(access);
    }
    if (s.cloudSync)
        s.cloudSync->start();
    if (s.account) {
        SharedSessionService* shared = s.sharedSession;
        CloudSyncService* cloud = s.cloudSync;
        s.account->setBeforeSignOut([shared, cloud](const QString& userId) {
            QFuture<void> sharedDone = shared ? shared->beginSignOut(userId) : QtFuture::makeReadyFuture();
            if (!cloud)
                return sharedDone;
            // The private cloud scripts' windows close once their changes are in the outbox, beside the
            // shared scripts' sign-out; the account is forgotten after both.
            QCoro::Task<void> closing = cloud->closeCloudScriptsBeforeSignOut();
            if (closing.isReady())
                return sharedDone;
            auto both = std::make_shared<QPromise<void>>();
            both->start();
            QFuture<void> done = both->future();
            [](QCoro::Task<void> closing, QFuture<void> sharedDone,
               std::shared_ptr<QPromise<void>> both) -> QCoro::Task<void> {
                co_await std::move(closing);
                co_await sharedDone;
                both->finish();
            }(std::move(closing), std::move(sharedDone), both);
            return done;
        });
    }
    if (m_windowVisibilityObserver)
        disconnect(*m_windowVisibilityObserver);
    if (!qGuiApp)
        return;
    m_windowVisibilityObserver = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        QMetaObject::invokeMethod(this, &QuirewellAppDelegate::windowBecameKey, Qt::QueuedConnection);
    });
}

void QuirewellAppDelegate::windowBecameKey()
{
    if (m_services.launchSession && m_services.launchSession->suppressesAutomaticLibrary())
        m_host.hideLibraryWindow();
}

// ---- Quit

QuirewellAppDelegate::TerminateReply QuirewellAppDelegate::applicationShouldTerminate()
{
    if (m_services.documents)
        m_services.documents->sealCloudChanges();
    CloudSyncService* cloud = m_services.cloudSync;
    if (!cloud)
        return TerminateReply::now;
    // The count in memory predates the changes just handed over, so it cannot say nothing waits: the
    // quit waits for a fresh count (at once when it is 0 and no shared window is open).
    finishDeferredTermination();
    return TerminateReply::later;
}

QCoro::Task<void> QuirewellAppDelegate::finishDeferredTermination()
{
    // The delegate lives until the process ends; the checks only keep a torn-down one (in tests)
    // from being touched.
    const QPointer self(this);
    CloudSyncService* cloud = m_services.cloudSync;

    const bool mustFlush = co_await cloud->mustFlushBeforeQuitting();
    if (!self)
        co_return;
    if (!mustFlush) {
        m_host.replyToApplicationShouldTerminate(true);
        co_return;
    }
    const bool ask = co_await cloud->sharedWindowsAskBeforeQuitting();
    if (!self)
        co_return;
    if (ask) {
        const bool close = co_await m_host.askCloseLosingSharedChanges();
        if (!self)
            co_return;
        if (!close) {
            m_host.replyToApplicationShouldTerminate(false);
            co_return;
        }
    }
    co_await cloud->flushBeforeQuitting(flushTimeLimitSeconds);
    if (self)
        m_host.replyToApplicationShouldTerminate(true);
}

void QuirewellAppDelegate::applicationWillTerminate()
{
    if (m_windowVisibilityObserver) {
        disconnect(*m_windowVisibilityObserver);
        m_windowVisibilityObserver.reset();
    }
    // Sessions end first, so that what they queue (a closing version, recovery clean-up, stats) is
    // on disk before the stores are drained.
    if (m_services.documents)
        m_services.documents->endSessions();
    if (m_services.recovery)
        m_services.recovery->flushRecoveryStore();
    if (m_services.writingStats)
        m_services.writingStats->flush();
    if (m_services.recovery)
        m_services.recovery->flushVersionStore();
}

// ---- Opening files and links

void QuirewellAppDelegate::openURLs(const QList<QUrl>& urls)
{
    QStringList files;
    QList<QUrl> links;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
        else
            links.append(url);
    }
    if (!files.isEmpty())
        openFiles(files);
    if (!links.isEmpty())
        openLinks(links);
}

void QuirewellAppDelegate::openFiles(const QStringList& paths, std::function<void(bool)> replied)
{
    if (paths.isEmpty()) {
        if (replied)
            replied(true);
        return;
    }
    if (NativeLaunchSession* launch = m_services.launchSession) {
        launch->setSuppressesAutomaticLibrary(true);
        if (launch->suppressesAutomaticLibrary())
            m_host.hideLibraryWindow();
    }

    struct Request {
        qsizetype remaining;
        bool failed = false;
        std::function<void(bool)> replied;
    };
    const auto request = std::make_shared<Request>(Request{paths.size(), false, std::move(replied)});
    const QPointer self(this);
    const auto finishedOne = [self, request] {
        if (--request->remaining != 0)
            return;
        // Nothing opened: the library is what the writer is left with, as at a launch with nothing to open.
        if (request->failed && self && self->m_services.documents && !self->m_services.documents->hasOpenDocuments())
            self->m_host.showLibrary();
        if (request->replied)
            request->replied(!request->failed);
    };

    for (const QString& path : paths) {
        const QString standardised = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!m_services.documents) {
            qCWarning(lcApp) << "no document controller to open a script with";
            request->failed = true;
            finishedOne();
            continue;
        }
        m_services.documents->open(
            standardised, [self, request, standardised, finishedOne](std::optional<DocumentOpenFailure> failure) {
                if (self) {
                    if (!failure) {
                        if (self->m_services.localLibrary)
                            self->m_services.localLibrary->recordRecent(standardised);
                    } else {
                        request->failed = true;
                        self->reportOpenFailure(*failure, finishedOne);
                        return;
                    }
                }
                finishedOne();
            });
    }
}

QCoro::Task<void> QuirewellAppDelegate::reportOpenFailure(DocumentOpenFailure failure, std::function<void()> finished)
{
    const QPointer self(this);
    if (RecoveryService* recovery = m_services.recovery; recovery && !failure.filePath.isEmpty()) {
        auto finding = recovery->earlierVersionsOfFile(failure.filePath);
        failure.browseEarlierVersions = co_await std::move(finding);
    }
    // The library first, so that the message stands in front of it.
    finished();
    if (self)
        m_host.presentError(failure);
}

QCoro::Task<void> QuirewellAppDelegate::openLinks(QList<QUrl> links)
{
    const QPointer self(this);
    const QUrl apiBase = NativeCloudAPIClient::defaultBaseURL();
    for (const QUrl& link : links) {
        if (!self)
            co_return;
        co_await openLink(serviceLink(link), apiBase);
    }
}

QCoro::Task<void> QuirewellAppDelegate::openLink(QUrl link, QUrl apiBase)
{
    const QPointer self(this);
    SharedLibraryService* library = m_services.sharedLibrary;
    CloudSyncService* cloud = m_services.cloudSync;

    const std::optional<QString> id = NativeSharedLink::documentId(link, apiBase);
    if (id && library && cloud && library->hasLibrary()) {
        std::optional<NativeSharedLibraryRow> row = library->row(*id);
        if (!row) {
            co_await library->refreshNow();
            if (!self)
                co_return;
            if (library->hasLibrary())
                row = library->row(*id);
        }
        if (row && row->id == *id && !row->deletedAt) {
            const bool opened = co_await cloud->openShared(*row);
            if (opened || !self)
                co_return;
        }
    }
    handToSystem(link);
}

void QuirewellAppDelegate::handToSystem(const QUrl& url)
{
    // Only web links leave the application: handing on its own scheme would come straight back, and
    // file or other links from outside must not reach whatever the system would open them with.
    if (!isBrowserLink(url)) {
        qCWarning(lcApp) << "not opening a link with the scheme" << url.scheme();
        return;
    }
    m_host.openInBrowser(url);
}

bool QuirewellAppDelegate::isBrowserLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
        && !url.host().isEmpty();
}

bool QuirewellAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        m_host.showLibrary();
    return true;
}
