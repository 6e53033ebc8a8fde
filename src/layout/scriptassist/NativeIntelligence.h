#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CueNameMemo;
class ScreenplayElement;

// Where an element stands in its script, as the ranking of character names reads it.
struct NativeIntelligenceContext {
    // The governing scene heading; absent before the first heading that holds text.
    std::optional<qint64> sceneElementID;
    // Cue bases of that scene's cues before the element, in order of first appearance, once each.
    QStringList charactersInScene;
    // Cue base of the nearest cue before the element, anywhere in the script.
    std::optional<QString> lastSpeaker;
    // Every cue base before the element, most recent first, once each.
    QStringList recentSpeakers;
    // Location and time of the governing heading, upper case.
    std::optional<QString> location;
    std::optional<QString> timeOfDay;

    friend bool operator==(const NativeIntelligenceContext&, const NativeIntelligenceContext&) = default;
};

// A scene heading read apart: whether it starts with a recognised intro followed by a blank, and its
// location and time (the last " - " divides them).
struct NativeSceneHeadingParts {
    bool intro = false;
    std::optional<QString> location;
    std::optional<QString> time;

    friend bool operator==(const NativeSceneHeadingParts&, const NativeSceneHeadingParts&) = default;
};

// Local, rule-based readings of a script: cue bases, heading parts and an element's context. Pure
// functions of their arguments (apart from the cue-base memo); any thread may call them.
namespace NativeIntelligence {

inline constexpr char16_t sceneIntroPattern[] = u"^(INT\\.?/EXT\\.?|INT/EXT|I/E\\.?|INT\\.?|EXT\\.?)\\s+";
inline constexpr char16_t looseIntroPattern[] = u"^(INT\\.?/EXT\\.?|INT/EXT|I/E\\.?|INT\\.?|EXT\\.?)\\s*";

// The process-wide memo of cue bases: the name without any parenthesised group ("DR. (OLD) SMITH (V.O.)"
// gives DR. SMITH), upper case, blank runs as one space.
CueNameMemo& cueBases();
QString cueBase(const QString& cueText);

NativeSceneHeadingParts sceneHeadingParts(const QString& heading);

// The context of the element at `elementIndex`, read from the elements before it only; an index past
// the end reads the whole script, a negative one reads nothing.
NativeIntelligenceContext buildContext(const QList<ScreenplayElement>& elements, qsizetype elementIndex);

// The key under which spellings of one location meet: no leading article, punctuation as spaces.
QString normalizeLocation(const QString& location);

} // namespace NativeIntelligence
