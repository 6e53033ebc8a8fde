// Operations not written yet. Each group moves into its own file as it is written.

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedOpenedEntry.h"


// ---- local edits, sealing, outbox (local)

QCoro::Task<NativeSharedDocumentEngine::EditOutcome> NativeSharedDocumentEngine::edit(NativeSharedEdit)
{
    co_return std::unexpected(NativeSharedEditFailure(NativeSharedEngineError{
        closed ? NativeSharedEngineError::Kind::closed : NativeSharedEngineError::Kind::notOpen}));
}

QCoro::Task<void> NativeSharedDocumentEngine::flush()
{
    co_return;
}

QCoro::Task<NativeStrandedResult<void>> NativeSharedDocumentEngine::strandedImport(NativeStrandedStep)
{
    co_return std::unexpected(NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
}

std::expected<NativeSharedEditResult, NativeStrandedFailure> NativeSharedDocumentEngine::editNow(const NativeSharedEdit&)
{
    return std::unexpected(NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
}

void NativeSharedDocumentEngine::localChange(const QByteArray&) {}
void NativeSharedDocumentEngine::noteHeld(const QList<NativeRowChange>&, const QString&) {}
void NativeSharedDocumentEngine::noteSnapshot(const QByteArray&, const AutomergeHeads&, const QString&) {}
void NativeSharedDocumentEngine::forgetSeenWork(const AutomergeHeads&) {}

bool NativeSharedDocumentEngine::searchesForCollisions() const
{
    return false;
}

QCoro::Task<bool> NativeSharedDocumentEngine::forgetContradictedClaims()
{
    co_return false;
}

// ---- opening, pulling, applying, replay (remote)

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::open()
{
    co_return Fallible<void>();
}

QCoro::Task<void> NativeSharedDocumentEngine::pull()
{
    co_return;
}

QCoro::Task<void> NativeSharedDocumentEngine::receive(NativeSharedChangeRow)
{
    co_return;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::openNow()
{
    co_return Fallible<void>();
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::openRecord()
{
    co_return Fallible<void>();
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::reloadSnapshot()
{
    co_return Fallible<void>();
}

QCoro::Task<void> NativeSharedDocumentEngine::pullNow()
{
    co_return;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::pullPages()
{
    co_return Fallible<void>();
}

bool NativeSharedDocumentEngine::wantsSnapshot()
{
    return false;
}

void NativeSharedDocumentEngine::clearSelfCheckWhenDrained() {}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::applyRow(NativeSharedChangeRow)
{
    co_return Fallible<void>();
}

bool NativeSharedDocumentEngine::refusedByAutomerge(const QByteArray&)
{
    return false;
}

void NativeSharedDocumentEngine::notePending(const QByteArray&, qint64) {}
void NativeSharedDocumentEngine::noteWaiting(const QByteArray&, qint64) {}

qint64 NativeSharedDocumentEngine::recordSeq()
{
    return seq;
}

bool NativeSharedDocumentEngine::integrate(const QByteArray&)
{
    return false;
}

QList<NativeSharedOutboxEntry> NativeSharedDocumentEngine::loadStored()
{
    return {};
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::applyOutbox()
{
    co_return Fallible<void>();
}

std::expected<QByteArray, E2EEError> NativeSharedDocumentEngine::openRow(const QByteArray&, const NativeSharedDocumentKey&,
                                                                         const QString&, qint64) const
{
    return std::unexpected(E2EEError{E2EEError::Reason::malformed, QString()});
}

void NativeSharedDocumentEngine::advance(const NativeSharedChangeRow&) {}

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
