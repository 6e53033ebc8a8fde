// Operations not written yet. Each group moves into its own file as it is written.

#include "shared/engine/NativeSharedDocumentEngine.h"


// ---- upload, rotation, compaction (upload)

QCoro::Task<NativeRotationResult> NativeSharedDocumentEngine::rotateKey(NativeRotationPreparing)
{
    co_return NativeRotationResult::retryLater;
}

QCoro::Task<NativeCompactionResult> NativeSharedDocumentEngine::compactIfDue(bool)
{
    co_return NativeCompactionResult::skipped;
}

const QSet<NativeCollaborationCode>& NativeSharedDocumentEngine::permanentRotationRefusals()
{
    static const QSet<NativeCollaborationCode> codes{NativeCollaborationCode::rotationNotRequired,
                                                     NativeCollaborationCode::roleNotAllowed,
                                                     NativeCollaborationCode::scriptInTrash};
    return codes;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<NativeRotationResult>> NativeSharedDocumentEngine::rotateNow(NativeRotationPreparing)
{
    co_return NativeRotationResult::retryLater;
}

QCoro::Task<void> NativeSharedDocumentEngine::sendDue()
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::retryDue(qint64)
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::uploadIfDue()
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::uploadAll(bool)
{
    co_return;
}

std::optional<NativeSharedOutboxEntry>
NativeSharedDocumentEngine::nextQueued(const std::function<bool(const NativeSharedOutboxEntry&)>&)
{
    return std::nullopt;
}

bool NativeSharedDocumentEngine::anySendable()
{
    return false;
}

QCoro::Task<void> NativeSharedDocumentEngine::reachedServer()
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::pullAfterSending(bool)
{
    co_return;
}

void NativeSharedDocumentEngine::markSent(const QByteArray&, const QString&, qint64) {}

QCoro::Task<NativeSharedDocumentEngine::Fallible<bool>> NativeSharedDocumentEngine::rotate(qint64)
{
    co_return false;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::split(NativeSharedOutboxEntry, QList<QByteArray>)
{
    co_return Fallible<void>();
}

QString NativeSharedDocumentEngine::partBatchId(const QString&, qint64, qint64)
{
    return {};
}

void NativeSharedDocumentEngine::scheduleCompactionCheck() {}

QCoro::Task<void> NativeSharedDocumentEngine::compactionCheckDue()
{
    co_return;
}

bool NativeSharedDocumentEngine::compactionDue() const
{
    return false;
}

bool NativeSharedDocumentEngine::compactionBlocked(bool)
{
    return true;
}

QCoro::Task<NativeCompactionResult> NativeSharedDocumentEngine::compactRoutinely(bool)
{
    co_return NativeCompactionResult::skipped;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<NativeCompactionResult>>
NativeSharedDocumentEngine::compactNow(bool, std::optional<AutomergeChangeHash>, bool)
{
    co_return NativeCompactionResult::skipped;
}

std::optional<QByteArray> NativeSharedDocumentEngine::sealCheckedSnapshot(const QByteArray&, const NativeSharedDocumentKey&)
{
    return std::nullopt;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<std::optional<QList<NativeCarriedBatch>>>>
NativeSharedDocumentEngine::carriedRows(NativeSharedDocumentKey, qint64)
{
    co_return std::optional<QList<NativeCarriedBatch>>();
}

void NativeSharedDocumentEngine::storedOwnSnapshot(qint64, qint64) {}
void NativeSharedDocumentEngine::compactionBackOff() {}

QCoro::Task<void> NativeSharedDocumentEngine::compactionPullFailed(NativeAnyError)
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::compactionFailed(NativeAnyError)
{
    co_return;
}

void NativeSharedDocumentEngine::tooLargeStuck(const AutomergeChangeHash&) {}

bool NativeSharedDocumentEngine::mayRepair(const NativeSharedSnapshotRow&) const
{
    return false;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<bool>> NativeSharedDocumentEngine::repairSnapshot(NativeSharedSnapshotRow)
{
    co_return false;
}
