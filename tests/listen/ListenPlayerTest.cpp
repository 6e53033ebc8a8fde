/*
 * Plays made-up plans through the real player and checks its schedule, status, lines and errors
 * without real time passing. The player gets its clock, output and loader from the test: the
 * loader answers each chunk with a second of audio, and the clock moves when a test advances it.
 * Work that the player posts runs when the event loop is turned, so a test settles after a change
 * before it looks. A second fixture repeats this with an output that holds audio ahead, as a
 * device does, and measures what was heard. The last test uses the real audio sink and runs only
 * on a machine without a sound device.
 */
#include "listen/player/NativeListenAudioSink.h"
#include "listen/player/NativeListenMixer.h"
#include "listen/player/NativeListenPlayer.h"
#include "listen/player/NativeListenVirtualOutput.h"

#include "platform/NativeAnalytics.h"
#include "errors/NativeAPIFailure.h"

#include "ListenFixtures.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Player = NativeListenPlayer;
using Status = DocumentListenPlayer::Status;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;
using NativeListenAPI::Plan;

namespace {

class RecordingAnalytics final : public NativeAnalytics {
public:
    QList<QPair<QString, NativeAnalyticsProperties>> events;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        events.append({event, properties});
    }
};

// Answers each chunk with one second of audio whose two lines end at 0.5 and 1.0 s, at once or when a
// test releases the chunk; a chunk in `failing` fails (once, or always).
class ScriptedLoader : public QObject {
    Q_OBJECT

public:
    // The keys in held and failing are chunk indexes, not element ids. A count of 1 in failing
    // makes the first request fail and the retry succeed.
    QSet<qint64> held;
    QHash<qint64, int> failing; // chunk → failures left
    QList<qint64> asked;

    Player::Loader loader()
    {
        // The chunk is taken by value so that it lives in the coroutine while it is suspended. The
        // captured pointer is not copied there: it is read through the lambda, so the returned
        // loader has to outlive a held request.
        return [this](Chunk chunk, QString) -> QCoro::Task<std::expected<Player::LoaderAnswer, NativeAnyError>> {
            // This reverses the numbering of planOf: elements 10 and 11 both belong to chunk 1.
            const qint64 index = chunk.inputs.first().elementId / 10;
            asked.append(index);
            // One signal wakes every waiting request, so each checks again whether its own chunk
            // is still held.
            while (held.contains(index))
                co_await qCoro(this, &ScriptedLoader::released);
            if (failing.value(index) > 0) {
                --failing[index];
                co_return std::unexpected(NativeAnyError(NativeAPIFailure{
                    NativeCloudError::message(u"The voice service is busy."_s), u"QW-ABCD-1234"_s, 503}));
            }
            co_return Player::LoaderAnswer{ListenFixtures::oneSecond(), {{0, 0, 0.5}, {1, 0.5, 1.0}}, 1.0};
        };
    }

    void release(qint64 index)
    {
        // The chunk has to leave the set before the signal, or the woken request would find it
        // still held and wait again.
        held.remove(index);
        Q_EMIT released();
    }

Q_SIGNALS:
    // A signal needs the class to go through moc, and as the class is defined in a .cpp file, the
    // generated code is included at the end of it.
    void released();
};

// Chunk i reads elements 10·i and 10·i + 1, in the scenes given.
Plan planOf(const QList<std::optional<qint64>>& scenes, qint64 characters = 400)
{
    Plan plan;
    for (qsizetype i = 0; i < scenes.size(); ++i) {
        Chunk chunk;
        chunk.sceneElementId = scenes[i];
        chunk.inputs = {Input{10 * i, u"NARRATOR"_s, u"v"_s, u"a"_s}, Input{10 * i + 1, u"A"_s, u"v"_s, u"b"_s}};
        chunk.characters = characters;
        plan.chunks.append(chunk);
        plan.characters += characters;
    }
    return plan;
}

class ListenPlayerTest : public ::testing::Test {
protected:
    ListenPlayerTest()
    {
        Player::Dependencies dependencies;
        dependencies.analytics = &analytics;
        dependencies.clock = &clock;
        auto virtualOutput = std::make_unique<NativeListenVirtualOutput>(clock);
        // The pointer is taken before ownership moves into the player; from then on it is borrowed
        // and valid as long as that player lives.
        output = virtualOutput.get();
        dependencies.output = std::move(virtualOutput);
        dependencies.loader = loader.loader();
        player = std::make_unique<Player>(std::move(dependencies));
    }

    void play(const Plan& plan, std::optional<qint64> from = std::nullopt)
    {
        // The loads run as coroutines, so their answers reach the schedule when the event loop is
        // turned, not inside the call.
        player->play(plan, u"doc"_s, {}, from);
        settle();
    }

