/*
 * Hands turns to coroutines: enter() grants a free turn at once or parks the caller in a queue,
 * and leave() passes the turn on through the resume callback. During aside() one row turn at a
 * time may run next to the holder. The state has no locks, so calls must not come from several
 * threads at once.
 */
#include "shared/engine/NativeEngineTurns.h"

#include <algorithm>
#include <utility>

NativeEngineTurns::NativeEngineTurns(std::function<void(std::coroutine_handle<>)> resumeLater)
    : m_resumeLater(std::move(resumeLater))
{}

bool NativeEngineTurns::Entering::await_ready()
{
    if (!turns.m_held) {
        turns.m_held = true;
        role = Role::holder;
        return true;
    }
    // No earlier row turn is overtaken: whenever this slot becomes free during an aside,
    // startBeside() has already taken a waiting one.
    if (kind == Kind::takesRow && turns.m_aside && !turns.m_besideRunning) {
        turns.m_besideRunning = true;
        role = Role::beside;
        return true;
    }
    return false;
}

void NativeEngineTurns::Entering::await_suspend(std::coroutine_handle<> handle)
{
    // The role pointer leads into the awaiter in the suspended coroutine, where the role is
    // written before the resume.
    turns.m_waiting.push_back({handle, kind, &role});
}

void NativeEngineTurns::leave(Role role)
{
    if (role == Role::beside) {
        m_besideRunning = false;
        if (m_aside) {
            startBeside();
        } else if (m_returning) {
            m_resumeLater(std::exchange(m_returning, {}));
        }
        return;
    }
    if (m_waiting.empty()) {
        m_held = false;
        return;
    }
    // m_held stays true during the handover, so a newcomer cannot take the turn before the resumed
    // waiter runs.
    const Waiter next = m_waiting.front();
    m_waiting.pop_front();
    *next.role = Role::holder;
    m_resumeLater(next.handle);
}

bool NativeEngineTurns::stepAside()
{
    // Only the holder steps aside, and only once at a time.
    if (!m_held || m_aside || m_besideRunning || m_returning)
        return false;
    m_aside = true;
    startBeside();
    return true;
}

void NativeEngineTurns::startBeside()
{
    if (m_besideRunning)
        return;
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [](const Waiter& waiter) { return waiter.kind == Kind::takesRow; });
    if (found == m_waiting.end())
        return;
    // Taken from anywhere in the queue: from whole, row, whole the row leaves and the two others
    // keep their order.
    const Waiter next = *found;
    m_waiting.erase(found);
    m_besideRunning = true;
    *next.role = Role::beside;
    m_resumeLater(next.handle);
}

bool NativeEngineTurns::Returning::await_ready() const noexcept
{
    // Cleared first, so that a row turn still running resumes the holder when it leaves instead of
    // starting another row.
    turns.m_aside = false;
    return !turns.m_besideRunning;
}

void NativeEngineTurns::Returning::await_suspend(std::coroutine_handle<> handle)
{
    turns.m_returning = handle;
}
