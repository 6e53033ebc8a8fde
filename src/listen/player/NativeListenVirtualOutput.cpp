#include "listen/player/NativeListenVirtualOutput.h"

#include "listen/player/NativeListenMixer.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

NativeListenVirtualOutput::NativeListenVirtualOutput(NativeSharedClock& clock, bool available)
    : m_clock(clock)
    , m_available(available)
{
}

NativeListenVirtualOutput::~NativeListenVirtualOutput()
{
    *m_alive = false;
    if (m_next)
        m_next->cancel();
}

bool NativeListenVirtualOutput::start(NativeListenMixer& mixer)
{
    if (!m_available)
        return false;
    if (m_running)
        return true;
    m_mixer = &mixer;
    m_running = true;
    pull();
    return true;
}

void NativeListenVirtualOutput::pull()
{
    std::weak_ptr<bool> alive = m_alive;
    m_next = m_clock.after(period, [this, alive] {
        auto step = [this, alive] {
            if (alive.expired())
                return;
            const qint64 frames = qint64(NativeListenMixer::sampleRate * period);
            const qsizetype at = m_pulled.size();
            m_pulled.resize(at + frames);
            m_mixer->render(m_pulled.data() + at, frames);
            pull();
        };
        if (MainThread::isCurrent())
            step();
        else
            MainThread::post(step);
    });
}
