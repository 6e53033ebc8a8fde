#pragma once

#include "listen/speech/NativeSpeechSynthesizer.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class SerialExecutor;

// espeak-ng in its synchronous mode on one speech thread of the process (the library is not re-entrant):
// 22,050 Hz 16-bit speech, converted to the output format on that thread, posted to the main thread. The
// engine starts on that thread with its first job, so nothing the main thread asks of it waits there.
class EspeakSynthesizer final : public NativeSpeechSynthesizer {
public:
    // The process's one synthesizer.
    static EspeakSynthesizer& shared();

    void speak(const Utterance& utterance, Samples onSamples, End onEnd) override;

    // The engine's sample rate, starting it; 0 when it can't start. Blocks: never on the main thread.
    int sampleRate();
    // Runs `job` on the speech thread and waits for it. Blocks: never on the main thread.
    void runBlocking(std::function<void()> job);
    // Runs `job` on the speech thread with the engine started, handing it whether the engine could start;
    // the task ends when the job has run.
    QCoro::Task<void> run(std::function<void(bool started)> job);

private:
    EspeakSynthesizer();
    ~EspeakSynthesizer() override;

    // Starts the engine once; its sample rate, 0 when it can't start. Speech thread only.
    int startedRate();

    std::unique_ptr<SerialExecutor> m_thread;
    int m_rate = -1; // speech thread only
};
