#pragma once

#include <atomic>
#include <functional>

// The handle of one action scheduled on a NativeSharedClock. Shared between threads (held through
// std::shared_ptr); releasing the last reference does not cancel the action.
class NativeScheduled {
public:
    // `onCancel` withdraws the action; it is called at most once, by the first cancel(), from the
    // thread that cancels.
    explicit NativeScheduled(std::function<void()> onCancel);

    NativeScheduled(const NativeScheduled&) = delete;
    NativeScheduled& operator=(const NativeScheduled&) = delete;

    // Keeps the action from running if it has not started; an action already running runs to its
    // end. Safe from any thread, any number of times.
    void cancel();

    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_cancelled = false;
    std::function<void()> m_onCancel;
};
