// Recovery from a fault of the Automerge library. A trap ends the thread's host and every document in it;
// a panic or a refusal of a call that should have worked leaves the document in a state nobody can vouch
// for. Either way every later call would fail until the script was opened again, so the engine builds the
// document again from what it took in: the bytes of its last record (or of its first load) and every
// change it took in or made since, in order. Nothing the writer typed is lost, since every local change is
// in that log before the edit reports it.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "automerge/AutomergeHost.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/SharedAutomergeLoading.h"

namespace {

bool libraryKind(const AutomergeError& error)
{
    using Kind = AutomergeError::Kind;
    return error.kind == Kind::Library || error.kind == Kind::Panic || error.kind == Kind::Terminated
        || error.kind == Kind::UnexpectedAnswer;
}

bool libraryKind(const SharedAutomergeError& error)
{
    if (error.kind == SharedAutomergeError::Kind::editNotApplied)
        return true;
    return error.kind == SharedAutomergeError::Kind::library && error.library && libraryKind(*error.library);
}

// Past this many entries the log is folded into one save of the document, so that it neither grows
// without end in a session that never writes a record nor takes long to replay.
constexpr qsizetype ReplayFoldEntries = 2048;

} // namespace

bool NativeSharedDocumentEngine::hostEnded() const
{
    return doc && doc->host() && doc->host()->isTerminated();
}

bool NativeSharedDocumentEngine::libraryFault(const NativeStrandedFailure& failure) const
{
    if (hostEnded())
        return true;
    if (const auto* engine = std::get_if<NativeSharedEngineError>(&failure))
        // Only the change the library would not merge or read back; the engine's own refusals are not faults.
        return engine->kind == NativeSharedEngineError::Kind::editNotApplied;
    if (const auto* model = std::get_if<SharedModelError>(&failure)) {
        if (const auto* automerge = std::get_if<AutomergeError>(model))
            return libraryKind(*automerge);
        if (const auto* shared = std::get_if<SharedAutomergeError>(model))
            return libraryKind(*shared);
    }
    return false;
}

void NativeSharedDocumentEngine::noteReplay(const QByteArray& bytes, bool replacesDocument)
{
    if (bytes.isEmpty())
        return;
    if (replacesDocument)
        replayLog.clear();
    replayLog.append(bytes);
    // Folding needs a document that answers and has no change of its own open. A save carries the
    // changes waiting for their dependencies after its document chunk, so those are folded in too.
    if (replayLog.size() <= ReplayFoldEntries || !doc || hostEnded() || doc->pendingOperations().value_or(1) != 0)
        return;
    if (auto saved = doc->saveUncompressed())
        replayLog = {std::move(*saved)};
}

void NativeSharedDocumentEngine::restartReplay(const QByteArray& base, const QByteArray& tail, bool wholeSave)
{
    // A full save carries the changes waiting for their dependencies; an older base and the changes
    // since it may not, so while any wait the log goes on from where it was.
    if (!wholeSave && !pending.isEmpty())
        return;
    replayLog = {base};
    if (!tail.isEmpty())
        replayLog.append(tail);
}

bool NativeSharedDocumentEngine::recoverIfEnded()
{
    if (faultEnded)
        return false;
    if (!hostEnded())
        return true;
    return rebuild();
}

bool NativeSharedDocumentEngine::rebuild()
{
    if (faultEnded)
        return false;
    if (rebuildsInARow >= rebuildLimit) {
        endAfterFault();
        return false;
    }
    ++rebuildsInARow;

    // Everything made in the old document's host goes with it. The host itself stays for the rebuild
    // unless it trapped: it lives only while something holds it, and the document was its last holder.
    const std::shared_ptr<AutomergeHost> held = doc && !hostEnded() ? doc->host() : nullptr;
    renderedCopies.clear();
    lastRenderedUsed.reset();
    attribution.reset();
    attributionClaimsVersion = -1;
    doc.reset();

    const auto built = [this]() -> bool {
        auto host = AutomergeHost::forThisThread();
        if (!host)
            return false;
        auto made = AutomergeDocument::create(*host, options.actor);
        if (!made)
            return false;
        doc.emplace(std::move(*made));
        for (const QByteArray& bytes : std::as_const(replayLog)) {
            auto heads = doc->heads();
            if (!heads)
                return false;
            const bool taken = heads->isEmpty() ? SharedAutomerge::loadEmpty(bytes, *doc, false).has_value()
                                                : SharedAutomerge::apply(bytes, *doc).has_value();
            if (!taken)
                return false;
        }
        return doc->heads().has_value();
    }();
    if (!built) {
        endAfterFault();
        return false;
    }
    log({NativeSharedProblem::Kind::libraryRecovered});

    // The rebuilt document holds what the old one held, so the shown lines come out the same; a change
    // the fault kept from being shown goes to the window now.
    const QList<NativeVisibleElement> before = lines.elements;
    rebuildLines();
    if (readable && !quiet && !isRemoved) {
        QSet<qint64> changed;
        QHash<qint64, qsizetype> beforeAt;
        for (qsizetype i = 0; i < before.size(); ++i)
            beforeAt.insert(before[i].element.id(), i);
        for (qsizetype i = 0; i < lines.elements.size(); ++i) {
            const qint64 id = lines.elements[i].element.id();
            const auto found = beforeAt.constFind(id);
            if (found == beforeAt.cend() || *found != i || !ShownLines::sameShown(before[i], lines.elements[i]))
                changed.insert(id);
            beforeAt.remove(id);
        }
        for (auto it = beforeAt.cbegin(); it != beforeAt.cend(); ++it)
            changed.insert(it.key());
        ++serialCount;
        NativeSharedRemoteChange change;
        if (auto heads = doc->heads())
            change.heads = *heads;
        change.elements = lines.elements;
        lines.keepEnds();
        change.changedIds = std::move(changed);
        change.fieldsChanged = true;
        change.membershipChanged = true;
        change.serial = serialCount;
        NativeBoardChange board;
        if (auto cards = NativeBeatBoardEdits::cards(*doc))
            board.all = *cards;
        change.board = std::move(board);
        keepRendered();
        send({NativeSharedEngineEvent::Remote{std::move(change)}});
    }
    return true;
}

void NativeSharedDocumentEngine::endAfterFault()
{
    if (faultEnded)
        return;
    faultEnded = true;
    log({NativeSharedProblem::Kind::libraryFailed});
    readable = false;
    closed = true;
    cancelTimers();
    renderedCopies.clear();
    attribution.reset();
    // Readers of the engine expect a document to be there; an empty one answers them.
    if (!doc || hostEnded()) {
        doc.reset();
        if (auto host = AutomergeHost::forThisThread()) {
            if (auto fresh = AutomergeDocument::create(*host, options.actor))
                doc.emplace(std::move(*fresh));
        }
    }
    // What the writer typed is sealed into the outbox, where the next opening finds it.
    inBackground([](NativeSharedDocumentEngine& engine) -> QCoro::Task<void> {
        co_await engine.serial([&engine]() -> QCoro::Task<void> {
            co_await engine.retryHeld();
            co_await engine.sealUnsent();
        });
    });
    publish();
}

std::expected<NativeSharedEditResult, NativeStrandedFailure>
NativeSharedDocumentEngine::editRecovering(const NativeSharedEdit& edit)
{
    if (!recoverIfEnded())
        return editNow(edit);
    auto done = editNow(edit);
    // One rebuild and one more try: the same edit on the rebuilt document is the writer's own again.
    if (!done && libraryFault(done.error()) && rebuild())
        done = editNow(edit);
    if (done)
        rebuildsInARow = 0;
    return done;
}
