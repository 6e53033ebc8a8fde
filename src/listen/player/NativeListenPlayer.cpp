/*
 * Plays a plan by loading its chunks in order, placing them on the mixer and following what is
 * heard. start() opens a new session and posts run(), a coroutine that waits for each load and
 * hands it to scheduleChunk(); a repeating timer calls tick(), which derives the spoken element,
 * the current chunk and the status. They meet in m_schedule, which scheduleChunk() fills in
 * playing order and tick(), playingIndex() and the skips read. Audio is placed by mixerTime(), but
 * progress is judged by playerTime().
 */
#include "listen/player/NativeListenPlayer.h"

#include "listen/ListenAnalytics.h"
#include "listen/ListenSleep.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/player/NativeListenAudioSink.h"
#include "listen/player/NativeListenMixer.h"
#include "listen/player/NativeListenPlayerLoad.h"
#include "listen/speech/NativeSpeechRenderer.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSystemClock.h"

#include <algorithm>

using namespace Qt::StringLiterals;
namespace timeline = NativeListenTimeline;

NativeListenPlayer::NativeListenPlayer(Dependencies dependencies, QObject* parent)
    : DocumentListenPlayer(parent)
    , m_dependencies(std::move(dependencies))
    , m_mixer(std::make_unique<NativeListenMixer>())
{
    if (m_dependencies.clock) {
        m_clock = m_dependencies.clock;
    } else {
        m_ownClock = std::make_unique<NativeSystemClock>();
        m_clock = m_ownClock.get();
    }
    // Filled in here because the other methods use the output without a null check.
    if (!m_dependencies.output)
        m_dependencies.output = std::make_unique<NativeListenAudioSink>();
}

NativeListenPlayer::~NativeListenPlayer()
{
    // Runs waiting on a load resume once it is cancelled below; they find a newer session and end.
    ++m_session;
    stopClock();
    cancelLoads();
    // The output goes before the mixer it pulls from.
    m_dependencies.output.reset();
}

std::optional<qint64> NativeListenPlayer::currentSceneElementID() const
{
    if (!m_plan || m_chunkIndex < 0 || m_chunkIndex >= m_plan->chunks.size())
        return std::nullopt;
    return m_plan->chunks[m_chunkIndex].sceneElementId;
}

// With the mixer at 5.0 s and 0.2 s still queued, 4.8 s is heard. Just after a start the queue can
// exceed the mixer's time, hence the floor of 0.
double NativeListenPlayer::playerTime() const
{
    // What is heard: the output holds what it pulled last until it plays it.
    return std::max(0.0, mixerTime() - m_dependencies.output->queuedSeconds());
}

double NativeListenPlayer::mixerTime() const
{
    return m_dependencies.output->isRunning() ? m_mixer->playerTime() : 0;
}

void NativeListenPlayer::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
    Q_EMIT changed();
}

void NativeListenPlayer::setSpeaking(std::optional<qint64> id)
{
    // tick() calls this about 30 times a second, so an unchanged element must not emit signals.
    if (id == m_speakingElementID)
        return;
    m_speakingElementID = id;
    Q_EMIT speakingElementChanged();
    Q_EMIT changed();
}

void NativeListenPlayer::publish()
{
    Q_EMIT changed();
}

void NativeListenPlayer::play(NativeListenAPI::Plan plan, QString documentID, const QList<ScreenplayElement>& elements,
                              std::optional<qint64> from)
{
    // Loads are keyed by chunk index, and in a new plan the same index can mean another chunk.
    cancelLoads();
    // Worked out before the plan is moved from below.
    const qint64 index = timeline::chunkIndex(from, plan.chunks, elements);
    m_chunkCount = plan.chunks.size();
    m_plan = std::move(plan);
    m_documentID = std::move(documentID);
    start(index);
}

void NativeListenPlayer::setPending(qint64 index)
{
    if (!m_plan || index < 0 || index >= m_plan->chunks.size())
        return;
    const double characters = double(m_plan->chunks[index].characters);
    // An estimate in seconds: 800 characters give 12.5 for studio voices and about 1.63 for the
    // computer's own.
    const double expected = m_source == Source::studio ? characters / 80 + 2.5 : characters / 600 + 0.3;
    m_pendingLoad = PendingLoad{m_clock->now(), expected};
}

