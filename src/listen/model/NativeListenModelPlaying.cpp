// Planning, playing and voice samples of the Listen model.
#include "listen/model/NativeListenModel.h"

#include "listen/ListenAnalytics.h"
#include "listen/planner/NativeListenPlannerSource.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/player/NativeListenAudioSink.h"
#include "listen/player/NativeListenTimeline.h"
#include "listen/speech/NativeSpeechDelivery.h"

#include <QAudioOutput>
#include <QHostAddress>
#include <QMediaPlayer>
#include <QPointer>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

// Copies what it needs from the model before the first co_await and works on those copies
// afterwards, so a model destroyed during a wait is not read again. A planner that could not be
// made comes back through the same Result as a plan that failed, which leaves play() one error to
// check.
QCoro::Task<NativeListenPlanner::Result<NativeListenPlanner::Planned>>
NativeListenModel::plan(QList<ScreenplayElement> elements, QList<NativeListenAPI::Voice> voices,
                        std::optional<qint64> start)
{
    std::optional<NativeListenAPI::Cast> cast = m_cast;
    // Without a cast, the device engine gets one built from the first voice of its catalogue. An
    // empty catalogue leaves the cast unset, since first() needs a list with something in it.
    if (!cast && m_engine == Engine::onDevice && m_deviceCatalog && !m_deviceCatalog->voices.isEmpty())
        cast = NativeListenAPI::Cast{m_deviceCatalog->voices.first().voiceId, {}};
    // A copy, so turning free-form direction off for this plan leaves m_options, which save()
    // writes, as it was.
    NativeListenAPI::Options options = m_options;
    if (m_engine != Engine::studio)
        options.freeFormDirection = false;
    // The first plan makes the planner's script context, which takes a while: not on the main thread.
    auto making = m_planner->plannerInBackground();
    const auto [planner] = co_await making;
    if (!planner)
        co_return std::unexpected(planner.error());
    // prepare() queues a job that uses the planner through a plain pointer. This reference keeps
    // the planner and its thread alive until the plan is back, even if the source is gone by then.
    std::shared_ptr<NativeListenPlanner> held = *planner;
    auto planning = held->prepare(std::move(elements), std::move(voices), cast, options, start);
    co_return co_await planning;
}

// Takes a finished plan into the model. play() calls it after its last check, so an abandoned call
// leaves the cast, the speakers and the saved settings alone. The plan kept in m_lastPlan is also
// where previewOnDevice() finds a speaker's line.
void NativeListenModel::apply(const NativeListenPlanner::Planned& planned, const QList<NativeListenAPI::Voice>& voices)
{
    m_voices = voices;
    m_speakers = planned.speakers;
    m_characters = planned.plan.characters;
    m_cast = planned.cast;
    m_lastPlan = planned.plan;
    rememberCast();
    save();
    Q_EMIT changed();
}

