/*
 * Turns summary updates into a line of sealed uploads that run one at a time. An update keeps the
 * newest summary and restarts a timer; when that fires, or on a flush, a link joins the chain and
 * its work is queued to the context object's thread. A link waits for the one before it, then
 * makes one attempt: take the waiting summary, get a key, seal in the background, put. The
 * summaries, the timer and the chain's tail share one lock, which is released before an await.
 * Timer and queued work hold the uploader weakly, so they do not keep it alive.
 */
#include "shared/store/NativeSharedMetaUploader.h"

#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "platform/Async.h"
#include "platform/Base64.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedKeyring.h"

#include <QCoro/QCoroFuture>

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

namespace {

// Whether a failed put is worth another try after the quiet time.
bool worthRetrying(const NativeAnyError& error)
{
    if (error.as<E2EEError>())
        return false;
    const auto* sync = error.as<NativeSharedSyncError>();
    if (!sync)
        return true; // transport and everything else unforeseen
    switch (sync->kind()) {
    case NativeSharedSyncError::Kind::rateLimited:
    case NativeSharedSyncError::Kind::offline:
        return true;
    case NativeSharedSyncError::Kind::refused:
        return sync->code() == NativeCollaborationCode::keyRotated; // only after its one refresh
    default:
        return false;
    }
}

bool isKeyRotated(const NativeAnyError& error)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused
        && sync->code() == NativeCollaborationCode::keyRotated;
}

std::expected<QString, E2EEError> sealed(const SharedMeta& meta, const NativeSharedDocumentKey& key,
                                         const QString& userId, const QString& documentId)
{
    auto plaintext = SharedEnvelopes::metaPlaintext(meta);
    if (!plaintext)
        return std::unexpected(plaintext.error());
    // The generation is part of the sealing context, so one outside 1 to MaxWhole is refused here,
    // before anything is sealed under it.
    if (key.generation < 1 || key.generation > SharedEnvelopes::MaxWhole)
        return std::unexpected(
            E2EEError{E2EEError::Reason::context,
                      QStringLiteral("A shared script's key generation is a whole number, one or more.")});
    const E2EEContext context{
        E2EEEnvelopeKind::sharedMeta, userId, documentId, key.generation, std::nullopt, std::nullopt};
    auto envelope = E2EEEnvelope::seal(*plaintext, key.key, context, false, true);
    if (!envelope)
        return std::unexpected(envelope.error());
    return Base64::encodeUrl(*envelope);
}

} // namespace

// One upload of the chain; the next waits for it to end.
struct NativeSharedMetaUploader::Chain {
    QPromise<void> promise;
    QFuture<void> future;

    Chain()
    {
        future = promise.future();
        promise.start();
    }
};

std::shared_ptr<NativeSharedMetaUploader> NativeSharedMetaUploader::make(Parts parts)
{
    // The constructor is private, so make_shared cannot be used. A shared_ptr must own the object,
    // as weak_from_this() would otherwise be empty and timers and uploads would do nothing.
    return std::shared_ptr<NativeSharedMetaUploader>(new NativeSharedMetaUploader(std::move(parts)));
}

NativeSharedMetaUploader::NativeSharedMetaUploader(Parts parts)
    : m_parts(std::move(parts))
    , m_context(new QObject())
{}

NativeSharedMetaUploader::~NativeSharedMetaUploader()
{
    if (m_timer)
        m_timer->cancel();
    m_context->deleteLater(); // uploads queued for it are dropped with it
}

void NativeSharedMetaUploader::update(const SharedMeta& meta)
{
    QMutexLocker locker(&m_lock);
    if (m_stopped)
        return;
    // Replaces a summary still waiting. With the default delay of 10 seconds, updates at 0 and 6
    // leave one timer, which fires at 16 and sends the second.
    m_latest = meta;
    armLocked(m_parts.delay);
}

QCoro::Task<void> NativeSharedMetaUploader::flush()
{
    std::shared_ptr<Chain> own;
    {
        // The lock must end with this block: attempt() takes it too, so holding it during the wait
        // would block the very upload waited for.
        QMutexLocker locker(&m_lock);
        if (m_stopped)
            co_return;
        if (m_timer)
            m_timer->cancel();
        m_timer.reset();
        own = enqueueLocked();
    }
    co_await own->future;
}