    void settle() { QCoreApplication::processEvents(); }

    void advance(double seconds)
    {
        // In steps, so that posted work runs between the clock's actions as it would in a running program.
        for (double done = 0; done < seconds - 1e-9; done += 0.01) {
            // The sum of many 0.01 steps can land just below the target, and the 1e-9 in the loop
            // keeps that from adding a step. The minimum trims the last step when the time is not
            // a multiple of 0.01.
            clock.advance(std::min(0.01, seconds - done));
            settle();
        }
    }

    QList<double> starts() const
    {
        QList<double> list;
        for (const auto& entry : player->schedule())
            list.append(entry.start);
        return list;
    }

    // Members are destroyed in reverse order, so the player goes first. It points to the clock,
    // the analytics and the loader, which must therefore stay declared above it.
    ManualClock clock;
    RecordingAnalytics analytics;
    ScriptedLoader loader;
    NativeListenVirtualOutput* output = nullptr;
    std::unique_ptr<Player> player;
};

} // namespace

TEST_F(ListenPlayerTest, ChunksFollowWithTheGapsOfTheirScenes)
{
    play(planOf({1, 1, 2}));

    ASSERT_EQ(starts().size(), 3);
    // A chunk starts 0.08 s after play, then 0.12 s separate chunks of one scene and 1.1 s
    // separate scenes: 0.08, 1.20 and 3.30.
    EXPECT_DOUBLE_EQ(starts()[0], 0.08);
    EXPECT_DOUBLE_EQ(starts()[1], 0.08 + 1.0 + 0.12);
    EXPECT_DOUBLE_EQ(starts()[2], 0.08 + 1.0 + 0.12 + 1.0 + 1.1);
    EXPECT_EQ(player->status(), Status::Playing);
}

TEST_F(ListenPlayerTest, TheClockLightsEachLineAndNoneInTheGaps)
{
    play(planOf({1, 1}));
    QList<std::optional<qint64>> seen;
    QObject::connect(player.get(), &DocumentListenPlayer::speakingElementChanged,
                     [&] { seen.append(player->speakingElementID()); });

    // The chunks span 0.08 to 1.08 and 1.20 to 2.20, with a change of line halfway through each.
    // The empty values are the gap between them and the end, and 2.5 s passes both.
    advance(2.5);

    EXPECT_EQ(seen, (QList<std::optional<qint64>>{0, 1, std::nullopt, 10, 11, std::nullopt}));
    EXPECT_EQ(player->status(), Status::Ended);
    EXPECT_EQ(player->chunkIndex(), 1);
}

TEST_F(ListenPlayerTest, AtMostTwoChunksAheadAreScheduled)
{
    play(planOf({1, 1, 1, 1, 1, 1, 1, 1}));

    // Three entries are the chunk being played and two ahead. At 1.2 s the second chunk begins,
    // which lets in a fourth; the finished first one stays in the schedule and is counted.
    EXPECT_EQ(player->schedule().size(), 3);
    EXPECT_FALSE(player->hasLoad(5));
    advance(1.2);
    EXPECT_EQ(player->schedule().size(), 4);
}

TEST_F(ListenPlayerTest, BufferingShowsTheEstimateForTheNextChunk)
{
    struct Case {
        Player::Source source;
        double expected;
    };
    for (const Case c : {Case{Player::Source::studio, 7.5}, Case{Player::Source::onDevice, 400.0 / 600 + 0.3}}) {
        player->setSource(c.source);
        loader.held = {1};
        play(planOf({1, 1}));
        // The first chunk ends at 1.08 s, so at 1.3 s the player has run out of audio while chunk
        // 1 is still held.
        advance(1.3);

        EXPECT_EQ(player->status(), Status::Buffering);
        ASSERT_TRUE(player->pendingLoad());
        // The estimate depends on the source. For 400 characters the device's is 400 / 600 + 0.3,
        // about 0.97 s, against 7.5 s for the studio.
        EXPECT_DOUBLE_EQ(player->pendingLoad()->expected, c.expected);

        loader.release(1);
        settle();
        advance(0.05);
        EXPECT_EQ(player->status(), Status::Playing);
        EXPECT_FALSE(player->pendingLoad());
        // Both rows share one player, so it has to be stopped before the next row changes the
        // source and plays again.
        player->stop();
    }
}

