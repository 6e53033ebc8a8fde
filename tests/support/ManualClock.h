#pragma once

#include "platform/NativeSharedClock.h"

#include <QDateTime>

#include <memory>

// A clock that moves only when a test says so. advance() fires every action that falls due, in order
// of deadline (equal deadlines in the order they were scheduled), on the calling thread, with now()
// at the action's deadline while it runs; actions scheduled by a fired action fire in the same
// advance when they fall due within it.
class ManualClock final : public NativeSharedClock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    ~ManualClock() override;

    std::shared_ptr<NativeScheduled> after(double seconds, Action action) override;
    QDateTime now() const override;

    void advance(double seconds);
    // The actions scheduled and neither fired nor cancelled.
    int pendingCount() const;
    // Those of them that fall due exactly `seconds` from now.
    int pendingIn(double seconds) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
