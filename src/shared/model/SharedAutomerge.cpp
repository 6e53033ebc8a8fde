/*
 * Creates shared scripts from one fixed root change, forks them at given heads, and applies edits
 * made against an older state. An edit runs on a working fork that keeps the document's actor; the
 * changes it made are then encoded and merged back, so the live document is untouched until the
 * body has succeeded. When the requested heads are older than the live ones, the fork point is
 * first moved forward over the actor's own later changes.
 */
#include "shared/model/SharedAutomerge.h"

#include "automerge/AutomergeHost.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(sharedAutomergeLog, "SharedAutomerge")

namespace SharedAutomerge {

namespace {

// Turns a library result into a shared-model one. The void case needs its own branch, since there
// is no value to move out.
template <typename T>
SharedResult<T> lift(std::expected<T, AutomergeError>&& result)
{
    if (!result)
        return std::unexpected(SharedModelError(result.error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

SharedModelError failure(SharedAutomergeError::Kind kind)
{
    return SharedModelError(SharedAutomergeError{kind, {}});
}

// Compares heads as sets, whatever their order. Equal sizes and containment one way are enough as
// long as neither list repeats a hash.
bool sameHeads(const AutomergeHeads& a, const AutomergeHeads& b)
{
    const QList<AutomergeChangeHash>& x = a.hashes();
    const QList<AutomergeChangeHash>& y = b.hashes();
    if (x.size() != y.size())
        return false;
    for (const AutomergeChangeHash& hash : x)
        if (!b.contains(hash))
            return false;
    return true;
}

// Empty heads count as held.
SharedResult<bool> holdsAll(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    for (const AutomergeChangeHash& hash : heads) {
        auto change = doc.change(hash);
        if (!change)
            return std::unexpected(SharedModelError(change.error()));
        if (!*change)
            return false;
    }
    return true;
}

// The heads advanced by the changes the document's own actor made after them: those own changes that
// no other own change depends on, beside the given heads they do not already cover.
AutomergeHeads headsWithOwnChanges(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    // If the history cannot be read, the heads come back as they were given.
    auto history = doc.history();
    if (!history)
        return heads;
    QHash<AutomergeChangeHash, AutomergeChange> changes;
    for (const AutomergeChangeHash& hash : *history)
        if (auto change = doc.change(hash); change && *change)
            changes.insert(hash, **change);
    // Collects the given heads and their ancestors. A hash with no entry in changes yields an
    // empty dependency list, so the walk simply ends there.
    QSet<AutomergeChangeHash> covered;
    QList<AutomergeChangeHash> stack(heads.begin(), heads.end());
    while (!stack.isEmpty()) {
        const AutomergeChangeHash hash = stack.takeLast();
        if (covered.contains(hash))
            continue;
        covered.insert(hash);
        stack.append(changes.value(hash).dependencies);
    }
    QSet<AutomergeChangeHash> own;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (!covered.contains(it.key()) && it.value().actor == doc.actor())
            own.insert(it.key());
    if (own.isEmpty())
        return heads;
    // With heads A and X, and own changes B on A and C on B, own is {B, C} and B is struck out as
    // a dependency of C, leaving C.
    QSet<AutomergeChangeHash> tips = own;
    for (const AutomergeChangeHash& hash : own)
        for (const AutomergeChangeHash& dependency : changes.value(hash).dependencies)
            tips.remove(dependency);
    // Everything below the tips. In the same example this is B, A and A's ancestors, so A is
    // dropped from the heads, X stays, and the result is X, C.
    QSet<AutomergeChangeHash> reached;
    for (const AutomergeChangeHash& tip : tips)
        stack.append(changes.value(tip).dependencies);
    while (!stack.isEmpty()) {
        const AutomergeChangeHash hash = stack.takeLast();
        if (reached.contains(hash))
            continue;
        reached.insert(hash);
        stack.append(changes.value(hash).dependencies);
    }
    QList<AutomergeChangeHash> advanced;
    for (const AutomergeChangeHash& hash : heads)
        if (!reached.contains(hash))
            advanced.append(hash);
    for (const AutomergeChangeHash& hash : *history) // history order keeps the result stable
        if (tips.contains(hash))
            advanced.append(hash);
    return AutomergeHeads(advanced);
}

} // namespace

QByteArray rootChange()
{
    return QByteArray::fromBase64("hW9Kg0UFhzUBGAAQAAAAAAAAAAAAAAAAAAAAAAEBAAAAAA==");
}

// Written out rather than computed, so it must be kept in step with the bytes above.
QString rootChangeHash()
{
    return QStringLiteral("45058735e23bf8b0aab9d8ccb69c70c033a111d703d40540c76d40d117edd869");
}

SharedResult<AutomergeDocument> createScript(const std::optional<AutomergeActorId>& actor)
{
    auto host = AutomergeHost::forThisThread();
    if (!host)
        return std::unexpected(SharedModelError(host.error()));
    // Loading the stored bytes, rather than making a new change, gives each script the same root
    // hash; the actor applies to later changes.
    return lift(AutomergeDocument::load(*host, rootChange(), actor));
}

SharedResult<AutomergeDocument> fork(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    // Checked first, so that a missing change is reported as UnknownHeads and not as a library
    // error.
    auto held = holdsAll(doc, heads);
    if (!held)
        return std::unexpected(held.error());
    if (!*held)
        return std::unexpected(failure(SharedAutomergeError::Kind::UnknownHeads));
    auto current = doc.heads();
    if (!current)
        return std::unexpected(SharedModelError(current.error()));
    if (sameHeads(*current, heads))
        return lift(doc.fork());
    return lift(doc.forkAt(heads));
}

SharedResult<NativeMadeChange> change(AutomergeDocument& doc, const AutomergeHeads& at,
                                      const std::shared_ptr<AutomergeDocument>& rendered, const NativeChangeBody& body)
{
    auto oldHeads = doc.heads();
    if (!oldHeads)
        return std::unexpected(SharedModelError(oldHeads.error()));
    std::optional<AutomergeDocument> working;
    NativeChangeAt context;
    AutomergeHeads base = *oldHeads;
    if (sameHeads(at, *oldHeads)) {
        // The fork keeps the document's actor, so the new change continues that actor's own
        // sequence.
        auto forked = doc.fork(doc.actor());
        if (!forked)
            return std::unexpected(SharedModelError(forked.error()));
        working.emplace(std::move(*forked));
    } else {
        auto held = holdsAll(doc, at);
        if (!held)
            return std::unexpected(held.error());
        if (!*held)
            return std::unexpected(failure(SharedAutomergeError::Kind::UnknownHeads));
        // Automerge numbers an actor's changes in sequence. If the actor made its change 2 after
        // the requested heads, a fork at those heads would make another change 2, which could not
        // be merged; starting after it makes the new one change 3.
        base = headsWithOwnChanges(doc, at);
        const bool advanced = !sameHeads(base, at);
        std::shared_ptr<AutomergeDocument> anchor;
        if (rendered) {
            auto renderedHeads = rendered->heads();
            // A kept copy is used only when it stands exactly at the requested heads; failing to
            // read its heads counts as no match.
            if (renderedHeads && sameHeads(*renderedHeads, at))
                anchor = rendered;
        }
        if (!anchor) {
            qCInfo(sharedAutomergeLog) << "A change at older heads had no copy at those heads, so the whole script was forked.";
            // Without own later changes the working copy itself stands at the requested heads, so
            // no anchor is needed.
            if (advanced) {
                auto forked = doc.forkAt(at);
                if (!forked)
                    return std::unexpected(SharedModelError(forked.error()));
                anchor = std::make_shared<AutomergeDocument>(std::move(*forked));
            }
        }
        auto forked = doc.forkAt(base, doc.actor());
        if (!forked)
            return std::unexpected(SharedModelError(forked.error()));
        working.emplace(std::move(*forked));
        context.ownChangesAfter = advanced;
        if (advanced)
            context.anchor = anchor;
    }

    // On failure the working copy is dropped with whatever the body wrote.
    if (auto ran = body(*working, context); !ran)
        return std::unexpected(ran.error());
    // Counted from base and not from the requested heads, which would also encode own changes the
    // document already has.
    auto bytes = working->encodeChangesSince(base);
    if (!bytes)
        return std::unexpected(SharedModelError(bytes.error()));
    NativeMadeChange made;
    if (bytes->isEmpty())
        return made;
    auto patches = doc.applyEncodedChangesWithPatches(*bytes);
    if (!patches)
        return std::unexpected(failure(SharedAutomergeError::Kind::EditNotApplied));
    auto newHeads = doc.heads();
    // Changes were encoded, so heads that did not move mean that none of them took effect.
    if (!newHeads || sameHeads(*newHeads, *oldHeads))
        return std::unexpected(failure(SharedAutomergeError::Kind::EditNotApplied));
    made.patches = *patches;
    made.bytes = *bytes;
    return made;
}

} // namespace SharedAutomerge