// During each co_await the model may be destroyed, the engine switched or the opt-in withdrawn. So
// the starting values are kept in locals, and after a wait `self` is tested before any member is
// touched. Once setPreparing(true) has run, every way out with the model still alive must call
// setPreparing(false), or it would go on showing as preparing.
QCoro::Task<> NativeListenModel::play(QList<ScreenplayElement> elements, std::optional<qint64> from)
{
    QPointer<NativeListenModel> self = this;
    if (!optedIn())
        co_return;
    // Compared with m_generation again just before the plan is applied. If the number has changed
    // during the waits, this call ends without applying or playing anything.
    const qint64 generation = m_generation;
    const Engine starting = m_engine;
    stopPreview();
    m_playError.reset();
    Q_EMIT changed();
    // The studio engine needs a session. Without one the call ends here, before any preparing or
    // planning; the device engine goes on without a token.
    if (starting == Engine::studio && !sessionToken()) {
        setPhase({Phase::Kind::signedOut, {}});
        co_return;
    }
    setPreparing(true);
    // A local list, which the device engine replaces with its fresh catalogue. m_voices gets it in
    // apply(), once the plan is accepted.
    QList<NativeListenAPI::Voice> voices = m_voices;
    if (starting == Engine::onDevice) {
        auto reading = m_dependencies.catalog();
        const NativeSpeechVoices::Catalog catalog = co_await reading;
        if (!self)
            co_return;
        if (self->m_engine != Engine::onDevice) {
            self->setPreparing(false);
            co_return;
        }
        // Stored before plan() is called, because plan() takes its fallback voice from here.
        self->m_deviceCatalog = catalog;
        voices = catalog.voices;
    }
    auto planning = self->plan(elements, voices, from);
    auto planned = co_await planning;
    if (!self)
        co_return;
    if (!planned) {
        // The model keeps a fixed message for the user; the planner's own error goes to analytics.
        self->m_playError = QString::fromUtf8(didNotStart);
        ListenAnalytics::listenFailed(self->m_dependencies.analytics, NativeAnyError(planned.error()),
                                      self->m_engine == Engine::studio);
        self->setPreparing(false);
        Q_EMIT self->changed();
        co_return;
    }
    // Checked before the confirmation below, so that nobody is asked about sending for an engine
    // they have just left.
    if (self->m_engine != starting) {
        self->setPreparing(false);
        co_return;
    }
    // Refusing is a choice and not a failure: the call ends with no play error set.
    if (starting == Engine::studio) {
        auto confirming = self->m_preferences->confirmForSending();
        const bool allowed = co_await confirming;
        if (!self)
            co_return;
        if (!allowed) {
            self->setPreparing(false);
            co_return;
        }
    }
    // The last check after all the waits. No co_await follows, so the coroutine does not suspend
    // between this test and the start of playback.
    if (self->m_generation != generation || !self->optedIn() || self->m_engine != starting) {
        self->setPreparing(false);
        co_return;
    }
    self->apply(*planned, voices);
    self->updatePlayerSource();
    // A plan with no chunks still updates the speakers and the cast, but the player is not started
    // with nothing to play.
    if (!planned->plan.chunks.isEmpty())
        self->m_player->play(planned->plan, self->m_documentID, elements, from);
    ListenAnalytics::listenStarted(self->m_dependencies.analytics, self->m_engine == Engine::studio);
    self->setPreparing(false);
}

// Accepts https on any host, and http only on this machine. QHostAddress reads numeric addresses
// and not names, so "localhost" needs its own comparison: http to localhost or to a loopback
// number passes, http to another computer on the network does not. QUrl returns scheme and host in
// lower case, so plain comparison is enough.
bool NativeListenModel::isPlayableSampleAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    if (url.scheme() != u"http"_s)
        return false;
    const QHostAddress address(url.host());
    return url.host() == u"localhost"_s || (!address.isNull() && address.isLoopback());
}

// On the device a sample is synthesized, so any voice will do; the studio engine can only play a
// recorded sample the voice comes with.
bool NativeListenModel::canPreview(const std::optional<NativeListenAPI::Voice>& voice) const
{
    if (!voice)
        return false;
    if (m_engine == Engine::onDevice)
        return true;
    return voice->previewUrl.has_value();
}

// Works as a switch: the voice already playing is stopped, while another voice stops the current
// sample and then starts its own. Without an opt-in or a voice it only stops.
void NativeListenModel::togglePreview(const std::optional<NativeListenAPI::Voice>& voice,
                                      const std::optional<QString>& speaker)
{
    if (!optedIn() || !voice) {
        stopPreview();
        return;
    }
    // With no sample playing the optional is empty and equals no id, so the code goes on to start
    // one.
    if (m_previewingVoiceID == voice->voiceId) {
        stopPreview();
        return;
    }
    stopPreview();
    if (m_engine == Engine::onDevice) {
        previewOnDevice(*voice, speaker);
        return;
    }
    if (!voice->previewUrl)
        return;
    // Strict parsing leaves a malformed address invalid where the tolerant mode would mend it, and
    // the check below then refuses it.
    const QUrl url(*voice->previewUrl, QUrl::StrictMode);
    if (!isPlayableSampleAddress(url))
        return;
    m_preview = std::make_unique<QMediaPlayer>();
    m_previewOutput = std::make_unique<QAudioOutput>();
    m_preview->setAudioOutput(m_previewOutput.get());
    QPointer<NativeListenModel> self = this;
    // stopPreview() destroys this player, which must not happen while the player is still
    // emitting. The queued call runs later from the event loop, and `self` is tested again because
    // the model may have gone by then.
    connect(m_preview.get(), &QMediaPlayer::mediaStatusChanged, this, [self](QMediaPlayer::MediaStatus status) {
        if (self && status == QMediaPlayer::EndOfMedia)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->stopPreview();
                },
                Qt::QueuedConnection);
    });
    m_previewingVoiceID = voice->voiceId;
    m_preview->setSource(url);
    m_preview->play();
    Q_EMIT changed();
}

