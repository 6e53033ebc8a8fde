/*
 * Checks the pure timing rules behind playback: when the next chunk starts, how long it counts as
 * speech, where scene steps land and which element is speaking at a given time. The functions take
 * chunks or schedules as plain values, so small hand-made lists are enough and no player or clock
 * is involved. The last test decodes MP3 fixtures and checks their exact frame counts.
 */
#include "listen/player/NativeListenMP3.h"
#include "listen/player/NativeListenTimeline.h"

#include "ListenFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace timeline = NativeListenTimeline;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;
using NativeListenAPI::Segment;

namespace {

QList<Chunk> scenes(const QList<std::optional<qint64>>& ids)
{
    QList<Chunk> chunks;
    for (const auto& id : ids) {
        Chunk chunk;
        chunk.sceneElementId = id;
        chunks.append(chunk);
    }
    return chunks;
}

} // namespace

TEST(ListenTimelineTest, NextStart)
{
    // The previous chunk starts at 10 and lasts 5, so it ends at 15. The same scene follows after
    // 0.12 s, a new scene after 1.1 s. A start is never sooner than 0.08 s from now, so at time 20
    // the scene no longer matters and both give 20.08.
    const timeline::Scheduled previous{0, 1, 10, 5, {}, {}};
    EXPECT_DOUBLE_EQ(timeline::nextStart(previous, 1, 3), 15.12);
    EXPECT_DOUBLE_EQ(timeline::nextStart(previous, 2, 3), 16.1);
    EXPECT_DOUBLE_EQ(timeline::nextStart(previous, 1, 20), 20.08);
    EXPECT_DOUBLE_EQ(timeline::nextStart(previous, 2, 20), 20.08);
    EXPECT_DOUBLE_EQ(timeline::nextStart(std::nullopt, 1, 0), 0.08);
}

TEST(ListenTimelineTest, SpokenDuration)
{
    // The latest end counts, not the last segment's: 4.2 here, although the last one ends at 3.9.
    // The decoded length limits it, so 4.0 s of audio gives 4.0.
    const QList<Segment> segments{{0, 0, 1.5}, {1, 1.5, 4.2}, {2, 4.2, 3.9}};
    EXPECT_DOUBLE_EQ(timeline::spokenDuration(segments, 5, 4.5), 4.2);
    EXPECT_DOUBLE_EQ(timeline::spokenDuration(segments, 5, 4.0), 4.0);
    EXPECT_DOUBLE_EQ(timeline::spokenDuration({}, 0, 6), 6);
    EXPECT_DOUBLE_EQ(timeline::spokenDuration({}, 7, 6.5), 6.5);
    EXPECT_DOUBLE_EQ(timeline::spokenDuration({}, 7, 0), 7);
}

TEST(ListenTimelineTest, SceneStepsAndBackTargets)
{
    // Scenes begin at indices 0, 2 and 5, the last having no scene id. Stepping back from inside a
    // scene goes to its own start, and stepping past either end stays put. Indices outside the
    // list, -1 and 6, come back unchanged.
    const QList<Chunk> chunks = scenes({10, 10, 20, 20, 20, std::nullopt});
    struct Step {
        qint64 from;
        int direction;
        qint64 to;
    };
    for (const Step& s : {Step{3, 1, 5}, Step{5, 1, 5}, Step{3, -1, 2}, Step{2, -1, 0}, Step{0, -1, 0}, Step{-1, 1, -1},
                          Step{6, -1, 6}})
        EXPECT_EQ(timeline::sceneStep(chunks, s.from, s.direction), s.to) << s.from << " " << s.direction;
    struct Back {
        qint64 from;
        double elapsed;
        qint64 to;
    };
    // Early in a scene's first chunk, back goes to the scene before: index 2 after 1 s gives 0,
    // after 5 s it stays at 2. Exactly 3 s still counts as early.
    for (const Back& b : {Back{3, 0, 2}, Back{3, 10, 2}, Back{2, 5, 2}, Back{2, 1, 0}, Back{5, 1, 2}, Back{5, 3.0, 2},
                          Back{-1, 0, 0}, Back{6, 0, 0}})
        EXPECT_EQ(timeline::backTarget(chunks, b.from, b.elapsed), b.to) << b.from << " " << b.elapsed;
}

TEST(ListenTimelineTest, ChunkIndexForAStartElement)
{
    QList<Chunk> chunks(2);
    chunks[0].inputs = {Input{5, u"A"_s, u"v"_s, u"x"_s}};
    chunks[1].inputs = {Input{12, u"A"_s, u"v"_s, u"y"_s}};
    const QList<ScreenplayElement> elements{
        ScreenplayElement(5, u"action"_s, {}), ScreenplayElement(9, u"action"_s, {}),
        ScreenplayElement(12, u"action"_s, {}), ScreenplayElement(9, u"action"_s, {})};

    // Element 9 has no input of its own, so the search goes on down the script to 12, which is in
    // chunk 1. It starts from the first 9, as nothing follows the second. An unknown element falls
    // back to chunk 0.
    EXPECT_EQ(timeline::chunkIndex(9, chunks, elements), 1);
    EXPECT_EQ(timeline::chunkIndex(std::nullopt, chunks, elements), 0);
    EXPECT_EQ(timeline::chunkIndex(77, chunks, elements), 0);
    EXPECT_EQ(timeline::chunkIndex(9, chunks, {}), 0);
}

TEST(ListenTimelineTest, TheSpeakingElement)
{
    // Segment times count from their chunk's start. Time 1.2 is 1.12 s into the first chunk, in
    // the gap between its segments, and the earlier speaker is kept. The segment with index 5 has
    // no matching element and must be passed over.
    const QList<timeline::Scheduled> schedule{
        {0, 1, 0.08, 2.0, {{0, 0.2, 1.0}, {1, 1.3, 2.0}}, {100, 101}},
        {1, 1, 2.2, 1.0, {{0, 0, 1.0}, {5, 0.2, 0.3}}, {102}},
    };
    struct Case {
        double time;
        std::optional<qint64> element;
    };
    for (const Case& c : {Case{0.1, std::nullopt}, Case{0.5, 100}, Case{1.2, 100}, Case{1.5, 101},
                          Case{2.13, std::nullopt}, Case{2.5, 102}})
        EXPECT_EQ(timeline::speaking(schedule, c.time), c.element) << c.time;
}

TEST(ListenTimelineTest, MP3FixturesDecodeToTheirFrameCounts)
{
    const auto full = NativeListenMP3::decode(ListenFixtures::oneSecond());
    const auto low = NativeListenMP3::decode(ListenFixtures::threeQuarters());

    ASSERT_TRUE(full && low);
    EXPECT_EQ(full->sampleRate, 44'100);
    EXPECT_EQ(full->frames(), 44'100);
    EXPECT_EQ(low->sampleRate, 24'000);
    EXPECT_EQ(low->frames(), 18'000);
    // 18,000 frames at 24,000 Hz are 0.75 s, which makes 33,075 frames at 44,100 Hz; resampling
    // may be off by one.
    EXPECT_NEAR(low->conformed().frames(), 33'075, 1);
    EXPECT_FALSE(NativeListenMP3::decode(QByteArray("not audio at all")));
    EXPECT_FALSE(NativeListenMP3::decode({}));
}
