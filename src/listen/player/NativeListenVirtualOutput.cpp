/*
 * Plays a mixer's audio against a clock instead of a device. start() fills the buffer and begins a
 * chain of timed steps, in which each step renders one period, moves the oldest held period to the
 * heard list and schedules the next step. Frames not yet heard wait in m_held, which flush()
 * empties and refills.
 */
#include "listen/player/NativeListenVirtualOutput.h"

#include "listen/player/NativeListenMixer.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <algorithm>

NativeListenVirtualOutput::NativeListenVirtualOutput(NativeSharedClock& clock, bool available, double bufferSeconds)
    : m_clock(clock)
    , m_available(available)
    , m_bufferSeconds(bufferSeconds)
{}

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
    fill();
    pull();
    return true;
}

// With a 0.5 s buffer at 44,100 frames a second and 1,000 frames held, 21,050 are rendered. With
// no buffer the wanted count is 0 and nothing is.
void NativeListenVirtualOutput::fill()
{
    const qint64 wanted = qint64(m_bufferSeconds * NativeListenMixer::sampleRate);
    if (m_held.size() >= wanted)
        return;
    const qsizetype at = m_pulled.size();
    m_pulled.resize(at + (wanted - m_held.size()));
    m_mixer->render(m_pulled.data() + at, m_pulled.size() - at);
    m_held.append(m_pulled.mid(at));
}

void NativeListenVirtualOutput::flush()
{
    if (!m_running)
        return;
    // The dropped frames stay in m_pulled but never reach m_heard.
    m_held.clear();
    fill();
}

double NativeListenVirtualOutput::queuedSeconds() const
{
    return double(m_held.size()) / NativeListenMixer::sampleRate;
}

void NativeListenVirtualOutput::pull()
{
    std::weak_ptr<bool> alive = m_alive;
    m_next = m_clock.after(period, [this, alive] {
        auto step = [this, alive] {
            // The object may be gone by the time the step runs, so this comes before any member is
            // touched.
            if (alive.expired())
                return;
            const qint64 frames = qint64(NativeListenMixer::sampleRate * period);
            const qsizetype at = m_pulled.size();
            m_pulled.resize(at + frames);
            m_mixer->render(m_pulled.data() + at, frames);
            m_held.append(m_pulled.mid(at));
            m_heard.append(m_held.mid(0, frames));
            m_held.remove(0, std::min<qsizetype>(frames, m_held.size()));
            pull();
        };
        MainThread::run(step);
    });
}
