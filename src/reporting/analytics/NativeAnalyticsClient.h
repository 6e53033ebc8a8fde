#pragma once

#include <QString>
#include <QVariantMap>

// The product-analytics client as the capture point drives it: six operations, nothing returned.
// The application's client is NativeAnalyticsBatchClient; tests stand in a recorder.
class NativeAnalyticsClient {
public:
    struct Configuration {
        QString projectToken;
        QString host;
        // Events held in memory at most; the oldest go first.
        int maxQueueSize = 100;
        bool optOut = true;
        // This client captures nothing of its own (no lifecycle, screen or notification events, no
        // feature flags, no person properties): only what capture() is given.

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    virtual ~NativeAnalyticsClient() = default;
    virtual void setup(const Configuration& configuration) = 0;
    virtual void optIn() = 0;
    virtual void optOut() = 0;
    // Forgets the identified user.
    virtual void reset() = 0;
    virtual void identify(const QString& userId) = 0;
    // Properties are texts and integers only.
    virtual void capture(const QString& event, const QVariantMap& properties) = 0;
};
