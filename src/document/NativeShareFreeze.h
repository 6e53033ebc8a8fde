#pragma once

#include <QMutex>

// Blocks edits of a script while it is being shared for the first time. The share runs partly off the
// main thread, so the flag is read and written under its own lock.
class NativeShareFreeze {
public:
    bool isFrozen() const
    {
        QMutexLocker lock(&m_lock);
        return m_frozen;
    }

    void setFrozen(bool frozen)
    {
        QMutexLocker lock(&m_lock);
        m_frozen = frozen;
    }

private:
    mutable QMutex m_lock;
    bool m_frozen = false;
};
