/*
 * Prepares synthesizer speech for playback in separate steps: converting the rate of a stream,
 * cutting the silence around a line and evening its loudness. Only the converter keeps state
 * between calls. One converter therefore belongs to one stream, and its buffers must come in
 * order.
 */
#include "listen/speech/NativeSpeechAudio.h"

#include <algorithm>
#include <cmath>

namespace NativeSpeechAudio {

bool Converter::convert(const int16_t* samples, int count, QList<float>& out)
{
    if (m_inputRate <= 0)
        return false;
    const double step = double(m_inputRate) / sampleRate;
    auto at = [&](int i) { return i < 0 ? m_previous : float(samples[i]) / 32768.0f; };
    // A stream's start has no earlier sample, so the first one fills that place; a zero there
    // would add a ramp up from silence.
    if (!m_started && count > 0) {
        m_started = true;
        m_previous = at(0);
    }
    // Output frame k of the stream sits at input position k × step; position is counted from the
    // previous buffer's last sample (index -1 here).
    while (m_position < count) {
        // At 22,050 Hz the step is 0.5, so two input samples give four frames: the carried-over
        // sample, its midpoint with sample 0, sample 0, and the midpoint of samples 0 and 1.
        const double where = m_position - 1;
        const int left = int(std::floor(where));
        const double fraction = where - left;
        const float a = at(left);
        const float b = left + 1 < count ? at(left + 1) : a;
        out.append(float(a + (b - a) * fraction));
        m_position += step;
    }
    m_position -= count;
    if (count > 0)
        m_previous = at(count - 1);
    return true;
}

QList<float> trimmed(const QList<float>& samples, float threshold)
{
    auto loud = [threshold](float s) { return std::abs(s) > threshold; };
    const auto first = std::find_if(samples.cbegin(), samples.cend(), loud);
    if (first == samples.cend())
        return {};
    const auto last = std::find_if(samples.crbegin(), samples.crend(), loud);
    const qsizetype pad = sampleRate * 2 / 100;
    const qsizetype from = std::max<qsizetype>(0, (first - samples.cbegin()) - pad);
    const qsizetype to = std::min<qsizetype>(samples.size() - 1, (samples.crend() - last - 1) + pad);
    if (from == 0 && to == samples.size() - 1)
        return samples;
    return samples.mid(from, to - from + 1);
}

void even(QList<float>& samples, float level)
{
    double sum = 0;
    qsizetype count = 0;
    float peak = 0;
    for (float s : std::as_const(samples)) {
        const float magnitude = std::abs(s);
        if (magnitude > 0.01f) {
            sum += double(s) * s;
            ++count;
        }
        peak = std::max(peak, magnitude);
    }
    if (count == 0)
        return;
    const double rms = std::sqrt(sum / double(count));
    // At level 1, an RMS of 0.05 asks for a gain of 2; with a peak of 0.6 that would reach 1.2, so
    // the gain drops to about 1.58.
    double gain = level * std::clamp(0.1 / rms, 0.25, 4.0);
    if (gain * peak > 0.95)
        gain = 0.95 / peak;
    for (float& s : samples)
        s = float(s * gain);
}

} // namespace NativeSpeechAudio
