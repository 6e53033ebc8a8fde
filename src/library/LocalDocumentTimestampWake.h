#pragma once

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// Wakes the owner of modified times on the main thread at the moment one of their texts changes next, on
// the owner's clock: a moment already past (the computer slept meanwhile) wakes it at once, and each new
// moment, or cancel(), drops the one before; nothing runs once it is gone. Main thread only.
class LocalDocumentTimestampWake {
public:
    LocalDocumentTimestampWake(std::shared_ptr<NativeSharedClock> clock, std::function<void()> wake);
    ~LocalDocumentTimestampWake();

    LocalDocumentTimestampWake(const LocalDocumentTimestampWake&) = delete;
    LocalDocumentTimestampWake& operator=(const LocalDocumentTimestampWake&) = delete;

    NativeSharedClock& clock() const { return *m_clock; }
    // Wakes at `moment`; none only cancels.
    void schedule(const std::optional<QDateTime>& moment);
    void cancel();
    bool isWaiting() const;

private:
    std::shared_ptr<NativeSharedClock> m_clock;
    std::function<void()> m_wake;
    std::shared_ptr<NativeScheduled> m_pending;
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};
