#pragma once

#include <QHash>
#include <QString>

// How one line is read: a factor on the default speaking rate, a pitch multiplier, a loudness factor and
// the silence before it, from the bracketed delivery tags at the start of the line ("[whispers]").
struct NativeSpeechDelivery {
    float rate = 1;
    float pitch = 1;
    float level = 1;
    double pauseBefore = 0;

    struct Parsed;

    // The 13 tags, brackets included, matched exactly.
    static const QHash<QString, NativeSpeechDelivery>& byTag();
    // The combined delivery of the leading tags (rates, pitches and levels multiplied, pauses added) and
    // the words after them. An unknown tag, a "[" without "]" or a leading space ends the tags.
    static Parsed parse(const QString& text);

    friend bool operator==(const NativeSpeechDelivery&, const NativeSpeechDelivery&) = default;
};

struct NativeSpeechDelivery::Parsed {
    NativeSpeechDelivery delivery;
    QString words;
};
