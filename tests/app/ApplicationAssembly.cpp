#include "ApplicationAssembly.h"

#include "FakeSystemConditions.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellAnalytics.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellOpenRequest.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "platform/Defaults.h"
#include "platform/JSONValue.h"
#include "platform/QuirewellAppInformation.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/NativeKeychain.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "service/encryption/NativeEncryptionController.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QDesktopServices>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The transport as the capture point drives it: what is captured is kept; nothing leaves the process.
class RecordingClient final : public NativeAnalyticsClient {
public:
    explicit RecordingClient(std::shared_ptr<RecordingAnalyticsTransport> transport)
        : m_transport(std::move(transport))
    {}

    void setup(const Configuration& configuration) override { m_optedOut = configuration.optOut; }
    void optIn() override { m_optedOut = false; }
    void optOut() override { m_optedOut = true; }
    void reset() override {}
    void identify(const QString&) override {}
    void capture(const QString& event, const QVariantMap& properties) override
    {
        if (!m_optedOut)
            m_transport->record(event, properties);
    }

private:
    std::shared_ptr<RecordingAnalyticsTransport> m_transport;
    bool m_optedOut = true;
};

ApplicationAssembly* currentAssembly = nullptr;

} // namespace

ApplicationAssembly* ApplicationAssembly::current()
{
    return currentAssembly;
}

QList<RecordingAnalyticsTransport::Event> RecordingAnalyticsTransport::events() const
{
    const QMutexLocker locker(&m_lock);
    return m_events;
}

QList<RecordingAnalyticsTransport::Event> RecordingAnalyticsTransport::named(const QString& name) const
{
    QList<Event> found;
    for (const Event& event : events())
        if (event.name == name)
            found.append(event);
    return found;
}

void RecordingAnalyticsTransport::clear()
{
    const QMutexLocker locker(&m_lock);
    m_events.clear();
}

void RecordingAnalyticsTransport::record(const QString& name, const QVariantMap& properties)
{
    const QMutexLocker locker(&m_lock);
    m_events.append({name, properties});
}

ApplicationAssembly::ApplicationAssembly(Edges edges)
    : m_edges(edges)
    , m_analytics(std::make_shared<RecordingAnalyticsTransport>())
    , m_keyring(std::make_shared<MemoryKeychain>())
    , m_memoryPressure(std::make_shared<FakeMemoryPressureSource>())
    , m_systemWake(std::make_shared<FakeSystemWakeSource>())
{
    currentAssembly = this;
    NativeSystemConditions::setMemoryPressure(m_memoryPressure);
    NativeSystemConditions::setWake(m_systemWake);
    // The service's address: every client of the application reads it from the environment.
    qputenv("QUIREWELL_API_URL",
            (m_edges.service ? m_edges.service->baseUrl() : QUrl(u"http://127.0.0.1:9"_s)).toString().toUtf8());
    if (m_edges.service && m_edges.signedInAs) {
        const ReferenceService::Account account = m_edges.service->signIn(*m_edges.signedInAs);
        m_userId = account.userId;
        m_token = account.token;
        m_keyring->items.insert(MemoryKeychain::key(NativeCloudCredentialStore::service(), u"session"_s),
                                m_token.toUtf8());
    }
    // The identity an earlier launch kept goes with the session it was fetched for: in a fresh keyring that
    // is this assembly's writer or nobody. One another service's writer left in the home folder would sign
    // the launch in as that writer, whose keys this keyring does not hold.
    NativeAccountIdentityStore identity(NativeAccountIdentityStore::defaultPath(), nullptr,
                                        [] { return QDateTime::currentDateTimeUtc(); });
    if (const auto kept = identity.kept(); kept && *kept && (m_userId.isEmpty() || (*kept)->userId != m_userId))
        identity.forget();
    if (m_edges.service && m_edges.signedInAs && m_edges.accountKeySeed) {
        const auto key = NativeEncryptionKeys::make(accountKeyBytes(*m_edges.accountKeySeed, m_userId));
        if (!key)
            qFatal("the seed made no account key");
        // The recovery method's wrap is never opened: the keyring holds the key.
        const QJsonObject method{{u"kind"_s, u"recovery-key"_s}, {u"wrapped"_s, u"d3JhcHBlZA"_s}};
        const QString keyId = E2EEBytes::base64URL(NativeEncryptionKeys::id(**key));
        const int enrolled = m_edges.service
                                 ->sendJson("POST", "/api/encryption/account",
                                            {{u"amkId"_s, keyId},
                                             {u"amkCheck"_s, E2EEBytes::base64URL(NativeEncryptionKeys::check(**key))},
                                             {u"method"_s, method}},
                                            m_token)
                                 .status;
        // An earlier launch of this writer at this service set it up with the same key: a later launch finds it so.
        const auto setUpBefore = [&] {
            const QJsonObject account =
                m_edges.service
                    ->send("GET", "/api/encryption/account", {}, {{"Authorization", "Bearer " + m_token.toUtf8()}})
                    .json()
                    .value(u"account"_s)
                    .toObject();
            return account.value(u"amkId"_s).toString() == keyId;
        };
        if (enrolled != 201 && !(enrolled == 409 && setUpBefore()))
            qFatal("the service did not set up encryption for the account: %d", enrolled);
        // As an earlier launch left it, in the keyring; the application's keychain reads it afresh.
        NativeEncryptionKeys::store(NativeKeychain::make(m_keyring), NativeCloudCredentialStore::service(), **key,
                                    m_userId, false);
    }
    QDesktopServices::setUrlHandler(u"http"_s, this, "openInBrowser");
    QDesktopServices::setUrlHandler(u"https"_s, this, "openInBrowser");
    // The writer's stored consent, which the application's assembly reads when it is made.
    Defaults::standard().setBool(QString::fromLatin1(NativeAnalyticsPreferences::key), m_edges.analyticsConsent);
}

