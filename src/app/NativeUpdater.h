#pragma once

#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;
class NativeUpdateUserDriver;
class QNetworkAccessManager;
class QNetworkReply;
struct NativeUpdateFeed;

// What the updater reports of each check, on the main thread.
class NativeUpdaterDelegate {
public:
    virtual ~NativeUpdaterDelegate() = default;
    virtual void updaterDidFindValidUpdate(const NativeUpdateFeed& update) = 0;
    // `reason` says why nothing was offered (the newest version is this one or older).
    virtual void updaterDidNotFindUpdate(const QString& reason) = 0;
    virtual void updaterDidDownloadUpdate(const NativeUpdateFeed& update, const QString& path) = 0;
    virtual void updaterDidAbort(const QString& error) = 0;
};

// The application's own software updater: fetches the signed feed over https, verifies its Ed25519
// signature before reading it, offers a newer version in its window, downloads the package on the
// writer's word and keeps it only when the package's own signature verifies. It never opens, runs or
// installs a package: installing is not available here, and the window says where the package was
// saved. Any feed or package that fails its signature is discarded and reported as a failure.
//
// Besides the checks the writer asks for, it runs its own once a day while the program runs, the day
// counted from the last check of any kind (remembered across runs); the first of a run that is due comes
// a minute after the start. A check of its own shows a window only when it finds a newer version: up to
// date, or a feed that cannot be had, it passes quietly (the outcome is still reported).
//
// One check at a time: canCheckForUpdates() is false from a check's start until the writer closes its
// last window. Main thread only.
class NativeUpdater : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        QUrl feedURL;
        QString publicKey;      // Base64 of the raw 32-byte Ed25519 key
        QString currentVersion; // this program's
        QString downloadFolder; // where verified packages are kept (created private)
        // Certificates trusted for the feed and the package; the system's when unset.
        std::optional<QSslConfiguration> tls;
        // The time and the timers of the updater's own checks; none: it checks only when asked.
        std::shared_ptr<NativeSharedClock> clock;
        // When the last check started, as kept from an earlier run; none: never.
        std::optional<QDateTime> lastCheck;
        // Told when each check starts, to be kept for the next run.
        std::function<void(const QDateTime&)> checkStarted;
    };

    // The time between the updater's own checks, and the least time from the start to the first.
    static constexpr double checkInterval = 24 * 60 * 60;
    static constexpr double firstCheckDelay = 60;

    NativeUpdater(Configuration configuration, QNetworkAccessManager& network, NativeUpdateUserDriver& driver,
                  NativeUpdaterDelegate& delegate, QObject* parent = nullptr);
    ~NativeUpdater() override;

    bool canCheckForUpdates() const { return !m_sessionActive; }

    // Starts a check the writer asked for; does nothing while one is under way.
    void checkForUpdates();
    // When the updater's own next check falls due; none without a clock.
    std::optional<QDateTime> nextScheduledCheck() const { return m_nextCheck; }

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    QNetworkReply* get(const QUrl& url, qint64 maxBytes);
    void feedArrived(QNetworkReply* reply);
    void download(const NativeUpdateFeed& update);
    void packageArrived(QNetworkReply* reply, const NativeUpdateFeed& update);
    void packageVerified(const NativeUpdateFeed& update, const QString& path, const QString& failure);
    void fail(const QString& message);
    void setSessionActive(bool active);
    void startCheck(bool scheduled);
    void scheduleNextCheck();
    void scheduleCheckAt(const QDateTime& due);
    void scheduledCheckDue();

    Configuration m_configuration;
    QNetworkAccessManager& m_network;
    NativeUpdateUserDriver& m_driver;
    NativeUpdaterDelegate& m_delegate;
    bool m_sessionActive = false;
    // The check under way is one of the updater's own and has shown nothing yet.
    bool m_quiet = false;
    QNetworkReply* m_reply = nullptr;
    std::optional<QDateTime> m_lastCheck;
    std::optional<QDateTime> m_nextCheck;
    std::shared_ptr<NativeScheduled> m_timer;
};
