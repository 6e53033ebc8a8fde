#pragma once

#include "crypto/shared/SharedEnvelopes.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>

#include <QMutex>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;
class NativeSharedKeyring;

// Publishes a shared script's sealed title, page count and word count once they have stayed unchanged
// for the quiet time: only the newest summary is sent, never one equal to the last stored. Uploads run
// one after another; a transient failure (offline, rate limited, transport) tries again after the quiet
// time, a rotated key is refreshed and sealed again once, anything else drops that summary. Nothing
// fails towards the caller. Safe from any thread; its work runs on the thread that made it, which must
// run an event loop.
class NativeSharedMetaUploader : public std::enable_shared_from_this<NativeSharedMetaUploader> {
public:
    // Stores one sealed summary on the service under a key generation.
    using Put = std::function<QCoro::Task<std::expected<void, NativeAnyError>>(qint64 generation, QString ct)>;

    struct Parts {
        QString documentId;
        QString userId;
        std::shared_ptr<NativeSharedKeyring> keyring;
        Put put;
        std::shared_ptr<NativeSharedClock> clock;
        std::function<bool()> canSend; // whether the writer may edit the script now
        double delay = 10.0;
    };

    static std::shared_ptr<NativeSharedMetaUploader> make(Parts parts);
    ~NativeSharedMetaUploader();

    // The newest summary; the countdown starts again.
    void update(const SharedMeta& meta);
    // Uploads what waits now and returns once every upload queued before it, and its own, has ended.
    QCoro::Task<void> flush();
    // Drops what waits; final.
    void stop();

private:
    struct Chain;
    explicit NativeSharedMetaUploader(Parts parts);

    void armLocked(double seconds);
    std::shared_ptr<Chain> enqueueLocked();
    QCoro::Task<void> attempt();

    const Parts m_parts;
    QObject* m_context; // lives on the thread that made the uploader; timer actions hop to it
    QMutex m_lock;
    std::optional<SharedMeta> m_latest;
    std::optional<SharedMeta> m_lastSent;
    std::shared_ptr<NativeScheduled> m_timer;
    bool m_stopped = false;
    std::shared_ptr<Chain> m_queue;
};