void NativeListenPlayer::start(qint64 index)
{
    // Any run() still waiting holds the old number and ends at its next check.
    const qint64 session = ++m_session;
    m_mixer->stop();
    // What was playing stops now, rather than after what the output still holds of it.
    m_dependencies.output->flush();
    m_schedule.clear();
    m_finishedScheduling = false;
    m_failedIndex.reset();
    m_error.reset();
    m_errorSupportCode.reset();
    // Loads for the target and the two chunks after it are kept, so a short skip can reuse them:
    // start(5) keeps 5, 6 and 7 and cancels the rest.
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (it.key() < index || it.key() > index + 2) {
            it.value()->cancel();
            it = m_loads.erase(it);
        } else {
            ++it;
        }
    }
    m_chunkIndex = index;
    setSpeaking(std::nullopt);
    setPending(index);
    setStatus(Status::Loading);
    publish();
    startClock();
    QPointer<NativeListenPlayer> self = this;
    // When several starts come before the posted call runs, only the latest session's call goes on
    // to load.
    MainThread::post([self, session, index] {
        if (self && self->m_session == session)
            self->run(session, index);
    });
}

// The last entry whose start, less the scene gap, has been reached. Before anything is scheduled
// it is the chunk asked for, so repeated skips during loading count on from there.
qint64 NativeListenPlayer::playingIndex() const
{
    if (m_schedule.isEmpty())
        return m_chunkIndex;
    const double now = playerTime();
    const timeline::Scheduled* playing = nullptr;
    for (const timeline::Scheduled& entry : m_schedule) {
        if (entry.start - timeline::sceneGap <= now)
            playing = &entry;
    }
    return playing ? playing->chunkIndex : m_schedule.first().chunkIndex;
}

QCoro::Task<> NativeListenPlayer::run(qint64 session, qint64 from)
{
    QPointer<NativeListenPlayer> self = this;
    if (!m_plan)
        co_return;
    const qint64 count = m_plan->chunks.size();
    if (from >= count) {
        m_finishedScheduling = true;
        co_return;
    }
    for (qint64 i = from; i < count; ++i) {
        // With chunk 4 playing, chunk 6 goes ahead and chunk 7 waits until 5 is playing.
        while (self && self->m_session == session && i - self->playingIndex() > 2) {
            auto waiting = listenSleep(*m_clock, throttleSeconds);
            co_await waiting;
        }
        // The player may be deleted or restarted during a wait, so `self` and the session are
        // checked before any member is touched.
        if (!self || self->m_session != session || !self->m_plan)
            co_return;
        LoadPointer load = loadTask(i);
        auto waiting = load->wait();
        auto loaded = co_await waiting;
        if (!self || self->m_session != session)
            co_return;
        if (!loaded) {
            if (!loaded.error().isCancellation())
                report(loaded.error(), i);
            co_return;
        }
        // Asked for only after this chunk's own audio has arrived, so that the next two load while
        // it plays.
        for (qint64 ahead = i + 1; ahead <= i + 2 && ahead < count; ++ahead)
            loadTask(ahead);
        scheduleChunk(*loaded, m_plan->chunks[i], i);
        if (i == count - 1) {
            m_finishedScheduling = true;
            co_return;
        }
    }
}

void NativeListenPlayer::scheduleChunk(const Loaded& loaded, const NativeListenAPI::Chunk& chunk, qint64 index)
{
    // Both are read before the output is started and the entry appended, as those steps change the
    // answers.
    const bool running = m_dependencies.output->isRunning();
    const bool first = m_schedule.isEmpty();
    // A chunk that arrives during a pause is still placed, but the mixer stays silent until
    // resume().
    if (!m_mixer->isPlaying() && m_status != Status::Paused)
        m_mixer->play();
    const std::optional<timeline::Scheduled> previous =
        m_schedule.isEmpty() ? std::nullopt : std::optional(m_schedule.last());
    // Placed on the mixer's timeline, which runs ahead of what is heard by what the output holds.
    const double start = timeline::nextStart(previous, chunk.sceneElementId, mixerTime());
    // Seconds become frames: a start of 2.5 s is frame 110,250.
    m_mixer->schedule(loaded.samples, qint64(start * NativeListenMixer::sampleRate));
    if (!running) {
        // Started with the chunk already on the mixer, the output's first pull is the chunk: one stream,
        // and nothing before the speech.
        if (!m_dependencies.output->start(*m_mixer)) {
            m_mixer->stop();
            m_error = QString::fromUtf8(outputUnavailable);
            m_errorSupportCode.reset();
            setStatus(Status::Idle);
            publish();
            return;
        }
    } else if (first && m_status != Status::Paused) {
        // The first chunk of a start: the silence the output took in while it loaded is dropped, so that
        // the chunk is heard at once.
        m_dependencies.output->flush();
    }
    const double fileDuration = double(loaded.samples.size()) / NativeListenMixer::sampleRate;
    QList<qint64> elementIDs;
    for (const NativeListenAPI::Input& input : chunk.inputs)
        elementIDs.append(input.elementId);
    m_schedule.append(timeline::Scheduled{index, chunk.sceneElementId, start,
                                          timeline::spokenDuration(loaded.segments, loaded.duration, fileDuration),
                                          loaded.segments, elementIDs});
    if (m_status != Status::Paused)
        setStatus(Status::Playing);
    m_pendingLoad.reset();
    publish();
}

