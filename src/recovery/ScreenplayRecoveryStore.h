#pragma once

#include "model/QuirewellDocumentModel.h"
#include "platform/FileReplacement.h"
#include "recovery/RecoveryProcess.h"
#include "recovery/ScreenplayCopySealing.h"
#include "recovery/ScreenplayRecoveryEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

// The recovery copies of unsaved scripts: one flat folder for every launch, each copy a pair named by the
// copy's id, "<id>.qwg" (the script file a save would write) and "<id>.json" (its entry: whose copy it is,
// and which launch and process wrote it). A copy of a script that is sealed everywhere else on this computer
// is "<id>.qwg.sealed" instead, sealed by the store's `ScreenplayCopySealing`, and its entry names no title.
// A later launch lists the copies left by launches that no longer run and offers them back.
//
// Every disk operation runs on one serial queue of the store's own, in the order asked: `save` and `remove`
// return at once, `interruptedWork` and `flush` block the caller. A copy that cannot be written leaves one
// line in the log, and the earlier copy as it was; whoever asked hears why through the save's outcome.
// Folders are 0700, files 0600, written whole.
class ScreenplayRecoveryStore {
public:
    // Whether the process that wrote an entry still runs as this program.
    using RunningTest = std::function<bool(const RecoveryProcess&)>;

    struct Options {
        // Counts the pages and words of the copied script (the layout area's one-off measure by default).
        ScriptStatsCounter countStats;
        // The current time stamped into copies (the system clock by default).
        std::function<QDateTime()> now;
        // The process recorded in entries (this process by default).
        std::optional<RecoveryProcess> process;
    };

    ScreenplayRecoveryStore(const QString& directory, const QUuid& launchID, Options options = {});
    ~ScreenplayRecoveryStore();

    ScreenplayRecoveryStore(const ScreenplayRecoveryStore&) = delete;
    ScreenplayRecoveryStore& operator=(const ScreenplayRecoveryStore&) = delete;

    QString directory() const { return m_directory; }
    QUuid launchID() const { return m_launchID; }

    // What became of a save, on the queue: nothing when the copy was kept, else why the disk refused it.
    // A save that failed for another reason (no key to seal it with) is not told.
    using Outcome = std::function<void(std::optional<DiskRefusal> failure)>;

    // Writes (or replaces) the copy `id` of `model`. `done` runs on the queue after the attempt, after
    // `outcome`. A `sealed` copy is written only in sealed form (its unsealed form goes once the sealed one
    // is written); while there is no key to seal it with, nothing is written.
    void save(const QuirewellDocumentModel& model, const QUuid& id, const QString& title, const QString& filePath,
              const QDateTime& changedAt, std::function<void()> done = {}, bool sealed = false, Outcome outcome = {});
    // Deletes the entry, then the copy; missing files are no failure. `done` runs on the queue.
    void remove(const QUuid& id, std::function<void()> done = {});

    // The copies of other launches whose process no longer runs, newest change first (equal times in
    // listing order). Unreadable entries and entries without a readable copy are left out and left on disk.
    // Blocks on the queue, so it sees every save and removal asked before it.
    QList<RecoveredScreenplay> interruptedWork(RunningTest isStillRunning = &RecoveryProcess::isQuirewellRunning) const;
    // The same, with the number of sealed copies of such launches left out because their key is locked:
    // they stay on disk and are listed once it is unlocked.
    struct Interrupted {
        QList<RecoveredScreenplay> work;
        qsizetype waitingForKey = 0;
    };
    Interrupted interruptedWorkAndWaiting(RunningTest isStillRunning = &RecoveryProcess::isQuirewellRunning) const;

    // What seals the copies saved as sealed, and opens them, from the next queued operation on.
    void setSealing(std::shared_ptr<const ScreenplayCopySealing> sealing);

    // Blocks until the work queued before it has run. For quitting.
    void flush();

private:
    struct Queue;

    const QString m_directory;
    const QUuid m_launchID;
    std::shared_ptr<Queue> m_queue;
};
