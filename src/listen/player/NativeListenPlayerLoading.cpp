// The loading side of the player: one load per chunk, from the replacement loader, the studio audio cache
// and the service, or the on-device renderer; failed loads are forgotten so they can be tried again.
#include "listen/player/NativeListenPlayer.h"

#include "listen/ListenSleep.h"
#include "listen/NativeListenCalls.h"
#include "listen/cache/NativeListenAudioCache.h"
#include "listen/player/NativeListenMP3.h"
#include "listen/player/NativeListenPlayerLoad.h"
#include "listen/speech/EspeakSynthesizer.h"
#include "listen/speech/NativeSpeechRenderer.h"

#include "service/NativeCloudCredentialStore.h"

using namespace Qt::StringLiterals;

namespace {

using Loaded = NativeListenPlayer::Loaded;
using Outcome = std::expected<Loaded, NativeAnyError>;

std::expected<QList<float>, NativeAnyError> decoded(const QByteArray& audio)
{
    auto pcm = NativeListenMP3::decode(audio);
    if (!pcm)
        return std::unexpected(pcm.error());
    return pcm->conformed().samples;
}

// A service failure worth one more try: a message that is not about the used-up allowance.
bool retryable(const NativeAnyError& error)
{
    // An error with no cloud error inside, or one of another kind such as unauthorized, gets no
    // second try. The allowance case is told apart by its wording alone, so this text must keep
    // matching the message.
    const std::optional<NativeCloudError> cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::message
        && !cloud->messageText().contains(u"used this month"_s);
}

// The arguments are taken by value because the coroutine goes on after loadTask has returned. A
// cancel needs no check here: finish() keeps the first outcome, so a late answer is dropped.
QCoro::Task<> loadFromLoader(std::shared_ptr<NativeListenPlayer::Load> load, NativeListenPlayer::Loader loader,
                             NativeListenAPI::Chunk chunk, QString documentID)
{
    auto loading = loader(chunk, documentID);
    auto answer = co_await loading;
    if (!answer) {
        load->finish(std::unexpected(answer.error()));
        co_return;
    }
    auto samples = decoded(answer->audio);
    if (!samples) {
        load->finish(std::unexpected(samples.error()));
        co_return;
    }
    load->finish(Loaded{std::move(*samples), answer->segments, answer->duration});
}

// What a studio load needs, copied out of the player when the load starts, so later changes to its
// settings don't reach a running load. The cache and clock are borrowed pointers.
struct StudioRequest {
    NativeListenAPI::Chunk chunk;
    QString key;
    std::optional<QString> token;
    bool cachedOnly = false;
    std::optional<QString> sharedDocumentID;
    NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}};
    NativeListenAudioCache* cache = nullptr;
    // The player's own cache, kept while the load runs; none when the cache was handed in.
    std::shared_ptr<NativeListenAudioCache> ownCache;
    NativeSharedClock* clock = nullptr;
};

// Tries the cache before it looks at the token, so a cached chunk loads with no session. Each path
// that isn't already cancelled must end in finish(), or the waiters would never resume.
QCoro::Task<> loadFromStudio(std::shared_ptr<NativeListenPlayer::Load> load, StudioRequest request)
{
    auto looking = request.cache->lookup(request.key);
    const NativeListenAudioCache::Lookup found = co_await looking;
    if (load->isCancelled())
        co_return;
    if (found.cached) {
        // Cached audio that no longer decodes is performed again.
        if (auto samples = decoded(found.cached->audio)) {
            load->finish(Loaded{std::move(*samples), found.cached->timing.segments, found.cached->timing.duration});
            co_return;
        }
    }
    // Checked before the token, so a cache miss in this mode reports the used-up allowance even
    // without a session, and no call is made.
    if (request.cachedOnly) {
        load->finish(std::unexpected(
            NativeAnyError(NativeCloudError::message(QString::fromUtf8(NativeListenPlayer::allowanceUsed)))));
        co_return;
    }
    if (!request.token) {
        load->finish(std::unexpected(NativeAnyError(NativeCloudError::unauthorized())));
        co_return;
    }
    // At most two calls: attempt 0 may fail and wait, while a failure on attempt 1 is final
    // whatever its kind.
    for (int attempt = 0;; ++attempt) {
        auto performing = NativeListenCalls::performListenChunk(request.client, request.chunk, request.sharedDocumentID,
                                                                *request.token);
        auto performed = co_await performing;
        if (load->isCancelled())
            co_return;
        // A failed call and audio that does not decode are tried once more alike.
        std::expected<QList<float>, NativeAnyError> samples =
            performed ? decoded(performed->audio) : std::unexpected(performed.error());
        if (samples) {
            // Only audio that decoded is stored, in its encoded form and with the epoch seen at
            // lookup. The store isn't awaited, so the waiters don't wait for it.
            auto storing = request.cache->store(
                NativeListenAudioCache::Cached{performed->audio, {performed->duration, performed->segments}},
                request.key, found.epoch);
            Q_UNUSED(storing);
            load->finish(Loaded{std::move(*samples), performed->segments, performed->duration});
            co_return;
        }
        if (attempt > 0 || !retryable(samples.error())) {
            load->finish(std::unexpected(samples.error()));
            co_return;
        }
        auto waiting = listenSleep(*request.clock, NativeListenPlayer::retrySeconds);
        co_await waiting;
        if (load->isCancelled())
            co_return;
    }
}