TEST_F(ListenPlayerTest, TimeStandsStillWhilePaused)
{
    play(planOf({1, 1}));
    advance(0.5);
    player->pause();
    const double paused = player->playerTime();

    // The clock itself keeps running during a pause; what stands still is the player's own time.
    advance(5.0);

    EXPECT_DOUBLE_EQ(player->playerTime(), paused);
    EXPECT_EQ(player->status(), Status::Paused);
    player->resume();
    advance(0.1);
    EXPECT_GT(player->playerTime(), paused);
    EXPECT_EQ(player->status(), Status::Playing);
}

TEST_F(ListenPlayerTest, SkipsGoByScene)
{
    play(planOf({1, 1, 2, 3, 3}));

    // From chunk 0 this passes chunk 1, which is in the same scene, and lands on chunk 2. Going
    // back from there lands on chunk 0, the start of the earlier scene, and not on chunk 1.
    player->skipForward();
    settle();
    EXPECT_EQ(player->chunkIndex(), 2);
    EXPECT_DOUBLE_EQ(starts().value(0), 0.08) << "a skip restarts the node";

    advance(0.5);
    player->skipBack(); // within 3 s of the scene's first chunk: the previous scene
    settle();
    EXPECT_EQ(player->chunkIndex(), 0);
}

// A sound device holds audio ahead of what it plays. Through one that holds half a second: the first
// chunk sounds a lead after it is placed, a skip cuts what was playing at once and the new place sounds
// a lead later, and "Finished" comes once the last sound has been heard, not when it was handed over.
class ListenPlayerDeviceTest : public ListenPlayerTest {
protected:
    ListenPlayerDeviceTest()
    {
        // The base constructor has already made a player with a plain output. The assignment at
        // the end replaces it, and the old output goes with it, which is why the borrowed pointer
        // is set anew.
        Player::Dependencies dependencies;
        dependencies.analytics = &analytics;
        dependencies.clock = &clock;
        auto device = std::make_unique<NativeListenVirtualOutput>(clock, true, 0.5);
        output = device.get();
        dependencies.output = std::move(device);
        dependencies.loader = loader.loader();
        player = std::make_unique<Player>(std::move(dependencies));
    }

    // Where the first sound at or after `from` was heard, in seconds; -1 for none.
    double firstSoundHeard(double from) const
    {
        // The list holds one value per frame, so an index divided by the sample rate is a time in
        // seconds. Values up to 1e-4 count as silence.
        const QList<float>& heard = output->heard();
        for (qsizetype i = qsizetype(from * NativeListenMixer::sampleRate); i < heard.size(); ++i)
            if (std::abs(heard[i]) > 1e-4f)
                return double(i) / NativeListenMixer::sampleRate;
        return -1;
    }
    static qsizetype sounding(const QList<float>& frames)
    {
        return std::count_if(frames.cbegin(), frames.cend(), [](float f) { return std::abs(f) > 1e-4f; });
    }
    double heardSeconds() const { return double(output->heard().size()) / NativeListenMixer::sampleRate; }
};

TEST_F(ListenPlayerDeviceTest, SkipsAreHeardAtOnceAndFinishedFollowsTheSound)
{
    play(planOf({1, 2, 3}));
    advance(0.3);
    const double first = firstSoundHeard(0);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 0.08 + 0.02) << "the first chunk sounds a lead after it is placed";

    // Next scene, mid-chunk: what was playing stops, the next scene sounds a lead later.
    advance(0.3);
    // Times in this test are positions in what has been heard, not readings of the clock. About
    // 0.6 s in, the first chunk, which sounds from 0.08 to 1.08, is cut in the middle.
    const double skippedAt = heardSeconds();
    ASSERT_GT(firstSoundHeard(skippedAt - 0.05), 0) << "the first chunk was sounding";
    player->skipForward();
    settle();
    advance(0.3);
    EXPECT_EQ(player->chunkIndex(), 1);
    // The window runs from 20 to 70 ms after the skip. It leaves a moment for the cut and closes
    // before the next scene can sound at 80 ms, so any sound in it would belong to the old one.
    const QList<float> afterSkip = output->heard().mid(qsizetype((skippedAt + 0.02) * NativeListenMixer::sampleRate),
                                                       qsizetype(0.05 * NativeListenMixer::sampleRate));
    EXPECT_EQ(sounding(afterSkip), 0) << "nothing more of the scene skipped from";
    const double resumed = firstSoundHeard(skippedAt + 0.02);
    EXPECT_GT(resumed, skippedAt);
    EXPECT_LE(resumed, skippedAt + 0.08 + 0.03) << "the next scene sounds at once";
    EXPECT_EQ(player->status(), Status::Playing);

    // Previous scene: the same.
    const double backAt = heardSeconds();
    player->skipBack(); // within 3 s of the scene's first chunk: the scene before
    settle();
    advance(0.3);
    EXPECT_EQ(player->chunkIndex(), 0);
    const double again = firstSoundHeard(backAt + 0.02);
    EXPECT_LE(again, backAt + 0.08 + 0.03) << "the previous scene sounds at once";

    // To the end: "Finished" once the last of the speech has been heard, and no speech after it.
    std::optional<qsizetype> heardAtTheEnd;
    // The count is taken inside the signal, at the moment the status changes. Read after the
    // advance, it would include sound heard later and the comparison would prove nothing.
    QObject::connect(player.get(), &DocumentListenPlayer::statusChanged, [&] {
        if (player->status() == Status::Ended)
            heardAtTheEnd = sounding(output->heard());
    });
    // Three one-second chunks with two scene gaps end 0.08 + 3 + 2.2 = 5.28 s after the skip, of
    // which 0.3 has passed. Even with the half second the device holds, 6 s is enough.
    advance(6);
    ASSERT_EQ(player->status(), Status::Ended);
    ASSERT_TRUE(heardAtTheEnd);
    advance(1);
    EXPECT_EQ(sounding(output->heard()), *heardAtTheEnd) << "no speech heard once the panel says it finished";
}

