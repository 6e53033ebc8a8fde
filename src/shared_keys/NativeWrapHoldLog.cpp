/*
 * Records key-related holds under a name built from the reason, so olderKey becomes
 * wrap_held_silently.older_key.
 */
#include "shared_keys/NativeWrapHoldLog.h"

#include "reporting/support/NativeSupportLog.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

NativeWrapHoldLog::NativeWrapHoldLog(NativeSupportLog& supportLog)
    : m_supportLog(supportLog.held())
{}

void NativeWrapHoldLog::report(const QList<NativeHeldWrap>& held)
{
    for (const NativeHeldWrap& wrap : held) {
        // A member the record doesn't name is the usual case of a pending invite, not a fault.
        if (wrap.hold == NativeWrapHold::unauthorized)
            continue;
        {
            // Lookup and insert share one lock, so two runs reporting the same wrap at once record
            // it once. The lock is released before the support log is called.
            QMutexLocker locker(&m_lock);
            if (m_reported.contains(wrap))
                continue;
            m_reported.insert(wrap);
        }
        const QString name = u"wrap_held_silently."_s + NativeWrapHolds::rawValue(wrap.hold).replace(u'-', u'_');
        if (const std::shared_ptr<NativeSupportLog> log = m_supportLog.lock())
            log->record(name, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    }
}
