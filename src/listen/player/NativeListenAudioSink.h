#pragma once

#include "listen/player/NativeListenOutput.h"

#include <memory>

class QAudioSink;

// The computer's default audio output through Qt Multimedia, pulling the mixer. Its buffer is kept short
// (a fifth of a second): audio the device holds is heard only after it, so a long buffer delayed every
// skip and let the panel say "Finished" while speech went on.
class NativeListenAudioSink final : public NativeListenOutput {
public:
    NativeListenAudioSink();
    ~NativeListenAudioSink() override;

    bool isRunning() const override;
    bool start(NativeListenMixer& mixer) override;
    void flush() override;
    double queuedSeconds() const override;

    static constexpr double bufferSeconds = 0.2;

private:
    std::unique_ptr<QAudioSink> opened(NativeListenMixer& mixer);

    std::unique_ptr<QAudioSink> m_sink;
    NativeListenMixer* m_mixer = nullptr;
};
