/*
 * Speaks lines through espeak-ng on one thread and hands the converted audio to the main thread.
 * speak() queues a job that sets voice, rate and pitch, then points the shared collecting variable
 * at its line while the engine calls collect() with the audio. Buffers are posted as they come,
 * and the end is posted after them.
 */
#include "listen/speech/EspeakSynthesizer.h"

#include "listen/speech/NativeSpeechAudio.h"

#include "platform/Async.h"
#include "platform/MainThread.h"
#include "platform/SerialExecutor.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>

namespace {

// The line being spoken; speech thread only.
struct Collecting {
    NativeSpeechAudio::Converter* converter = nullptr;
    NativeSpeechSynthesizer::Samples* onSamples = nullptr;
    bool failed = false;
};
Collecting* collecting = nullptr;

// The engine takes 0 as go on and 1 as stop, so a failed conversion ends the line early. A null
// buffer marks the end of the speech and adds nothing.
int collect(short* samples, int count, espeak_EVENT*)
{
    if (!collecting || !samples || count <= 0)
        return 0;
    QList<float> converted;
    if (!collecting->converter->convert(samples, count, converted)) {
        collecting->failed = true;
        return 1;
    }
    // The callback is copied because the one pointed to lives in the speak() job, which may end
    // before the main thread runs this.
    MainThread::post([onSamples = *collecting->onSamples, converted = std::move(converted)]() mutable {
        onSamples(std::move(converted));
    });
    return 0;
}

} // namespace

EspeakSynthesizer& EspeakSynthesizer::shared()
{
    static auto* synthesizer = new EspeakSynthesizer();
    return *synthesizer;
}

EspeakSynthesizer::EspeakSynthesizer()
    : m_thread(std::make_unique<SerialExecutor>(QStringLiteral("listen speech")))
{}

EspeakSynthesizer::~EspeakSynthesizer() = default;

void EspeakSynthesizer::runBlocking(std::function<void()> job)
{
    // Must not be called from the speech thread, which would then wait for a job queued behind
    // itself.
    m_thread->submit([job = std::move(job)] { job(); }).waitForFinished();
}

int EspeakSynthesizer::startedRate()
{
    if (m_rate < 0) {
        m_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (m_rate > 0)
            espeak_SetSynthCallback(collect);
    }
    return std::max(m_rate, 0);
}

int EspeakSynthesizer::sampleRate()
{
    int rate = 0;
    runBlocking([this, &rate] { rate = startedRate(); });
    return rate;
}

QCoro::Task<void> EspeakSynthesizer::run(std::function<void(bool started)> job)
{
    auto work = [this, job = std::move(job)] { job(startedRate() > 0); };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto running = runOn(*m_thread, std::move(work));
    co_await running;
}

void EspeakSynthesizer::speak(const Utterance& utterance, Samples onSamples, End onEnd)
{
    // Everything, the engine's start included, happens on the speech thread: the caller never waits.
    m_thread->post([this, utterance, onSamples = std::move(onSamples), onEnd = std::move(onEnd)]() mutable {
        const int rate = startedRate();
        if (rate <= 0) {
            MainThread::post([onEnd] { onEnd(true); });
            return;
        }
        const QByteArray voice = utterance.voiceId.toUtf8();
        if (espeak_SetVoiceByName(voice.constData()) != EE_OK && espeak_SetVoiceByName("en-us") != EE_OK)
            espeak_SetVoiceByName("en");
        // The engine's normal rate is 175 words a minute, so a factor of 1.12 gives 196, while 0.4
        // gives 70 and is raised to the minimum of 80.
        const int words =
            std::clamp(int(std::lround(espeakRATE_NORMAL * utterance.rate)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
        espeak_SetParameter(espeakRATE, words, 0);
        espeak_SetParameter(espeakPITCH, std::clamp(int(std::lround(50 * utterance.pitch)), 0, 100), 0);
        NativeSpeechAudio::Converter converter(rate);
        Collecting line{&converter, &onSamples, false};
        collecting = &line;
        const QByteArray text = utterance.text.toUtf8();
        espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     nullptr);
        espeak_Synchronize();
        // The line is a local of this job, so the pointer must not outlast it.
        collecting = nullptr;
        MainThread::post([onEnd, failed = line.failed] { onEnd(failed); });
    });
}
