#pragma once

#include "cloud/sync/NativeCloudScriptBinding.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "document/NativeCloudScriptSyncStatus.h"
#include "platform/FileReplacement.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeAnyError;
class NativeCloudSyncEngine;
class NativeScheduled;
class NativeSharedClock;
struct NativeCloudSyncContext;
struct QuirewellDocumentModel;

// The main-thread face of one open private cloud script. The script's cloud storage (CloudScriptStorage)
// hands it each version it seals (submit), raises localChanges on every edit and is its host; the window
// observes the published status, dates and notices. The engine does the work (sealing, outbox, uploads,
// checks, merges) and publishes its results back here. Owners hold it through a shared pointer; the engine
// holds it weakly.
//
// Main thread only.
class NativeCloudScriptSync final : public QObject, public NativeCloudScriptBinding {
    Q_OBJECT

public:
    using Status = NativeCloudScriptSyncStatus;
    using Completion = std::function<void(bool sealed)>;

    // A conflicted copy was kept; the window shows it as a banner until the writer compares or dismisses.
    struct ConflictNotice {
        QDateTime at;
        std::optional<QString> copyTitle;

        friend bool operator==(const ConflictNotice&, const ConflictNotice&) = default;
    };

    // Makes the engine from the same id and a copy of the context and attaches itself to it; starts
    // nothing. Timers (the notice's 4 s) run on `clock`, a system clock when none is given.
    NativeCloudScriptSync(QString documentId, const NativeCloudSyncContext& context,
                          std::shared_ptr<NativeSharedClock> clock = {});
    ~NativeCloudScriptSync() override;

    // ---- Published state; the engine sets it on the main thread.
    const Status& status() const { return m_status; }
    void setStatus(const Status& status);
    const std::optional<QDateTime>& lastSyncedAt() const { return m_lastSyncedAt; }
    void setLastSyncedAt(const std::optional<QDateTime>& at);
    const std::optional<ConflictNotice>& conflictNotice() const { return m_conflictNotice; }
    void setConflictNotice(const std::optional<ConflictNotice>& notice);
    // Set for 4 s after a remote version replaced what the window showed.
    const std::optional<QDateTime>& updatedFromElsewhereAt() const { return m_updatedFromElsewhereAt; }
    // This script's saves waiting in the outbox.
    int waitingSaves() const { return m_waitingSaves; }
    void setWaitingSaves(int count);

    const QString& documentId() const { return m_documentId; }
    const std::shared_ptr<NativeCloudSyncEngine>& engine() const { return m_engine; }
    const NativeCloudSyncContext& context() const { return *m_context; }
    // The clock of this script's timers, for its engine too.
    const std::shared_ptr<NativeSharedClock>& sharedClock() const { return m_clock; }
    // The clock of sync objects made without one.
    static std::shared_ptr<NativeSharedClock> systemClock();

    // Publishes `locked` for NativeCloudScriptSyncError::locked; every other error changes nothing.
    void apply(const NativeAnyError& error);
    // The status of a seal refused because the account cannot seal (why the key is not at hand): locked,
    // needsUpdate (the service asks for an update) or signedOut; failed, saying why, when this computer's
    // disk would not take the outbox; none for any other error.
    static std::optional<Status> refusalStatus(const NativeAnyError& error);
    // The status detail of changes the outbox could not take.
    static QString outboxRefusedMessage(DiskRefusal refusal);

    // Applies a model from the engine only when the writer has not changed the script since `since`
    // (the localChanges read with the model the engine started from). True when applied or when no
    // window is there to apply it to; false, with nothing applied, when the writer typed meanwhile.
    bool applyIfUnchanged(const QuirewellDocumentModel& model, qint64 since);
    // Marks the script as updated from another device now; the mark clears 4 s later unless a newer
    // one replaced it.
    void noteUpdatedFromElsewhere();

    // ---- Submitting versions (NativeCloudScriptBinding). Returns at once; the pump hands the newest
    // submission to the engine's enqueue, one at a time. A submission replaced before the pump took it
    // is never sealed; its completion gets the result of the submission that replaced it.
    void submit(const QuirewellDocumentModel& model, Completion sealed = {}) override;
    // Whether the pump is draining submissions.
    bool isPumping() const { return m_pumping; }
    // Completes once the pump has handed every submission so far to the engine (at once when idle);
    // the upload pass asked for at the end is not waited for.
    QCoro::Task<void> drained() override;

    std::optional<QString> statusLabel() const override { return m_status.label(); }

Q_SIGNALS:
    void statusChanged();
    void lastSyncedAtChanged();
    void conflictNoticeChanged();
    void updatedFromElsewhereAtChanged();
    void waitingSavesChanged();
    // The pump went idle: every submission so far went through the engine.
    void pumpDrained();

protected:
    void hostChanged() override;

private:
    struct Pending;

    static QCoro::Task<void> drain(QPointer<NativeCloudScriptSync> self);
    // The outbox could not be written: seals the window's changes again later, on the clock.
    void sealAgainLater();
    void setUpdatedFromElsewhereAt(const std::optional<QDateTime>& at);

    Status m_status;
    // The window's latest changes could not be sealed for this reason: until a seal goes through (or the
    // window lets go), a pass that finds nothing waiting does not say the script is saved.
    std::optional<Status> m_sealRefused;
    std::optional<QDateTime> m_lastSyncedAt;
    std::optional<ConflictNotice> m_conflictNotice;
    std::optional<QDateTime> m_updatedFromElsewhereAt;
    std::shared_ptr<NativeScheduled> m_updatedNoticeTask;
    int m_waitingSaves = 0;
    const QString m_documentId;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<const NativeCloudSyncContext> m_context;
    std::shared_ptr<NativeCloudSyncEngine> m_engine;
    std::unique_ptr<Pending> m_pending;
    bool m_pumping = false;
    std::shared_ptr<NativeScheduled> m_outboxRetry;
    std::optional<double> m_outboxRetryDelay;
};
