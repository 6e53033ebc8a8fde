/*
 * Converts audio to the player's format in two passes, averaging channels and then interpolating
 * between neighbouring frames; matching audio is returned unchanged.
 */
#include "listen/player/NativeListenPCM.h"

#include <cmath>

NativeListenPCM NativeListenPCM::conformed() const
{
    constexpr int rate = 44'100;
    if (channels == 1 && sampleRate == rate)
        return *this;
    if (channels <= 0 || sampleRate <= 0)
        return {{}, rate, 1};
    const qint64 count = frames();
    QList<float> mono(count);
    for (qint64 f = 0; f < count; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[f * channels + c];
        mono[f] = sum / channels;
    }
    if (sampleRate == rate)
        return {std::move(mono), rate, 1};
    // An upper bound that the loop may not reach. Four frames at 22,050 Hz allow 9, with a step of
    // 0.5: k = 7 reads 3.5 and repeats the last frame, k = 8 reaches 4 and stops, leaving 8.
    const qint64 outFrames = qint64(double(count) * rate / sampleRate) + 1;
    QList<float> out;
    out.reserve(outFrames);
    const double step = double(sampleRate) / rate;
    for (qint64 k = 0; k < outFrames; ++k) {
        const double where = k * step;
        const qint64 left = qint64(std::floor(where));
        if (left >= count)
            break;
        const float a = mono[left];
        const float b = left + 1 < count ? mono[left + 1] : a;
        out.append(float(a + (b - a) * (where - double(left))));
    }
    return {std::move(out), rate, 1};
}
