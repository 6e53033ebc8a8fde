/*
 * Brings encoded bytes into a document and reads from saved bytes their heads and the changes
 * queued behind them. A target that already has heads takes the bytes directly; one without goes
 * through loadEmpty, which puts a root change in before the rest where it can. For bytes that name
 * the root actor, a failed first attempt is followed by a rebuild in a fresh document, which
 * replaces the target only once everything has gone in. Errors of the library are passed on
 * wrapped, and the text encoding is checked before success is reported.
 */
#include "shared/model/SharedAutomergeLoading.h"

#include "crypto/E2EEDigest.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeFraming.h"
#include "shared/model/SharedAutomergeGenesis.h"

namespace SharedAutomerge {

namespace {

using Patches = QList<AutomergePatch>;

template<typename T> using Result = std::expected<T, SharedAutomergeError>;

SharedAutomergeError loadingLibraryError(const AutomergeError& error)
{
    return SharedAutomergeError::fromLibrary(error);
}

Result<void> loadingUtf16(const AutomergeDocument& document)
{
    const auto found = textEncoding(document);
    if (found != NativeTextEncoding::utf16)
        return std::unexpected(SharedAutomergeError::textEncodingOf(found));
    return {};
}

// Looks for the actor's name only, so a yes does not prove that the root change is present;
// loadedWhole confirms that by hash.
bool holdsRootActor(QByteArrayView bytes)
{
    const auto actors = snapshotActors(bytes);
    return actors && actors->contains(sharedRootActor());
}

// Without `patches` the list comes back empty, so an empty result does not mean that nothing was
// merged.
Result<Patches> mergeInto(AutomergeDocument& target, AutomergeDocument& other, bool patches)
{
    if (patches) {
        auto merged = target.mergeWithPatches(other);
        if (!merged)
            return std::unexpected(loadingLibraryError(merged.error()));
        return std::move(*merged);
    }
    if (auto merged = target.merge(other); !merged)
        return std::unexpected(loadingLibraryError(merged.error()));
    return Patches{};
}

Result<Patches> applyInto(AutomergeDocument& target, QByteArrayView bytes, bool patches)
{
    const QByteArray copy = bytes.toByteArray();
    if (patches) {
        auto applied = target.applyEncodedChangesWithPatches(copy);
        if (!applied)
            return std::unexpected(loadingLibraryError(applied.error()));
        return std::move(*applied);
    }
    if (auto applied = target.applyEncodedChanges(copy); !applied)
        return std::unexpected(loadingLibraryError(applied.error()));
    return Patches{};
}

// A saved document's queued changes into `document`, where they wait for their dependencies or apply.
Result<Patches> keepWaiting(QByteArrayView bytes, AutomergeDocument& document)
{
    const auto waiting = changesAfterDocument(bytes);
    // Nothing means the bytes are not a readable saved document, empty means no change follows it;
    // either way there is nothing to add.
    if (!waiting || waiting->isEmpty())
        return Patches{};
    auto heads = document.heads();
    if (!heads)
        return std::unexpected(loadingLibraryError(heads.error()));
    if (heads->isEmpty())
        return Patches{};
    return applyInto(document, *waiting, true);
}

// Taken from the genesis bytes by the same chunk reader and kept after the first call.
const AutomergeChangeHash& rootChangeHash()
{
    static const AutomergeChangeHash hash = [] {
        const auto parsed = chunks(sharedRootChange());
        return parsed && !parsed->isEmpty() ? parsed->first().hash : AutomergeChangeHash();
    }();
    return hash;
}

// Bytes that hold the root change, loaded as a document of their own with the target's actor: the
// same changes, heads and actor as merging the root change into the empty target and applying the
// bytes, at a third of the cost (the library builds a loaded document's operations in one pass, where
// applying a saved document replays it change by change). Nothing when the bytes do not load that way
// or leave the root change out; the caller then takes the long way.
std::optional<AutomergeDocument> loadedWhole(QByteArrayView bytes, const AutomergeDocument& target)
{
    // Passing the target's actor matters because the result replaces the target, whose later
    // changes must still be made under that actor.
    auto loaded = AutomergeDocument::load(target.host(), bytes.toByteArray(), target.actor());
    if (!loaded)
        return std::nullopt;
    const auto holdsRoot = loaded->holdsChange(rootChangeHash());
    if (!holdsRoot || !*holdsRoot || textEncoding(*loaded) != NativeTextEncoding::utf16)
        return std::nullopt;
    return std::move(*loaded);
}

// Loads into an empty target with the root change merged first, so the target keeps its actor and
// every copy shares the genesis change as its root. `whole`: the target holds nothing at all (no
// queued change either) and no patches are wanted, so a document loaded from the bytes may replace it.
Result<Patches> loadIntoEmpty(QByteArrayView bytes, AutomergeDocument& target, bool patches, bool rootFirst,
                              bool whole = false)
{
    const auto& host = target.host();
    // Replacing the target would lose changes queued in it and yields no patches, hence the first
    // two conditions. If the load gives nothing, the target is still untouched and the steps below
    // run as usual.
    if (whole && !patches && rootFirst && holdsRootActor(bytes)) {
        if (auto loaded = loadedWhole(bytes, target)) {
            target = std::move(*loaded);
            return Patches{};
        }
    }
    // Merges the change in `root` first, then applies all of `bytes` on top. The bytes may contain
    // that change again; a change already held is not applied twice.
    const auto rootThenAll = [&](const QByteArray& root) -> Result<Patches> {
        auto first = AutomergeDocument::load(host, root);
        if (!first)
            return std::unexpected(loadingLibraryError(first.error()));
        auto merged = mergeInto(target, *first, patches);
        if (!merged)
            return merged;
        auto applied = applyInto(target, bytes, patches);
        if (!applied)
            return applied;
        // The root's patches come first because the later ones describe steps from the state it
        // left.
        return *merged + *applied;
    };
    if (rootFirst && holdsRootActor(bytes))
        return rootThenAll(sharedRootChange());

    // The root is not assumed here: the bytes are loaded on their own and their history is
    // searched for a change without dependencies, which then serves as the root.
    auto loaded = AutomergeDocument::load(host, bytes.toByteArray());
    if (!loaded)
        return std::unexpected(loadingLibraryError(loaded.error()));
    auto history = loaded->history();
    if (!history)
        return std::unexpected(loadingLibraryError(history.error()));
    for (const auto& hash : *history) {
        auto change = loaded->change(hash);
        if (!change)
            return std::unexpected(loadingLibraryError(change.error()));
        if (*change && (*change)->dependencies.isEmpty())
            return rootThenAll((*change)->bytes);
    }
    auto merged = mergeInto(target, *loaded, patches);
    if (!merged)
        return merged;
    // Runs after the merge because keepWaiting looks at the target's heads and adds nothing while
    // there are none.
    auto waiting = keepWaiting(bytes, target);
    if (!waiting)
        return waiting;
    return patches ? *merged + *waiting : *waiting;
}

} // namespace

// Having no heads decides the path, so a document that holds only queued changes also counts as
// empty and goes through loadEmpty, which looks after that queue.
Result<Patches> applyWithPatches(QByteArrayView bytes, AutomergeDocument& document)
{
    auto heads = document.heads();
    if (!heads)
        return std::unexpected(loadingLibraryError(heads.error()));
    if (heads->isEmpty())
        return loadEmpty(bytes, document, true);
    auto applied = applyInto(document, bytes, true);
    if (!applied)
        return applied;
    if (auto checked = loadingUtf16(document); !checked)
        return std::unexpected(checked.error());
    return applied;
}

Result<void> apply(QByteArrayView bytes, AutomergeDocument& document)
{
    auto heads = document.heads();
    if (!heads)
        return std::unexpected(loadingLibraryError(heads.error()));
    if (heads->isEmpty()) {
        auto loaded = loadEmpty(bytes, document, false);
        if (!loaded)
            return std::unexpected(loaded.error());
        return {};
    }
    // The patch list is empty on this path, so only the error matters.
    if (auto applied = applyInto(document, bytes, false); !applied)
        return std::unexpected(applied.error());
    return loadingUtf16(document);
}

// Expects a document without heads. It makes up to two attempts: the first works on `document`
// itself with the known genesis change, the second in a fresh document with the root found in the
// bytes.
Result<Patches> loadEmpty(QByteArrayView bytes, AutomergeDocument& document, bool patches)
{
    // Read before the first attempt, while the queue still holds only the target's own changes;
    // the rebuild needs them again. If saving fails this stays unset, which also rules out the
    // replacement in loadIntoEmpty.
    std::optional<QByteArray> ownWaiting;
    if (auto saved = document.save())
        ownWaiting = changesAfterDocument(*saved);

    auto first = loadIntoEmpty(bytes, document, patches, true, ownWaiting && ownWaiting->isEmpty());
    if (first) {
        const auto found = textEncoding(document);
        if (found == NativeTextEncoding::utf16)
            return first;
        // A wrong encoding is treated like a failed load, so it can still lead to the rebuild
        // below.
        first = std::unexpected(SharedAutomergeError::textEncodingOf(found));
    }
    if (!holdsRootActor(bytes))
        return first;

    // A shared script's snapshot: rebuild in a fresh UTF-16 document with the target's actor.
    auto fresh = AutomergeDocument::create(document.host(), document.actor());
    if (!fresh)
        return std::unexpected(loadingLibraryError(fresh.error()));
    // With false for the root-first step, the bytes are loaded on their own instead of repeating
    // the path that just failed.
    auto loaded = loadIntoEmpty(bytes, *fresh, patches, false);
    if (!loaded)
        return loaded;
    Patches result = std::move(*loaded);
    // The fresh document knows nothing of the target's queue, so those changes are applied to it
    // before it takes the target's place.
    if (ownWaiting && !ownWaiting->isEmpty()) {
        auto applied = applyInto(*fresh, *ownWaiting, patches);
        if (!applied)
            return applied;
        result += *applied;
    }
    if (auto checked = loadingUtf16(*fresh); !checked)
        return std::unexpected(checked.error());
    document = std::move(*fresh);
    return result;
}

// Gives the hashes of changes stored behind the saved document. The set is empty both when nothing
// waits and when the bytes cannot be read, so callers cannot tell the two apart.
QSet<AutomergeChangeHash> waitingChanges(QByteArrayView saved)
{
    QSet<AutomergeChangeHash> hashes;
    const auto waiting = changesAfterDocument(saved);
    if (!waiting || waiting->isEmpty())
        return hashes;
    const auto parsed = changes(*waiting);
    if (!parsed)
        return hashes;
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it)
        hashes.insert(it.key());
    return hashes;
}

