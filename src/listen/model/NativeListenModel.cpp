/*
 * Holds the Listen state of a script window and moves it between phases as voices load, the engine
 * changes or studio use is withdrawn. load() follows the current engine: each branch gets its
 * voices, plans with them, applies the plan and becomes ready. A load remembers the generation it
 * began with and checks it, the engine and the model's existence before applying a plan. m_cast
 * belongs to the current engine, while m_studioCast and m_deviceCast keep one for each, so that a
 * switch can swap them.
 */
#include "listen/model/NativeListenModel.h"

#include "listen/ListenAnalytics.h"
#include "listen/NativeListenCalls.h"
#include "listen/planner/NativeListenPlannerSource.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include "platform/Defaults.h"
#include "service/NativeCloudCredentialStore.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

using namespace Qt::StringLiterals;

NativeListenModel::NativeListenModel(Dependencies dependencies, QObject* parent)
    : DocumentListenModel(parent)
    , m_dependencies(std::move(dependencies))
{
    // Chosen first, because the model's own preferences are built over these defaults.
    m_defaults = m_dependencies.defaults ? m_dependencies.defaults : &Defaults::standard();
    if (!m_dependencies.preferences)
        m_ownPreferences = std::make_unique<NativeListenAndAnalysisPreferences>(*m_defaults);
    m_preferences = m_dependencies.preferences ? m_dependencies.preferences : m_ownPreferences.get();
    if (!m_dependencies.planner)
        m_ownPlanner = std::make_unique<NativeListenPlannerSource>();
    m_planner = m_dependencies.planner ? m_dependencies.planner : m_ownPlanner.get();
    if (!m_dependencies.catalog)
        m_dependencies.catalog = [] { return NativeSpeechVoices::installedVoices(); };
    m_documentID = m_dependencies.documentID;

    // Moved out, so m_dependencies.player is spent after this. The model's client, credentials and
    // analytics replace those set on the player's dependencies.
    NativeListenPlayer::Dependencies player = std::move(m_dependencies.player);
    player.client = m_dependencies.client;
    player.credentials = m_dependencies.credentials;
    player.analytics = m_dependencies.analytics;
    m_player = std::make_unique<NativeListenPlayer>(std::move(player));

    // Any stored value other than "studio" means the on-device engine.
    m_engine = m_defaults->stringValue(QLatin1StringView(engineKey)) == u"studio"_s ? Engine::studio : Engine::onDevice;
    if (const std::optional<Saved> record = saved(m_documentID, *m_defaults)) {
        m_studioCast = record->cast;
        m_deviceCast = record->deviceCast;
        m_options = record->options;
        save();
    }
    // Needs both the engine and the saved casts read above.
    m_cast = m_engine == Engine::studio ? m_studioCast : m_deviceCast;
    updatePlayerSource();
}

NativeListenModel::~NativeListenModel()
{
    stopPreview();
}

// False until a catalog has been read. With 3 speakers, 3 voices still suggest more; 4 voices do
// not, provided at least one is natural.
bool NativeListenModel::suggestsMoreVoices() const
{
    return m_engine == Engine::onDevice && m_deviceCatalog
        && (m_deviceCatalog->naturalCount == 0 || m_deviceCatalog->voices.size() <= m_speakers.size());
}

bool NativeListenModel::optedIn() const
{
    return m_preferences->isEnabled();
}

// A failed read and a store without a token both give nullopt, so loadStudio shows signedOut for
// either.
std::optional<QString> NativeListenModel::sessionToken() const
{
    if (!m_dependencies.credentials)
        return std::nullopt;
    auto token = m_dependencies.credentials->loadSessionToken();
    return token ? *token : std::nullopt;
}

// A call without a support code clears the previous one. Both fields are set before the signal, so
// listeners see a matching pair.
void NativeListenModel::setPhase(Phase phase, std::optional<QString> supportCode)
{
    m_phase = std::move(phase);
    m_unavailableSupportCode = std::move(supportCode);
    Q_EMIT changed();
}

