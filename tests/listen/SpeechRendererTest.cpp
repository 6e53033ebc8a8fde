/*
 * Renders chunks of tagged lines into one run of samples with a segment for each spoken line, and
 * checks timing, loudness, failure and cancelling. All but the last test use a fake synthesizer
 * that answers at once or stays silent, and a manual clock, so frame counts are exact and a
 * ten-second silence takes no real time. The last test runs the real engine and compares its sound
 * with files made by command-line tools.
 */
#include "listen/speech/EspeakSynthesizer.h"
#include "listen/speech/NativeSpeechAudio.h"
#include "listen/speech/NativeSpeechRenderer.h"
#include "listen/speech/NativeSpeechSynthesizer.h"

#include "platform/NativeSystemClock.h"

#include "support/ManualClock.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using Renderer = NativeSpeechRenderer;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;

namespace {

// Speaks every line as `line` at once, or never when `silent`.
class FakeSynthesizer final : public NativeSpeechSynthesizer {
public:
    // 4410 samples are 0.1 s at 44,100 Hz. They are all equally loud, so trimming quiet from the
    // ends takes nothing away and tests can count on the full length.
    QList<float> line = QList<float>(4410, 0.2f);
    bool silent = false;
    QList<Utterance> spoken;
    // Kept only when silent, so that a test can hand over buffers itself, at a clock time of its
    // choosing, and leave the line without an end.
    Samples pendingSamples;
    End pendingEnd;

    void speak(const Utterance& utterance, Samples onSamples, End onEnd) override
    {
        spoken.append(utterance);
        if (silent) {
            pendingSamples = std::move(onSamples);
            pendingEnd = std::move(onEnd);
            return;
        }
        onSamples(line);
        onEnd(false);
    }
};

Chunk chunkOf(const QStringList& texts)
{
    Chunk chunk;
    // Element ids start at 1 and go up by one, while a segment's inputIndex counts from 0.
    qint64 id = 1;
    for (const QString& text : texts)
        chunk.inputs.append(Input{id++, u"A"_s, u"en-us"_s, text});
    return chunk;
}

Renderer::Rendered rendered(Renderer& renderer, const Chunk& chunk)
{
    auto result = waitForTask(renderer.render(chunk));
    EXPECT_TRUE(result);
    // A failed render is recorded as a test failure and gives an empty result, so the caller can
    // go on without dereferencing an error.
    return result ? *result : Renderer::Rendered{};
}

} // namespace

