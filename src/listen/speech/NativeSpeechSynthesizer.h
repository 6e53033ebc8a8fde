#pragma once

#include <QList>
#include <QString>

#include <functional>

// What speaks one line into memory. The renderer hands it the words, a voice identifier, a speaking rate
// factor and a pitch multiplier; the synthesizer speaks off the main thread and reports on the main
// thread: the line's audio in the output format (NativeSpeechAudio) buffer after buffer, then its end
// (`failed` when a buffer could not be converted).
class NativeSpeechSynthesizer {
public:
    struct Utterance {
        QString text;
        QString voiceId;
        float rate = 1;  // on the default rate, kept within the engine's limits
        float pitch = 1; // within 0.5 to 2.0
    };
    using Samples = std::function<void(QList<float> samples)>;
    using End = std::function<void(bool failed)>;

    virtual ~NativeSpeechSynthesizer() = default;
    virtual void speak(const Utterance& utterance, Samples onSamples, End onEnd) = 0;
};
