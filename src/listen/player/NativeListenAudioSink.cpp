#include "listen/player/NativeListenAudioSink.h"

#include "listen/player/NativeListenMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <utility>

NativeListenAudioSink::NativeListenAudioSink() = default;

NativeListenAudioSink::~NativeListenAudioSink()
{
    if (m_sink)
        m_sink->stop();
}

bool NativeListenAudioSink::isRunning() const
{
    return m_sink && m_sink->state() != QAudio::StoppedState;
}

bool NativeListenAudioSink::start(NativeListenMixer& mixer)
{
    if (isRunning())
        return true;
    m_mixer = &mixer;
    m_sink = opened(mixer);
    return m_sink != nullptr;
}

std::unique_ptr<QAudioSink> NativeListenAudioSink::opened(NativeListenMixer& mixer)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(NativeListenMixer::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return nullptr;
    auto sink = std::make_unique<QAudioSink>(device, format);
    sink->setBufferSize(int(format.bytesForDuration(qint64(bufferSeconds * 1'000'000))));
    sink->start(&mixer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState)
        return nullptr;
    return sink;
}

void NativeListenAudioSink::flush()
{
    if (!isRunning() || !m_mixer)
        return;
    // A new sink drops what the device holds. Qt 6.4's PulseAudio output started again after a reset()
    // came back with three quarters of its buffer each time and, a few skips on, stopped pulling while
    // it still reported itself active: no sound, and the player's time stood still on "Now playing".
    // The new sink is open before the old one goes: with no stream of ours for a moment, PulseAudio mixes
    // as far ahead as its other clients allow (two seconds for a plain recorder), and a stream that comes
    // after that is heard only once that stretch has played.
    std::unique_ptr<QAudioSink> next = opened(*m_mixer);
    std::unique_ptr<QAudioSink> old = std::exchange(m_sink, std::move(next));
    old->stop();
}

double NativeListenAudioSink::queuedSeconds() const
{
    if (!isRunning())
        return 0;
    const qsizetype held = std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree());
    return double(held) / double(sizeof(float)) / NativeListenMixer::sampleRate;
}