void NativeListenPlayer::report(const NativeAnyError& error, qint64 index)
{
    if (NativeListenAndAnalysisPreferences::isListenAndAnalysisOffShared(error) && m_onSharedRefusal)
        m_onSharedRefusal();
    m_error = message(error);
    m_errorSupportCode = error.supportCode();
    ListenAnalytics::listenFailed(m_dependencies.analytics, error, m_source == Source::studio);
    // Lets tick() end playback after the chunks already placed instead of buffering for one that
    // won't come. The index is kept so that resume() can try that chunk again.
    m_finishedScheduling = true;
    m_failedIndex = index;
    if (m_schedule.isEmpty())
        setStatus(Status::Idle);
    publish();
}

void NativeListenPlayer::startClock()
{
    stopClock();
    QPointer<NativeListenPlayer> self = this;
    m_clockTimer = m_clock->after(tickSeconds, [self] {
        auto fire = [self] {
            if (!self || !self->m_clockTimer)
                return;
            // The timer fires once, so it is armed again here, and before tick(): when tick()
            // reaches the end it calls stopClock(), which has to cancel the new timer too.
            self->startClock();
            self->tick();
        };
        MainThread::run(fire);
    });
}

void NativeListenPlayer::stopClock()
{
    if (m_clockTimer)
        m_clockTimer->cancel();
    m_clockTimer.reset();
}

void NativeListenPlayer::tick()
{
    // The timer keeps running through a pause and only this check idles it, so resume() has no
    // need to restart it.
    if (!isActive())
        return;
    const double now = playerTime();
    setSpeaking(timeline::speaking(m_schedule, now));
    const timeline::Scheduled* reached = nullptr;
    for (const timeline::Scheduled& entry : std::as_const(m_schedule)) {
        if (entry.start - timeline::sceneGap <= now)
            reached = &entry;
    }
    if (reached && reached->chunkIndex != m_chunkIndex) {
        m_chunkIndex = reached->chunkIndex;
        publish();
    }
    if (m_schedule.isEmpty())
        return;
    const timeline::Scheduled& last = m_schedule.last();
    // Everything placed has been heard. If the last entry starts at 10 s and lasts 4, then at 14.1
    // s the status turns to Buffering while chunks are still to come, or to Ended once scheduling
    // is finished.
    if (last.start + last.duration < now) {
        if (!m_finishedScheduling && m_status != Status::Buffering) {
            setPending(last.chunkIndex + 1);
            setStatus(Status::Buffering);
        } else if (m_finishedScheduling) {
            setSpeaking(std::nullopt);
            m_mixer->stop();
            stopClock();
            setStatus(Status::Ended);
        }
    } else if (m_status == Status::Buffering) {
        m_pendingLoad.reset();
        setStatus(Status::Playing);
    }
}

void NativeListenPlayer::stop()
{
    // Raised before the loads are cancelled, so that a run() woken by the cancellation finds
    // itself outdated.
    ++m_session;
    cancelLoads();
    m_failedIndex.reset();
    m_mixer->stop();
    m_schedule.clear();
    stopClock();
    setSpeaking(std::nullopt);
    m_pendingLoad.reset();
    setStatus(Status::Idle);
    publish();
}

void NativeListenPlayer::pause()
{
    m_mixer->pause();
    setStatus(Status::Paused);
}

void NativeListenPlayer::resume()
{
    // Retries a failed load while earlier chunks are still on the schedule. The failed entry
    // leaves m_loads so that it isn't found again, and the session stays the same because the
    // run() that reported the failure has already ended.
    if (!m_schedule.isEmpty() && m_failedIndex) {
        const qint64 index = *m_failedIndex;
        m_failedIndex.reset();
        m_loads.remove(index);
        m_finishedScheduling = false;
        m_error.reset();
        m_errorSupportCode.reset();
        run(m_session, index);
    }
    m_mixer->play();
    setStatus(m_schedule.isEmpty() ? Status::Loading : Status::Playing);
    publish();
}

void NativeListenPlayer::skipBack()
{
    if (!m_plan)
        return;
    const qint64 playing = playingIndex();
    // Time into the heard chunk: started at 10 s and heard at 13 s gives 3. It stays 0 when
    // nothing is scheduled.
    double elapsed = 0;
    for (const timeline::Scheduled& entry : std::as_const(m_schedule)) {
        if (entry.chunkIndex == playing)
            elapsed = playerTime() - entry.start;
    }
    start(timeline::backTarget(m_plan->chunks, playing, elapsed));
}

void NativeListenPlayer::skipForward()
{
    if (!m_plan)
        return;
    // Steps from the chunk being heard, not from the last one loaded, which can be two ahead.
    start(timeline::sceneStep(m_plan->chunks, playingIndex(), 1));
}
