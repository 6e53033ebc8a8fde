#pragma once

#include "reporting/analytics/NativeAnalyticsClient.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// The application's own analytics client. Events wait in memory (at most the configured queue size;
// the oldest is dropped first) and are posted in batches as JSON to "<host>/batch": when a batch is
// full, every half minute, and when flush() is asked. Nothing is written to disk, so events not yet
// sent when the program ends are lost. A failed post puts its events back, as far as room allows.
//
// The host must be https, or http on a loopback address; any other host sends nothing, so events and
// the user id never travel in clear.
//
// capture() and the opt-in calls are safe from any thread; posting happens on the object's thread.
class NativeAnalyticsBatchClient final : public QObject, public NativeAnalyticsClient {
    Q_OBJECT

public:
    static constexpr auto defaultHost = "https://events.quirewell.app";
    static constexpr int batchSize = 20;
    static constexpr int flushIntervalMs = 30'000;

    explicit NativeAnalyticsBatchClient(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~NativeAnalyticsBatchClient() override;

    void setup(const Configuration& configuration) override;
    void optIn() override;
    void optOut() override;
    void reset() override;
    void identify(const QString& userId) override;
    void capture(const QString& event, const QVariantMap& properties) override;

    // Posts what waits now; finished() follows once the post has ended (at once when nothing waits).
    void flush();
    int queued() const;
    bool isPosting() const;
    QString distinctId() const;
    // Whether the host may be sent to.
    static bool isAllowedHost(const QUrl& host);

Q_SIGNALS:
    void finished(bool sent);

private:
    struct Event {
        QString name;
        QVariantMap properties;
        QString distinctId;
        QDateTime at;
    };

    void post();
    QByteArray body(const QList<Event>& batch) const;

    mutable QMutex m_lock; // guards everything below but the network
    Configuration m_configuration;
    bool m_setUp = false;
    QString m_distinctId;
    QList<Event> m_queue;
    bool m_posting = false;

    QNetworkAccessManager* m_network;
    QTimer m_timer;
};
