#pragma once

#include <coroutine>
#include <mutex>
#include <optional>

// Decides which of two events came first for one bounded wait (the watched task's end, or the limit)
// and resumes the waiter exactly once. Any thread; the waiter is resumed outside the lock.
class NativeSignOutGate {
public:
    struct Wait {
        NativeSignOutGate& gate;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) { return gate.set(handle); }
        bool await_resume() const { return gate.finishedFirst(); }
    };
    Wait wait() { return Wait{*this}; }

    // Stores the waiter; false (go on at once) when the race is already decided.
    bool set(std::coroutine_handle<> continuation);
    // The first call decides the race (`finished`: the task ended first) and resumes the waiter.
    void resume(bool finished);
    bool finishedFirst() const;

private:
    mutable std::mutex m_lock;
    std::optional<std::coroutine_handle<>> m_continuation;
    bool m_done = false;
    bool m_finishedFirst = false;
};
