#pragma once

#include <QList>

#include <cstdint>

// The audio of on-device speech: mono 32-bit float at 44,100 frames a second, and the sample steps the
// renderer applies to each line.
namespace NativeSpeechAudio {

inline constexpr int sampleRate = 44'100;

// Turns 16-bit mono samples at `inputRate` into the output format, buffer after buffer of one stream
// (linear interpolation; the last sample of a buffer carries over to the next).
class Converter {
public:
    explicit Converter(int inputRate)
        : m_inputRate(inputRate)
    {}
    // Nothing (false) when the rate can't be converted.
    bool convert(const int16_t* samples, int count, QList<float>& out);

private:
    int m_inputRate;
    double m_position = 0; // in input frames, relative to the first sample of the next buffer
    float m_previous = 0;
    bool m_started = false;
};

// The samples without leading and trailing silence, keeping 20 ms (882 frames) around the loud part;
// empty when nothing is louder than `threshold`.
QList<float> trimmed(const QList<float>& samples, float threshold);
// Brings a line to 0.1 RMS (the gain kept within 0.25 to 4) times `level`, with peaks held to 0.95.
void even(QList<float>& samples, float level);

} // namespace NativeSpeechAudio
