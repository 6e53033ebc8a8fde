#pragma once

#include <coroutine>
#include <mutex>
#include <optional>

// Resumes one waiting coroutine exactly once, whichever comes first: its wait or resume(). Any thread.
// The coroutine resumes on the thread that calls resume() (or at once in its own when already resumed).
class SessionOnce {
public:
    // Awaitable: `co_await once.wait()`.
    struct Wait {
        SessionOnce& once;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) { return once.set(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

    // Stores the waiting coroutine; false (resume at once) when already resumed.
    bool set(std::coroutine_handle<> handle);
    // Resumes the stored coroutine, if any; a second call does nothing.
    void resume();
    bool resumed() const;

private:
    mutable std::mutex m_lock;
    std::optional<std::coroutine_handle<>> m_waiting;
    bool m_resumed = false;
};
