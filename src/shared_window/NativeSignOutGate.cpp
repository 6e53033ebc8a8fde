/*
 * One mutex guards the waiter and the outcome, so storing a waiter and deciding the race can't
 * interleave.
 */
#include "shared_window/NativeSignOutGate.h"

#include <utility>

bool NativeSignOutGate::set(std::coroutine_handle<> continuation)
{
    std::lock_guard lock(m_lock);
    if (m_done)
        return false;
    m_continuation = continuation;
    return true;
}

void NativeSignOutGate::resume(bool finished)
{
    std::optional<std::coroutine_handle<>> taken;
    {
        std::lock_guard lock(m_lock);
        if (m_done)
            return;
        m_done = true;
        m_finishedFirst = finished;
        // Emptied under the lock but resumed after it, because await_resume() locks the same
        // non-recursive mutex through finishedFirst().
        taken = std::exchange(m_continuation, std::nullopt);
    }
    if (taken)
        taken->resume();
}

bool NativeSignOutGate::finishedFirst() const
{
    std::lock_guard lock(m_lock);
    return m_finishedFirst;
}
