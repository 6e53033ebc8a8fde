#pragma once

#include "app/NativeUpdateEdges.h"
#include "app/NativeUpdater.h"
#include "app/QuirewellServices.h"
#include "platform/QuirewellAppInformation.h"

#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>

// Connects the application to its software updater (NativeUpdater). Only a production build with a
// secure feed address and a signing key gets an updater; without one nothing can be checked. It
// publishes whether a check can start now (following the updater's own flag) and records the outcome
// of each check as a usage event. Main thread only.
class NativeUpdateController final : public QObject, public UpdateService, private NativeUpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The setting that keeps when the last check started, so that the once-a-day check counts from it.
    static constexpr const char* lastCheckKey = "updateLastCheckTime";

    // Makes the updater for the feed address and key of the information resource, reporting to
    // `delegate`. Called once, and only with a production configuration.
    using UpdaterMaker = std::function<std::unique_ptr<NativeUpdater>(const QUrl& feedURL, const QString& publicKey,
                                                                      NativeUpdaterDelegate& delegate)>;

    // The application's: over the program's information resource (or `edges` in its place), with the
    // updater's window, reporting to `analytics` (the application's assembly owns it).
    static std::unique_ptr<NativeUpdateController> application(AnalyticsService* analytics,
                                                               const std::optional<NativeUpdateEdges>& edges = {});

    // `analytics` may be null (no events are then recorded).
    NativeUpdateController(const QuirewellAppInformation& information, AnalyticsService* analytics,
                           const UpdaterMaker& makeUpdater, QObject* parent = nullptr);
    ~NativeUpdateController() override;

    // "QuirewellAppEnvironment" is exactly "production", the feed address is a URL whose scheme is
    // exactly "https", and the public key is a non-empty text.
    static bool hasProductionConfiguration(const QuirewellAppInformation& information);

    // The updater, or null in a build without the production configuration.
    NativeUpdater* updaterController() const { return m_updaterController.get(); }

    // UpdateService
    bool canCheckForUpdates() const override { return m_canCheckForUpdates; }
    // Asks the updater to check on the writer's behalf; does nothing without an updater or while a
    // check is under way.
    void checkForUpdates() override;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void followUpdater();
    void recordCompleted(const QString& result);

    // NativeUpdaterDelegate: each records "update_completed" with its result.
    void updaterDidFindValidUpdate(const NativeUpdateFeed& update) override;
    void updaterDidNotFindUpdate(const QString& reason) override;
    void updaterDidDownloadUpdate(const NativeUpdateFeed& update, const QString& path) override;
    void updaterDidAbort(const QString& error) override;

    AnalyticsService* m_analytics = nullptr;
    bool m_canCheckForUpdates = false;
    std::unique_ptr<NativeUpdater> m_updaterController;
};
