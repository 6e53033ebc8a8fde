/*
 * Adds scheduled buffers into the block an output asks for and counts the frames handed out. The
 * output arrives through QIODevice's read calls, which end in readData() and render(), while the
 * player schedules and controls from its side; one mutex guards the entries, the count and the
 * playing flag.
 */
#include "listen/player/NativeListenMixer.h"

#include <algorithm>
#include <cstring>

NativeListenMixer::NativeListenMixer(QObject* parent)
    : QIODevice(parent)
{
    // QIODevice refuses reads until it is open.
    open(QIODevice::ReadOnly);
}

void NativeListenMixer::schedule(QList<float> samples, qint64 startFrame)
{
    const QMutexLocker locked(&m_lock);
    m_entries.append(Entry{std::move(samples), startFrame});
}

void NativeListenMixer::play()
{
    const QMutexLocker locked(&m_lock);
    m_playing = true;
}

void NativeListenMixer::pause()
{
    const QMutexLocker locked(&m_lock);
    m_playing = false;
}

void NativeListenMixer::stop()
{
    const QMutexLocker locked(&m_lock);
    m_playing = false;
    m_entries.clear();
    m_rendered = 0;
}

bool NativeListenMixer::isPlaying() const
{
    const QMutexLocker locked(&m_lock);
    return m_playing;
}

qint64 NativeListenMixer::framesRendered() const
{
    const QMutexLocker locked(&m_lock);
    return m_rendered;
}

void NativeListenMixer::render(float* out, qint64 frames)
{
    std::fill(out, out + frames, 0.0f);
    const QMutexLocker locked(&m_lock);
    if (!m_playing)
        return;
    // With 1000 frames rendered and 500 asked for, a 100-sample entry at 1200 fills out[200] to
    // out[299]. An entry outside the window gets begin >= end and adds nothing; overlapping
    // entries are summed.
    const qint64 from = m_rendered;
    const qint64 to = from + frames;
    for (const Entry& entry : std::as_const(m_entries)) {
        const qint64 begin = std::max(from, entry.start);
        const qint64 end = std::min(to, entry.start + entry.samples.size());
        for (qint64 f = begin; f < end; ++f)
            out[f - from] += entry.samples[f - entry.start];
    }
    m_rendered = to;
    m_entries.removeIf([to](const Entry& entry) { return entry.start + entry.samples.size() <= to; });
}

qint64 NativeListenMixer::bytesAvailable() const
{
    // An endless stream: silence when nothing sounds.
    return 4096 * qint64(sizeof(float)) + QIODevice::bytesAvailable();
}

qint64 NativeListenMixer::readData(char* data, qint64 maxSize)
{
    // Only whole frames are given: 10 bytes asked for yield 2 frames, 8 bytes.
    const qint64 frames = maxSize / qint64(sizeof(float));
    render(reinterpret_cast<float*>(data), frames);
    return frames * qint64(sizeof(float));
}
