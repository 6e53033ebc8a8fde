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
        co_return *outcome;
    }

Q_SIGNALS:
    void finished();
};
