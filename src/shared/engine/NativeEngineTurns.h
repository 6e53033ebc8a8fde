#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>

// The engine's operations take turns, one at a time, in the order they asked. One exception keeps other
// writers' words from waiting behind this writer's sending: while the turn holder waits on the service for
// a batch it sent (`aside`), a turn that only takes in a row the service pushed may run beside it, one at a
// time; the holder goes on once its answer has come and that turn has ended.
class NativeEngineTurns {
public:
    enum class Kind {
        whole,
        takesRow
    };
    enum class Role {
        holder,
        beside
    };

    // `resumeLater` resumes a parked turn from the event loop, never inside the call that frees it.
    explicit NativeEngineTurns(std::function<void(std::coroutine_handle<>)> resumeLater);

    struct Entering {
        NativeEngineTurns& turns;
        Kind kind;
        Role role = Role::holder;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        Role await_resume() const noexcept { return role; }
    };
    // Waits for a turn; the role it was given goes to leave() when the turn ends.
    Entering enter(Kind kind) { return {*this, kind}; }
    void leave(Role role);

    // The holder waits for `answer` with the turn stepped aside. A turn beside it waits as any other.
    template<typename T> QCoro::Task<T> aside(QCoro::Task<T> answer)
    {
        const bool stepped = stepAside();
        T result = co_await std::move(answer);
        if (stepped)
            co_await Returning{*this};
        co_return result;
    }

    bool busy() const { return m_held; }
    bool besideRunning() const { return m_besideRunning; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        Kind kind;
        Role* role;
    };
    struct Returning {
        NativeEngineTurns& turns;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };

    bool stepAside();
    // Starts the first waiting row turn beside the holder, if one waits and none runs.
    void startBeside();

    std::function<void(std::coroutine_handle<>)> m_resumeLater;
    std::deque<Waiter> m_waiting;
    bool m_held = false;
    bool m_aside = false;
    bool m_besideRunning = false;
    std::coroutine_handle<> m_returning;
};
