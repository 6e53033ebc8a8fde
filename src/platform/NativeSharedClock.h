#pragma once

#include <functional>
#include <memory>

class NativeScheduled;
class QDateTime;

// The one source of later actions and of the current time for the shared-script components (sealing,
// record saving, upload retries, compaction checks, presence pacing, relay keep-alive, session
// retries). The application uses NativeSystemClock; tests drive a manual clock instead.
class NativeSharedClock {
public:
    using Action = std::function<void()>;

    virtual ~NativeSharedClock() = default;

    // Runs `action` once, `seconds` from now (0 or less, or not a number: as soon as possible),
    // unless the returned handle is cancelled first. The action may run on any thread but the
    // caller's: owners that live on the main thread hop back themselves (MainThread::post).
    virtual std::shared_ptr<NativeScheduled> after(double seconds, Action action) = 0;

    // The current time, in UTC.
    virtual QDateTime now() const = 0;
};
