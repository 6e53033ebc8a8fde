/*
 * Emits ended() at most once, when the clock's delay runs out or end() is called, whichever comes
 * first.
 */
#include "analysis/NativeAnalysisWait.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QPointer>

NativeAnalysisWait::NativeAnalysisWait(NativeSharedClock& clock, double seconds)
{
    // Guarded pointer: the callback may run after this wait has been destroyed, and then does
    // nothing.
    QPointer<NativeAnalysisWait> self(this);
    m_scheduled = clock.after(seconds, [self] {
        auto fire = [self] {
            if (self)
                self->end();
        };
        MainThread::run(fire);
    });
}

NativeAnalysisWait::~NativeAnalysisWait()
{
    if (m_scheduled)
        m_scheduled->cancel();
}

void NativeAnalysisWait::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_scheduled)
        m_scheduled->cancel();
    Q_EMIT ended();
}
