#include "cloud/sync/NativeCloudScriptSync.h"

#include "cloud/stores/NativeQueuedSave.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSystemClock.h"
#include "platform/PrivateFiles.h"
#include "errors/NativeAnyError.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

// The pump's closing request for an upload pass: neither kept nor awaited.
QCoro::Task<void> askForPass(std::shared_ptr<NativeCloudSyncEngine> engine)
{
    co_await engine->sync();
}

QCoro::Task<void> showPendingNotice(std::shared_ptr<NativeCloudSyncEngine> engine)
{
    co_await engine->showPendingNotice();
}

} // namespace

std::shared_ptr<NativeSharedClock> NativeCloudScriptSync::systemClock()
{
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    return clock;
}

// The newest submission not yet handed to the engine, with the completions of the submissions it
// replaced: they are answered with its result, so a caller waiting on an older one never hangs.
struct NativeCloudScriptSync::Pending {
    QuirewellDocumentModel model;
    QList<Completion> completions;
};

NativeCloudScriptSync::NativeCloudScriptSync(QString documentId, const NativeCloudSyncContext& context,
                                             std::shared_ptr<NativeSharedClock> clock)
    : m_documentId(std::move(documentId))
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_context(std::make_shared<const NativeCloudSyncContext>(context))
    , m_engine(std::make_shared<NativeCloudSyncEngine>(m_documentId, context))
{
    m_engine->attach(this);
}

// The pump and the notice task hold this object weakly: they end quietly once it is gone. A submission
// still pending was never sealed: its callers hear so on the next turn rather than never.
NativeCloudScriptSync::~NativeCloudScriptSync()
{
    if (!m_pending)
        return;
    MainThread::post([completions = std::move(m_pending->completions)] {
        for (const Completion& completion : completions)
            completion(false);
    });
}

// ---- Submitting

void NativeCloudScriptSync::submit(const QuirewellDocumentModel& model, Completion sealed)
{
    QList<Completion> completions;
    if (m_pending)
        completions = std::move(m_pending->completions);
    if (sealed)
        completions.append(std::move(sealed));
    m_pending = std::make_unique<Pending>(Pending{model, std::move(completions)});

    if (m_pumping)
        return;
    m_pumping = true;
    // The drain starts on a later turn, as a task of its own: the submitter returns at once.
    const QPointer<NativeCloudScriptSync> self(this);
    QTimer::singleShot(0, this, [self] { drain(self); });
}

QCoro::Task<void> NativeCloudScriptSync::drain(QPointer<NativeCloudScriptSync> self)
{
    while (self && self->m_pending) {
        const std::unique_ptr<Pending> taken = std::exchange(self->m_pending, nullptr);
        const std::shared_ptr<NativeCloudSyncEngine> engine = self->m_engine;
        auto enqueue = engine->enqueue(taken->model);
        const auto queued = co_await enqueue;
        const bool ok = queued.has_value();
        for (const Completion& completion : taken->completions)
            completion(ok);
        if (!self)
            break;
        if (ok) {
            self->m_sealRefused.reset();
            self->m_outboxRetryDelay.reset();
            if (self->m_outboxRetry)
                std::exchange(self->m_outboxRetry, nullptr)->cancel();
        } else if (const std::optional<Status> refused = refusalStatus(queued.error())) {
            // The account cannot seal now: the window says why, and goes on saying it until a seal goes through.
            self->m_sealRefused = *refused;
            self->setStatus(*refused);
            if (queued.error().as<PrivateFileError>())
                self->sealAgainLater();
        }
    }
    if (!self)
        co_return;

    self->m_pumping = false;
    // Every drain ends by asking for one upload pass, as a task of its own that starts on a later turn.
    QTimer::singleShot(0, [engine = self->m_engine] { askForPass(engine); });
    Q_EMIT self->pumpDrained();
}

QCoro::Task<void> NativeCloudScriptSync::drained()
{
    if (!m_pumping)
        co_return;
    co_await qCoro(this, &NativeCloudScriptSync::pumpDrained);
}

void NativeCloudScriptSync::sealAgainLater()
{
    // The outbox is on this computer's disk, which may take the changes once space comes back: the
    // window's changes are sealed again after 2 s, then twice as long each time, up to a minute.
    m_outboxRetryDelay = m_outboxRetryDelay ? std::min(*m_outboxRetryDelay * 2, 60.0) : 2.0;
    if (m_outboxRetry)
        m_outboxRetry->cancel();
    const QPointer<NativeCloudScriptSync> self(this);
    m_outboxRetry = m_clock->after(*m_outboxRetryDelay, [self] {
        auto seal = [self] {
            if (!self || !self->m_outboxRetry)
                return;
            self->m_outboxRetry.reset();
            if (NativeCloudScriptHost* window = self->host())
                window->sealCloudChanges();
        };
        MainThread::run(std::move(seal));
    });
}

void NativeCloudScriptSync::hostChanged()
{
    // Changes that could not be sealed were the window's: another window, or none, has none of them.
    m_sealRefused.reset();
    if (host())
        showPendingNotice(m_engine);
}