QByteArray ApplicationAssembly::accountKeyBytes(quint32 seed, const QString& userId)
{
    return QCryptographicHash::hash(QByteArray(QByteArray::number(seed) + '/' + userId.toUtf8()),
                                    QCryptographicHash::Sha256);
}

ApplicationAssembly::~ApplicationAssembly()
{
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (currentAssembly == this)
        currentAssembly = nullptr;
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    NativeSystemConditions::setMemoryPressure(nullptr);
    NativeSystemConditions::setWake(nullptr);
}

QuirewellApp& ApplicationAssembly::app()
{
    if (!m_app) {
        m_app = std::make_unique<QuirewellApp>(
            [this] { ++m_quitRequests; },
            QuirewellAppEdges{.cloudClock = m_edges.cloudClock, .updates = m_edges.updates, .keyring = m_keyring});
        // A development build carries no analytics token: the build's token is an edge too. The launch's own
        // configuration then finds analytics configured already.
        NativeAnalyticsCapture& capture = m_app->assembly().analytics().capturePoint();
        capture.setConsent(m_edges.analyticsConsent);
        capture.setClientMaker([transport = m_analytics] { return std::make_unique<RecordingClient>(transport); });
        JSONObject information;
        information.insert(QString::fromLatin1(NativeAnalyticsCapture::projectTokenKey), JSONValue(u"test-token"_s));
        capture.configure(QuirewellAppInformation(information), m_edges.analyticsConsent);
    }
    return *m_app;
}

QuirewellApp& ApplicationAssembly::launch()
{
    QuirewellApp& application = app();
    application.launch({});
    return application;
}

bool ApplicationAssembly::setUpEncryption()
{
    using Kind = NativeEncryptionController::Status::Kind;
    // Signed in at launch or later (through the browser's sign-in): the account is the one signed in.
    if (!m_edges.service)
        return false;
    QuirewellAccount& account = app().assembly().account();
    NativeAccessController& access = account.controller();
    if (!QTest::qWaitFor([&] { return access.hasCompletedInitialRestore() && account.isSignedIn(); }, 20000))
        return false;
    NativeEncryptionController& encryption = app().assembly().encryption().controller();
    // A refresh asked for while one runs only has that one run again: the status settles afterwards.
    encryption.refresh();
    if (!QTest::qWaitFor([&] { return encryption.status().is(Kind::needsSetup); }, 20000))
        return false;
    encryption.prepareRecoveryKey();
    if (!waitForTask(encryption.confirmRecoveryKey(encryption.setupStage().recoveryKey.right(4))))
        return false;
    encryption.dismissSheet();
    return encryption.status().is(Kind::unlocked);
}
