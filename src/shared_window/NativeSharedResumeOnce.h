#pragma once

#include <coroutine>
#include <mutex>
#include <utility>
#include <optional>

// Lets two racing events (a timer and the end of a task) resume one waiting coroutine exactly once,
// whichever order the wait, the timer and the task's end come in. Any thread; the coroutine resumes on
// the thread of the first resume() (at once in its own when that came before the wait).
class NativeSharedResumeOnce {
public:
    struct Wait {
        NativeSharedResumeOnce& once;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) { return once.set(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

    // Stores the waiting coroutine; false (go on at once) when resume() came first.
    bool set(std::coroutine_handle<> continuation);
    // The first call takes the stored coroutine out and resumes it outside the lock; later calls do nothing.
    void resume();

private:
    std::mutex m_lock;
    std::optional<std::coroutine_handle<>> m_continuation;
    bool m_resumed = false;
};