TEST_F(ListenPlayerTest, AFailedFirstChunkEndsIdleWithItsMessage)
{
    // With nothing scheduled yet there is nothing to play out, so the player returns to Idle and
    // keeps the message and its support code.
    loader.failing = {{0, 1}};

    play(planOf({1, 1}));

    EXPECT_EQ(player->status(), Status::Idle);
    EXPECT_EQ(player->error(), u"The voice service is busy."_s);
    EXPECT_EQ(player->errorSupportCode(), u"QW-ABCD-1234"_s);
    ASSERT_EQ(analytics.events.size(), 1);
    EXPECT_EQ(analytics.events[0].first, u"listen_failed"_s);
    EXPECT_EQ(analytics.events[0].second.value(u"voices"_s).text, u"studio"_s);
}

TEST_F(ListenPlayerTest, ALaterFailurePlaysWhatWasScheduledAndResumeRetries)
{
    loader.failing = {{1, 1}};
    play(planOf({1, 1}));
    // The second chunk is loaded ahead, so its failure shows while the first is still to be heard.
    // The error stands beside Playing and does not stop it.
    EXPECT_EQ(player->error(), u"The voice service is busy."_s);
    EXPECT_EQ(player->status(), Status::Playing);

    advance(0.5);
    player->pause();
    player->resume();
    settle();

    // Resuming clears the error and asks again for the missing chunk; the single scripted failure
    // is used up, so both chunks are now scheduled.
    EXPECT_FALSE(player->error());
    EXPECT_EQ(player->schedule().size(), 2);
    advance(2.5);
    EXPECT_EQ(player->status(), Status::Ended);
}

TEST_F(ListenPlayerTest, StopDuringALoadDropsItsResult)
{
    loader.held = {0};
    play(planOf({1}));
    EXPECT_EQ(player->status(), Status::Loading);

    player->stop();
    // The answer arrives after the stop. It must neither fill the schedule nor bring the status
    // back from Idle.
    loader.release(0);
    settle();

    EXPECT_EQ(player->status(), Status::Idle);
    EXPECT_TRUE(player->schedule().isEmpty());
}

TEST_F(ListenPlayerTest, AStartElementAfterEveryLineStartsAtTheTop)
{
    // The plan's last element is 11, so no chunk reaches 999, and playback falls back to chunk 0
    // rather than to nothing.
    play(planOf({1, 2}), 999);

    EXPECT_EQ(player->schedule().value(0).chunkIndex, 0);
}

TEST(ListenPlayerOutputTest, WithoutASoundDeviceTheOutputIsUnavailable)
{
    // The refusal can be seen only where the system offers no default output, so other machines
    // skip the test.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has a sound device";
    ManualClock clock;
    ScriptedLoader loader;
    Player::Dependencies dependencies;
    dependencies.clock = &clock;
    dependencies.output = std::make_unique<NativeListenAudioSink>();
    dependencies.loader = loader.loader();
    Player player(std::move(dependencies));

    player.play(planOf({1}), u"doc"_s, {}, std::nullopt);
    QCoreApplication::processEvents();

    EXPECT_EQ(player.status(), Status::Idle);
    EXPECT_EQ(player.error(), u"Your computer's audio output isn't available."_s);
    // This failure comes from the computer and not from the voice service, so it has a message but
    // no support code.
    EXPECT_FALSE(player.errorSupportCode());
}

#include "ListenPlayerTest.moc"
