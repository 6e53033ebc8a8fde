/*
 * Decides where playback goes in time and in the script, with no state of its own: each result
 * depends only on the arguments. Scene movement rests on runStart, which finds where the scene
 * around a chunk begins. The timing functions place chunks one after another, and speaking reads
 * that schedule back to name the element heard at a moment.
 */
#include "listen/player/NativeListenTimeline.h"

#include <QHash>

#include <algorithm>

namespace NativeListenTimeline {

namespace {

bool sameScene(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    return a == b;
}

// With scene ids 7, 7, 9, 9 and index 3 the result is 2. The index must be valid, and a scene that
// returns later in the list counts as a separate run.
qint64 runStart(const QList<NativeListenAPI::Chunk>& chunks, qint64 index)
{
    qint64 start = index;
    while (start > 0 && sameScene(chunks[start - 1].sceneElementId, chunks[index].sceneElementId))
        --start;
    return start;
}

} // namespace

// An element without a spoken input starts at the first chunk that reaches past it: with elements
// 10, 11, 12 and inputs for 10 and 12, asking for 11 gives 12's chunk. An unknown element, or one
// after the last input, gives 0.
qint64 chunkIndex(std::optional<qint64> elementID, const QList<NativeListenAPI::Chunk>& chunks,
                  const QList<ScreenplayElement>& elements)
{
    if (!elementID)
        return 0;
    QHash<qint64, qsizetype> positions;
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (!positions.contains(elements[i].id()))
            positions.insert(elements[i].id(), i);
    const auto target = positions.constFind(*elementID);
    if (target == positions.cend())
        return 0;
    for (qsizetype c = 0; c < chunks.size(); ++c) {
        for (const NativeListenAPI::Input& input : chunks[c].inputs) {
            const auto position = positions.constFind(input.elementId);
            if (position != positions.cend() && *position >= *target)
                return c;
        }
    }
    return 0;
}

double nextStart(const std::optional<Scheduled>& previous, std::optional<qint64> sceneElementID, double now)
{
    const double earliest = now + lead;
    if (!previous)
        return earliest;
    const double gap = sameScene(previous->sceneElementID, sceneElementID) ? lineGap : sceneGap;
    // After a chunk at 10 s lasting 4 s, the next starts at 14.12 in the same scene or 15.1 in a
    // new one; if now is already 20, it starts at 20.08.
    return std::max(earliest, previous->start + previous->duration + gap);
}

double spokenDuration(const QList<NativeListenAPI::Segment>& segments, double duration, double fileDuration)
{
    double lastEnd = 0;
    for (const NativeListenAPI::Segment& segment : segments)
        lastEnd = std::max(lastEnd, segment.end);
    const double base = lastEnd > 0 ? lastEnd : duration > 0 ? duration : fileDuration;
    // A last segment ending at 4.2 s gives 4.2 with a 6 s file, but 4.0 with a 4 s file.
    return fileDuration > 0 && fileDuration < base ? fileDuration : base;
}

qint64 sceneStep(const QList<NativeListenAPI::Chunk>& chunks, qint64 index, int direction)
{
    if (index < 0 || index >= chunks.size())
        return index;
    if (direction >= 1) {
        for (qint64 next = index + 1; next < chunks.size(); ++next) {
            if (!sameScene(chunks[next].sceneElementId, chunks[index].sceneElementId))
                return next;
        }
        return index;
    }
    const qint64 start = runStart(chunks, index);
    if (start < index)
        return start;
    if (start == 0)
        return 0;
    return runStart(chunks, start - 1);
}

qint64 backTarget(const QList<NativeListenAPI::Chunk>& chunks, qint64 index, double elapsed)
{
    if (index < 0 || index >= chunks.size())
        return 0;
    const qint64 start = runStart(chunks, index);
    // Elapsed time matters only on the scene's first chunk; from a later one, back goes to the
    // scene's start.
    if (start < index || elapsed > restartAfter)
        return start;
    return sceneStep(chunks, start, -1);
}

std::optional<qint64> speaking(const QList<Scheduled>& scheduled, double time)
{
    const auto entry = std::find_if(scheduled.cbegin(), scheduled.cend(), [time](const Scheduled& s) {
        return s.start <= time && time <= s.start + s.duration;
    });
    if (entry == scheduled.cend())
        return std::nullopt;
    const double local = time - entry->start;
    const NativeListenAPI::Segment* chosen = nullptr;
    for (const NativeListenAPI::Segment& segment : entry->segments) {
        if (segment.start <= local && local <= segment.end) {
            chosen = &segment;
            break;
        }
    }
    if (!chosen) {
        // In a gap the last segment that ended still counts as spoken: with segments 0 to 1.0 and
        // 1.4 to 2.0, a local time of 1.2 gives the first.
        for (const NativeListenAPI::Segment& segment : entry->segments) {
            if (segment.end <= local)
                chosen = &segment;
        }
    }
    if (!chosen || chosen->inputIndex < 0 || chosen->inputIndex >= entry->elementIDs.size())
        return std::nullopt;
    return entry->elementIDs[chosen->inputIndex];
}

} // namespace NativeListenTimeline
