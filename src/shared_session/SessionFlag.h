#pragma once

#include <mutex>

// A flag any thread sets and reads.
class SessionFlag {
public:
    bool value() const
    {
        std::lock_guard guard(m_lock);
        return m_value;
    }
    void set(bool value = true)
    {
        std::lock_guard guard(m_lock);
        m_value = value;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};
