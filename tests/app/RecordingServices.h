/*
 * Gives the code under test one object for all its neighbours, so calls to different services can
 * be compared as one ordered list of strings. A test sets the answer fields, hooks and gates
 * first, passes on the result of services(), and then reads the log. Most methods append their
 * line before anything else happens, so whatever a hook logs comes after the call that ran it.
 * Simple state queries such as isSignedIn() or queueDepth() leave no line, so asking them more or
 * less often doesn't change the expected log.
 */
#pragma once

#include "app/QuirewellApplicationHost.h"
#include "app/QuirewellServices.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// Every neighbouring service and the application host in one fake that writes each call, in order,
// to one log. Answers come from the public fields; a gate, when set, holds an asynchronous call
// until the test finishes it.
class RecordingServices final : public AccountService,
                                public SharedSessionService,
                                public WritingStatsService,
                                public NetworkStatusService,
                                public AnalyticsService,
                                public RecoveryService,
                                public PairingNoticeService,
                                public ListenService,
                                public CloudSyncService,
                                public SharedLibraryService,
                                public LocalLibraryService,
                                public DocumentService,
                                public UpdateService,
                                public DiagnosticsService,
                                public QuirewellApplicationHost {
public:
    // A one-shot hold on an asynchronous call.
    class Gate {
    public:
        // The promise is started at once, so its future counts as running until open() finishes
        // it. A gate opened before the call reaches it no longer holds that call.
        Gate() { m_promise.start(); }
        QFuture<void> future() { return m_promise.future(); }
        void open() { m_promise.finish(); }

    private:
        QPromise<void> m_promise;
    };

    // Replaces the fourteen entries below and keeps anything else the caller put in `base`. The
    // entries point to this object, so it must outlive their use. The application host role is not
    // among them and has to be passed separately.
    QuirewellServices services(QuirewellServices base = {})
    {
        base.account = this;
        base.sharedSession = this;
        base.writingStats = this;
        base.networkStatus = this;
        base.analytics = this;
        base.recovery = this;
        base.pairingNotices = this;
        base.listen = this;
        base.cloudSync = this;
        base.sharedLibrary = this;
        base.localLibrary = this;
        base.documents = this;
        base.updates = this;
        base.diagnostics = this;
        return base;
    }

    // AccountService
    QString credentialService() const override { return QStringLiteral("com.quirewellapp.test"); }
    void prefetchKeychain(const QString& service, const QStringList& accounts) override
    {
        // Accounts are joined by commas: service "s" with accounts "a" and "b" logs
        // "keychain.prefetch s a,b".
        log << QStringLiteral("keychain.prefetch %1 %2").arg(service, accounts.join(u','));
    }
    std::optional<QString> loadSessionToken() override { return sessionToken; }
    // The hook is stored, not run. A test calls beforeSignOut itself to play the sign-out.
    void setBeforeSignOut(std::function<QFuture<void>(const QString&)> hook) override
    {
        log << QStringLiteral("access.beforeSignOut");
        beforeSignOut = std::move(hook);
    }
    bool isSignedIn() const override { return signedIn; }

    // SharedSessionService
    QFuture<void> beginSignOut(const QString& userId) override
    {
        log << QStringLiteral("shared.beginSignOut %1").arg(userId);
        // Every call returns a future of the same promise, which stays unfinished until the test
        // finishes `signOut`.
        return signOut.future();
    }

    // WritingStatsService
    void warmUp() override { log << QStringLiteral("stats.warmUp"); }
    void flush() override
    {
        log << QStringLiteral("stats.flush");
        // The hook runs after the line is logged and before flush() returns, so a test can look at
        // the state at exactly this point of a sequence.
        if (onStatsFlush)
            onStatsFlush();
    }

    // NetworkStatusService
    void startMonitor() override { log << QStringLiteral("network.start"); }

    // AnalyticsService
    bool consent() const override { return analyticsConsent; }
    // A bool is formatted as a number: true logs "analytics.configure 1", false
    // "analytics.configure 0". The host's reply line reads the same way.
    void configure(bool consent) override { log << QStringLiteral("analytics.configure %1").arg(consent); }
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        log << QStringLiteral("analytics.capture %1").arg(event);
        // Keeps the properties of the latest event; an earlier event survives as its name in the
        // log.
        captured = properties;
    }

    // RecoveryService
    void startCoordinator() override { log << QStringLiteral("recovery.start"); }
    void flushRecoveryStore() override
    {
        log << QStringLiteral("recovery.flush");
        if (onRecoveryFlush)
            onRecoveryFlush();
    }
    void flushVersionStore() override
    {
        log << QStringLiteral("versions.flush");
        if (onVersionFlush)
            onVersionFlush();
    }
    void showFromMenu() override { log << QStringLiteral("recovery.showFromMenu"); }
    void showEarlierVersions(ScreenplayDocument&) override { log << QStringLiteral("recovery.showEarlierVersions"); }

    // PairingNoticeService
    void startPresenter() override { log << QStringLiteral("pairing.start"); }

    // ListenService
    void followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()>) override
    {
        log << QStringLiteral("listen.followAccount");
        listenToken = std::move(token);
    }
    void observeAccount(NativeAccessController*) override { log << QStringLiteral("listen.observe"); }
    bool isEnabled() const override { return listenEnabled; }

    // CloudSyncService
    void start() override
    {
        log << QStringLiteral("cloud.start");
        if (onCloudStart)
            onCloudStart();
    }
    void refreshQueueDepth() override { log << QStringLiteral("cloud.refreshQueueDepth"); }
    int queueDepth() const override { return depth; }
    bool hasSharedWindows() const override { return sharedWindows; }
    // A QCoro task runs from the moment it is called up to its first suspension, so the line is
    // logged by the call itself, even before the caller awaits the result.
    QCoro::Task<bool> mustFlushBeforeQuitting() override
    {
        log << QStringLiteral("cloud.mustFlush");
        // Either reason is enough: a depth of 0 with sharedWindows set still answers true.
        co_return depth > 0 || sharedWindows;
    }
    QCoro::Task<bool> sharedWindowsAskBeforeQuitting() override
    {
        log << QStringLiteral("cloud.sharedWindowsAsk");
        co_return sharedWindowsAsk;
    }
    QCoro::Task<void> flushBeforeQuitting(double timeout) override
    {
        // A timeout of 5.0 logs "cloud.flush 5". The two log lines frame the wait: while the gate
        // is closed the log has the first without the second, which shows whether the caller
        // really waited. Without a gate both appear within the call.
        log << QStringLiteral("cloud.flush %1").arg(timeout);
        if (flushGate)
            co_await flushGate->future();
        log << QStringLiteral("cloud.flushed");
    }
    QCoro::Task<bool> openShared(NativeSharedLibraryRow row) override
    {
        log << QStringLiteral("cloud.openShared %1").arg(row.id);
        // openCloudScript() answers from this same field, so the two can't be made to differ
        // within one setting.
        co_return openSharedSucceeds;
    }
    QCoro::Task<bool> openCloudScript(QString documentId) override
    {
        log << QStringLiteral("cloud.openCloudScript %1").arg(documentId);
        co_return openSharedSucceeds;
    }
    bool createScript(const QString& title, const std::optional<QString>& folderId, bool askedForCloud) override
    {
        // A missing folder is written as "-": title "Pilot", no folder, asked for the cloud logs
        // "cloud.createScript Pilot - asked". The result is false whatever the arguments.
        log << QStringLiteral("cloud.createScript %1 %2 %3")
                   .arg(title, folderId.value_or(QStringLiteral("-")),
                        askedForCloud ? QStringLiteral("asked") : QStringLiteral("not-asked"));
        return false;
    }
    void turnOnAutoSave(ScreenplayDocument&) override { log << QStringLiteral("cloud.turnOnAutoSave"); }
    void turnOffAutoSave(ScreenplayDocument&) override { log << QStringLiteral("cloud.turnOffAutoSave"); }

    // SharedLibraryService
    bool hasLibrary() const override { return cloudLibrary; }
    std::optional<NativeSharedLibraryRow> row(const QString& documentId) const override
    {
        log << QStringLiteral("shared.row %1").arg(documentId);
        // An unknown id gives nullopt rather than a default-made row, so a test can tell "not in
        // the library" from an empty row.
        return rows.contains(documentId) ? std::optional(rows.value(documentId)) : std::nullopt;
    }
    QCoro::Task<void> refreshNow() override
    {
        log << QStringLiteral("shared.refresh");
        if (refreshGate)
            co_await refreshGate->future();
        // Merges instead of replacing: rows with other ids stay, a row with the same id takes the
        // new value. It happens after the gate, so row() gives the old answer while the refresh is
        // held.
        rows.insert(rowsAfterRefresh);
    }

    // LocalLibraryService
    void recordRecent(const QString& path) override { log << QStringLiteral("recent %1").arg(path); }
    void createDocument(const QString& title, const std::optional<QString>& folder) override
    {
        log << QStringLiteral("library.create %1 %2").arg(title, folder.value_or(QStringLiteral("-")));
    }
    std::optional<QString> cloudFolderForNewScripts() const override { return newScriptsFolder; }
    void chooseAndOpenDocument() override { log << QStringLiteral("library.chooseAndOpen"); }
    void showLibraryFolder() override { log << QStringLiteral("library.showFolder"); }

    // DocumentService
    void open(const QString& path, Opened done) override
    {
        log << QStringLiteral("documents.open %1").arg(path);
        // One success turns this on, and a later failure doesn't turn it off. With failingPaths
        // {"/b"}, opening "/a" sets it to true and opening "/b" then leaves it true; "/b" alone
        // leaves it as it was.
        openDocuments = openDocuments || !failingPaths.contains(path);
        // The callback runs before open() returns, so callers see its effects at once. A failing
        // path gets a failure whose description contains the path; any other path gets nullopt.
        done(failingPaths.contains(path)
                 ? std::optional(DocumentOpenFailure{QStringLiteral("Can't read %1").arg(path), {}})
                 : std::nullopt);
    }
    void sealCloudChanges() override { log << QStringLiteral("documents.sealCloudChanges"); }
    void endSessions() override
    {
        log << QStringLiteral("documents.endSessions");
        if (onEndSessions)
            onEndSessions();
    }
    bool hasOpenDocuments() const override { return openDocuments; }
    QCoro::Task<bool> closeAll() override
    {
        log << QStringLiteral("documents.closeAll");
        // Set from the outcome alone: a refused close leaves documents open, even if the field was
        // false before the call.
        openDocuments = !closeAllSucceeds;
        co_return closeAllSucceeds;
    }

    // UpdateService
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { log << QStringLiteral("updates.check"); }

    // DiagnosticsService
    void show() override { log << QStringLiteral("diagnostics.show"); }

    // QuirewellApplicationHost
    void replyToApplicationShouldTerminate(bool quit) override { log << QStringLiteral("host.reply %1").arg(quit); }
    QCoro::Task<bool> askCloseLosingSharedChanges() override
    {
        log << QStringLiteral("host.askClose");
        co_return answerClose;
    }
    void presentError(const DocumentOpenFailure& failure) override
    {
        log << QStringLiteral("host.presentError %1").arg(failure.description);
    }
    void openInBrowser(const QUrl& url) override { log << QStringLiteral("host.browser %1").arg(url.toString()); }
    void hideLibraryWindow() override { log << QStringLiteral("host.hideLibrary"); }
    void showLibrary() override { log << QStringLiteral("host.showLibrary"); }

    // Mutable because row() is const and logs too.
    mutable QStringList log;

    std::optional<QString> sessionToken;
    // Empty until setBeforeSignOut() has been called.
    std::function<QFuture<void>(const QString&)> beforeSignOut;
    QPromise<void> signOut;
    bool analyticsConsent = true;
    NativeAnalyticsProperties captured;
    std::function<std::optional<QString>()> listenToken;
    std::function<void()> onRecoveryFlush;
    std::function<void()> onStatsFlush;
    std::function<void()> onCloudStart;
    std::function<void()> onVersionFlush;
    std::function<void()> onEndSessions;

    int depth = 0;
    bool sharedWindows = false;
    bool sharedWindowsAsk = false;
    bool answerClose = true;
    // Null means that the flush doesn't wait. To hold it, the gate must be set before the flush is
    // called, since the field is looked at once, right after the first log line.
    std::unique_ptr<Gate> flushGate;
    bool openSharedSucceeds = true;

    bool cloudLibrary = true;
    QHash<QString, NativeSharedLibraryRow> rows;
    // Held back until refreshNow() gets past its gate. Left empty, a refresh changes no row.
    QHash<QString, NativeSharedLibraryRow> rowsAfterRefresh;
    std::unique_ptr<Gate> refreshGate;

    // Matched as whole strings, so a test must list the path exactly as the code under test passes
    // it.
    QStringList failingPaths;
    bool openDocuments = false;
    bool closeAllSucceeds = true;

    bool signedIn = false;
    bool listenEnabled = false;
    bool canCheck = false;
    std::optional<QString> newScriptsFolder;
};
