/*
 * Keeps one coroutine handle and one flag under a mutex; whichever of set() and resume() takes the
 * lock first decides whether the coroutine suspends or goes straight on.
 */
#include "shared_window/NativeSharedResumeOnce.h"

bool NativeSharedResumeOnce::set(std::coroutine_handle<> continuation)
{
    std::lock_guard lock(m_lock);
    if (m_resumed)
        return false;
    m_continuation = continuation;
    return true;
}

void NativeSharedResumeOnce::resume()
{
    std::optional<std::coroutine_handle<>> taken;
    {
        std::lock_guard lock(m_lock);
        if (m_resumed)
            return;
        m_resumed = true;
        taken = std::exchange(m_continuation, std::nullopt);
    }
    // Outside the lock, since the coroutine may run on and destroy this object, mutex included.
    if (taken)
        taken->resume();
}