// Call it after the engine or the allowance changes. Only a known allowance with 0 remaining
// limits the studio source to cached audio; an unknown allowance does not.
void NativeListenModel::updatePlayerSource()
{
    m_player->setSource(m_engine == Engine::studio ? NativeListenPlayer::Source::studio
                                                   : NativeListenPlayer::Source::onDevice);
    m_player->setCachedOnly(m_engine == Engine::studio && m_allowance && m_allowance->remaining == 0);
}

void NativeListenModel::setCast(const std::optional<NativeListenAPI::Cast>& cast)
{
    m_cast = cast;
    // Saved has one cast for each engine, so m_cast goes into its engine's place before the save.
    rememberCast();
    save();
    Q_EMIT changed();
}

void NativeListenModel::setOptions(const NativeListenAPI::Options& options)
{
    m_options = options;
    save();
    Q_EMIT changed();
}

// Must run while m_engine is still the engine m_cast was made for, or the cast lands in the other
// engine's place.
void NativeListenModel::rememberCast()
{
    if (m_engine == Engine::studio)
        m_studioCast = m_cast;
    else
        m_deviceCast = m_cast;
}

// No speaker means the narrator. A speaker missing from the cast gives nullopt rather than the
// narrator's voice, and so does a cast voice that is not among the loaded ones.
std::optional<NativeListenAPI::Voice> NativeListenModel::voice(const std::optional<QString>& speaker) const
{
    if (!m_cast)
        return std::nullopt;
    QString wanted = m_cast->narrator;
    if (speaker) {
        const auto found = m_cast->characters.constFind(*speaker);
        if (found == m_cast->characters.cend())
            return std::nullopt;
        wanted = *found;
    }
    for (const NativeListenAPI::Voice& voice : m_voices) {
        if (voice.voiceId == wanted)
            return voice;
    }
    return std::nullopt;
}

QCoro::Task<> NativeListenModel::load(QList<ScreenplayElement> elements)
{
    // Without the opt-in nothing is loaded and the phase stays as it was.
    if (!optedIn())
        co_return;
    if (m_engine == Engine::onDevice) {
        auto loading = loadOnDevice(std::move(elements));
        co_await loading;
    } else {
        auto loading = loadStudio(std::move(elements));
        co_await loading;
    }
}

QCoro::Task<> NativeListenModel::loadOnDevice(QList<ScreenplayElement> elements)
{
    QPointer<NativeListenModel> self = this;
    const qint64 generation = m_generation;
    // A model that is already ready stays ready while it reloads.
    if (m_phase.kind != Phase::Kind::ready)
        setPhase({Phase::Kind::loading, {}});
    auto reading = m_dependencies.catalog();
    const NativeSpeechVoices::Catalog catalog = co_await reading;
    // The model may have been destroyed during the wait, so self is tested before anything is read
    // through it.
    if (!self || self->m_generation != generation || self->m_engine != Engine::onDevice)
        co_return;
    // Kept even when empty, so that suggestsMoreVoices() can answer true.
    self->m_deviceCatalog = catalog;
    if (catalog.voices.isEmpty()) {
        self->setPhase(Phase::unavailable(QString::fromUtf8(noEnglishVoices)));
        co_return;
    }
    auto planning = self->plan(std::move(elements), catalog.voices, std::nullopt);
    auto planned = co_await planning;
    // Planning is a second wait, so the same conditions are checked again.
    if (!self || self->m_generation != generation || self->m_engine != Engine::onDevice)
        co_return;
    if (!planned) {
        self->setPhase(Phase::unavailable(QString::fromUtf8(couldNotRead)));
        co_return;
    }
    self->apply(*planned, catalog.voices);
    self->setPhase({Phase::Kind::ready, {}});
}

