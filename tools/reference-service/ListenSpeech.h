#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Speech of the reference service: espeak-ng lines into one MP3.
namespace ListenSpeech {

struct Line {
    QString voice;
    QString text;
};

struct Spoken {
    QByteArray mp3;
    double duration = 0;
    struct Segment {
        int inputIndex = 0;
        double start = 0;
        double end = 0;
    };
    QList<Segment> segments;
};

// The voices offered: espeak-ng voice names with their display names.
struct Offered {
    QString voiceId;
    QString name;
    QString gender;
    QString accent;
};
QList<Offered> offered();

// Nothing when espeak-ng or the encoder fails.
std::optional<Spoken> speak(const QList<Line>& lines);

} // namespace ListenSpeech
