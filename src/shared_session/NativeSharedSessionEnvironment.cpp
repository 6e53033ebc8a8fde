/*
 * Supplies a session with two things: a check whether the application is active, and a listener
 * that calls the session's cameBack when it is worth catching up. system() listens for application
 * activation, for the network coming online and for wake from sleep; only the last two ask for a
 * reconnect. Its callbacks hold the session weakly, and the function that listen returns ends them
 * together. quiet() counts as active and listens to nothing.
 */
#include "shared_session/NativeSharedSessionEnvironment.h"

#include "shared_session/NativeSharedSession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

namespace {

// Notices that the computer slept: the wall clock moved much further than the monotonic one between two
// ticks of a coarse timer.
class WakeWatch final : public QObject {
public:
    WakeWatch(QObject* parent, std::function<void()> woke)
        : QObject(parent)
        , m_woke(std::move(woke))
    {
        // Both baselines are taken before the timer starts, so the first tick already has an
        // interval to compare.
        m_monotonic.start();
        m_wall = QDateTime::currentMSecsSinceEpoch();
        m_timer.setInterval(tick);
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

private:
    static constexpr int tick = 10'000;
    // In milliseconds, like the tick. After 5 s awake and 300 s asleep, the wall clock gained
    // 305,000 and the monotonic one 5,000; the difference of 300,000 exceeds 30,000 and counts as
    // a wake. A tick that is merely late moves both clocks alike and does not.
    static constexpr qint64 jump = 30'000;

    void check()
    {
        const qint64 wall = QDateTime::currentMSecsSinceEpoch();
        const qint64 elapsed = m_monotonic.restart();
        const qint64 wallElapsed = wall - m_wall;
        m_wall = wall;
        // CLOCK_MONOTONIC stands still while the computer sleeps; the wall clock does not.
        if (wallElapsed - elapsed > jump)
            m_woke();
    }

    std::function<void()> m_woke;
    QElapsedTimer m_monotonic;
    qint64 m_wall = 0;
    QTimer m_timer;
};

} // namespace

NativeSharedSessionEnvironment NativeSharedSessionEnvironment::system()
{
    NativeSharedSessionEnvironment environment;
    environment.isActive = [] {
        const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // Without a GUI application there is no activation state to read, so the answer is active.
        return !app || QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    environment.listen = [](NativeSharedSession& session) -> std::function<void()> {
        const std::weak_ptr<NativeSharedSession> weak = session.weak_from_this();
        // Context of the connections and parent of the WakeWatch: deleting it disconnects the
        // handlers and stops the timer.
        auto* watchers = new QObject();
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watchers,
                             [weak](Qt::ApplicationState state) {
                                 if (state != Qt::ApplicationActive)
                                     return;
                                 if (const auto held = weak.lock())
                                     held->cameBack(false);
                             });
        }
        // The network path came back.
        if (QNetworkInformation::loadDefaultBackend()) {
            // Without a network backend this source is left out; the others still work.
            QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, watchers,
                             [weak](QNetworkInformation::Reachability reachability) {
                                 if (reachability != QNetworkInformation::Reachability::Online)
                                     return;
                                 if (const auto held = weak.lock())
                                     held->cameBack(true);
                             });
        }
        new WakeWatch(watchers, [weak] {
            if (const auto held = weak.lock())
                held->cameBack(true);
        });
        QPointer<QObject> guard(watchers);
        // The guard turns null once the object is deleted, so a second call does nothing.
        return [guard] { delete guard.data(); };
    };
    return environment;
}

NativeSharedSessionEnvironment NativeSharedSessionEnvironment::quiet()
{
    NativeSharedSessionEnvironment environment;
    environment.isActive = [] { return true; };
    // The stop function is empty but callable, so callers need no null check.
    environment.listen = [](NativeSharedSession&) { return std::function<void()>([] {}); };
    return environment;
}