// The renderer gets the load's own cancel flag and reads it between inputs, so a cancelled load
// stops before its next line.
QCoro::Task<> loadOnDevice(std::shared_ptr<NativeListenPlayer::Load> load, NativeSpeechRenderer* renderer,
                           NativeListenAPI::Chunk chunk)
{
    auto rendering = renderer->render(chunk, load->cancelled);
    auto rendered = co_await rendering;
    if (!rendered) {
        load->finish(std::unexpected(rendered.error()));
        co_return;
    }
    load->finish(Loaded{std::move(rendered->samples), rendered->segments, rendered->duration});
}

} // namespace

NativeSpeechRenderer& NativeListenPlayer::speech()
{
    if (!m_speech) {
        NativeSpeechSynthesizer* synthesizer =
            m_dependencies.synthesizer ? m_dependencies.synthesizer : &EspeakSynthesizer::shared();
        m_speech = std::make_unique<NativeSpeechRenderer>(*synthesizer, *m_clock);
    }
    return *m_speech;
}

NativeListenPlayer::LoadPointer NativeListenPlayer::loadTask(qint64 index)
{
    // Callers for one index share a load, finished ones included, so a chunk isn't fetched again
    // while it stays in m_loads.
    if (const auto found = m_loads.constFind(index); found != m_loads.cend())
        return *found;
    auto load = std::make_shared<Load>();
    if (!m_plan) {
        // With no plan the load is returned cancelled and left out of m_loads, so a later call
        // with a plan starts afresh.
        load->cancel();
        return load;
    }
    const NativeListenAPI::Chunk chunk = m_plan->chunks[index];
    // Inserted before the load starts, because a coroutine runs at once up to its first suspension
    // and may finish inside the call.
    m_loads.insert(index, load);
    if (m_dependencies.loader) {
        loadFromLoader(load, m_dependencies.loader, chunk, m_documentID);
        return load;
    }
    if (m_source == Source::studio) {
        StudioRequest request;
        request.chunk = chunk;
        if (m_dependencies.credentials) {
            auto token = m_dependencies.credentials->loadSessionToken();
            if (token)
                request.token = *token;
        }
        request.key = NativeListenAudioCache::key(chunk, m_performance);
        request.cachedOnly = m_cachedOnly;
        request.sharedDocumentID = m_sharedDocumentID;
        request.client = m_dependencies.client;
        if (!m_dependencies.cache) {
            m_ownCache = std::make_shared<NativeListenAudioCache>(NativeListenAudioCache::applicationDirectory());
            m_dependencies.cache = m_ownCache.get();
        }
        request.cache = m_dependencies.cache;
        request.ownCache = m_ownCache;
        request.clock = m_clock;
        loadFromStudio(load, std::move(request));
    } else {
        loadOnDevice(load, &speech(), chunk);
    }
    forgetIfFailed(load, index);
    return load;
}

void NativeListenPlayer::forgetIfFailed(const LoadPointer& load, qint64 index)
{
    // The lambda holds a weak pointer because the connection belongs to the load itself; a shared
    // one would keep the load alive in a cycle.
    auto forget = [this, weak = std::weak_ptr<Load>(load), index] {
        const LoadPointer finished = weak.lock();
        if (!finished || !finished->outcome || *finished->outcome)
            return;
        // After cancelLoads() a new load may hold this index, and it must not be removed for the
        // old one's failure.
        if (m_loads.value(index) == finished)
            m_loads.remove(index);
    };
    // A load that failed before this point has already emitted finished, so a connection would
    // come too late.
    if (load->outcome)
        forget();
    else
        connect(load.get(), &Load::finished, this, forget);
}

void NativeListenPlayer::cancelLoads()
{
    // Emptied first: cancel() emits finished, whose handler can remove entries from m_loads, and
    // that must not happen to the hash being looped over.
    const QHash<qint64, LoadPointer> loads = std::exchange(m_loads, {});
    for (const LoadPointer& load : loads)
        load->cancel();
}

QString NativeListenPlayer::message(const NativeAnyError& error)
{
    // Renderer errors bring their own text, so they are tried first; what is neither theirs nor a
    // cloud error gets the general sentence below.
    if (const auto* render = error.as<NativeSpeechRenderer::RenderError>())
        return render->description();
    const std::optional<NativeCloudError> cloud = error.cloudError();
    if (!cloud)
        return u"That scene could not be performed. Nothing was used."_s;
    if (cloud->kind() == NativeCloudError::Kind::unauthorized)
        return u"Connect this computer to Quirewell to use Listen."_s;
    return cloud->errorDescription();
}
