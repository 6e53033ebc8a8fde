#pragma once

#include "shared_keys/NativeHeldWrap.h"

#include <QList>
#include <QMutex>
#include <QSet>

#include <memory>

class NativeSupportLog;

// Reports held wraps to the support log, each document, user and reason once per log, whichever run held
// it (the application's assembly keeps one for the run, handed to the shared library and every shared
// session, each holding it weakly). Holds for want of authorization are expected and never reported. Safe
// from any thread; the support log is held weakly, so a run that reports late finds it gone.
class NativeWrapHoldLog {
public:
    explicit NativeWrapHoldLog(NativeSupportLog& supportLog);

    NativeWrapHoldLog(const NativeWrapHoldLog&) = delete;
    NativeWrapHoldLog& operator=(const NativeWrapHoldLog&) = delete;

    void report(const QList<NativeHeldWrap>& held);

private:
    const std::weak_ptr<NativeSupportLog> m_supportLog;
    QMutex m_lock;
    QSet<NativeHeldWrap> m_reported;
};
