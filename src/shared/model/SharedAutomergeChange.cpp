/*
 * Runs a body of edits against a live document at chosen heads and returns the encoded changes
 * with the patches they caused. At the live heads the body works on the live document in place. At
 * older heads a working copy is rebuilt from byte ranges of the encoded history, moved past the
 * actor's own later changes, edited, and merged back. After either path the result is checked
 * against the live document's heads and changes. When the body fails an empty result is returned,
 * and the caller has to report the body's own error.
 */
#include "shared/model/SharedAutomergeChange.h"

#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"
#include "shared/model/SharedAutomergeLog.h"

#include <QSet>

namespace SharedAutomerge {

namespace {

// Errors here are SharedAutomergeError; the helpers below turn library errors into it.
template<typename T> using Result = std::expected<T, SharedAutomergeError>;

SharedAutomergeError changeLibraryError(const AutomergeError& error)
{
    return SharedAutomergeError::fromLibrary(error);
}
SharedAutomergeError unknownHeads()
{
    return SharedAutomergeError::of(SharedAutomergeError::Kind::unknownHeads);
}
SharedAutomergeError editNotApplied()
{
    return SharedAutomergeError::of(SharedAutomergeError::Kind::editNotApplied);
}

// Text positions are offsets whose meaning depends on the encoding, and Qt strings count UTF-16
// units, so a document with another encoding is refused.
Result<void> changeUtf16(const AutomergeDocument& document)
{
    const auto found = textEncoding(document);
    if (found != NativeTextEncoding::utf16)
        return std::unexpected(SharedAutomergeError::textEncodingOf(found));
    return {};
}

// Whether the document can produce the change of every head; library failures are errors.
Result<bool> holdsAll(AutomergeDocument& document, const AutomergeHeads& heads)
{
    // Its metadata says a change is held, without decoding the change whole.
    for (const auto& hash : heads) {
        auto held = document.holdsChange(hash);
        if (!held)
            return std::unexpected(changeLibraryError(held.error()));
        if (!*held)
            return false;
    }
    return true;
}

// Forks at the document's current heads and checks that the copy has kept the text encoding.
Result<AutomergeDocument> plainFork(AutomergeDocument& document, const std::optional<AutomergeActorId>& actor)
{
    auto forked = document.fork(actor);
    if (!forked)
        return std::unexpected(changeLibraryError(forked.error()));
    if (auto checked = changeUtf16(*forked); !checked)
        return std::unexpected(checked.error());
    return std::move(*forked);
}

// The hashes of the changes that the given heads do not cover. The parsed map has a change's hash
// as its key and its dependencies as its value, which headsWithOwnChanges relies on too.
Result<QSet<AutomergeChangeHash>> laterHashes(AutomergeDocument& document, const AutomergeHeads& heads)
{
    auto encoded = document.encodeChangesSince(heads);
    if (!encoded)
        return std::unexpected(changeLibraryError(encoded.error()));
    auto parsed = changes(*encoded);
    if (!parsed)
        return std::unexpected(parsed.error());
    QSet<AutomergeChangeHash> hashes;
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it)
        hashes.insert(it.key());
    return hashes;
}

// The byte ranges of the encoded changes since `since` whose hashes are not in `leaveOut`, end to end.
Result<QByteArray> cutHistory(AutomergeDocument& document, const AutomergeHeads& since,
                              const QSet<AutomergeChangeHash>& leaveOut)
{
    auto encoded = document.encodeChangesSince(since);
    if (!encoded)
        return std::unexpected(changeLibraryError(encoded.error()));
    auto parsed = chunks(*encoded);
    if (!parsed)
        return std::unexpected(parsed.error());
    // The ranges are copied byte for byte and in their encoded order. A change's hash is taken
    // from its content, so the copied changes keep their identity.
    QByteArray kept;
    kept.reserve(encoded->size());
    for (const auto& chunk : *parsed)
        if (!leaveOut.contains(chunk.hash))
            kept.append(QByteArrayView(*encoded).sliced(chunk.begin, chunk.end - chunk.begin));
    return kept;
}

Result<AutomergeHeads> headsOf(AutomergeDocument& document)
{
    auto heads = document.heads();
    if (!heads)
        return std::unexpected(changeLibraryError(heads.error()));
    return std::move(*heads);
}

} // namespace

