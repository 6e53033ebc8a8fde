#pragma once

#include "listen/NativeListenAPI.h"

#include "model/ScreenplayElement.h"

#include <QList>

#include <optional>

// The timing and navigation rules of playback, as pure functions over seconds of player time: where the
// next chunk starts, how long a chunk counts as speaking, which element is spoken at a moment, which
// chunk a reading from an element starts with, and where the back and forward controls go. Two chunks are
// in the same scene when both scene ids are absent or both are present and equal.
namespace NativeListenTimeline {

inline constexpr double lead = 0.08;        // nothing is placed closer than this ahead of now
inline constexpr double lineGap = 0.12;     // between chunks of one scene
inline constexpr double sceneGap = 1.1;     // before a new scene
inline constexpr double restartAfter = 3.0; // back restarts the scene after this much of it

struct Scheduled {
    qint64 chunkIndex = 0;
    std::optional<qint64> sceneElementID;
    double start = 0;
    double duration = 0;
    QList<NativeListenAPI::Segment> segments;
    QList<qint64> elementIDs;
    friend bool operator==(const Scheduled&, const Scheduled&) = default;
};

qint64 chunkIndex(std::optional<qint64> elementID, const QList<NativeListenAPI::Chunk>& chunks,
                  const QList<ScreenplayElement>& elements);
double nextStart(const std::optional<Scheduled>& previous, std::optional<qint64> sceneElementID, double now);
double spokenDuration(const QList<NativeListenAPI::Segment>& segments, double duration, double fileDuration);
qint64 sceneStep(const QList<NativeListenAPI::Chunk>& chunks, qint64 index, int direction);
qint64 backTarget(const QList<NativeListenAPI::Chunk>& chunks, qint64 index, double elapsed);
std::optional<qint64> speaking(const QList<Scheduled>& scheduled, double time);

} // namespace NativeListenTimeline
