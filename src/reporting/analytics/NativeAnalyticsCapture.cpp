/*
 * Filters usage events and passes the accepted ones to a sink or to the client built in
 * configure(). capture() first tests configuration and consent under the lock, then checked() adds
 * the common properties, asks the schema and flattens the values into a QVariantMap. configure()
 * needs a client maker, so setClientMaker() has to come first where the constructor got an empty
 * one.
 */
#include "reporting/analytics/NativeAnalyticsCapture.h"

#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAnalyticsBatchClient.h"
#include "reporting/analytics/NativeAnalyticsSchema.h"

using namespace Qt::StringLiterals;

NativeAnalyticsCapture::NativeAnalyticsCapture(AppInfo appInfo, ClientMaker makeClient)
    : m_appInfo(std::move(appInfo))
    , m_makeClient(std::move(makeClient))
{}

// A sink takes the place of configuration: no maker is set, so configure() returns at once, and
// m_configured stays false unless a maker is supplied later. The info is copied into the callable,
// so it does not depend on the caller's object.
NativeAnalyticsCapture::NativeAnalyticsCapture(const NativeAppInfo& appInfo, bool consent, Sink sink)
    : m_consent(consent)
    , m_appInfo([appInfo] { return appInfo; })
    , m_sink(std::move(sink))
{}

NativeAnalyticsCapture::~NativeAnalyticsCapture() = default;

void NativeAnalyticsCapture::setClientMaker(ClientMaker makeClient)
{
    const QMutexLocker locker(&m_lock);
    if (!m_configured)
        m_makeClient = std::move(makeClient);
}

void NativeAnalyticsCapture::configure(const QuirewellAppInformation& information, bool consent)
{
    const QMutexLocker locker(&m_lock);
    if (m_configured || !m_makeClient)
        return;
    const std::optional<QString> token = information.text(QString::fromLatin1(projectTokenKey));
    if (!token || token->isEmpty())
        return;
    NativeAnalyticsClient::Configuration configuration;
    configuration.projectToken = *token;
    configuration.host = information.text(QString::fromLatin1(hostKey))
                             .value_or(QString::fromLatin1(NativeAnalyticsBatchClient::defaultHost));
    configuration.maxQueueSize = 100;
    // The client starts in the state the writer chose, so no separate optIn() or optOut() follows
    // setup().
    configuration.optOut = !consent;
    m_client = m_makeClient();
    m_client->setup(configuration);
    m_consent = consent;
    // Set only after setup() has returned, so a thread that reads true under the lock finds the
    // client ready.
    m_configured = true;
}

void NativeAnalyticsCapture::setConsent(bool consent)
{
    bool configured = false;
    {
        const QMutexLocker locker(&m_lock);
        m_consent = consent;
        configured = m_configured;
    }
    // Before configuration only the flag changes, and configure() later replaces it with its own
    // argument. With a sink this flag alone opens or closes capture().
    if (!configured)
        return;
    if (consent) {
        m_client->optIn();
    } else {
        m_client->optOut();
        m_client->reset();
    }
}

void NativeAnalyticsCapture::identify(const QString& userId)
{
    bool consent = false;
    {
        const QMutexLocker locker(&m_lock);
        if (!m_configured && !m_sink)
            return;
        consent = m_consent;
    }
    if (consent && !m_sink && !userId.isEmpty() && m_client)
        m_client->identify(userId);
}

void NativeAnalyticsCapture::reset()
{
    bool configured = false;
    {
        const QMutexLocker locker(&m_lock);
        configured = m_configured;
    }
    if (configured)
        m_client->reset();
}

void NativeAnalyticsCapture::capture(const QString& event, const NativeAnalyticsProperties& properties)
{
    {
        const QMutexLocker locker(&m_lock);
        // A sink lifts the need for configuration but not the need for consent.
        if ((!m_configured && !m_sink) || !m_consent)
            return;
    }
    const std::optional<QVariantMap> finished = checked(event, properties);
    if (!finished)
        return;
    if (m_sink)
        m_sink(event, *finished);
    else if (m_client)
        m_client->capture(event, *finished);
}

bool NativeAnalyticsCapture::isConfigured() const
{
    const QMutexLocker locker(&m_lock);
    return m_configured;
}

bool NativeAnalyticsCapture::consent() const
{
    const QMutexLocker locker(&m_lock);
    return m_consent;
}

std::optional<QVariantMap> NativeAnalyticsCapture::checked(const QString& event,
                                                           const NativeAnalyticsProperties& properties) const
{
    const NativeAppInfo info = m_appInfo();
    NativeAnalyticsProperties all = properties;
    all.insert(u"surface"_s, NativeAnalyticsValue::member(u"macos_native"_s));
    all.insert(u"app_environment"_s, NativeAnalyticsValue::member(Vocabulary::text(info.reportedEnvironment())));
    // A version such as "1.2" is left out rather than inserted, because the schema would refuse
    // the whole event for it, while a missing client_version is allowed.
    if (info.version && NativeAnalyticsSchema::isVersion(*info.version))
        all.insert(u"client_version"_s, NativeAnalyticsValue::version(*info.version));
    // The range is the one the schema sets for counts, so an odd build number costs only this
    // property, not the event.
    if (info.build && *info.build >= 0 && *info.build <= 1'000'000)
        all.insert(u"client_build"_s, NativeAnalyticsValue::count(*info.build));
    if (!NativeAnalyticsSchema::allows(event, all))
        return std::nullopt;
    QVariantMap converted;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        switch (it->kind) {
        case NativeAnalyticsValue::Kind::member:
        case NativeAnalyticsValue::Kind::version:
            converted.insert(it.key(), it->text);
            break;
        case NativeAnalyticsValue::Kind::count:
        case NativeAnalyticsValue::Kind::duration:
            converted.insert(it.key(), it->number);
            break;
        }
    }
    return converted;
}
