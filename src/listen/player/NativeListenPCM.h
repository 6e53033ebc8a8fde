#pragma once

#include <QList>

// Decoded or rendered audio: interleaved 32-bit float samples at a sample rate.
struct NativeListenPCM {
    QList<float> samples;
    int sampleRate = 44'100;
    int channels = 1;

    qint64 frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0; }
    // In the player's format (mono, 44,100 Hz): channels averaged, the rate converted by linear
    // interpolation. Empty when the format can't be converted.
    NativeListenPCM conformed() const;
};
