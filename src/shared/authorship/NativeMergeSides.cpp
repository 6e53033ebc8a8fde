/*
 * Splits the changes of two sets of heads into those only one side holds, those only the other
 * holds, and the heads of what both share. of() does this by walking dependencies and stores
 * hashes rather than operations. changes() then fetches and decodes one side's set from the
 * document when first asked and keeps the outcome, and both removedElements() and touched() build
 * on that list. A change that cannot be read makes these answers empty instead of partial.
 */
#include "shared/authorship/NativeMergeSides.h"

#include <algorithm>
#include <functional>

namespace {

// Whether an operation id ("counter@actor") is one of the side's own: elements it made were never in
// the shared history.
std::function<bool(const QString&)> madeBySide(const QList<NativeChangeOps::Change>& changes)
{
    // Half-open counter ranges per actor: a change with startOp 10 and 3 operations owns counters
    // 10, 11 and 12, so 13 from the same actor is not covered by it.
    QHash<QString, QList<std::pair<quint64, quint64>>> ownOps;
    for (const NativeChangeOps::Change& change : changes)
        ownOps[change.actor].append({change.startOp, change.startOp + change.operations});
    // The map moves into the returned function, which therefore does not depend on the change list
    // staying alive.
    return [ownOps = std::move(ownOps)](const QString& id) {
        const qsizetype at = id.indexOf(u'@');
        if (at < 0)
            return false;
        bool ok = false;
        const quint64 counter = id.first(at).toULongLong(&ok);
        const auto ranges = ownOps.constFind(id.sliced(at + 1));
        if (!ok || ranges == ownOps.cend())
            return false;
        return std::any_of(ranges->cbegin(), ranges->cend(),
                           [&](const auto& range) { return counter >= range.first && counter < range.second; });
    };
}

} // namespace

SharedResult<NativeMergeSides> NativeMergeSides::of(AutomergeDocument& doc, const AutomergeHeads& local,
                                                    const AutomergeHeads& remote)
{
    NativeMergeSides sides;
    sides.m_local = local;
    sides.m_remote = remote;
    NativeHistoryWalk walk(doc);
    auto outsideLocal = walk.outside(local);
    if (!outsideLocal)
        return std::unexpected(outsideLocal.error());
    auto outsideRemote = walk.outside(remote);
    if (!outsideRemote)
        return std::unexpected(outsideRemote.error());
    // What one side's history lacks and the other's holds. After a merge the document holds nothing
    // else, and neither lacks what the other does.
    for (auto it = outsideRemote->cbegin(); it != outsideRemote->cend(); ++it) {
        // Missing from remote's history yet present in local's. A change that neither side holds
        // is in both maps and lands in neither set.
        if (!outsideLocal->contains(it.key()))
            sides.m_localOnly.insert(it.key(), it.value());
    }
    for (auto it = outsideLocal->cbegin(); it != outsideLocal->cend(); ++it) {
        if (!outsideRemote->contains(it.key()))
            sides.m_remoteOnly.insert(it.key(), it.value());
    }
    // Being outside neither history means being inside both, so this is the test for a shared
    // change.
    const auto inNeither = [&](const AutomergeChangeHash& hash) {
        return !outsideLocal->contains(hash) && !outsideRemote->contains(hash);
    };
    QSet<AutomergeChangeHash> boundary;
    // Direct dependencies that are shared mark the edge of the common history: if C and D both
    // build on B, with C local and D remote, B is found here.
    for (const auto* side : {&*outsideLocal, &*outsideRemote}) {
        for (const auto& deps : *side) {
            for (const auto& dep : deps) {
                if (inNeither(dep))
                    boundary.insert(dep);
            }
        }
    }
    // With equal heads and no change outside them, the loop above finds nothing; the heads
    // themselves then supply the edge.
    for (const auto& hash : local.hashes() + remote.hashes()) {
        if (inNeither(hash))
            boundary.insert(hash);
    }
    // A single candidate cannot be covered by another, so no further walk is needed. With no
    // candidate the base has no heads.
    if (boundary.size() < 2) {
        sides.m_base = AutomergeHeads(boundary.values());
        return sides;
    }
    // Of the shared changes at the edge, the heads are those no other of them holds in its history.
    QList<AutomergeChangeHash> kept;
    // One walk per candidate, from all the others. If B builds on A, the walk from B covers A,
    // which is dropped, while the walk from A leaves B outside, so B is kept.
    for (const auto& hash : boundary) {
        QSet<AutomergeChangeHash> others = boundary;
        others.remove(hash);
        auto beyond = walk.outside(AutomergeHeads(others.values()));
        if (!beyond)
            return std::unexpected(beyond.error());
        if (beyond->contains(hash))
            kept.append(hash);
    }
    sides.m_base = AutomergeHeads(kept);
    return sides;
}

std::optional<QList<NativeChangeOps::Change>> NativeMergeSides::changes(AutomergeDocument& doc, Side side)
{
    const int which = side == Side::local ? 0 : 1;
    if (m_read[which])
        return m_decoded[which];
    // Set before the work starts, so a failure is remembered too: m_decoded stays empty and later
    // calls return that without another attempt.
    m_read[which] = true;
    const NativeHistoryWalk::Changes& held = side == Side::local ? m_localOnly : m_remoteOnly;
    QList<NativeChangeOps::Change> decoded;
    decoded.reserve(held.size());
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        auto change = doc.change(it.key());
        // A failed lookup and a change the document does not have end the same way.
        if (!change || !*change)
            return std::nullopt;
        auto ops = NativeChangeOps::decode((*change)->bytes);
        if (!ops)
            return std::nullopt;
        decoded.append(std::move(*ops));
    }
    m_decoded[which] = std::move(decoded);
    return m_decoded[which];
}

std::optional<QHash<AutomergeObjectId, qint64>> NativeMergeSides::removedElements(AutomergeDocument& doc, Side side)
{
    const auto decoded = changes(doc, side);
    if (!decoded)
        return std::nullopt;
    const auto own = madeBySide(*decoded);
    // Sets fold repeated deletions: if two changes both delete 5@aa and one also deletes 7@aa,
    // which the side itself made, the count for that object is 1.
    QHash<QString, QSet<QString>> removed;
    for (const NativeChangeOps::Change& change : *decoded) {
        for (const NativeChangeOps::Deletion& deletion : change.deletions) {
            if (!own(deletion.element))
                removed[deletion.object].insert(deletion.element);
        }
    }
    QHash<AutomergeObjectId, qint64> counts;
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        const auto object = AutomergeObjectId::fromText(it.key());
        // An object id that does not parse voids the whole answer, since leaving it out would make
        // the counts too low without a sign of it.
        if (!object)
            return std::nullopt;
        counts.insert(*object, it->size());
    }
    return counts;
}

std::optional<QSet<AutomergeObjectId>> NativeMergeSides::touched(AutomergeDocument& doc, Side side)
{
    const auto decoded = changes(doc, side);
    if (!decoded)
        return std::nullopt;
    QSet<AutomergeObjectId> objects;
    for (const NativeChangeOps::Change& change : *decoded) {
        for (const QString& text : change.objects) {
            if (text == u"_root")
                continue;
            const auto object = AutomergeObjectId::fromText(text);
            if (!object)
                return std::nullopt;
            objects.insert(*object);
        }
    }
    return objects;
}
