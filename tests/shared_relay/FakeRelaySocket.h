#pragma once

#include "shared_relay/NativeRelaySocket.h"
#include "shared_relay/NativeSharedRelay.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <coroutine>
#include <ostream>
#include <memory>
#include <optional>
#include <vector>

inline void PrintTo(const NativeRelayState& state, std::ostream* out)
{
    static const char* const kinds[] = {"stopped", "connecting", "live", "offline", "revoked"};
    static const char* const reasons[] = {"signedOut", "notAMember", "collaborationOff", "noAddress"};
    *out << kinds[int(state.kind())];
    if (state.stopReason())
        *out << "(" << reasons[int(*state.stopReason())] << ")";
}

// Coroutines parked until the test wakes them; they resume inline, so each test step runs to its end.
struct Wakeup {
    std::vector<std::coroutine_handle<>> waiting;

    struct Awaiter {
        Wakeup& wakeup;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { wakeup.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }

    void wake()
    {
        const auto resumed = std::exchange(waiting, {});
        for (const auto handle : resumed)
            handle.resume();
    }
};

// A relay socket the test drives: the upgrade is answered by accept() or refuse(), messages arrive by
// push(), the other side ends it by end(). With holdWrites, each send waits for finishWrite().
class FakeRelaySocket final : public NativeRelaySocket {
public:
    QCoro::Task<std::expected<void, NativeRelaySocketError>> send(QString text) override
    {
        while (!m_upgraded && !m_ended)
            co_await m_changed.wait();
        if (m_ended || !m_upgraded)
            co_return std::unexpected(failure());
        if (holdWrites) {
            writing.append(text);
            co_await m_written.wait();
        }
        sent.append(text);
        co_return {};
    }

    QCoro::Task<std::expected<QString, NativeRelaySocketError>> receive() override
    {
        while (m_messages.isEmpty() && !m_ended)
            co_await m_changed.wait();
        if (!m_messages.isEmpty())
            co_return m_messages.dequeue();
        co_return std::unexpected(failure());
    }

    void close(int code) override
    {
        if (closedWith)
            return;
        closedWith = code;
        closedAfter = sent;
    }
    std::optional<int> upgradeStatus() const override { return m_status; }
    std::optional<int> closeCode() const override { return m_closeCode; }

    void accept()
    {
        m_upgraded = true;
        m_status = 101;
        m_changed.wake();
    }
    void refuse(std::optional<int> status)
    {
        m_status = status;
        m_ended = true;
        m_changed.wake();
    }
    // The upgrade went through, and the connection closed before the greeting was sent.
    void upgradeThenEnd(int code)
    {
        m_status = 101;
        m_closeCode = code;
        m_ended = true;
        m_changed.wake();
    }
    void push(const QString& text)
    {
        m_messages.enqueue(text);
        m_changed.wake();
    }
    void end(std::optional<int> code)
    {
        m_closeCode = code;
        m_ended = true;
        m_changed.wake();
    }
    void finishWrite()
    {
        writing.removeFirst();
        m_written.wake();
    }

    bool holdWrites = false;
    QStringList writing;           // sends in progress (holdWrites)
    QStringList sent;              // sends completed, in order
    std::optional<int> closedWith; // the first close's code
    QStringList closedAfter;       // what had been sent when it closed

private:
    NativeRelaySocketError failure() const
    {
        if (m_closeCode)
            return NativeRelayClosed{*m_closeCode};
        return NativeRelayTransportError{QStringLiteral("gone")};
    }

    Wakeup m_changed;
    Wakeup m_written;
    QQueue<QString> m_messages;
    bool m_upgraded = false;
    bool m_ended = false;
    std::optional<int> m_status;
    std::optional<int> m_closeCode;
};
