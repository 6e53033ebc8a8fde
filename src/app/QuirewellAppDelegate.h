#pragma once

#include "app/QuirewellServices.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QuirewellApplicationHost;

// The application's delegate: what happens when launching finishes, when the writer quits, and when
// the system hands the application files or links to open. Exactly one exists, made before launch
// and kept until the process ends. Main thread only.
//
// Launch starts crash reporting (and with it the watchdog), then runs the rest of the start-up
// inside the watchdog's "launch" operation, in a fixed order. Quitting defers while cloud saves are
// queued or shared windows are open, and ends with every open script's session and the local
// stores drained. Links go to shared scripts when they are theirs; anything else goes to the
// browser only when it is an http or https link.
class QuirewellAppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply {
        now,
        later
    };

    // The application's own URL scheme: "quirewell://<host>[:<port>]/<path>" stands for the same
    // https link of the service, for links that desktops hand over through the scheme handler.
    static constexpr auto urlScheme = "quirewell";

    QuirewellAppDelegate(const QuirewellServices& services, QuirewellApplicationHost& host, QObject* parent = nullptr);
    ~QuirewellAppDelegate() override;

    void applicationDidFinishLaunching();

    // "now" when nothing needs sending; otherwise "later", followed by exactly one
    // replyToApplicationShouldTerminate() on the host.
    TerminateReply applicationShouldTerminate();
    // Ends every open script's session, then waits for the recovery, writing-stats and version
    // stores, in that order.
    void applicationWillTerminate();

    // Files open as documents; other links are handled one after another.
    void openURLs(const QList<QUrl>& urls);
    // Opens each file as a document; `replied` learns whether all of them opened.
    void openFiles(const QStringList& paths, std::function<void(bool success)> replied = {});
    // The application was asked for again (a launch while it runs): with no window visible the
    // library shows. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // Whether a link may go to the default browser: only http and https links with a host.
    static bool isBrowserLink(const QUrl& url);

private:
    void finishLaunching();
    void windowBecameKey();
    QCoro::Task<void> finishDeferredTermination();
    // Shows why a file did not open, offering its Earlier Versions when some are kept, once `finished` has
    // run (the request's count, and the library when nothing opened).
    QCoro::Task<void> reportOpenFailure(DocumentOpenFailure failure, std::function<void()> finished);
    QCoro::Task<void> openLinks(QList<QUrl> links);
    QCoro::Task<void> openLink(QUrl link, QUrl apiBase);
    void handToSystem(const QUrl& url);

    QuirewellServices m_services;
    QuirewellApplicationHost& m_host;
    std::optional<QMetaObject::Connection> m_windowVisibilityObserver;
    // Held while this delegate lives: what it hands to process-wide parts checks it before using the services.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