bool holdsEverything(QByteArrayView saved, AutomergeDocument& document)
{
    auto loaded = AutomergeDocument::load(document.host(), saved.toByteArray());
    if (!loaded)
        return false;
    auto heads = loaded->heads();
    if (!heads || heads->isEmpty())
        return false;
    // Checking the heads is enough, since a document holds a change only together with everything
    // it depends on.
    for (const auto& hash : *heads) {
        auto held = document.change(hash);
        // The outer test is a failed lookup, the inner one a change that is not there; both answer
        // false.
        if (!held || !*held)
            return false;
    }
    return true;
}

// Collects the change chunks that follow a leading document chunk, in input order and in their
// stored form, compressed or not. A result that is empty but present means a well-framed document
// with no changes behind it.
std::optional<QByteArray> changesAfterDocument(QByteArrayView bytes)
{
    // Byte 8 is the type, after magic and checksum, so input that starts with a change is turned
    // away before the walk.
    if (bytes.size() < 10 || quint8(bytes[8]) != Framing::DocumentType)
        return std::nullopt;
    QByteArray result;
    qsizetype p = 0;
    bool first = true;
    while (p < bytes.size()) {
        const auto frame = Framing::readFrame(bytes, p);
        if (!frame)
            return std::nullopt;
        if (first && frame->type != Framing::DocumentType)
            return std::nullopt;
        // Later chunks of other types are passed over, not refused.
        if (!first && (frame->type == Framing::ChangeType || frame->type == Framing::CompressedChangeType))
            result.append(bytes.sliced(p, frame->contentsEnd - p));
        first = false;
        p = frame->contentsEnd;
    }
    return result;
}

