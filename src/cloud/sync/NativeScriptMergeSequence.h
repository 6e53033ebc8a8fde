#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <optional>
#include <utility>

// The generic parts of the three-way script merge: the whole-value rule and the merge of one ordered list
// of identified items (elements, script notes, beat cards). Every operation only adds to the caller's
// overlap counter, so the order in which a script's fields are merged never changes the result.
namespace NativeScriptMerge {

// Equal sides give local; a side equal to base gives the other; else one overlap and local wins.
template<typename T> const T& pick(const T& base, const T& local, const T& remote, qint64& overlaps)
{
    if (local == remote)
        return local;
    if (local == base)
        return remote;
    if (remote == base)
        return local;
    ++overlaps;
    return local;
}

// Merges three lists of items recognised across the copies by `key`. Changes of one side are taken over,
// deletions honoured, insertions of both sides land where their side put them, and a reordering made on
// one side is followed; where both sides disagree, local wins and an overlap is counted.
//
// A key repeated inside one list is matched occurrence by occurrence (the second item with key k in local
// meets the second with key k in base and remote): readers keep duplicate ids, and merging only the first
// of them would silently drop the others.
//
// `renameCollision`, when given, receives an item that both sides added under one key with different
// content, and the set of every key in use (which it extends); it returns the item under a fresh key, so
// that both items stay.
template<typename T, typename K>
QList<T> mergeSequence(const QList<T>& base, const QList<T>& local, const QList<T>& remote,
                       const std::function<K(const T&)>& key,
                       const std::function<T(const T&, QSet<K>&)>& renameCollision, qint64& overlaps)
{
    using Slot = std::pair<K, qsizetype>; // a key and its occurrence within one list

    struct Side {
        QList<Slot> slots;            // per item, in list order
        QHash<Slot, qsizetype> index; // slot to position in the list
    };
    const auto indexed = [&](const QList<T>& items) {
        Side side;
        QHash<K, qsizetype> seen;
        side.slots.reserve(items.size());
        side.index.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            K k = key(items[i]);
            const Slot slot{k, seen[k]++};
            side.slots.append(slot);
            side.index.insert(slot, i);
        }
        return side;
    };

    const Side baseSide = indexed(base);
    const Side localSide = indexed(local);

    // Both sides added different items under one key: the remote one moves to a fresh key. Its
    // neighbours keep the occurrence they had in the list as the remote side wrote it.
    QList<T> remoteItems = remote;
    Side remoteSide = indexed(remote);
    if (renameCollision) {
        QSet<K> taken;
        for (const Side* side : std::initializer_list<const Side*>{&baseSide, &localSide, &remoteSide})
            for (const Slot& slot : side->slots)
                taken.insert(slot.first);
        for (qsizetype i = 0; i < remoteItems.size(); ++i) {
            const Slot slot = remoteSide.slots[i];
            if (baseSide.index.contains(slot))
                continue;
            const auto inLocal = localSide.index.constFind(slot);
            if (inLocal == localSide.index.cend() || local[*inLocal] == remoteItems[i])
                continue;
            remoteItems[i] = renameCollision(remoteItems[i], taken);
            const Slot renamed{key(remoteItems[i]), 0};
            remoteSide.index.remove(slot);
            remoteSide.slots[i] = renamed;
            remoteSide.index.insert(renamed, i);
        }
    }

    // Resolve every slot of the three lists.
    QHash<Slot, T> resolved;
    QSet<Slot> visited;
    resolved.reserve(local.size() + remoteItems.size());
    visited.reserve(base.size() + local.size() + remoteItems.size());
    const auto find = [](const Side& side, const QList<T>& items, const Slot& slot) -> const T* {
        const auto found = side.index.constFind(slot);
        return found == side.index.cend() ? nullptr : &items[*found];
    };
    const auto resolve = [&](const Slot& slot) {
        if (visited.contains(slot))
            return;
        visited.insert(slot);
        const T* b = find(baseSide, base, slot);
        const T* l = find(localSide, local, slot);
        const T* r = find(remoteSide, remoteItems, slot);
        if (b && l && r) {
            resolved.insert(slot, pick(*b, *l, *r, overlaps));
        } else if (b && l) {
            if (!(*l == *b)) {
                ++overlaps; // the local edit outlives the remote deletion
                resolved.insert(slot, *l);
            }
        } else if (b && r) {
            if (!(*r == *b)) {
                ++overlaps; // the remote edit outlives the local deletion
                resolved.insert(slot, *r);
            }
        } else if (l && r) {
            if (!(*l == *r))
                ++overlaps;
            resolved.insert(slot, *l);
        } else if (l) {
            resolved.insert(slot, *l);
        } else if (r) {
            resolved.insert(slot, *r);
        }
    };
    for (const Side* side : std::initializer_list<const Side*>{&baseSide, &localSide, &remoteSide})
        for (const Slot& slot : side->slots)
            resolve(slot);

    // Which side's order leads: remote only when local kept the base order of the common items and
    // remote did not.
    const auto commonOrder = [&](const Side& side) {
        QList<Slot> order;
        for (const Slot& slot : side.slots)
            if (baseSide.index.contains(slot) && localSide.index.contains(slot) && remoteSide.index.contains(slot))
                order.append(slot);
        return order;
    };
    const QList<Slot> baseOrder = commonOrder(baseSide);
    const QList<Slot> localOrder = commonOrder(localSide);
    const QList<Slot> remoteOrder = commonOrder(remoteSide);
    const bool remoteLeads = localOrder == baseOrder && remoteOrder != baseOrder;
    if (localOrder != baseOrder && remoteOrder != baseOrder && localOrder != remoteOrder)
        ++overlaps; // both reordered, each differently
    const Side& leading = remoteLeads ? remoteSide : localSide;
    const Side& following = remoteLeads ? localSide : remoteSide;

    // The order as a linked list, so that placing the following side costs no search.
    std::list<Slot> order;
    QHash<Slot, typename std::list<Slot>::iterator> placed;
    placed.reserve(resolved.size());
    for (const Slot& slot : leading.slots) {
        if (resolved.contains(slot) && !placed.contains(slot))
            placed.insert(slot, order.insert(order.end(), slot));
    }
    auto cursor = order.begin();
    for (const Slot& slot : following.slots) {
        if (!resolved.contains(slot))
            continue;
        if (const auto at = placed.constFind(slot); at != placed.cend()) {
            cursor = std::next(*at);
            continue;
        }
        placed.insert(slot, order.insert(cursor, slot));
    }

    QList<T> merged;
    merged.reserve(qsizetype(order.size()));
    for (const Slot& slot : order)
        merged.append(resolved.value(slot));
    return merged;
}

} // namespace NativeScriptMerge
