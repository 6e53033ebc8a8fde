#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <vector>

// The end of a piece of work that several callers may wait for (a window's close, its reopen). Main
// thread: reach() resumes every waiter in the order they came; a wait after it goes on at once.
class NativeSharedMoment {
public:
    struct Wait {
        NativeSharedMoment& moment;
        bool await_ready() const noexcept { return moment.m_reached; }
        void await_suspend(std::coroutine_handle<> handle) { moment.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }
    bool reached() const { return m_reached; }
    void reach()
    {
        m_reached = true;
        for (std::coroutine_handle<> handle : std::exchange(m_waiting, {}))
            handle.resume();
    }

private:
    bool m_reached = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Waits for a moment held by a shared pointer, so the moment outlives the wait.
inline QCoro::Task<void> waitFor(std::shared_ptr<NativeSharedMoment> moment)
{
    co_await moment->wait();
}
