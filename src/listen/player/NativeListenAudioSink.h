#pragma once

#include "listen/player/NativeListenOutput.h"

#include <memory>

class QAudioSink;

// The computer's default audio output through Qt Multimedia, pulling the mixer.
class NativeListenAudioSink final : public NativeListenOutput {
public:
    NativeListenAudioSink();
    ~NativeListenAudioSink() override;

    bool isRunning() const override;
    bool start(NativeListenMixer& mixer) override;

private:
    std::unique_ptr<QAudioSink> m_sink;
};
