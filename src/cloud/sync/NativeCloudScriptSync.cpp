#include "cloud/sync/NativeCloudScriptSync.h"

#include "model/QuirewellDocumentModel.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeAnyError.h"

struct NativeCloudScriptSync::Pending {
    QuirewellDocumentModel model;
    QList<Completion> completions;
};

NativeCloudScriptSync::NativeCloudScriptSync(QString documentId, const NativeCloudSyncContext&,
                                             std::shared_ptr<NativeSharedClock> clock)
    : m_documentId(std::move(documentId)), m_clock(std::move(clock))
{
}

NativeCloudScriptSync::~NativeCloudScriptSync() = default;

void NativeCloudScriptSync::setStatus(const Status&) {}
void NativeCloudScriptSync::setLastSyncedAt(const std::optional<QDateTime>&) {}
void NativeCloudScriptSync::setConflictNotice(const std::optional<ConflictNotice>&) {}
void NativeCloudScriptSync::setWaitingSaves(int) {}
void NativeCloudScriptSync::apply(const NativeAnyError&) {}
bool NativeCloudScriptSync::applyIfUnchanged(const QuirewellDocumentModel&, qint64) { return true; }
void NativeCloudScriptSync::noteUpdatedFromElsewhere() {}
void NativeCloudScriptSync::submit(const QuirewellDocumentModel&, Completion) {}
QCoro::Task<void> NativeCloudScriptSync::drained() { co_return; }
void NativeCloudScriptSync::hostChanged() {}
QCoro::Task<void> NativeCloudScriptSync::drain(QPointer<NativeCloudScriptSync>) { co_return; }
void NativeCloudScriptSync::setUpdatedFromElsewhereAt(const std::optional<QDateTime>&) {}
