#include "listen/player/NativeListenAudioSink.h"

#include "listen/player/NativeListenMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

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
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(NativeListenMixer::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return false;
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(int(format.bytesForDuration(qint64(bufferSeconds * 1'000'000))));
    m_mixer = &mixer;
    m_sink->start(&mixer);
    return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
}

void NativeListenAudioSink::flush()
{
    if (!isRunning() || !m_mixer)
        return;
    // A new sink drops what the device holds. Qt 6.4's PulseAudio output started again after a reset()
    // came back with three quarters of its buffer each time and, a few skips on, stopped pulling while
    // it still reported itself active: no sound, and the player's time stood still on "Now playing".
    NativeListenMixer& mixer = *m_mixer;
    m_sink->stop();
    m_sink.reset();
    start(mixer);
}

double NativeListenAudioSink::queuedSeconds() const
{
    if (!isRunning())
        return 0;
    const qsizetype held = std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree());
    return double(held) / double(sizeof(float)) / NativeListenMixer::sampleRate;
}