std::optional<SavedParts> savedParts(QByteArrayView bytes)
{
    const auto frame = Framing::readFrame(bytes, 0);
    if (!frame || frame->type != Framing::DocumentType)
        return std::nullopt;
    const QByteArrayView contents = bytes.sliced(frame->contentsBegin, frame->contentsEnd - frame->contentsBegin);
    const QByteArray type(1, char(Framing::DocumentType));
    // The document type goes into the digest here, where a change would use its own type byte.
    const QByteArray digest = E2EEDigest::sha256({type, ulebBytes(quint64(contents.size())), contents});
    if (digest.size() < 4 || QByteArrayView(digest).first(4) != frame->checksum)
        return std::nullopt;
    // The actor table, then the heads.
    qsizetype at = 0;
    const auto actors = Framing::readUleb(contents, at);
    if (!actors)
        return std::nullopt;
    // The actors are only skipped to reach the heads. Each round uses up at least one byte, so an
    // oversized count ends at the end of the contents.
    for (quint64 i = 0; i < *actors; ++i) {
        const auto length = Framing::readUleb(contents, at);
        if (!length || *length > quint64(contents.size() - at))
            return std::nullopt;
        at += qsizetype(*length);
    }
    const auto count = Framing::readUleb(contents, at);
    // Dividing by the hash size proves that the slices below stay inside the contents.
    if (!count || *count > quint64((contents.size() - at) / AutomergeChangeHash::size))
        return std::nullopt;
    QList<AutomergeChangeHash> heads;
    for (quint64 i = 0; i < *count; ++i) {
        heads.append(*AutomergeChangeHash::fromBytes(contents.sliced(at, AutomergeChangeHash::size)));
        at += AutomergeChangeHash::size;
    }
    // With nothing behind the document this gives an empty list. Unlike changesAfterDocument, it
    // verifies each chunk and refuses types other than changes.
    auto after = chunks(bytes.sliced(frame->contentsEnd));
    if (!after)
        return std::nullopt;
    return SavedParts{AutomergeHeads(heads), std::move(*after)};
}

std::optional<QStringList> snapshotActors(QByteArrayView bytes)
{
    return NativeAttribution::snapshotActors(bytes);
}

} // namespace SharedAutomerge
