#pragma once

#include "listen/NativeListenAPI.h"
#include "listen/speech/NativeSpeechDelivery.h"

#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <atomic>
#include <expected>
#include <memory>

class NativeSharedClock;
class NativeSpeechSynthesizer;

// Reads one planned chunk with the computer's own voices: each line spoken into memory, trimmed and
// levelled, the lines joined with pauses into one mono buffer (NativeSpeechAudio's format), with the
// segment of every spoken line. Main thread; the synthesizer speaks elsewhere.
class NativeSpeechRenderer {
public:
    // A line got no audio for this long: the voice is taken as not responding.
    static constexpr double silenceSeconds = 10.0;
    static constexpr double lineGap = 0.3;
    static constexpr float trimThreshold = 0.004f;

    struct RenderError {
        enum class Kind {
            silent,
            audio
        };
        Kind kind = Kind::audio;

        QString description() const;
        friend bool operator==(const RenderError&, const RenderError&) = default;
    };

    struct Rendered {
        QList<float> samples;
        QList<NativeListenAPI::Segment> segments;
        double duration = 0;
    };

    // Set to true to end a render before its next line.
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    NativeSpeechRenderer(NativeSpeechSynthesizer& synthesizer, NativeSharedClock& clock);

    // Fails with a RenderError, or a NativeCancellationError once `cancel` is set.
    QCoro::Task<std::expected<Rendered, NativeAnyError>> render(NativeListenAPI::Chunk chunk, Cancel cancel = {});

private:
    QCoro::Task<std::expected<QList<float>, RenderError>> speak(QString text, QString voiceId,
                                                                NativeSpeechDelivery delivery);

    NativeSpeechSynthesizer& m_synthesizer;
    NativeSharedClock& m_clock;
};
