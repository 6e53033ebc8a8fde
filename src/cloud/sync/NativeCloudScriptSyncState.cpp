// The published state of a cloud script's sync object, the guarded application of remote models and the
// notice that one came in; construction and the submission pump are in NativeCloudScriptSync.cpp.
#include "cloud/sync/NativeCloudScriptSync.h"

#include "model/QuirewellDocumentModel.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/PrivateFiles.h"
#include "errors/NativeAnyError.h"
#include "errors/NativeCloudError.h"

namespace {

constexpr double updatedNoticeSeconds = 4;

} // namespace

// ---- Published state

void NativeCloudScriptSync::setStatus(const Status& given)
{
    // Saved means every change is in the cloud: not while the window's latest ones could not be sealed.
    const Status status = given.kind == Status::Kind::Saved && m_sealRefused ? *m_sealRefused : given;
    // Compared after the substitution: while a Locked refusal is held, a pass that reports Saved
    // comes out as Locked, equals what is already shown and emits nothing.
    if (m_status == status)
        return;
    // Stored before the signal goes out, so a slot that reads status() sees the new value, and one
    // that sets the same value again stops at the comparison above. The setters below keep the
    // same order.
    m_status = status;
    Q_EMIT statusChanged();
}

void NativeCloudScriptSync::setLastSyncedAt(const std::optional<QDateTime>& at)
{
    if (m_lastSyncedAt == at)
        return;
    m_lastSyncedAt = at;
    Q_EMIT lastSyncedAtChanged();
}

void NativeCloudScriptSync::setConflictNotice(const std::optional<ConflictNotice>& notice)
{
    if (m_conflictNotice == notice)
        return;
    m_conflictNotice = notice;
    Q_EMIT conflictNoticeChanged();
}

void NativeCloudScriptSync::setUpdatedFromElsewhereAt(const std::optional<QDateTime>& at)
{
    if (m_updatedFromElsewhereAt == at)
        return;
    m_updatedFromElsewhereAt = at;
    Q_EMIT updatedFromElsewhereAtChanged();
}

void NativeCloudScriptSync::setWaitingSaves(int count)
{
    if (m_waitingSaves == count)
        return;
    m_waitingSaves = count;
    Q_EMIT waitingSavesChanged();
}

void NativeCloudScriptSync::apply(const NativeAnyError& error)
{
    const auto* own = error.as<NativeCloudScriptSyncError>();
    if (own && own->kind() == NativeCloudScriptSyncError::Kind::locked)
        setStatus(Status{Status::Kind::Locked, {}});
}

// Checks the sync object's own error first, then the service's, then the disk's. drain() both
// shows the result and keeps it in m_sealRefused, so a kind added here also holds back Saved until
// a seal succeeds or the host changes.
std::optional<NativeCloudScriptSync::Status> NativeCloudScriptSync::refusalStatus(const NativeAnyError& error)
{
    const auto* own = error.as<NativeCloudScriptSyncError>();
    if (own && own->kind() == NativeCloudScriptSyncError::Kind::locked)
        return Status{Status::Kind::Locked, {}};
    const std::optional<NativeCloudError> cloud = error.cloudError();
    if (cloud && cloud->kind() == NativeCloudError::Kind::updateRequired)
        return Status{Status::Kind::NeedsUpdate, {}};
    if (cloud && cloud->kind() == NativeCloudError::Kind::unauthorized)
        return Status{Status::Kind::SignedOut, {}};
    if (const auto* disk = error.as<PrivateFileError>())
        return Status{Status::Kind::Failed, outboxRefusedMessage(disk->refusal)};
    return std::nullopt;
}

QString NativeCloudScriptSync::outboxRefusedMessage(DiskRefusal refusal)
{
    QString why;
    switch (refusal) {
    case DiskRefusal::NoSpace:
        why = QStringLiteral("There isn't enough space on the disk to keep your latest changes for Quirewell Cloud.");
        break;
    case DiskRefusal::NoPermission:
    case DiskRefusal::FolderGone:
    case DiskRefusal::ReadOnlyDisk:
        why = QStringLiteral("Quirewell’s data folder can’t be written, so your latest changes can’t be kept for "
                             "Quirewell Cloud.");
        break;
    case DiskRefusal::Other:
        why = QStringLiteral("Your latest changes couldn’t be kept for Quirewell Cloud.");
        break;
    }
    // The promise to try again rests on drain(), which calls sealAgainLater() for the same error
    // type that leads here: after 2 s, then 4, 8 and so on up to 60.
    return why + QStringLiteral(" They are still in this window, and Quirewell tries again shortly.");
}

// ---- Remote models

bool NativeCloudScriptSync::applyIfUnchanged(const QuirewellDocumentModel& model, qint64 since)
{
    NativeCloudScriptHost* const window = host();
    if (!window)
        return true;
    // If the count was 7 when the engine took its model and an edit has since made it 8, applying
    // would overwrite that edit.
    if (since != localChanges())
        return false;

    // The window never takes a cloud model's id, so an id alone is no change the writer could see.
    QuirewellDocumentModel asShown = model;
    asShown.id = window->cloudModel().id;
    // Must be worked out before applyCloudModel(): afterwards the window already holds the new
    // content and the two would no longer differ.
    const bool differed = !(window->cloudModel() == asShown);
    window->applyCloudModel(model);
    if (differed)
        noteUpdatedFromElsewhere();
    return true;
}

void NativeCloudScriptSync::noteUpdatedFromElsewhere()
{
    // The stamp is both the published time and the mark by which the timer recognises its own
    // notice.
    const QDateTime stamp = m_clock->now();
    setUpdatedFromElsewhereAt(stamp);
    // Without the cancel, a second update 3 s after the first would leave two timers running; with
    // it, only the later one remains, and the notice ends 7 s after the first update.
    if (m_updatedNoticeTask)
        m_updatedNoticeTask->cancel();

    const QPointer<NativeCloudScriptSync> self(this);
    m_updatedNoticeTask = m_clock->after(updatedNoticeSeconds, [self, stamp] {
        // Carries its own weak pointer and tests it only when it runs, since the sync object may
        // be destroyed between the timer firing and the main thread getting to it.
        auto clear = [self, stamp] {
            // A newer notice keeps showing; a cancelled one never reaches here.
            if (self && self->m_updatedFromElsewhereAt == stamp)
                self->setUpdatedFromElsewhereAt(std::nullopt);
        };
        MainThread::run(std::move(clear));
    });
}
