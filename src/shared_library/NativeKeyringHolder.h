#pragma once

#include <memory>
#include <mutex>

class NativeMemberKeyring;

// A weak, locked reference from a key ring's own questions back to it, so they never keep it alive.
class NativeKeyringHolder {
public:
    void set(const std::shared_ptr<NativeMemberKeyring>& keyring)
    {
        std::lock_guard guard(m_lock);
        m_held = keyring;
    }
    std::shared_ptr<NativeMemberKeyring> get() const
    {
        std::lock_guard guard(m_lock);
        return m_held.lock();
    }

private:
    mutable std::mutex m_lock;
    std::weak_ptr<NativeMemberKeyring> m_held;
};
