#include "listen/player/NativeListenAudioSink.h"

#include "listen/player/NativeListenMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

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
    m_sink->start(&mixer);
    return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
}