// Speaks the speaker's first line from the last plan in the given voice, through a player of its
// own, so the main player's script and position are left alone. No speaker means the narrator.
void NativeListenModel::previewOnDevice(const NativeListenAPI::Voice& voice, const std::optional<QString>& speaker)
{
    const QString key = speaker.value_or(QString::fromLatin1(narratorKey));
    QString line;
    // A null `line` means nothing found yet, so the first input with this key ends both loops,
    // even if its text is empty.
    if (m_lastPlan) {
        for (const NativeListenAPI::Chunk& chunk : m_lastPlan->chunks) {
            for (const NativeListenAPI::Input& input : chunk.inputs) {
                if (input.speaker == key && line.isNull()) {
                    line = input.text;
                    break;
                }
            }
            if (!line.isNull())
                break;
        }
    }
    const NativeSpeechDelivery::Parsed parsed = NativeSpeechDelivery::parse(line);
    // A copy, since parsed.words must keep its full length to measure the tags below: in a line of
    // 50 units with 38 units of words, the first 12 are the tags.
    QString words = parsed.words;
    // Covers a speaker with no line and a line of tags or blanks alone. A voice named Ada would
    // say "This is Ada, reading your script."
    if (words.trimmed().isEmpty())
        words = u"This is "_s + voice.name + u", reading your script."_s;
    // At most 240 user-perceived characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, words);
    // `count` counts characters as a reader sees them, while `end` is a position in UTF-16 units,
    // so no emoji or accented letter is cut in two. 300 plain letters end at 240; 300 emoji of two
    // units each end at 480.
    int count = 0;
    qsizetype end = 0;
    while (count < 240 && graphemes.toNextBoundary() >= 0) {
        end = graphemes.position();
        ++count;
    }
    words = words.left(end);
    // The sample keeps the line's tags, so the renderer reads it with the line's delivery.
    const QString spoken = line.left(line.size() - parsed.words.size());
    NativeListenAPI::Chunk chunk;
    chunk.inputs = {NativeListenAPI::Input{0, key, voice.voiceId, spoken + words}};
    // Counts the shortened words without the tags before them, and serves as the plan's total too.
    chunk.characters = words.size();

    NativeListenPlayer::Dependencies dependencies;
    // Clock, cache and synthesizer are the main player's; only the output is separate.
    dependencies.clock = m_dependencies.player.clock;
    dependencies.cache = m_dependencies.player.cache;
    dependencies.synthesizer = m_dependencies.player.synthesizer;
    dependencies.output =
        m_dependencies.previewOutput ? m_dependencies.previewOutput() : std::make_unique<NativeListenAudioSink>();
    m_speechPreview = std::make_unique<NativeListenPlayer>(std::move(dependencies));
    m_speechPreview->setSource(NativeListenPlayer::Source::onDevice);
    QPointer<NativeListenModel> self = this;
    connect(m_speechPreview.get(), &DocumentListenPlayer::statusChanged, this, [self] {
        if (!self || !self->m_speechPreview)
            return;
        const auto status = self->m_speechPreview->status();
        if (status == DocumentListenPlayer::Status::Ended || status == DocumentListenPlayer::Status::Idle)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->stopPreview();
                },
                Qt::QueuedConnection);
    });
    m_previewingVoiceID = voice.voiceId;
    m_speechPreview->play(NativeListenAPI::Plan{{chunk}, chunk.characters, {}}, m_documentID, {}, std::nullopt);
    Q_EMIT changed();
}

// Can be called with nothing playing, as each part checks for itself. changed() is emitted only if
// a sample was marked as playing.
void NativeListenModel::stopPreview()
{
    if (m_preview) {
        m_preview->pause();
        m_preview->disconnect(this);
        m_preview.reset();
        m_previewOutput.reset();
    }
    if (m_speechPreview) {
        // Disconnected before stop(), so that a status change caused by stopping cannot queue
        // another stopPreview(), which might end the next sample.
        m_speechPreview->disconnect(this);
        m_speechPreview->stop();
        m_speechPreview.reset();
    }
    if (m_previewingVoiceID) {
        m_previewingVoiceID.reset();
        Q_EMIT changed();
    }
}
