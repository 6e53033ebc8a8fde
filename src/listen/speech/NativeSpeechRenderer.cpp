/*
 * Turns a chunk into one run of samples with a timed segment for each spoken input. render() takes
 * the inputs in order, adds the silence before each and awaits speak() for the words. speak()
 * gives the synthesizer two callbacks that feed a SpokenLine, which ends on the synthesizer's end
 * or failure, or when no audio comes for silenceSeconds. The first failed line ends the whole
 * chunk.
 */
#include "listen/speech/NativeSpeechRenderer.h"

#include "listen/speech/NativeSpeechAudio.h"
#include "listen/speech/NativeSpeechSynthesizer.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One line being spoken: its samples so far, its silence watchdog, and its one outcome.
class SpokenLine : public QObject {
    Q_OBJECT

public:
    explicit SpokenLine(NativeSharedClock& clock)
        : m_clock(clock)
    {}
    ~SpokenLine() override { cancelWatchdog(); }

    QList<float> samples;
    std::optional<std::expected<QList<float>, NativeSpeechRenderer::RenderError>> outcome;

    // Called at the start and after each buffer, so the limit is on the gap between buffers and
    // not on the length of the line.
    void rearm()
    {
        cancelWatchdog();
        QPointer<SpokenLine> self = this;
        m_watchdog = m_clock.after(NativeSpeechRenderer::silenceSeconds, [self] {
            auto expire = [self] {
                if (self)
                    self->finish(NativeSpeechRenderer::RenderError{NativeSpeechRenderer::RenderError::Kind::silent});
            };
            MainThread::run(expire);
        });
    }

    // The first outcome wins: an end from the synthesizer that follows an expired watchdog changes
    // nothing.
    void finish(std::optional<NativeSpeechRenderer::RenderError> error)
    {
        cancelWatchdog();
        if (outcome)
            return;
        if (error)
            outcome = std::unexpected(*error);
        else
            outcome = samples;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    void cancelWatchdog()
    {
        if (m_watchdog)
            m_watchdog->cancel();
        m_watchdog.reset();
    }

    NativeSharedClock& m_clock;
    std::shared_ptr<NativeScheduled> m_watchdog;
};

qsizetype frames(double seconds)
{
    return qsizetype(seconds * NativeSpeechAudio::sampleRate); // truncated toward zero
}

} // namespace

QString NativeSpeechRenderer::RenderError::description() const
{
    return kind == Kind::silent ? u"This computer's voice didn't respond. Try another voice for this part."_s
                                : u"That scene couldn't be read on this computer."_s;
}

NativeSpeechRenderer::NativeSpeechRenderer(NativeSpeechSynthesizer& synthesizer, NativeSharedClock& clock)
    : m_synthesizer(synthesizer)
    , m_clock(clock)
{}

QCoro::Task<std::expected<QList<float>, NativeSpeechRenderer::RenderError>>
NativeSpeechRenderer::speak(QString text, QString voiceId, NativeSpeechDelivery delivery)
{
    // The coroutine owns the line while the callbacks hold weak pointers, since the synthesizer
    // may still call after the watchdog has ended the line and it is destroyed.
    auto line = std::make_unique<SpokenLine>(m_clock);
    QPointer<SpokenLine> weak = line.get();
    NativeSpeechSynthesizer::Utterance utterance{text, voiceId, delivery.rate, std::clamp(delivery.pitch, 0.5f, 2.0f)};
    // Armed before the synthesizer is called, so one that never answers still ends the line.
    line->rearm();
    m_synthesizer.speak(
        utterance,
        [weak](QList<float> samples) {
            if (!weak)
                return;
            weak->samples.append(samples);
            weak->rearm();
        },
        [weak](bool failed) {
            if (weak)
                weak->finish(failed ? std::optional(RenderError{RenderError::Kind::audio}) : std::nullopt);
        });
    // A synthesizer may end the line inside its speak() call; waiting then for a signal already
    // sent would never return.
    if (!line->outcome)
        co_await qCoro(line.get(), &SpokenLine::finished);
    co_return std::move(*line->outcome);
}

QCoro::Task<std::expected<NativeSpeechRenderer::Rendered, NativeAnyError>>
NativeSpeechRenderer::render(NativeListenAPI::Chunk chunk, Cancel cancel)
{
    Rendered rendered;
    for (qsizetype i = 0; i < chunk.inputs.size(); ++i) {
        // A cancel takes effect between inputs; a line already being spoken runs to its end first.
        if (cancel && cancel->load())
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        const NativeSpeechDelivery::Parsed parsed = NativeSpeechDelivery::parse(chunk.inputs[i].text);
        // The gap comes only after earlier samples, so a chunk doesn't begin with one, though a
        // leading tag's pause is kept.
        const double silence = parsed.delivery.pauseBefore + (rendered.samples.isEmpty() ? 0.0 : lineGap);
        rendered.samples.append(QList<float>(frames(silence), 0.0f));
        if (parsed.words.trimmed().isEmpty())
            continue;
        auto speaking = speak(parsed.words, chunk.inputs[i].voiceId, parsed.delivery);
        auto spoken = co_await speaking;
        if (!spoken)
            co_return std::unexpected(NativeAnyError(spoken.error()));
        // Trimmed before evening, as the gain would change which samples pass the threshold.
        QList<float> samples = NativeSpeechAudio::trimmed(*spoken, trimThreshold);
        NativeSpeechAudio::even(samples, parsed.delivery.level);
        // Times come from the sample count, so they follow the audio itself: a line of 22,050
        // samples placed after 44,100 runs from 1.0 to 1.5.
        const double start = double(rendered.samples.size()) / NativeSpeechAudio::sampleRate;
        rendered.samples.append(samples);
        const double end = double(rendered.samples.size()) / NativeSpeechAudio::sampleRate;
        rendered.segments.append(NativeListenAPI::Segment{i, start, end});
    }
    rendered.duration = double(rendered.samples.size()) / NativeSpeechAudio::sampleRate;
    co_return rendered;
}

#include "NativeSpeechRenderer.moc"
