// Operations not written yet. Each group moves into its own file as it is written.

#include "shared/engine/NativeSharedDocumentEngine.h"


// ---- local edits, sealing, outbox (local)

QCoro::Task<NativeSharedDocumentEngine::EditOutcome> NativeSharedDocumentEngine::edit(NativeSharedEdit)
{
    // Reports closed for an engine that was closed and notOpen otherwise. The edit passed in is
    // not looked at.
    co_return std::unexpected(NativeSharedEditFailure(NativeSharedEngineError{
        closed ? NativeSharedEngineError::Kind::closed : NativeSharedEngineError::Kind::notOpen}));
}

// Completes at once and leaves unsent and held as they are.
QCoro::Task<void> NativeSharedDocumentEngine::flush()
{
    co_return;
}

QCoro::Task<NativeStrandedResult<void>> NativeSharedDocumentEngine::strandedImport(NativeStrandedStep)
{
    co_return std::unexpected(NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
}

// Answers synchronously with a notOpen error in the failure type that strandedImport uses too.
std::expected<NativeSharedEditResult, NativeStrandedFailure> NativeSharedDocumentEngine::editNow(const NativeSharedEdit&)
{
    return std::unexpected(NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
}

// Leaves unsent and unsentSince unchanged, so a call to it gives sealIfDue nothing to do.
void NativeSharedDocumentEngine::localChange(const QByteArray&) {}
void NativeSharedDocumentEngine::noteHeld(const QList<NativeRowChange>&, const QString&) {}
void NativeSharedDocumentEngine::noteSnapshot(const QByteArray&, const AutomergeHeads&, const QString&) {}
void NativeSharedDocumentEngine::forgetSeenWork(const AutomergeHeads&) {}

// A constant answer that depends on no engine state.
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
    // A default-built Fallible<void> is the success value, so the caller sees no error; readable
    // and doc keep their values.
    co_return Fallible<void>();
}

QCoro::Task<void> NativeSharedDocumentEngine::pull()
{
    // Finishes without touching seq or pullHold, so the status computed by refreshStatus is the
    // same before and after.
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
    // Reports success without moving seq.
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

// Answers false for any bytes, so a caller learns of no refusal here.
bool NativeSharedDocumentEngine::refusedByAutomerge(const QByteArray&)
{
    return false;
}

void NativeSharedDocumentEngine::notePending(const QByteArray&, qint64) {}
void NativeSharedDocumentEngine::noteWaiting(const QByteArray&, qint64) {}

// The position that recordPlace writes into the local record as lastSeq. It equals seq exactly,
// with no allowance for rows held back.
qint64 NativeSharedDocumentEngine::recordSeq()
{
    return seq;
}

// False for any input, and the document is left as it was.
bool NativeSharedDocumentEngine::integrate(const QByteArray&)
{
    return false;
}

// An empty list stands for no stored batches; there is no separate way to report a failed read in
// this return type.
QList<NativeSharedOutboxEntry> NativeSharedDocumentEngine::loadStored()
{
    return {};
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::applyOutbox()
{
    co_return Fallible<void>();
}

// Fails with Reason::malformed and an empty message. isUnopenable counts that reason as a fault of
// the envelope, so a caller that classifies with it gets unopenable and not needsUpdate.
std::expected<QByteArray, E2EEError> NativeSharedDocumentEngine::openRow(const QByteArray&, const NativeSharedDocumentKey&,
                                                                         const QString&, qint64) const
{
    return std::unexpected(E2EEError{E2EEError::Reason::malformed, QString()});
}

// Leaves seq where it is, and with it the position that recordSeq reports.
void NativeSharedDocumentEngine::advance(const NativeSharedChangeRow&) {}

