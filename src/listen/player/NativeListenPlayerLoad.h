#pragma once

#include "listen/player/NativeListenPlayer.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <atomic>

// One chunk's load: started once, awaited by any number of callers, cancelled at most once.
class NativeListenPlayer::Load : public QObject {
    Q_OBJECT

public:
    using Outcome = std::expected<Loaded, NativeAnyError>;

    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::optional<Outcome> outcome;

    void finish(Outcome result)
    {
        if (outcome)
            return;
        outcome = std::move(result);
        Q_EMIT finished();
    }

    void cancel()
    {
        cancelled->store(true);
        finish(std::unexpected(NativeAnyError(NativeCancellationError{})));
    }

    bool isCancelled() const { return cancelled->load(); }

    QCoro::Task<Outcome> wait()
    {
        if (!outcome)
            co_await qCoro(this, &Load::finished);
        // Returned through a const reference: QCoro (0.8) moves from a co_returned non-const lvalue, which
        // emptied the outcome for every later waiter, so a chunk played again after a skip was silent.
        const Outcome& kept = *outcome;
        co_return kept;
    }

Q_SIGNALS:
    void finished();
};
