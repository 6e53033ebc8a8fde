// Listen on a 120-page script: a press of play to the first audio on the mixer (the plan of the whole
// script, the on-device rendering of its first chunk with espeak-ng, and its scheduling), and one store in
// the studio audio cache when it already holds 5,000 entries (the write and the eviction's listing).
// Budgets: press to first audio under 300 ms, a store at 5,000 entries under 20 ms. And what the main thread
// spends handing the engine a line while it speaks another.
#include "BenchmarkMain.h"
#include "BenchScripts.h"

#include "listen/cache/NativeListenAudioCache.h"
#include "listen/planner/NativeListenPlanner.h"
#include "listen/player/NativeListenMixer.h"
#include "listen/speech/EspeakSynthesizer.h"
#include "listen/speech/NativeSpeechRenderer.h"
#include "listen/speech/NativeSpeechVoices.h"

#include "platform/NativeSystemClock.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_PressToFirstAudio(benchmark::State& state)
{
    const QuirewellDocumentModel script = QwBench::harbourScript();
    const NativeSpeechVoices::Catalog catalog = QCoro::waitFor(NativeSpeechVoices::installedVoices());
    auto planner = NativeListenPlanner::load(QString::fromLatin1(NativeListenPlanner::defaultResource));
    if (!planner || catalog.voices.isEmpty()) {
        state.SkipWithError("no planner or no voices");
        return;
    }
    NativeSystemClock clock;
    NativeSpeechRenderer renderer(EspeakSynthesizer::shared(), clock);
    NativeListenMixer mixer;
    const NativeListenAPI::Cast cast{catalog.voices.first().voiceId, {}};
    for (auto _ : state) {
        auto planned = QCoro::waitFor((*planner)->prepare(script.elements, catalog.voices, cast, {}, std::nullopt));
        if (!planned || planned->plan.chunks.isEmpty()) {
            state.SkipWithError("no plan");
            return;
        }
        auto rendered = QCoro::waitFor(renderer.render(planned->plan.chunks.first()));
        if (!rendered) {
            state.SkipWithError("no audio");
            return;
        }
        mixer.stop();
        mixer.schedule(rendered->samples, qint64(0.08 * NativeListenMixer::sampleRate));
        benchmark::DoNotOptimize(planned->plan.characters);
    }
}
BENCHMARK(BM_PressToFirstAudio)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CacheStoreAtFiveThousand(benchmark::State& state)
{
    QTemporaryDir folder;
    NativeListenAudioCache cache(folder.filePath(u"Listen Audio"_s));
    const NativeListenAudioCache::Cached entry{QByteArray(48'000, 'a'), {3.0, {{0, 0, 3.0}}}};
    int n = 0;
    auto key = [](int number) { return u"%1"_s.arg(number, 64, 16, QLatin1Char('0')); };
    // The first store makes the folder; the other entries are written beside it without a store's eviction.
    cache.storeNow(entry, key(n++), 0);
    for (; n < NativeListenAudioCache::entryLimit; ++n) {
        QFile audio(cache.directory() + u'/' + key(n) + u".mp3"_s);
        audio.open(QIODevice::WriteOnly);
        audio.write(entry.audio);
        QFile timing(cache.directory() + u'/' + key(n) + u".json"_s);
        timing.open(QIODevice::WriteOnly);
        timing.write(entry.timing.encoded());
    }
    for (auto _ : state) {
        // Each store adds the 5,001st entry and evicts the oldest.
        benchmark::DoNotOptimize(cache.storeNow(entry, key(n++), 0));
    }
}
BENCHMARK(BM_CacheStoreAtFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(50);

// What the main thread spends handing the engine a line while it is still speaking the one before: the
// editor, the 30 Hz clock and the audio sink wait that long. The waits for both lines' ends are not timed.
void BM_SpeakWhileTheEngineSpeaks(benchmark::State& state)
{
    EspeakSynthesizer& engine = EspeakSynthesizer::shared();
    const NativeSpeechSynthesizer::Utterance speaking{
        u"Eleven went out and nine came back, and she counts the boats again, slowly, as the fog lifts over "
        u"the water and the telephone rings once, twice, somewhere behind her in the cold house."_s,
        u"en-us"_s, 1, 1};
    const NativeSpeechSynthesizer::Utterance next{u"Who is there?"_s, u"en-us"_s, 1, 1};
    for (auto _ : state) {
        state.PauseTiming();
        int ended = 0;
        QEventLoop loop;
        const auto onEnd = [&](bool) {
            if (++ended == 2)
                loop.quit();
        };
        engine.speak(
            speaking, [](QList<float>) {}, onEnd);
        state.ResumeTiming();
        engine.speak(
            next, [](QList<float>) {}, onEnd);
        state.PauseTiming();
        loop.exec();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpeakWhileTheEngineSpeaks)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
