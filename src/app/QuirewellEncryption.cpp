#include "app/QuirewellEncryption.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellAnalytics.h"
#include "crypto_screens/NativePairingNoticePresenter.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QGuiApplication>

QuirewellEncryption::QuirewellEncryption(QuirewellAccount& account, QuirewellAnalytics* analytics,
                                         NativeIdentityRequests* identities, NativeSupportLog* supportLog,
                                         NativeCloudNotifications* notifications,
                                         std::shared_ptr<NativeKeychain> keychain)
    : m_account(account)
    , m_analytics(analytics)
    , m_identities(identities)
    , m_supportLog(supportLog)
    , m_notifications(notifications)
    , m_keychain(std::move(keychain))
{}

QuirewellEncryption::~QuirewellEncryption() = default;

NativeEncryptionController& QuirewellEncryption::controller()
{
    if (!m_controller) {
        m_clock = std::make_unique<NativeSystemClock>();
        auto services = NativeEncryptionController::standard(m_account.controller(), m_clock.get(),
                                                             {m_supportLog, m_notifications}, m_keychain);
        services.isApplicationActive = [] { return !qGuiApp || qGuiApp->applicationState() == Qt::ApplicationActive; };
        // Setup, unlock, pairing and the older scripts report through the application's analytics, their
        // failures named by the analytics area's categories.
        if (QuirewellAnalytics* analytics = m_analytics)
            services.hooks.capture = [analytics](const QString& event, const QMap<QString, QString>& properties) {
                analytics->capture(event, properties);
            };
        services.hooks.failureCategory = &QuirewellAnalytics::failureCategory;
        m_controller = std::make_unique<NativeEncryptionController>(std::move(services));
        // A publish the service finds invalid is tried again once, when this controller's key changed.
        if (m_identities)
            m_identities->setDefaultRecheck(NativeIdentityRequests::encryptionRecheck(m_controller.get()));
        if (qGuiApp)
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_controller->refresh();
            });
        // A sign-in ends with the service's answer to a poll, often seconds after the writer came back from the
        // browser: the status follows the account then, not only at the next activation.
        connect(&m_account.controller(), &NativeAccessController::signedInAccountChanged, this,
                [this] { m_controller->refresh(); });
    }
    return *m_controller;
}

void QuirewellEncryption::startPresenter()
{
    if (!m_presenter)
        m_presenter = std::make_unique<NativePairingNoticePresenter>();
    m_presenter->start(&controller());
    controller().refresh();
}
