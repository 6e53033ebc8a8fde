/*
 * Builds the account controller from the options, then passes the shell's account calls on to it,
 * to the credential store or to the keyring. The constructor does most of the work: it falls back
 * to defaults for the clock, the base URL, the identity file and the browser, turns the optional
 * helpers into hooks, and makes the controller last from all of these. Closures keep the options'
 * bare pointers, so the objects behind them have to outlive the controller.
 */
#include "app/QuirewellAccount.h"

#include "app/QuirewellAnalytics.h"

#include "shared_keys/NativeSafetyCodeCache.h"
#include "listen/ListenWindowTools.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/NativeCloudAccessAPI.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "platform/NativeDesktopBrowser.h"
#include "platform/NativeSharedClock.h"
#include "platform/NativeSystemClock.h"

#include <QGuiApplication>
#include <QPointer>

QuirewellAccount::QuirewellAccount(Options options, QObject* parent)
    : QObject(parent)
    , m_keychain(std::move(options.keychain))
    , m_credentials(std::make_shared<NativeCloudCredentialStore>(m_keychain))
{
    NativeSharedClock* clock = options.clock;
    if (!clock) {
        // Declared before m_controller and so destroyed after it: the controller and the identity
        // store's closure hold this clock as a bare pointer.
        m_ownClock = std::make_unique<NativeSystemClock>();
        clock = m_ownClock.get();
    }
    NativeCloudAPIClient client({options.supportLog, options.notifications});
    if (!options.baseURL.isEmpty())
        client.baseURL = options.baseURL;
    auto api = std::make_shared<NativeCloudAccessAPI>(client);
    auto identity = std::make_shared<NativeAccountIdentityStore>(
        options.identityPath.isEmpty() ? NativeAccountIdentityStore::defaultPath() : options.identityPath, api,
        [clock] { return clock->now(); });
    // The desktop's opener tells only later whether a browser took the page; the waiting views learn it then.
    auto openBrowser = options.openBrowser ? options.openBrowser : [this](const QUrl& url) {
        return NativeDesktopBrowser::open(url, [account = QPointer<QuirewellAccount>(this), url](bool opened) {
            // The answer may come after the account is gone, hence the QPointer. m_controller is
            // tested too, as it stays null until the constructor has made it.
            if (!opened && account && account->m_controller)
                account->m_controller->browserCouldNotOpen(url);
        });
    };
    // Signing out resets the analytics identity, empties Listen's audio cache and forgets safety codes.
    NativeAccessHooks hooks;
    // A helper that was not given leaves its hooks empty.
    if (QuirewellAnalytics* analytics = options.analytics) {
        hooks.capture = [analytics](const QString& event, const QMap<QString, QString>& properties) {
            analytics->capture(event, properties);
        };
        hooks.identify = [analytics](const QString& userId) { analytics->identify(userId); };
        hooks.resetAnalytics = [analytics] { analytics->reset(); };
    }
    hooks.failureCategory = &QuirewellAnalytics::failureCategory;
    if (NativeSafetyCodeCache* codes = options.safetyCodes)
        hooks.forgetSafetyCodes = [codes] { codes->clear(); };
    if (NativeListenAudioCache* audio = options.listenAudio)
        hooks.clearListenAudio = [audio] { ListenWindowTools::clearAudio(*audio); };
    m_controller = std::make_unique<NativeAccessController>(
        NativeAccessController::Services{api, m_credentials, identity, clock, std::move(openBrowser), std::move(hooks),
                                         nullptr},
        true);
    // qGuiApp is null when no application object exists, and there is then nothing to connect to.
    if (options.observesActivation && qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_controller->applicationBecameActive();
        });
    }
}

// Defined here because the header only forward-declares the controller and the clock, and
// unique_ptr needs their complete types to delete them.
QuirewellAccount::~QuirewellAccount() = default;

QString QuirewellAccount::credentialService() const
{
    return NativeCloudCredentialStore::service();
}

void QuirewellAccount::prefetchKeychain(const QString& service, const QStringList& accounts)
{
    m_keychain->prefetch(service, accounts);
}

std::optional<QString> QuirewellAccount::loadSessionToken()
{
    // The outer value says whether the store could be read, the inner one whether it holds a
    // token. Both a failed read and a missing token come back as nullopt, so a caller cannot tell
    // them apart.
    const auto token = m_credentials->loadSessionToken();
    return token ? *token : std::nullopt;
}

void QuirewellAccount::setBeforeSignOut(std::function<QFuture<void>(const QString& userId)> hook)
{
    m_controller->setBeforeSignOut(std::move(hook));
}

bool QuirewellAccount::isSignedIn() const
{
    return m_controller->signedInAccount().has_value();
}
