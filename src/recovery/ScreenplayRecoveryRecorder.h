#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/ScreenplayStores.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// Keeps one open script's recovery copy close behind the writer without writing on every keystroke: a
// burst of edits is copied 2 s after the last edit, and never later than 5 s after the first edit that no
// copy holds yet. Each copy also asks for a "whileWriting" version, which the version store keeps only
// when the script's newest version is at least 600 s old. When the script has nothing unsaved any more,
// or closes, the copy goes.
//
// One per open document, made by the document, which passes the current time to `documentChanged` after
// every change while it has unsaved changes. Main thread only; the clock's timer action hops back to the
// main thread. Released while armed, it never fires; its copy stays on disk.
class ScreenplayRecoveryRecorder {
public:
    struct Snapshot {
        QuirewellDocumentModel model;
        QString title;    // the document's version title
        QString filePath; // the document's file; empty for an untitled script
        bool sealed = false; // a script kept sealed elsewhere: its copy and versions are kept sealed too
    };
    // Nothing when the document is gone or has no unsaved changes.
    using SnapshotProvider = std::function<std::optional<Snapshot>()>;

    static constexpr double quietDelay = 2;
    static constexpr double longestDelay = 5;
    static constexpr double whileWritingInterval = 600;

    // `id` names the copy; the delays are the quiet and longest delays in seconds.
    ScreenplayRecoveryRecorder(ScreenplayStores stores, SnapshotProvider snapshot,
                               std::shared_ptr<NativeSharedClock> clock, const QUuid& id = QUuid::createUuid(),
                               double quiet = quietDelay, double longest = longestDelay);
    ~ScreenplayRecoveryRecorder();

    ScreenplayRecoveryRecorder(const ScreenplayRecoveryRecorder&) = delete;
    ScreenplayRecoveryRecorder& operator=(const ScreenplayRecoveryRecorder&) = delete;

    // The id, and so the file names, of this document's copy for the recorder's whole life.
    QUuid id() const { return m_id; }

    // Arms (or re-arms) the timer for a change made at `at`.
    void documentChanged(const QDateTime& at);
    // Writes the copy now, or removes it when there is nothing unsaved. `done` runs on the recovery
    // store's queue after the write.
    void recordNow(std::function<void()> done = {});
    // Drops any pending write and removes the copy. `done` runs on the recovery store's queue, or at once
    // when there is no copy to remove.
    void discard(std::function<void()> done = {});

    bool isArmed() const { return bool(m_timer); }
    bool hasRecoveryCopy() const { return m_hasRecoveryCopy; }
    std::optional<QDateTime> firstUnrecordedChange() const { return m_firstUnrecordedChange; }

private:
    void cancelTimer();
    void timerFired(quint64 generation);

    const QUuid m_id;
    const double m_quietDelay;
    const double m_longestDelay;
    ScreenplayStores m_stores;
    SnapshotProvider m_snapshot;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<NativeScheduled> m_timer;
    quint64 m_generation = 0; // tells a stale timer action from the current one
    std::optional<QDateTime> m_firstUnrecordedChange;
    bool m_hasRecoveryCopy = false;
    // Timer actions hold this weakly: once the recorder is gone they do nothing.
    std::shared_ptr<ScreenplayRecoveryRecorder*> m_self;
};
