// Flushing before the application quits.

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "document/DocumentSharedWindow.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroSignal>

#include <vector>

namespace {

QCoro::Task<void> closeWindow(DocumentSharedWindow* window)
{
    co_await window->close();
}

// Fires once: when the replay ends or when the time limit passes, whichever comes first.
class QuitLimit : public QObject {
    Q_OBJECT
public:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished();
    }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
};

} // namespace

QCoro::Task<bool> NativeCloudSyncCoordinator::sharedWindowsAskBeforeQuitting()
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    bool asks = false;
    for (DocumentSharedWindow* window : sharedWindows()) {
        const bool answer = co_await window->asksBeforeClosing();
        asks = asks || answer;
        if (!self)
            co_return asks;
    }
    co_return asks;
}

QCoro::Task<void> NativeCloudSyncCoordinator::flushBeforeQuitting(double timeout)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);

    std::vector<QCoro::Task<void>> closing;
    for (DocumentSharedWindow* window : sharedWindows())
        closing.push_back(closeWindow(window));

    // Each script's changes go into the outbox; awaiting the document's flush awaits its pump.
    for (const QPointer<ScreenplayDocument> document : documents()) {
        if (document && document->storage() == NativeScriptStorage::Cloud && cloudSyncOf(document))
            co_await document->scriptStorage().flush();
        if (!self)
            co_return;
    }
    for (auto& task : closing)
        co_await task;
    if (!self || !sessionToken())
        co_return;

    // The upload is bounded: once the limit passes the replay is told to stop and the quit goes on,
    // whatever it still waits for; what is not sent stays in the outbox for the next launch.
    auto limit = std::make_shared<QuitLimit>();
    auto cancelled = std::make_shared<bool>(false);
    auto run = [](QPointer<NativeCloudSyncCoordinator> self, std::shared_ptr<bool> cancelled,
                  std::shared_ptr<QuitLimit> limit) -> QCoro::Task<void> {
        if (self)
            co_await self->replayNow(cancelled);
        limit->finish();
    };
    run(self, cancelled, limit);
    const std::shared_ptr<NativeScheduled> timer = m_deps.clock->after(timeout, [limit, cancelled] {
        MainThread::post([limit, cancelled] {
            *cancelled = true;
            limit->finish();
        });
    });
    if (!limit->isFinished())
        co_await qCoro(limit.get(), &QuitLimit::finished);
    timer->cancel();
}

QCoro::Task<bool> NativeCloudSyncCoordinator::mustFlushBeforeQuitting()
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    // What the writer typed last is first handed to the pump and sealed into the outbox; only then does
    // a count of the outbox say whether anything waits.
    for (const QPointer<ScreenplayDocument> document : documents()) {
        if (document && document->storage() == NativeScriptStorage::Cloud && cloudSyncOf(document))
            co_await document->scriptStorage().flush();
        if (!self)
            co_return false;
    }
    const int waiting = co_await recountQueueDepth();
    if (!self)
        co_return false;
    co_return waiting > 0 || !sharedWindows().isEmpty();
}

#include "NativeCloudSyncCoordinatorQuitting.moc"
