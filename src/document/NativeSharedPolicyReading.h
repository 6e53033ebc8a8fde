#pragma once

#include "service/NativeSharedAccess.h"

#include <QMutex>

// What a shared script's window currently allows, as its shared session reports it: the writer's
// access, whether the script is editable right now, and whether it is blocking (neither editable, nor
// exportable, nor savable as a copy). The session updates it from its own threads, so each field is read
// and written under one lock.
class NativeSharedPolicyReading {
public:
    NativeSharedAccess access() const
    {
        QMutexLocker lock(&m_lock);
        return m_access;
    }
    bool isEditable() const
    {
        QMutexLocker lock(&m_lock);
        return m_editable;
    }
    bool isBlocking() const
    {
        QMutexLocker lock(&m_lock);
        return m_blocking;
    }

    void update(NativeSharedAccess access, bool editable, bool blocking)
    {
        QMutexLocker lock(&m_lock);
        m_access = access;
        m_editable = editable;
        m_blocking = blocking;
    }

private:
    mutable QMutex m_lock;
    NativeSharedAccess m_access = NativeSharedAccess::Read;
    bool m_editable = false;
    bool m_blocking = false;
};