TEST(SpeechRendererTest, PausesAndGapsAreWholeFrames)
{
    FakeSynthesizer synthesizer;
    ManualClock clock;
    Renderer renderer(synthesizer, clock);

    const auto longPause = rendered(renderer, chunkOf({u"[long pause] Go."_s, u"Stay."_s}));
    const auto pauseOnly = rendered(renderer, chunkOf({u"[pause]"_s}));
    const auto pauseLater = rendered(renderer, chunkOf({u"Go."_s, u"[pause]"_s}));

    ASSERT_EQ(longPause.segments.size(), 2);
    // A pause is cut down to whole frames. 1.4 s times 44,100 falls just short of 61,740 in
    // floating point, so it gives 61,739; in the same way 0.7 s gives 30,869, not 30,870.
    EXPECT_DOUBLE_EQ(longPause.segments[0].start, 61'739.0 / 44'100);
    // The second line starts after the pause, the 4410 samples of the first line and a gap of
    // 13,230 frames, which is 0.3 s.
    EXPECT_DOUBLE_EQ(longPause.segments[1].start, (61'739.0 + 4410 + 13'230) / 44'100);
    EXPECT_EQ(longPause.segments[1].inputIndex, 1);
    EXPECT_EQ(pauseOnly.samples.size(), 30'869);
    EXPECT_TRUE(pauseOnly.segments.isEmpty());
    // The 0.3 s gap and the 0.7 s pause are added as seconds before they become frames, making
    // 44,100. Converted one by one they would give 44,099.
    EXPECT_EQ(pauseLater.samples.size(), 4410 + 44'100);
    // A line of only spaces adds neither sound nor gap.
    EXPECT_EQ(rendered(renderer, chunkOf({u"  "_s})).samples.size(), 0);
}

TEST(SpeechRendererTest, ShoutingIsCappedAtTheLevellingPeak)
{
    FakeSynthesizer synthesizer;
    synthesizer.line = QList<float>(4410, 0.05f);
    // One sample far above the rest: levelling alone would lift it to about 1.56, so the limit of
    // 0.95 must hold after the shouting level is applied too.
    synthesizer.line[100] = 0.8f;
    ManualClock clock;
    Renderer renderer(synthesizer, clock);

    const auto shouted = rendered(renderer, chunkOf({u"[shouting] Out!"_s}));

    float peak = 0;
    for (float s : shouted.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.95f, 1e-5);
    EXPECT_FLOAT_EQ(synthesizer.spoken[0].rate, 1.08f);
    EXPECT_FLOAT_EQ(synthesizer.spoken[0].pitch, 1.15f);
    EXPECT_EQ(synthesizer.spoken[0].text, u"Out!"_s);
}

TEST(SpeechRendererTest, AVoiceSilentForTenSecondsFails)
{
    FakeSynthesizer synthesizer;
    synthesizer.silent = true;
    ManualClock clock;
    Renderer renderer(synthesizer, clock);
    auto task = renderer.render(chunkOf({u"Hello."_s}));

    // The ten seconds count from the latest buffer, not from the start. The buffer at 9 s moves
    // the limit to 19 s, so 18 s is still in time and the last second reaches it.
    clock.advance(9.0);
    synthesizer.pendingSamples(QList<float>(100, 0.1f));
    clock.advance(9.0);
    EXPECT_FALSE(task.isReady()) << "a pause of 9 s between buffers is no failure";
    clock.advance(1.0);
    QCoreApplication::processEvents();

    ASSERT_TRUE(task.isReady());
    auto result = waitForTask(std::move(task));
    ASSERT_FALSE(result);
    const auto* error = result.error().as<Renderer::RenderError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), u"This computer's voice didn't respond. Try another voice for this part."_s);
}

TEST(SpeechRendererTest, ACancelledRenderStopsBeforeItsNextLine)
{
    FakeSynthesizer synthesizer;
    ManualClock clock;
    Renderer renderer(synthesizer, clock);
    // The flag is set before rendering begins, so not even the first line may reach the
    // synthesizer, and the result is a cancellation, not a render error.
    auto cancel = std::make_shared<std::atomic<bool>>(true);

    auto result = waitForTask(renderer.render(chunkOf({u"One."_s}), cancel));

    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_TRUE(synthesizer.spoken.isEmpty());
}

// The real engine: a two-line chunk written as a WAV file, measured with sox against espeak-ng's own
// reading of the same words.
TEST(SpeechRendererTest, ARenderedChunkSoundsLikeTheEngine)
{
    if (QStandardPaths::findExecutable(u"soxi"_s).isEmpty() || QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
        GTEST_SKIP() << "sox and espeak-ng are installed by scripts/install-deps";
    NativeSystemClock clock;
    Renderer renderer(EspeakSynthesizer::shared(), clock);
    const QStringList lines{u"The door opens slowly."_s, u"Who is there?"_s};

    const auto chunk = rendered(renderer, chunkOf(lines));

    QTemporaryDir folder;
    const QString wav = folder.filePath(u"chunk.wav"_s);
    {
        // The inner block closes the file at its end, so all bytes are written out before soxi and
        // sox open it.
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The four dots hold the place of the RIFF size, which is known only once the data size
        // is. The numbers are copied in the machine's own byte order, so this relies on a
        // little-endian machine, as WAV is little-endian.
        QByteArray header("RIFF....WAVEfmt ");
        auto put32 = [&header](quint32 v) { header.append(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&header](quint16 v) { header.append(reinterpret_cast<const char*>(&v), 2); };
        put32(16);
        put16(3); // IEEE float
        put16(1);
        put32(44'100);
        put32(44'100 * 4);
        put16(4);
        put16(32);
        header.append("data");
        put32(quint32(chunk.samples.size() * 4));
        // The RIFF size leaves out the first 8 bytes. The header is 44 bytes long here, so the
        // value is 36 plus 4 bytes for each sample.
        const quint32 riff = quint32(header.size() - 8 + chunk.samples.size() * 4);
        memcpy(header.data() + 4, &riff, 4);
        file.write(header);
        file.write(reinterpret_cast<const char*>(chunk.samples.constData()), chunk.samples.size() * 4);
    }
    // What the program prints on its output, or on its error output for sox's statistics.
    auto run = [](const QString& program, const QStringList& arguments, bool errors = false) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(60'000);
        return QString::fromUtf8(errors ? process.readAllStandardError() : process.readAllStandardOutput());
    };

    const double soxDuration = run(u"soxi"_s, {u"-D"_s, wav}).trimmed().toDouble();
    EXPECT_EQ(run(u"soxi"_s, {u"-s"_s, wav}).trimmed().toLongLong(), chunk.samples.size());
    EXPECT_NEAR(soxDuration, double(chunk.samples.size()) / 44'100, 1e-6);
    EXPECT_NEAR(soxDuration, chunk.duration, 1.0 / 44'100);
    // Starts at the 0.3 s gap that the renderer puts between the two lines; the length of each
    // line is then added.
    double engine = 0.3;
    for (const QString& line : lines) {
        const QString own = folder.filePath(u"own.wav"_s);
        run(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-w"_s, own, line});
        // The engine's own file keeps its leading and trailing quiet; ours is trimmed to 20 ms.
        const QString trimmedOwn = folder.filePath(u"own-trimmed.wav"_s);
        // The silence effect cuts only from the front, so the sound is reversed to cut its end and
        // then reversed back.
        run(u"sox"_s,
            {own, trimmedOwn, u"silence"_s, u"1"_s, u"0.001"_s, u"0.4%"_s, u"reverse"_s, u"silence"_s, u"1"_s,
             u"0.001"_s, u"0.4%"_s, u"reverse"_s});
        engine += run(u"soxi"_s, {u"-D"_s, trimmedOwn}).trimmed().toDouble();
    }
    EXPECT_NEAR(soxDuration, engine, engine * 0.10);
    const QString stat = run(u"sox"_s, {wav, u"-n"_s, u"stat"_s}, true);
    const QRegularExpression maximum(u"Maximum amplitude:\\s+([0-9.]+)"_s);
    const auto found = maximum.match(stat);
    ASSERT_TRUE(found.hasMatch()) << stat.toStdString();
    // Slightly above the 0.95 peak limit, to allow for rounding in the figure sox prints.
    EXPECT_LE(found.captured(1).toDouble(), 0.9501);
}