void NativeSharedMetaUploader::stop()
{
    QMutexLocker locker(&m_lock);
    m_stopped = true;
    m_latest.reset();
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

void NativeSharedMetaUploader::armLocked(double seconds)
{
    if (m_timer)
        m_timer->cancel();
    if (m_stopped)
        return;
    std::weak_ptr<NativeSharedMetaUploader> weak = weak_from_this();
    m_timer = m_parts.clock->after(seconds, [weak] {
        if (auto self = weak.lock()) {
            // Declared after self, so the mutex is unlocked before this reference goes, which may
            // be the last one.
            QMutexLocker locker(&self->m_lock);
            self->m_timer.reset();
            self->enqueueLocked();
        }
    });
}

std::shared_ptr<NativeSharedMetaUploader::Chain> NativeSharedMetaUploader::enqueueLocked()
{
    auto previous = std::move(m_queue);
    auto own = std::make_shared<Chain>();
    m_queue = own;
    std::weak_ptr<NativeSharedMetaUploader> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_context,
        [weak, previous, own] {
            // Captures die with the lambda object while the coroutine may still be suspended, so
            // its state comes in as parameters, which are copied into the coroutine's frame.
            [](std::weak_ptr<NativeSharedMetaUploader> weak, std::shared_ptr<Chain> previous,
               std::shared_ptr<Chain> own) -> QCoro::Task<void> {
                if (previous)
                    co_await previous->future;
                // Holding self keeps the uploader alive through the whole attempt. If it has gone,
                // the link still finishes, which releases whoever waits on it.
                if (auto self = weak.lock())
                    co_await self->attempt();
                own->promise.finish();
            }(weak, previous, own);
        },
        Qt::QueuedConnection);
    return own;
}

QCoro::Task<void> NativeSharedMetaUploader::attempt()
{
    SharedMeta meta;
    {
        QMutexLocker locker(&m_lock);
        if (m_stopped || !m_latest || m_latest == m_lastSent) {
            m_latest.reset();
            co_return;
        }
        meta = *m_latest;
    }
    // The summary stays in m_latest with no timer armed: a later update replaces it, a flush tries
    // it again.
    if (m_parts.canSend && !m_parts.canSend())
        co_return;

    // After a failed key fetch the summary waits for the next quiet time, unless it has gone meanwhile.
    const auto retryLater = [this](bool onlyIfUnchanged, const SharedMeta& meta) {
        // Takes the lock itself, so call it without holding it. With onlyIfUnchanged, a newer
        // summary is left to the countdown its own update began; without it, that countdown starts
        // over.
        QMutexLocker locker(&m_lock);
        if (!m_stopped && m_latest && (!onlyIfUnchanged || *m_latest == meta))
            armLocked(m_parts.delay);
    };

    std::optional<NativeSharedDocumentKey> key = m_parts.keyring->heldCurrent();
    if (!key) {
        auto refresh = m_parts.keyring->refresh();
        auto refreshed = co_await refresh;
        // The result has two layers: an error is a failed fetch and arms the timer, while success
        // without a key ends the attempt and arms none.
        if (!refreshed) {
            retryLater(false, meta);
            co_return;
        }
        if (!*refreshed)
            co_return;
        key = **refreshed;
    }

    bool retried = false;
    for (;;) {
        auto seal = [meta, key = *key, userId = m_parts.userId, documentId = m_parts.documentId] {
            return sealed(meta, key, userId, documentId);
        };
        auto sealing = runInBackground(std::move(seal));
        const auto ct = co_await sealing;
        std::expected<void, NativeAnyError> put =
            ct ? std::expected<void, NativeAnyError>() : std::unexpected(NativeAnyError(ct.error()));
        if (ct) {
            auto putting = m_parts.put(key->generation, *ct);
            put = co_await putting;
        }
        if (put) {
            QMutexLocker locker(&m_lock);
            // A newer summary may have arrived during the awaits. What was stored is still meta;
            // the newer one differs from it, so it stays in m_latest for its own countdown.
            m_lastSent = meta;
            if (m_latest == meta)
                m_latest.reset();
            co_return;
        }
        // The envelope is bound to its generation, so a new key means sealing again, not just
        // sending again. A second rotation in the same attempt goes to worthRetrying() below,
        // which grants it the quiet time.
        if (isKeyRotated(put.error()) && !retried) {
            auto refresh = m_parts.keyring->refresh();
            auto refreshed = co_await refresh;
            if (!refreshed) {
                retryLater(false, meta);
                co_return;
            }
            if (!*refreshed) {
                retryLater(true, meta);
                co_return;
            }
            key = **refreshed;
            retried = true;
            continue;
        }
        QMutexLocker locker(&m_lock);
        if (m_latest == meta) {
            if (worthRetrying(put.error()))
                armLocked(m_parts.delay);
            else
                m_latest.reset();
        }
        co_return;
    }
}
