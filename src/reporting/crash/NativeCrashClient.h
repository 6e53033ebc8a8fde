#pragma once

#include "reporting/crash/NativeCrashOptions.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// Our crash-report client. While it runs, a crash of this process is written to a pending file
// (NativeCrashHandler); at its next start each pending file becomes a report, passes the before-send
// hook and is posted to the report address, then deleted. A main-thread stall of at least the hang
// threshold, told by an "app.stall" breadcrumb that ends it, becomes an "AppHang" report. Breadcrumbs
// pass the before-breadcrumb hook and the newest 30 ride along with in-process reports.
//
// The report address is "<scheme>://<key>@<host>[:port]/<project>"; reports go to
// "<scheme>://<host>[:port]/<project>/envelope". Only https, or http to a loopback address, is sent to.
//
// start(), close() and the sending run on the object's thread; addBreadcrumb() is safe from any thread.
class NativeCrashClient final : public QObject {
    Q_OBJECT

public:
    explicit NativeCrashClient(QString pendingFolder, QNetworkAccessManager* network = nullptr,
                               QObject* parent = nullptr);
    ~NativeCrashClient() override;

    // The application's pending reports live here (0700).
    static QString defaultPendingFolder();
    // Deletes every pending report in `folder` but the file this process writes to.
    static void discardPending(const QString& folder);
    // The address reports are posted to; nothing for an address that is unusable or not allowed.
    static std::optional<QUrl> endpoint(const QString& dsn);

    // False when already running, or the address is unusable; otherwise installs the handler, sends
    // what earlier runs left and answers true.
    bool start(const NativeCrashOptions& options);
    bool isRunning() const;
    void close();

    void addBreadcrumb(const NativeCrashBreadcrumb& breadcrumb);
    // Sends an in-process report (an app hang) through the before-send hook.
    void capture(NativeCrashEvent event);

    QString pendingFolder() const { return m_folder; }
    int inFlight() const { return m_inFlight; }

Q_SIGNALS:
    // Every report posted so far has had its answer.
    void idle();

private:
    void sendPending();
    void post(const NativeCrashEvent& event, const QString& deleteWhenAnswered);
    std::optional<NativeCrashEvent> appHang(const NativeCrashBreadcrumb& breadcrumb) const;

    const QString m_folder;
    QNetworkAccessManager* m_network;
    std::optional<NativeCrashOptions> m_options;
    QUrl m_endpoint;
    QString m_key;
    bool m_running = false;
    int m_inFlight = 0;

    mutable QMutex m_lock; // guards m_breadcrumbs
    QList<NativeCrashBreadcrumb> m_breadcrumbs;
};