QCoro::Task<> NativeListenModel::loadStudio(QList<ScreenplayElement> elements)
{
    QPointer<NativeListenModel> self = this;
    const qint64 generation = m_generation;
    const std::optional<QString> token = sessionToken();
    // Without a token no request is made.
    if (!token) {
        setPhase({Phase::Kind::signedOut, {}});
        co_return;
    }
    if (m_phase.kind != Phase::Kind::ready)
        setPhase({Phase::Kind::loading, {}});
    auto asking = NativeListenCalls::listenStudio(m_dependencies.client, *token);
    auto studio = co_await asking;
    if (!self)
        co_return;
    std::optional<NativeAnyError> failure;
    if (studio) {
        if (self->m_generation != generation || self->m_engine != Engine::studio)
            co_return;
        if (studio->voices.isEmpty()) {
            self->setPhase(Phase::unavailable(QString::fromUtf8(studioUnavailable)));
            co_return;
        }
        // The allowance must be set before updatePlayerSource, which reads it to decide on
        // cached-only playing.
        self->m_allowance = studio->allowance;
        self->m_player->setPerformance(studio->performance.value_or(QString()));
        self->updatePlayerSource();
        auto planning = self->plan(std::move(elements), studio->voices, std::nullopt);
        auto planned = co_await planning;
        if (!self)
            co_return;
        if (planned) {
            if (self->m_generation == generation && self->m_engine == Engine::studio) {
                self->apply(*planned, studio->voices);
                self->setPhase({Phase::Kind::ready, {}});
            }
            // A plan that came too late is dropped without changing the phase.
            co_return;
        }
        failure = NativeAnyError(planned.error());
    } else {
        failure = studio.error();
    }
    // Failures look only at the engine, not at the generation.
    const std::optional<NativeCloudError> cloud = failure->cloudError();
    // A refused sign-in leads to signedOut instead of the unavailable message, and is not reported
    // as a failed listen.
    if (failure->as<NativeCloudError>() && cloud->kind() == NativeCloudError::Kind::unauthorized) {
        if (self->m_engine == Engine::studio)
            self->setPhase({Phase::Kind::signedOut, {}});
        co_return;
    }
    // A cancelled request, or one whose engine is no longer chosen, leaves the phase alone.
    if (failure->isCancellation() || self->m_engine != Engine::studio)
        co_return;
    self->setPhase(Phase::unavailable(QString::fromUtf8(studioUnavailable)), failure->supportCode());
    ListenAnalytics::listenFailed(self->m_dependencies.analytics, *failure, true);
}

QCoro::Task<> NativeListenModel::choose(Engine engine, QList<ScreenplayElement> elements)
{
    // Choosing the current engine again, or the studio while it is not allowed, does nothing.
    if (engine == m_engine || (engine == Engine::studio && !m_studioAllowed))
        co_return;
    m_player->stop();
    stopPreview();
    m_playError.reset();
    m_engine = engine;
    // The key holds no document id, so the choice is shared by all scripts that use these
    // defaults.
    m_defaults->setString(QLatin1StringView(engineKey), engine == Engine::studio ? u"studio"_s : u"onDevice"_s);
    updatePlayerSource();
    m_cast = engine == Engine::studio ? m_studioCast : m_deviceCast;
    // Voices and speakers belong to the engine just left. Zero characters keep canStart() false
    // until a new plan is applied.
    m_voices.clear();
    m_speakers.clear();
    m_characters = 0;
    setPhase({Phase::Kind::idle, {}});
    auto loading = load(std::move(elements));
    co_await loading;
}

void NativeListenModel::setStudioAllowed(bool allowed, const QList<ScreenplayElement>& elements)
{
    if (allowed == m_studioAllowed)
        return;
    m_studioAllowed = allowed;
    Q_EMIT changed();
    // Allowing the studio again does not switch back to it; that takes a new choose().
    if (allowed || m_engine != Engine::studio)
        return;
    QPointer<NativeListenModel> self = this;
    // Queued, so the switch starts after the caller has returned. It goes through choose(), which
    // also stores onDevice as the engine.
    QMetaObject::invokeMethod(
        this,
        [self, elements] {
            // The returned task is not awaited: QCoro starts it at once and lets it finish by
            // itself.
            if (self)
                self->choose(Engine::onDevice, elements);
        },
        Qt::QueuedConnection);
}

// canStart() is false while this is set, and listeners hear only of real changes.
void NativeListenModel::setPreparing(bool preparing)
{
    if (preparing == m_preparing)
        return;
    m_preparing = preparing;
    Q_EMIT changed();
}
