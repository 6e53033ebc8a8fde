#pragma once

#include "model/QuirewellDocumentModel.h"
#include "platform/FileReplacement.h"
#include "platform/QuietDeadline.h"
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
//
// A copy the disk refuses leaves the earlier one as it was; the recorder tries again on its clock after
// 2 s, then after twice as long each time up to a minute, until a copy is kept or nothing is left unsaved,
// and tells its document each outcome that changes the story (refused, then kept again).
class ScreenplayRecoveryRecorder {
public:
    struct Snapshot {
        QuirewellDocumentModel model;
        QString title;       // the document's version title
        QString filePath;    // the document's file; empty for an untitled script
        bool sealed = false; // a script kept sealed elsewhere: its copy and versions are kept sealed too
    };
    // Nothing when the document is gone or has no unsaved changes.
    using SnapshotProvider = std::function<std::optional<Snapshot>()>;
    // On the main thread: why the disk refused the last copy, or nothing once one is kept again.
    using Outcome = std::function<void(std::optional<DiskRefusal> refused)>;

    static constexpr double quietDelay = 2;
    static constexpr double longestDelay = 5;
    static constexpr double whileWritingInterval = 600;
    static constexpr double firstRetryDelay = 2;
    static constexpr double longestRetryDelay = 60;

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

    // Who hears of refused copies and of the first copy kept after them.
    void setOutcome(Outcome outcome) { m_outcome = std::move(outcome); }

    bool isArmed() const { return m_deadline.isArmed(); }
    // The disk refused the latest copy: another attempt is due after this many seconds.
    std::optional<double> retryDelay() const { return m_retryDelay; }
    bool hasRecoveryCopy() const { return m_hasRecoveryCopy; }
    std::optional<QDateTime> firstUnrecordedChange() const { return m_deadline.firstWaiting(); }

private:
    void cancelRetry();
    void copyAttempted(quint64 attempt, std::optional<DiskRefusal> refused);
    void tell(std::optional<DiskRefusal> refused);

    const QUuid m_id;
    ScreenplayStores m_stores;
    SnapshotProvider m_snapshot;
    std::shared_ptr<NativeSharedClock> m_clock;
    bool m_hasRecoveryCopy = false;
    Outcome m_outcome;
    quint64 m_attempt = 0; // the latest copy asked for; an older one's outcome is stale
    std::shared_ptr<NativeScheduled> m_retry;
    std::optional<double> m_retryDelay;
    bool m_toldRefused = false;
    // Timer actions hold this weakly: once the recorder is gone they do nothing.
    std::shared_ptr<ScreenplayRecoveryRecorder*> m_self;
    // Made last: it calls into the recorder, and goes first.
    QuietDeadline m_deadline;
};
