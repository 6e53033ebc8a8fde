#pragma once

#include "platform/NativeSharedClock.h"

#include <atomic>
#include <memory>

class EndsWithApplication;
class QObject;
class QThread;

// The real clock: wall time from the system, actions fired by timers on a thread of the clock's own
// (never the main thread). Actions still pending when the clock is destroyed never run. The clock's
// thread also ends with the application object, after the action running then: from that point on no
// action runs, and what pending and later actions hold is released.
class NativeSystemClock final : public NativeSharedClock {
public:
    NativeSystemClock();
    ~NativeSystemClock() override;

    NativeSystemClock(const NativeSystemClock&) = delete;
    NativeSystemClock& operator=(const NativeSystemClock&) = delete;

    std::shared_ptr<NativeScheduled> after(double seconds, Action action) override;
    QDateTime now() const override;

private:
    void stop();

    std::unique_ptr<QThread> m_thread;
    QObject* m_timerHost = nullptr; // lives on m_thread, which owns it and deletes it as its loop ends
    std::atomic<bool> m_ended = false;
    std::unique_ptr<EndsWithApplication> m_end;
};