// Rebuilds the state at older heads from history. With changes A, B, C in a row and heads at B,
// later is {C}, the cut holds A and B, and applying it to an empty document gives B as its head.
Result<AutomergeDocument> fork(AutomergeDocument& document, const AutomergeHeads& heads,
                               const std::optional<AutomergeActorId>& actor)
{
    auto holds = holdsAll(document, heads);
    if (!holds)
        return std::unexpected(holds.error());
    if (!*holds)
        return std::unexpected(unknownHeads());
    auto current = headsOf(document);
    if (!current)
        return std::unexpected(current.error());
    if (*current == heads)
        return plainFork(document, actor);

    auto fresh = AutomergeDocument::create(document.host(), actor);
    if (!fresh)
        return std::unexpected(changeLibraryError(fresh.error()));
    // Empty heads mean the state before the first change, which is the new document as it stands.
    if (heads.isEmpty())
        return std::move(*fresh);
    auto later = laterHashes(document, heads);
    if (!later)
        return std::unexpected(later.error());
    auto cut = cutHistory(document, AutomergeHeads{}, *later);
    if (!cut)
        return std::unexpected(cut.error());
    AutomergeDocument loaded = std::move(*fresh);
    if (auto applied = apply(*cut, loaded); !applied)
        return std::unexpected(applied.error());
    auto reached = headsOf(loaded);
    if (!reached)
        return std::unexpected(reached.error());
    // The heads must be ones a document can really have. If A and B are asked for and A is an
    // ancestor of B, the rebuilt document has B alone and the call fails.
    if (*reached != heads)
        return std::unexpected(unknownHeads());
    return loaded;
}

// Reaches the heads from a copy that is already near them, so that only the changes in between are
// applied. copyHeads must be the heads of copy. With the copy at A, the target at B and the live
// document at C, the changes since A are B and C, later is {C}, and B alone is applied. The copy
// itself is forked, not changed.
Result<AutomergeDocument> fork(AutomergeDocument& document, const AutomergeHeads& heads, AutomergeDocument& copy,
                               const AutomergeHeads& copyHeads, const std::optional<AutomergeActorId>& actor)
{
    auto current = headsOf(document);
    if (!current)
        return std::unexpected(current.error());
    if (*current == heads)
        return plainFork(document, actor);

    auto forked = plainFork(copy, actor);
    if (!forked)
        return forked;
    for (const auto* wanted : {&heads, &copyHeads}) {
        auto holds = holdsAll(document, *wanted);
        if (!holds)
            return std::unexpected(holds.error());
        if (!*holds)
            return std::unexpected(unknownHeads());
    }
    auto later = laterHashes(document, heads);
    if (!later)
        return std::unexpected(later.error());
    auto between = cutHistory(document, copyHeads, *later);
    if (!between)
        return std::unexpected(between.error());
    // Nothing lies between when the copy already stands at the target.
    if (!between->isEmpty())
        if (auto applied = apply(*between, *forked); !applied)
            return std::unexpected(applied.error());
    auto reached = headsOf(*forked);
    if (!reached)
        return std::unexpected(reached.error());
    if (*reached == heads)
        return forked;
    // The copy was not an earlier state of the target: rebuild from the whole history.
    return fork(document, heads, actor);
}

