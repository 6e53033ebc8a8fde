#pragma once

#include <mutex>

// A flag the closures of one key ring share, to do a step at most once in the normal course. Reading and
// setting are separate locked steps: two closures reading at the same moment may both see false.
class NativeLibraryOnce {
public:
    bool value() const
    {
        std::lock_guard guard(m_lock);
        return m_value;
    }
    void set()
    {
        std::lock_guard guard(m_lock);
        m_value = true;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};
