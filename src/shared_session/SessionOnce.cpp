/*
 * Lets a coroutine wait for a single event, with one lock deciding whether set() or resume() came
 * first.
 */
#include "shared_session/SessionOnce.h"

bool SessionOnce::set(std::coroutine_handle<> handle)
{
    std::lock_guard guard(m_lock);
    if (m_resumed)
        return false;
    m_waiting = handle;
    return true;
}

void SessionOnce::resume()
{
    std::optional<std::coroutine_handle<>> taken;
    {
        std::lock_guard guard(m_lock);
        if (m_resumed)
            return;
        m_resumed = true;
        taken.swap(m_waiting);
    }
    // Runs outside the lock, since the coroutine may call back into this object and std::mutex is
    // not recursive.
    if (taken)
        taken->resume();
}

bool SessionOnce::resumed() const
{
    std::lock_guard guard(m_lock);
    return m_resumed;
}
