#include "shared/engine/NativeEngineTurns.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

// Turns over a hand-driven loop: each parked turn resumes when the test drains the queue, and the holder's
// service answer is a gate the test opens.
class Turns {
public:
    struct Gate {
        std::coroutine_handle<> waiter;
        bool open = false;
    };
    // Awaited through a reference: the coroutine's promise takes an awaited object by copy.
    struct Waiting {
        Gate& gate;
        bool await_ready() const noexcept { return gate.open; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiter = handle; }
        void await_resume() const noexcept {}
    };

    QCoro::Task<void> turn(QString name, NativeEngineTurns::Kind kind)
    {
        const auto role = co_await turns.enter(kind);
        said.append(name + (role == NativeEngineTurns::Role::beside ? u" beside"_s : u""_s));
        turns.leave(role);
    }
    // A holder that waits on the service with the turn stepped aside, then says it went on.
    QCoro::Task<void> sender(QString name)
    {
        const auto role = co_await turns.enter(NativeEngineTurns::Kind::whole);
        said.append(name + u" sends"_s);
        co_await turns.aside(answer());
        said.append(name + u" answered"_s);
        turns.leave(role);
    }
    QCoro::Task<int> answer()
    {
        co_await Waiting{gate};
        co_return 1;
    }
    void openGate()
    {
        gate.open = true;
        if (auto waiter = std::exchange(gate.waiter, {}))
            waiter.resume();
    }
    void drain()
    {
        while (!queue.empty()) {
            auto next = queue.front();
            queue.pop_front();
            next.resume();
        }
    }

    std::deque<std::coroutine_handle<>> queue;
    NativeEngineTurns turns{[this](std::coroutine_handle<> next) { queue.push_back(next); }};
    Gate gate;
    QStringList said;
};

using Kind = NativeEngineTurns::Kind;

TEST(EngineTurns, RowTurnsRunBesideAHolderWaitingOnTheServiceAndOthersWaitTheirTurn)
{
    Turns t;
    auto sending = t.sender(u"upload"_s);
    auto save = t.turn(u"save"_s, Kind::whole);
    auto row1 = t.turn(u"row 1"_s, Kind::takesRow);
    auto row2 = t.turn(u"row 2"_s, Kind::takesRow);
    t.drain();
    EXPECT_EQ(t.said, (QStringList{u"upload sends"_s, u"row 1 beside"_s, u"row 2 beside"_s}))
        << "both rows are in while the batch is on its way; the save waits";

    t.openGate();
    t.drain();
    EXPECT_EQ(t.said,
              (QStringList{u"upload sends"_s, u"row 1 beside"_s, u"row 2 beside"_s, u"upload answered"_s, u"save"_s}));
    EXPECT_FALSE(t.turns.busy());
}

TEST(EngineTurns, ARowWaitsInLineBehindAHolderThatIsNotSendingAndAHolderGoesOnOnlyAfterTheRowBesideIt)
{
    Turns t;
    struct Park {
        std::coroutine_handle<>& at;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { at = handle; }
        void await_resume() const noexcept {}
    };

    // A holder waiting on something else (the disk) keeps the turn whole.
    std::coroutine_handle<> onDisk;
    const auto writing = [&]() -> QCoro::Task<void> {
        const auto role = co_await t.turns.enter(Kind::whole);
        t.said.append(u"holder writes"_s);
        co_await Park{onDisk};
        t.said.append(u"holder wrote"_s);
        t.turns.leave(role);
    };
    auto holder = writing();
    auto row = t.turn(u"row"_s, Kind::takesRow);
    t.drain();
    EXPECT_EQ(t.said, (QStringList{u"holder writes"_s}));
    onDisk.resume();
    t.drain();
    EXPECT_EQ(t.said, (QStringList{u"holder writes"_s, u"holder wrote"_s, u"row"_s}));

    // The service answers while a row is being taken in beside: the holder goes on once that row ends.
    t.said.clear();
    auto sending = t.sender(u"upload"_s);
    std::coroutine_handle<> rowWaiting;
    const auto slowRowBody = [&]() -> QCoro::Task<void> {
        const auto role = co_await t.turns.enter(Kind::takesRow);
        t.said.append(u"slow row"_s);
        co_await Park{rowWaiting};
        t.said.append(u"slow row ends"_s);
        t.turns.leave(role);
    };
    auto slowRow = slowRowBody();
    t.openGate();
    t.drain();
    EXPECT_EQ(t.said, (QStringList{u"upload sends"_s, u"slow row"_s})) << "the holder waits for the row beside it";
    rowWaiting.resume();
    t.drain();
    EXPECT_EQ(t.said, (QStringList{u"upload sends"_s, u"slow row"_s, u"slow row ends"_s, u"upload answered"_s}));
    EXPECT_FALSE(t.turns.busy());
}

} // namespace
