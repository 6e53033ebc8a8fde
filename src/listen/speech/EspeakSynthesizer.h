#pragma once

#include "listen/speech/NativeSpeechSynthesizer.h"

#include <memory>

class SerialExecutor;

// espeak-ng in its synchronous mode on one speech thread of the process (the library is not re-entrant):
// 22,050 Hz 16-bit speech, converted to the output format on that thread, posted to the main thread.
class EspeakSynthesizer final : public NativeSpeechSynthesizer {
public:
    // The process's one synthesizer.
    static EspeakSynthesizer& shared();

    void speak(const Utterance& utterance, Samples onSamples, End onEnd) override;

    // The engine's sample rate, initialising it on its thread; 0 when it can't start.
    int sampleRate();
    // Runs `job` on the speech thread and waits for it (the voice catalog reads the voice list there).
    void runBlocking(std::function<void()> job);

private:
    EspeakSynthesizer();
    ~EspeakSynthesizer() override;

    std::unique_ptr<SerialExecutor> m_thread;
    int m_rate = -1; // speech thread only
};