// Moves the heads forward over the changes this document's actor made after them. A new change by
// the same actor must follow its earlier ones, or two changes would share a sequence number. If
// anything cannot be read, the heads come back unchanged.
AutomergeHeads headsWithOwnChanges(AutomergeDocument& document, const AutomergeHeads& heads)
{
    auto holds = holdsAll(document, heads);
    if (!holds || !*holds)
        return heads;
    auto encoded = document.encodeChangesSince(heads);
    if (!encoded)
        return heads;
    auto later = changes(*encoded);
    if (!later || later->isEmpty())
        return heads;

    // later leaves out what the heads already cover, so own holds newer changes only.
    QSet<AutomergeChangeHash> own;
    for (auto it = later->cbegin(); it != later->cend(); ++it) {
        auto change = document.change(it.key());
        if (change && *change && (*change)->actor == document.actor())
            own.insert(it.key());
    }
    if (own.isEmpty())
        return heads;

    // With heads A and X, and own changes B on A and C on B, B is struck out as a dependency of C
    // and C is the one tip.
    QSet<AutomergeChangeHash> tips = own;
    for (const auto& hash : own)
        for (const auto& dependency : later->value(hash))
            tips.remove(dependency);

    // Walks down from the tips. The given heads have no entry in later, so value gives an empty
    // list and the walk stops at them.
    QSet<AutomergeChangeHash> reached;
    QList<AutomergeChangeHash> stack;
    for (const auto& tip : tips)
        stack += later->value(tip);
    while (!stack.isEmpty()) {
        const AutomergeChangeHash hash = stack.takeLast();
        if (reached.contains(hash))
            continue;
        reached.insert(hash);
        stack += later->value(hash);
    }

    // In the example B and A were reached, so A gives way to C, X stays, and the result is X, C.
    QList<AutomergeChangeHash> advanced;
    for (const auto& head : heads)
        if (!reached.contains(head))
            advanced.append(head);
    for (const auto& tip : tips)
        advanced.append(tip);
    return AutomergeHeads(advanced);
}

