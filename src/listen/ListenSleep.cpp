/*
 * Suspends a coroutine until a clock's callback fires, by turning that callback into a signal of
 * an object the coroutine owns.
 */
#include "listen/ListenSleep.h"

#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {

class Waiter : public QObject {
    Q_OBJECT

public:
    bool done = false;
    void fire()
    {
        done = true;
        Q_EMIT fired();
    }

Q_SIGNALS:
    void fired();
};

} // namespace

QCoro::Task<> listenSleep(NativeSharedClock& clock, double seconds)
{
    auto waiter = std::make_unique<Waiter>();
    // The callback can outlive the coroutine's frame and the waiter in it, so it holds no
    // ownership.
    QPointer<Waiter> weak = waiter.get();
    auto handle = clock.after(seconds, [weak] {
        auto fire = [weak] {
            if (weak)
                weak->fire();
        };
        MainThread::run(fire);
    });
    // A signal emitted inside after() is already past; awaiting it would never resume.
    if (!waiter->done)
        co_await qCoro(waiter.get(), &Waiter::fired);
}

#include "ListenSleep.moc"
