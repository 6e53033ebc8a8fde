#pragma once

#include "platform/NativeAnalytics.h"
#include "reporting/analytics/NativeAppInfo.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class NativeAnalyticsClient;
class QuirewellAppInformation;

// The one capture point of usage events. Every event gets the common properties, is held against the
// schema, and reaches the analytics client only once analytics is configured (a project token in the
// information resource) and while the writer consents; anything else is dropped without a word.
//
// Safe from any thread: one lock guards only the two flags (and is held through configure(), so a
// capture on another thread waits for the client to be set up); the check and the client calls run on
// the caller's thread after the lock is released.
class NativeAnalyticsCapture final : public NativeAnalytics {
public:
    static constexpr auto projectTokenKey = "QuirewellAnalyticsProjectToken";
    static constexpr auto hostKey = "QuirewellAnalyticsHost";

    using AppInfo = std::function<NativeAppInfo()>;
    using Sink = std::function<void(const QString& event, const QVariantMap& properties)>;
    using ClientMaker = std::function<std::unique_ptr<NativeAnalyticsClient>()>;

    // Sends through the client `makeClient` builds at configuration.
    NativeAnalyticsCapture(AppInfo appInfo, ClientMaker makeClient);
    // Hands every event that passes the check to `sink` instead of a client, and never identifies.
    NativeAnalyticsCapture(const NativeAppInfo& appInfo, bool consent, Sink sink);
    ~NativeAnalyticsCapture() override;

    // The client the next configuration builds: the transport of usage events. Ignored once configured.
    void setClientMaker(ClientMaker makeClient);

    // Once, at launch; without a project token analytics stays off for the life of the process.
    void configure(const QuirewellAppInformation& information, bool consent);
    void setConsent(bool consent);
    void identify(const QString& userId);
    void reset();
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override;

    bool isConfigured() const;
    bool consent() const;
    NativeAnalyticsClient* client() const { return m_client.get(); }

    // The finished properties (texts and integers) of an event that may be sent; nothing otherwise.
    std::optional<QVariantMap> checked(const QString& event, const NativeAnalyticsProperties& properties) const;

private:
    mutable QMutex m_lock; // guards m_configured and m_consent
    bool m_configured = false;
    bool m_consent = false;
    AppInfo m_appInfo;
    Sink m_sink;
    ClientMaker m_makeClient;
    std::unique_ptr<NativeAnalyticsClient> m_client;
};