namespace detail {

std::expected<NativeMadeChange, SharedAutomergeError> change(AutomergeDocument& live, const AutomergeHeads& at,
                                                             AutomergeDocument* rendered, const ChangeBody& body)
{
    if (auto checked = changeUtf16(live); !checked)
        return std::unexpected(checked.error());
    auto oldHeads = headsOf(live);
    if (!oldHeads)
        return std::unexpected(oldHeads.error());
    // The working copies below take the live document's actor, so their changes continue its
    // sequence.
    const AutomergeActorId actor = live.actor();

    QByteArray bytes;
    QList<AutomergePatch> patches;
    if (at == *oldHeads) {
        // At the live heads the body runs on the live document itself: it makes the operations a fork
        // at those heads would, and the patches since the mark are those of merging its change,
        // without a copy of the whole script for every keystroke.
        if (auto started = live.startPatches(); !started)
            return std::unexpected(changeLibraryError(started.error()));
        // Held just while the body runs, and released on both outcomes before the rollback or the
        // encoding.
        live.holdOpenChange(true);
        const bool done = body(live, NativeChangeAt{});
        live.holdOpenChange(false);
        // The body wrote straight into the live document, so what it did before failing has to be
        // taken back here. The other path has no such need, as its working copy is simply dropped.
        if (!done) {
            (void)live.rollback();
            return NativeMadeChange{}; // the caller returns the body's own error
        }
        auto encoded = live.encodeChangesSince(*oldHeads);
        if (!encoded) {
            (void)live.rollback();
            return std::unexpected(changeLibraryError(encoded.error()));
        }
        // The body wrote nothing, which is a success with no patches and no bytes.
        if (encoded->isEmpty())
            return NativeMadeChange{};
        auto made = live.patchesSinceStart();
        if (!made)
            return std::unexpected(editNotApplied());
        bytes = std::move(*encoded);
        patches = std::move(*made);
    } else {
        std::optional<AutomergeDocument> working;
        // Declared out here because where.anchor may point into it, and it must outlive the call
        // of the body.
        std::optional<AutomergeDocument> madeAnchor;
        NativeChangeAt where;
        auto holds = holdsAll(live, at);
        if (!holds)
            return std::unexpected(holds.error());
        if (!*holds)
            return std::unexpected(unknownHeads());
        // When the actor has changes after the requested heads, the body runs on a state newer
        // than the one asked for. It is then told so and given an anchor document standing exactly
        // at those heads.
        const AutomergeHeads advanced = headsWithOwnChanges(live, at);
        const bool ownAfter = advanced != at;
        std::optional<AutomergeHeads> renderedHeads;
        if (rendered) {
            auto heads = headsOf(*rendered);
            if (!heads)
                return std::unexpected(heads.error());
            renderedHeads = std::move(*heads);
        }
        if (renderedHeads && *renderedHeads == at) {
            // The rendered copy stands at the requested heads, so only the actor's own later
            // changes have to be added to it.
            auto forked = fork(live, advanced, *rendered, at, actor);
            if (!forked)
                return std::unexpected(forked.error());
            working = std::move(*forked);
            where.anchor = ownAfter ? rendered : nullptr;
        } else {
            qCInfo(lcSharedAutomerge,
                   "A change at older heads had no copy at those heads, so the whole script was forked.");
            if (!ownAfter) {
                auto forked = fork(live, at, actor);
                if (!forked)
                    return std::unexpected(forked.error());
                working = std::move(*forked);
            } else {
                // Built from the whole history once, then reused as the starting copy for the
                // working document, which adds only the own changes.
                auto anchor = fork(live, at);
                if (!anchor)
                    return std::unexpected(anchor.error());
                madeAnchor = std::move(*anchor);
                auto forked = fork(live, advanced, *madeAnchor, at, actor);
                if (!forked)
                    return std::unexpected(forked.error());
                working = std::move(*forked);
                where.anchor = &*madeAnchor;
            }
        }
        where.ownChangesAfter = ownAfter;

        if (!body(*working, where))
            return NativeMadeChange{}; // the caller returns the body's own error
        // Counted from the advanced heads, so that own changes the live document already holds are
        // not encoded again.
        auto encoded = working->encodeChangesSince(advanced);
        if (!encoded)
            return std::unexpected(changeLibraryError(encoded.error()));
        if (encoded->isEmpty())
            return NativeMadeChange{};
        auto applied = live.applyEncodedChangesWithPatches(*encoded);
        if (!applied)
            return std::unexpected(editNotApplied());
        bytes = std::move(*encoded);
        patches = std::move(*applied);
    }

    // Stays empty if the bytes cannot be parsed; the heads that are new since the start then stand
    // in for the list below.
    std::optional<QSet<AutomergeChangeHash>> newHashes;
    if (auto parsed = changes(bytes)) {
        newHashes.emplace();
        for (auto it = parsed->cbegin(); it != parsed->cend(); ++it)
            newHashes->insert(it.key());
    }
    if (auto checked = changeUtf16(live); !checked)
        return std::unexpected(checked.error());
    auto nowHeads = headsOf(live);
    if (!nowHeads)
        return std::unexpected(editNotApplied());
    if (!newHashes) {
        newHashes.emplace();
        for (const auto& head : *nowHeads)
            if (!oldHeads->contains(head))
                newHashes->insert(head);
    }
    // Something was encoded, so unchanged heads mean the edit did not land.
    if (*nowHeads == *oldHeads)
        return std::unexpected(editNotApplied());
    // Confirms that the live document holds the new changes. Those that are not heads, such as the
    // first of two changes made in a row, have to be looked up.
    for (const auto& hash : *newHashes) {
        if (nowHeads->contains(hash))
            continue; // a head is held by definition; asking for it would decode the whole change
        auto held = live.change(hash);
        if (!held || !*held)
            return std::unexpected(editNotApplied());
    }
    return NativeMadeChange{std::move(patches), std::move(bytes)};
}

} // namespace detail

} // namespace SharedAutomerge
